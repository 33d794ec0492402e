#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class ClientDataSet;
class DataGrid;
class DataPacket;
class DSConnection;
class QPushButton;
class TSonucBilgisi;

// "Stok Hareketleri": the invoiced movements of one stock on the account (documents with
// quantities, prices, discounts and amounts), as the server prepared them. Its footer counts the
// rows under MIKTAR and averages the four net and tax-inclusive amounts.
class Thareket_stok : public QDialog {
    Q_OBJECT
public:
    // The window over a data packet of StokHareketVer, loaded into `har`.
    Thareket_stok(QWidget* AOwner, std::shared_ptr<DataPacket> _data);
    ~Thareket_stok() override;

    // The main window's opening for the stock: a clone of `bagc` opened with retries (no
    // closing message), StokHareketVer with the account and the stock, the window shown
    // modally. Nothing opens when the connection does not.
    static void Ac(QWidget* AOwner, const DSConnection& bagc, const TSonucBilgisi& bilgi,
                   std::int32_t stokno);

    // "Kapat".
    void Button1Click();

    ClientDataSet* har;
    DataGrid* cxGrid1;
    QPushButton* Button1;
};
