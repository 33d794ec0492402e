#pragma once

// The form of the two change dialogs of the back-orders ("Bakiye Değiştir", "Fiyat Değiştir"):
// their form grid above, the buttons "Değiştir" (Button1) and "Vazgeç" (Button2) at the right
// under it, none of them a default button.

class QDialog;
class QGridLayout;
class QPushButton;

struct DegistirDugmeleri {
    QPushButton* degistir = nullptr;
    QPushButton* vazgec = nullptr;
};

// Lays the dialog out as its form grid and the two buttons, at least `enAzGenislik` wide.
DegistirDugmeleri DegistirFormuKur(QDialog& dialog, QGridLayout* grid, int enAzGenislik);
