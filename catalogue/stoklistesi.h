#pragma once

#include "catalogue/cataloguelogic.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class AnaPencere;
class ClientDataSet;
class DataGrid;
class QAbstractButton;
class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPainter;
class QRect;
class QWidget;
class SatirGirisi;
struct AramaIsi;
struct DrawnCellState;

// The stock search and the stock list page `sstoklistesi`: the search box `araedit` with its
// key filter, "Ara" and "Temizle", the search as a background job (StokListesiAl) on a clone
// of the main connection, the stock grid with its columns, colours, footer and popup menu, the
// width-dependent layout of its price columns and the drawn "Fiyat Bilgisi" cell.
class StokListesiSayfasi : public QObject {
    Q_OBJECT
public:
    StokListesiSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent = nullptr);
    ~StokListesiSayfasi() override;

    // Key filter of the search box: Turkish letters become plain ones, Enter searches.
    // Returns true when the key was consumed.
    bool araeditKeyPress(QKeyEvent* event);
    // "Temizle".
    void SpeedButton1Click();
    // "Ara".
    void SpeedButton2Click();
    // Puts the text into the search box and acts as "Ara"; while a search runs, the text waits
    // and is searched when that search has ended.
    void Ara(const QString& text);
    // Enter in the search box (Algorithm: make the page active, check, start the job).
    void AramaBaslat();
    // The search's work, on a worker: StokAraGetir on the job's clone with the untrimmed text
    // and a copy of the login record; `stok` is filled and the caption written through the
    // hand-off to the user-interface thread. Sets the job's failure flag on any error.
    static void StokListesiAl(AramaIsi& is);
    // The width layout of the price columns (never during a search).
    void StokSutunlariniAyarla();
    // Paints the "Fiyat Bilgisi" cell of a row.
    void cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(QPainter& painter, const QRect& rect,
                                                       const DrawnCellState& state);
    // Double click on a row / "Sepete Ekle": line entry for the focused row.
    void cxGrid1DBTableView1DblClick();
    void S2Click();
    // Customer-type rules of the stock grid.
    void MusteriTipiKurallari(int musteriTipi);
    // Empties the list after a change of customer: caption "0=Stok Listesi".
    void Bosalt();

    // STOK_STOKNO of the focused row; -1 without one.
    std::int32_t OdakliStokNo() const;
    bool Araniyor() const { return araniyor_; }

    ClientDataSet* stok;
    DataGrid* cxGrid1;

signals:
    // A search has ended and the grid is attached again.
    void AramaBitti(bool hata);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SayfaBasligi(const QString& caption);
    void SayfayiGoster();
    QString FiyatBilgisi(int record) const;

    AnaPencere& pencere_;
    SatirGirisi& giris_;
    QPointer<QWidget> sstoklistesi_;
    QPointer<QLineEdit> araedit_;
    QPointer<QAbstractButton> speedButton1_;
    QPointer<QAbstractButton> speedButton2_;
    QPointer<QWidget> gifstokara_;
    bool araniyor_ = false;
    std::optional<QString> bekleyenArama_;
    bool kampanyaGizli_ = false;
    bool metinDuzeltiliyor_ = false;
};
