#pragma once

#include "account/historylogic.h"

#include "account/siparisdipalani.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class SiparisDipAlani;
class TSiparisDipAyrinti;
class TSonucBilgisi;

// Said when the server kept a balance or a price the user asked it to change.
inline constexpr const char* kBakiyeDegistirilemedi = "Bakiye değiştirilemedi !";
inline constexpr const char* kFiyatDegistirilemedi = "Fiyat değiştirilemedi !";

// "Bakiye Siparişler": the open back-order lines of one account with their ordered, delivered
// and remaining quantities and stock status, the totals over the list, and the footer of the
// order the focused line belongs to. Its popup menu deletes a remaining balance, sets a new one
// and, for sales representatives of customer type 2, changes a line's price and discount; every
// change is sent to the server and the list is loaded again.
//
// Three openers use it: the main window's page "Bakiyeler" (embedded, without "Kapat"), the
// previous orders' "Sipariş Bakiyeleriniz" (modal, Goster) and the sales desk (maximised modal,
// SatisMasasindanAc). An opener sets `bagim` and `bilgi`, applies its Gorunum, calls
// BakiyeAlalim and shows the window.
class Tbakiyesiparisler : public QDialog, public SiparisDipKontrolleri {
    Q_OBJECT
public:
    explicit Tbakiyesiparisler(QWidget* owner = nullptr);
    ~Tbakiyesiparisler() override;

    // The sales desk's opening: the back-orders of the account `carino` on the desk's own
    // connection, with a copy of its login record (the record itself is not changed); the
    // stock figures always shown, price changes for type 2; loaded, maximised and shown
    // modally. Returns when the window has been closed.
    static void SatisMasasindanAc(QWidget* owner, DSConnection& bagim, const TSonucBilgisi& bilgi,
                                  std::int32_t carino);
    // The user's own back-orders as a modal window over `owner` ("Sipariş Bakiyeleriniz" of the
    // previous orders' and the stock list's menus), on the main connection and login record.
    // Returns when the window has been closed.
    static void KendiBakiyeleriniAc(QWidget* owner, DSConnection& bagim, TSonucBilgisi& bilgi);

    // The columns, menu items and buttons an opener shows (before BakiyeAlalim).
    void Gorunum(const BakiyeGorunumu& gorunum);
    // Shows a column and offers it in the column chooser, or hides and withdraws it.
    void SutunGoster(const QString& field, bool shown);
    // Makes the window a part of the page: no frame, no "Kapat", filling the page.
    void SayfayaYerlestir(QWidget* sayfa);

    // Loads the account's back-orders, then writes the totals and the footer. False when the
    // connection did not open or the call failed (the error was shown; the list is empty).
    bool BakiyeAlalim();
    // The screen less 100 by 150, centred on the owner.
    void Goster();

    // The footer of the focused line's order: one call for every row the focus reaches.
    void cxGridDBTableView1FocusedRecordChanged(int record);
    // "Bakiyeyi Sil", "Bakiye Değiştir", "Fiyat Değiştir".
    void B1Click();
    void B2Click();
    void F1Click();
    // "Kapat" / "Excel Kaydet".
    void Button1Click();
    void Button2Click();
    // Weights on a wide screen, content on a narrow one.
    void cxGrid2Resize();

    // The connection of every call (the opener's; not owned) and the login record whose
    // account is listed (not owned; copied for the change calls).
    DSConnection* bagim = nullptr;
    TSonucBilgisi* bilgi = nullptr;

    ClientDataSet* bakiyesepet;
    DataGrid* cxGrid2;
    QMenu* PopupMenu1;
    QAction* B1;
    QAction* B2;
    QAction* F1;
    QWidget* Panel2; // the legend "Durum Açıklaması:"
    SiparisDipAlani* Panel1;

signals:
    // A load has ended (list, totals and footer written).
    void Yuklendi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ToplamVeDipYaz();
    void DipYaz();
    int OdakliSatir() const;

    std::unique_ptr<TSiparisDipAyrinti> asagi;
    bool yukleniyor_ = false;
};
