#pragma once

// The sales representative's desk in the program: the customer selection window opened by the
// login and by the main window's "Başka Cari Seç", with the account history's back-order
// balances and date dialog lent to it.

#include <QObject>

class DSConnection;
class QWidget;
class TForm1;
class TSonucBilgisi;

// Opens the customer selection on the opener's connection and login record: the counters of
// the status buttons first (an error there is shown and the window opens all the same), then
// the window modally. True when a customer was chosen (written into `bilgi`).
bool CariSecimiAc(QWidget* owner, DSConnection& bag, TSonucBilgisi& bilgi);

// "Başka Cari Seç" of the main window.
class SatisMasasiModulu : public QObject {
    Q_OBJECT
public:
    SatisMasasiModulu(TForm1& form, QObject* parent = nullptr);

    // The selection, then, whatever its outcome: the header from the login record, the basket
    // of the (possibly new) customer, the stock list emptied ("0=Stok Listesi") and shown, the
    // search box selected and focused.
    void musteritusClick();

private:
    TForm1& form_;
};
