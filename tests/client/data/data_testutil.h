#pragma once

#include "remote/datapacket.h"

#include <QApplication>

#include <string>
#include <vector>

// A QApplication for the widget tests of the data part (offscreen under test.sh).
QApplication& DataTestApp();

// A packet from column definitions and rows of texts ("" for null), numbers written with '.'.
DataPacket MakePacket(const std::vector<ColumnDef>& columns,
                      const std::vector<std::vector<std::string>>& rows);
