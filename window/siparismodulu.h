#pragma once

#include <QObject>

#include <cstdint>

class AnaPencere;
class KampanyaliStoklarSayfasi;
class SatirGirisi;
class SepetSayfasi;
class StokListesiSayfasi;
class Thizlisiparis;
class YeniStoklarSayfasi;

// The ordering pages of the main window: stock search and list, line entry, new and campaign
// products, the basket and the order confirmation. Created by the main window once its frame
// is built; it takes the window's controls through AnaPencere.
class SiparisModulu : public QObject {
    Q_OBJECT
public:
    explicit SiparisModulu(AnaPencere& pencere, QObject* parent = nullptr);
    ~SiparisModulu() override;

    // The customer-type rules of the ordering pages (columns, campaign page), applied once
    // after the login.
    void MusteriTipiKurallari(int musteriTipi);
    // Reloads the basket of the current customer.
    void SepetAl();
    // "Hızlı Sipariş" (basket page and stock menu): the quick order window, modal; the basket is
    // reloaded when lines went into it.
    void HizliSiparisAc();
    // Puts the text into the search box and searches, as the "Ara" button does.
    void Ara(const QString& text);
    // Empties the stock list and sets its caption "0=Stok Listesi" (after a customer change).
    void StokListesiniBosalt();
    // STOK_STOKNO of the stock list's focused row, -1 without one (for the order-line and
    // stock-movement windows of the stock menu).
    std::int32_t OdakliStokNo() const;

    StokListesiSayfasi& StokListesi() { return *stokListesi_; }
    SepetSayfasi& Sepet() { return *sepet_; }
    SatirGirisi& Giris() { return *giris_; }
    YeniStoklarSayfasi& YeniStoklar() { return *yeniler_; }
    KampanyaliStoklarSayfasi& KampanyaliStoklar() { return *kampanyali_; }

signals:
    // The quick order window is about to be shown (tests and screenshots fill it).
    void HizliSiparisAcildi(Thizlisiparis* dialog);

private:
    AnaPencere& pencere_;
    SepetSayfasi* sepet_;
    SatirGirisi* giris_;
    StokListesiSayfasi* stokListesi_;
    YeniStoklarSayfasi* yeniler_;
    KampanyaliStoklarSayfasi* kampanyali_;
};

// The stock menu's "Hızlı Sipariş" item (objectName HizliSiparis1).
inline constexpr const char* kHizliSiparisEylemi = "HizliSiparis1";
