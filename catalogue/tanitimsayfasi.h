#pragma once

#include "catalogue/cataloguelogic.h"
#include "client/anapencere.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class ClientDataSet;
class DataGrid;
class DataPacket;
class DSConnection;
class SatirGirisi;
class TServerMethods1Client;
struct GridColumnDef;
struct PageLoadJob;

// What distinguishes the two promotion pages (new products, campaign products).
struct TanitimAyarlari {
    QWidget* PencereKontrolleri::*sayfa; // the page: syeniler, skampanyali
    QWidget* PencereKontrolleri::*gif;   // its busy indicator: gifyeniler, gifkampanyali
    const char* grid;                    // cxGrid6, cxkampanyali
    const char* gorunum;                 // cxGridDBTableView5, cxGridDBTableViewkampanyali
    const char* veriKumesi;              // YENILER, kampstok
    const char* baslik;                  // "Yeni Stoklar", "Kampanyalı"
    const GridColumnDef* sutunlar;
    size_t sutunSayisi;
    const char* yaziTipi; // Tahoma, Arial
    int yaziBoyu;         // pixels
    bool ciftSatirGri;    // even record indexes grey
    bool yayIslemdeDe;    // the width rule also runs while the grid is disabled
    GirisKaynagi kaynak;
};

// A page of the main window that lists promoted products: it loads its whole list each time
// it is shown (the standard page load on a clone of the main connection), shows it in a
// read-only grid and opens line entry on a double click.
class TanitimSayfasi : public QObject {
    Q_OBJECT
public:
    // The page's server call on the job's clone; runs on a worker.
    using Cagri = std::function<std::shared_ptr<DataPacket>(TServerMethods1Client& client)>;

    TanitimSayfasi(AnaPencere& pencere, SatirGirisi& giris, const TanitimAyarlari& ayarlar, QObject* parent);
    ~TanitimSayfasi() override;

    // The page load; returns the job record.
    std::shared_ptr<PageLoadJob> Yukle(Cagri cagri);
    // Double click: line entry for the focused row.
    void SatirGir();
    // The width rule of the grid.
    void Yay();
    // Customer-type rules: stock figures shown for types 1 and 2; the columns hidden for type 4.
    void StokRakamlariniGoster();
    void SutunlariGizle(std::initializer_list<const char*> alanlar);

    bool Yukleniyor() const { return yukleniyor_ > 0; }

    ClientDataSet* veri;
    DataGrid* grid;

signals:
    // A load has ended and the grid is attached again.
    void Yuklendi();

protected:
    AnaPencere& Pencere() { return pencere_; }
    QWidget* Sayfa() const { return sayfa_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AnaPencere& pencere_;
    SatirGirisi& giris_;
    TanitimAyarlari ayarlar_;
    QPointer<QWidget> sayfa_;
    QPointer<QWidget> gif_;
    int yukleniyor_ = 0;
};
