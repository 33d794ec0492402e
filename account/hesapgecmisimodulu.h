#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class AnaPencere;
class OncekiSiparislerSayfasi;
class Tbakiyesiparisler;

// The account-history windows of the main window: the page "Önceki Siparişler" with its popup
// menu, the page "Bakiyeler" (a back-order balances window embedded in the page while it is
// shown, built and loaded afresh on every visit), the stock menu's "Sipariş Bakiyeleriniz",
// "Siparişleri Göster" and "Stok Hareketleri", and the general menu's "Raporlar". Created by the main window
// once its frame is built; it wires itself to the window's named controls.
class HesapGecmisiModulu : public QObject {
    Q_OBJECT
public:
    // `odakliStokNo` answers the stock list's focused STOK_STOKNO, -1 without a focused row.
    HesapGecmisiModulu(AnaPencere& pencere, std::function<std::int32_t()> odakliStokNo,
                       QObject* parent = nullptr);
    ~HesapGecmisiModulu() override;

    // The page "Bakiyeler" shown / left.
    void sTabbakiyelerShow();
    void sTabbakiyelerHide();
    // The stock menu's "Sipariş Bakiyeleriniz": the user's back-order balances.
    void B1Click();
    // "Siparişleri Göster": the order lines of the stock list's focused stock.
    void S3Click();
    // "Stok Hareketleri": the movements of the stock list's focused stock.
    void StokHareketleri1Click();
    // "Raporlar".
    void R1Click();

    OncekiSiparislerSayfasi& OncekiSiparisler() { return *onceki_; }
    // The back-order window embedded in the page "Bakiyeler" while the page is shown.
    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;

signals:
    // "Tekrar Sipariş" put lines into the basket (the main window reloads it).
    void SepetDegisti();
    // The back-order list was loaded (on showing its page or after a change of a balance):
    // the tab counters follow it.
    void BakiyelerYuklendi();

private:
    AnaPencere& pencere_;
    std::function<std::int32_t()> odakliStokNo_;
    OncekiSiparislerSayfasi* onceki_;
    QPointer<QWidget> sTabbakiyeler_;
};
