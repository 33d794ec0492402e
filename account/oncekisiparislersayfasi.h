#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>

class AnaPencere;
class ClientDataSet;
class DataGrid;
class QWidget;

// The main window's page "Önceki Siparişler" (`sonceki`): the orders the current account has
// placed, loaded again on every visit of the page as a background job, one load at a time. Its
// popup menu `poponceki` opens the order detail of the focused order ("Siparişi İncele", also
// a double click), the account's back-order balances ("Sipariş Bakiyeleriniz") and all of its
// order lines ("Tüm Siparişler").
class OncekiSiparislerSayfasi : public QObject {
    Q_OBJECT
public:
    explicit OncekiSiparislerSayfasi(AnaPencere& pencere, QObject* parent = nullptr);
    ~OncekiSiparislerSayfasi() override;

    // The page load (each time the page is shown); a show while a load runs is ignored.
    void soncekiShow();
    // "Siparişi İncele" / double click: the order detail of the focused order.
    void S1Click();
    void cxGridDBTableView2DblClick();
    // "Sipariş Bakiyeleriniz": the back-order balances, modally.
    void SipariBakiyeleriniz1Click();
    // "Tüm Siparişler": the order lines of every stock.
    void T1Click();
    // "Tekrar Sipariş" (added to the popup menu by the page): the focused order's lines into
    // the basket again.
    void TekrarSiparis1Click();

    // IDNO of the focused order; -1 without one.
    std::int32_t OdakliSiparis() const;
    bool Yukleniyor() const { return yukleniyor_; }

    ClientDataSet* ONCEKILER;
    DataGrid* cxGrid3;

signals:
    // A page load has ended (grid attached and fitted).
    void Yuklendi();
    // "Tekrar Sipariş" (here or in the order detail) put lines into the basket.
    void SepetDegisti();

private:
    void SutunlariSigdir();

    AnaPencere& pencere_;
    QPointer<QWidget> sonceki_;
    QPointer<QWidget> gifoncekiler_;
    bool yukleniyor_ = false;
};
