#pragma once

#include "account/siparisdipalani.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SiparisDipAlani;
class TSiparisDipAyrinti;
class TSonucBilgisi;

// "Sipariş Ayrıntısı": one order's lines with delivered and remaining quantities, the order's
// footer (status, delivery, cargo, who placed it, the two notes and the seller's note) and the
// totals the window computes itself. The main window creates it for the focused order of
// "Önceki Siparişler", loads it on the main connection, shows it modally and frees it.
class Tayrinti_siparis : public QDialog, public SiparisDipKontrolleri {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget* owner = nullptr);
    ~Tayrinti_siparis() override;

    // The window of an order, loaded and computed, not yet shown: the lines and the footer,
    // each on the main connection opened with retries (a connection that does not open has
    // shown the standard message and leaves its part empty), then SepetHesapla.
    static std::unique_ptr<Tayrinti_siparis> Ac(QWidget* owner, DSConnection& bagc,
                                                const TSonucBilgisi& bilgi, std::int32_t idno);

    // The lines of the order into `sepet` (SiparisAyrintisi2 with the account and the order).
    void SatirlariYukle(DSConnection& bagc, std::int32_t carino, std::int32_t idno);
    // The footer of the order into `asagi` (SiparisAytintisiDip, always with account 0).
    void DipYukle(DSConnection& bagc, std::int32_t idno);

    // The five totals, the footer texts and the window's size.
    void SepetHesapla();
    // "Kapat".
    void Button1Click();
    // "Excel Kaydet": the grid to a spreadsheet file the user names.
    void Button2Click();
    // The visible columns share the grid's width by their weights.
    void cxGrid2Resize();

    ClientDataSet* sepet;
    std::unique_ptr<TSiparisDipAyrinti> asagi;
    DataGrid* cxGrid2;
    SiparisDipAlani* Panel1;
    // Button3 "Tekrar Sipariş": the order's lines into the basket again (shown once Ac loaded an
    // order).
    void Button3Click();

signals:
    // "Tekrar Sipariş" put lines into the basket.
    void SepetDegisti();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();

    // The order and the connection and record it was loaded with (for "Tekrar Sipariş").
    DSConnection* bagc_ = nullptr;
    const TSonucBilgisi* bilgi_ = nullptr;
    std::int32_t idno_ = 0;
};
