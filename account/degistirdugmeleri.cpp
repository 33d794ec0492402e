/*
 * Builds the shared form of the change dialogs: it creates the "Değiştir" and "Vazgeç" buttons,
 * puts them right-aligned in a row under the caller's grid, and returns both buttons so the caller
 * can connect them.
 */
#include "account/degistirdugmeleri.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DegistirDugmeleri DegistirFormuKur(QDialog& dialog, QGridLayout* grid, int enAzGenislik) {
    DegistirDugmeleri d;
    d.degistir = new QPushButton(QStringLiteral("Değiştir"), &dialog);
    d.degistir->setObjectName(QStringLiteral("Button1"));
    d.vazgec = new QPushButton(QStringLiteral("Vazgeç"), &dialog);
    d.vazgec->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {d.degistir, d.vazgec}) {
        // Neither button becomes the dialog's default when it gets focus.
        b->setAutoDefault(false);
        b->setMinimumHeight(32);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    dialog.setMinimumWidth(enAzGenislik);
    return d;
}
