#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QPushButton;
class TSonucBilgisi;

// "Sipariş Hareketleri": the account's order lines of one stock, or of every stock for stock
// number 0, with delivered and remaining quantities and the stock status. The window keeps its
// own clone of the main connection for its lifetime.
class Ttumsiparisler : public QDialog {
    Q_OBJECT
public:
    explicit Ttumsiparisler(QWidget* owner = nullptr);
    ~Ttumsiparisler() override;

    // The main window's opening: a new clone of `bagc`, the login record, the stock number;
    // "Eldeki" for customer types 1 and 2, no "Durum" for type 3; loaded, placed and shown
    // modally. A connection that does not open shows its error and no window.
    static void Ac(QWidget* owner, const DSConnection& bagc, const TSonucBilgisi& bilgi, std::int32_t stokno);

    // The columns a customer type sees.
    void MusteriTipiKurallari(int musteriTipi);
    // Loads the lines (TumSiparislerVer with the account and `stokno`); false when the
    // connection did not open or the call failed (the error was shown).
    bool Getir();
    // 50 pixels from the screen's left and top edges, the screen less 100 by 150.
    void Goster();
    // "Kapat" / "Excel Kaydet".
    void Button1Click();
    void Button2Click();

    // The connection (a clone the window owns), the login record (not owned), the stock.
    std::unique_ptr<DSConnection> bagim;
    const TSonucBilgisi* bilgi = nullptr;
    std::int32_t stokno = 0;

    ClientDataSet* bakiyesepet;
    DataGrid* cxGrid1;
    QPushButton* Button1;
    QPushButton* Button2;
};
