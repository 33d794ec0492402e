/*
 * Opens the customer selection dialog on the caller's connection and login record, with
 * account-history callbacks lent to it. It also binds the main window's customer button to a
 * handler that runs the selection and then refreshes the window.
 */
#include "window/satismasasimodulu.h"

#include "account/tbakiyesiparisler.h"
#include "account/ttarihsec.h"
#include "client/handlerguard.h"
#include "salesdesk/tseccari.h"
#include "window/siparismodulu.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"

#include <QLineEdit>
#include <QPushButton>

bool CariSecimiAc(QWidget* owner, DSConnection& bag, TSonucBilgisi& bilgi) {
    Tseccari window(owner);
    window.bag = &bag;
    window.bilgim = &bilgi;
    window.bakiyeleriGoster = &Tbakiyesiparisler::SatisMasasindanAc;
    window.tarihSor = &Ttarihsec::TarihSor;
    // Each counter step is guarded separately, so a failure in SepetSayisiYaz still lets
    // TusSonuclari run.
    RunGuarded([&window] { window.SepetSayisiYaz(); });
    RunGuarded([&window] { window.TusSonuclari(); });
    return window.exec() == QDialog::Accepted;
}

SatisMasasiModulu::SatisMasasiModulu(TForm1& form, QObject* parent) : QObject(parent), form_(form) {
    connect(form_.musteritus, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { musteritusClick(); }); });
}

void SatisMasasiModulu::musteritusClick() {
    CariSecimiAc(&form_, form_.bagc, form_.sbilgi);
    form_.BasligiDoldur();
    // Without the ordering module only the header, the page and the search box are refreshed.
    if (form_.siparisModulu != nullptr) {
        form_.siparisModulu->SepetAl();
        form_.siparisModulu->StokListesiniBosalt();
    }
    form_.sPageControl1->setCurrentWidget(form_.sstoklistesi);
    form_.araedit->selectAll();
    form_.araedit->setFocus();
}
