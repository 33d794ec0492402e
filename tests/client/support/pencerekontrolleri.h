#pragma once

// The contract between the main window and the pages: each control the pages take through
// AnaPencere::Kontroller(), with the objectName it has in the real main window. The window
// tests check it on TForm1 and the page tests on their test window, so a control renamed or
// left out on either side fails a test.

#include "client/anapencere.h"

#include <vector>

class QObject;

struct AdliKontrol {
    const char* ad;
    QObject* kontrol;
};

// Every control of PencereKontrolleri with the name it must carry.
std::vector<AdliKontrol> AdliKontroller(const PencereKontrolleri& kontroller);

// Checks (as gtest expectations) that every control is there, carries its name, and is the one
// object of that name in the window.
void KontrolleriDenetle(AnaPencere& pencere);
