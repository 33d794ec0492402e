#pragma once

#include "remote/records.h"

#include <QDate>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ClientDataSet;
class DataGrid;
class DataPacket;
class DSConnection;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TServerMethods1Client;
enum class Rapor;

// "Cari Seçimi": the sales representative finds the customer he works for, sees the customer's
// contact and balance details and how many orders of his customers are in each state, lists the
// customers of one state, fetches three PDF reports, opens a customer's back-orders, and
// chooses. Choosing writes the customer into the opener's login record, so every later screen
// works for that customer; the window then closes with OK.
//
// The opener (the login, or the main window's "Başka Cari Seç") sets `bag` and `bilgim`, the two
// windows of the account history it lends (`bakiyeleriGoster`, `tarihSor`), runs SepetSayisiYaz
// and TusSonuclari, shows the window modally and frees it. Every server call runs on the user-
// interface thread on `bag`, opened once (no retries) and closed again; a failure is shown by
// the general error display and leaves the list and captions as they were.
class Tseccari : public QDialog {
    Q_OBJECT
public:
    explicit Tseccari(QWidget* owner = nullptr);
    ~Tseccari() override;

    // The opener's main connection and its own login record (neither owned).
    DSConnection* bag = nullptr;
    TSonucBilgisi* bilgim = nullptr;

    // Lent by the opener: the back-order balances of a customer (maximised, modal; the login
    // record is copied with FCARINO set, the opener's own is not changed), and the date dialog
    // (`ikinci` nullptr asks for one date; false when cancelled).
    std::function<void(QWidget* owner, DSConnection& bag, const TSonucBilgisi& bilgi, std::int32_t carino)>
        bakiyeleriGoster;
    std::function<bool(QWidget* owner, QDate& birinci, QDate* ikinci)> tarihSor;

    // The counters of the status buttons, fetched before the window is shown.
    void SepetSayisiYaz();
    void TusSonuclari();

    // The search of NEdit1 (Enter) and sBitBtn2 (the search box emptied first).
    void CarileriListele();
    void sBitBtn2Click();
    // The customers of one state (1 basket, 2-7 order states).
    void CariSepetListele(std::int32_t n);
    // "Seç" and a double click: the focused customer, if its CARINO is above 0.
    void CariSec();
    // "Vazgeç": ends the whole program.
    void Button2Click();

    // The popup menu: "Cari Özeti Göster", "Bakiyelerini Göster", "Cari Alış Satış Tablosu
    // (Satıcılı)", "Cari Toplu Alacak Vadeleri".
    void C1Click();
    void B1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();

    // Fetches a report into its file in the documents folder and opens it with the desktop.
    void RaporGoster(std::int32_t raporno, std::int32_t carino, double tarih1, double tarih2,
                     const QString& saticiadi);

    // The counters as copied from the server.
    const TTusSonuclari& Sayaclar() const { return tus_; }

    QLineEdit* NEdit1;
    QToolButton* sBitBtn2;
    QToolButton* sepettus;
    QToolButton* alinditus;
    QToolButton* onaylanditus;
    QToolButton* goruldutus;
    QToolButton* parcalihazirlandi;
    QToolButton* hazirlanditus;
    QToolButton* sevktus;
    ClientDataSet* CARILER;
    DataGrid* cxGrid1;
    QMenu* PopupMenu1;
    QAction* C1;
    QAction* B1;
    QAction* CariAlSatTablosuSatcl1;
    QAction* CariTopluAlacakVadeleri1;
    QGroupBox* GroupBox1;
    QPushButton* Button1;
    QPushButton* Button2;

    // The values of the details panel, by caption ("CariKod:", "Cari Adı:", ...).
    QLabel* AyrintiDegeri(const QString& caption) const;

signals:
    // A search or a status list has been loaded into the grid.
    void Listelendi();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSearchBar(QWidget* bar);
    void BuildGrid(QWidget* area);
    void BuildDetails(QWidget* area);
    // One server call on `bag`: opened with one attempt, closed on every path.
    void Cagir(const std::function<void(TServerMethods1Client&)>& call);
    void Listele(
        const std::function<std::shared_ptr<DataPacket>(TServerMethods1Client&, const TSonucBilgisi&)>& call);
    void AyrintilariYaz(int record);
    // The dates of a report asked for, then the report fetched and opened.
    void RaporuSor(Rapor rapor);
    QToolButton* DurumTusuAl(std::int32_t n) const;

    TTusSonuclari tus_;
    std::vector<std::pair<QString, QLabel*>> ayrintilar_;
};
