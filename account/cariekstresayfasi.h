#pragma once

// The statement page `sccariekstre` ("Cari Ekstre"): every movement of the current account with
// its debit and credit and the running balance the client computes, marked "B" where the
// account owes and "A" where the balance is in its favour. "Hareket İncele" (or a double click)
// opens the invoice or collection behind the focused movement.

#include <QObject>
#include <QPointer>

#include <cstdint>

class AnaPencere;
class ClientDataSet;
class DataGrid;
class QWidget;
class Tayrinti_fatura;
class Tayrinti_tahsilat;

class CariEkstreSayfasi : public QObject {
    Q_OBJECT
public:
    explicit CariEkstreSayfasi(AnaPencere& pencere, QObject* parent = nullptr);
    ~CariEkstreSayfasi() override;

    // The page load, each time the page is shown: the statement on a background job, then the
    // running balance and the display formats. A show while a load runs starts no second one.
    void sccariekstreShow();
    // The running balance into BAKIYE and D of every row, in the order received; the first
    // row current afterwards.
    void CariBakiyeHesapla();
    // "Hareket İncele" and the grid's double click: the document of the focused movement.
    void H1Click();
    void cxGridDBTableView4DblClick();
    // The document windows for a movement's IDNO, each loaded on the main connection and shown
    // modally.
    void FaturaAc(std::int32_t idno);
    void TahsilatAc(std::int32_t idno);

    bool Yukleniyor() const { return yukleniyor_; }

    ClientDataSet* EKSTRE;
    DataGrid* cxGrid4;

signals:
    // The page load has ended (balance computed, grid attached).
    void Yuklendi();
    // A document window is about to be shown modally (tests and screenshots look at it).
    void FaturaAcildi(Tayrinti_fatura* window);
    void TahsilatAcildi(Tayrinti_tahsilat* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SutunlariYay();

    AnaPencere& pencere_;
    QPointer<QWidget> sayfa_;
    QPointer<QWidget> gif_;
    bool yukleniyor_ = false;
};
