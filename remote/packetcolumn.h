#pragma once

// Looking up the columns a reader of a data packet cannot do without. A packet of a server of
// another version, or a damaged one, may lack one: that is an error naming the column, never a
// read past the end of the table (the packet's cell accessors refuse a position that is not in
// it with the same error).

#include "common/error.h"

#include <cstddef>
#include <string>
#include <string_view>

class DataPacket;

// A column that a reader needs is not in the packet. The text names the column.
ZUBRA_DECLARE_ERROR(MissingColumnError, ConvertError);

// The text of that error for the column `name`: Veri paketinde "NAME" sütunu yok.
std::string MissingColumnText(std::string_view name);

// The position of the column `name` (case-insensitive, as DataPacket::ColumnIndex); throws
// MissingColumnError naming it when there is none.
std::size_t ColumnAt(const DataPacket& packet, std::string_view name);
