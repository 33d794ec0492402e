#pragma once

// The desktop's sounds for the message kinds: information, warning, error and question each
// have their own. On Windows the system's message beeps; elsewhere the freedesktop sound theme
// played by `canberra-gtk-play` when the desktop has it, else the plain beep. Playing never
// blocks the caller.

#include "client/messages.h"

// The freedesktop sound theme's name of a sound ("dialog-information", "dialog-warning",
// "dialog-error", "window-question"); nullptr for None.
const char* MasaustuSesAdi(SystemSound sound);

// Plays the sound (the message point's default sound function).
void MasaustuSesiCal(SystemSound sound);
