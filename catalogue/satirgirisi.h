#pragma once

#include "catalogue/cataloguelogic.h"
#include "catalogue/sepetarayuzu.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

class AnaPencere;
class ClientDataSet;
class ResimKutusu;
class TServerMethods1Client;
class TSonucBilgisi;
class Tstokayarinti;

// The errors shown when the server does not store a line it was sent.
inline constexpr const char* kSatirEklenemedi = "Satır sepete eklenemedi !";
inline constexpr const char* kSatirDegistirilemedi = "Satır değiştirilemedi !";

// The values of a list row that line entry shows and sends, read before the dialog opens.
struct ListeSatiri {
    std::int32_t stokno = 0;
    QString barkod, adi, marka, finishkod, model, indirimYazi;
    double kdvOrani = 0;  // KDV as the amounts use it
    std::int64_t kdv = 0; // KDV as a whole number, as the server takes it
    std::int64_t k = 0;
    double fiyat = 0;
    double ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
};

// The values of a basket line that its change shows and sends.
struct SepetSatiri {
    std::int32_t sirano = 0;
    std::int32_t stokno = 0;
    QString barkod, stokadi, marka, finishkod, model;
    double kdvOrani = 0;
    std::int64_t kdv = 0;
    std::int64_t miktar = 0;
    double birimfiyat = 0;
    double ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
};

// Basket line entry of the main window: the openers of the line-entry dialog for a row of the
// stock list, the new products and the campaign list (StokEkle, YeniStokEkle,
// KampanyaliStokEkle) and for a basket line (SatirDegistir), and the calls that store a line
// (SatirEkle, SatirGuncelle) on the main connection. A product already in the basket is never
// added twice: choosing it again opens its basket line for change.
class SatirGirisi : public QObject, public SatirDegistirici {
    Q_OBJECT
public:
    SatirGirisi(AnaPencere& pencere, SepetKaynagi& sepet, QObject* parent = nullptr);

    // The dataset of each list (stok, YENILER, kampstok).
    void SetListe(GirisKaynagi kaynak, ClientDataSet* dataSet);

    // Entry from a list row: the row with STOK_STOKNO = stokno becomes current, the basket is
    // loaded when it never was, and an existing basket line opens for change, else the list's
    // add operation opens.
    void ListedenGiris(GirisKaynagi kaynak, std::int32_t stokno);

    void StokEkle(std::int32_t s);
    void YeniStokEkle(std::int32_t s);
    void KampanyaliStokEkle(std::int32_t s);
    // Change of the basket line with the SIRANO (the current line of `sepet`).
    void SatirDegistir(std::int32_t sirano) override;

    // SepetEkle2 with the row; reloads the basket when the server answers 1, else tells the
    // user the line was not stored. Returns the answer (0 when the connection did not open).
    std::int32_t SatirEkle(const ListeSatiri& satir, int miktar, double birimfiyat, double ind1, double ind2,
                           double ind3, double ind4);
    // SepetGuncelle2 with the line's stored discount rates; reloads the basket on 1, else
    // tells the user the line was not changed.
    std::int32_t SatirGuncelle(const SepetSatiri& satir, int miktar, double birimfiyat);

    // The server picture of the stock number into the target (ResimAl on the main connection).
    void ResimAl(std::int32_t stokno, ResimKutusu& target);

    // The current row of a list and of the basket, as line entry reads them.
    static ListeSatiri ListeSatiriOku(ClientDataSet& dataSet);
    static SepetSatiri SepetSatiriOku(ClientDataSet& sepet);

signals:
    // A line-entry dialog is about to be shown (tests and screenshots look at it).
    void DialogAcildi(Tstokayarinti* dialog);

private:
    // Stores a line with the call (on the main connection, with a copy of the login record):
    // the basket is reloaded when the server answers 1, else the user is told `hata`. Returns
    // the answer (0 when the connection did not open).
    using SatirCagrisi =
        std::function<std::int32_t(TServerMethods1Client& client, const TSonucBilgisi& bilgim)>;
    std::int32_t SatirGonder(const SatirCagrisi& cagri, const char* hata);
    void Ekle(GirisKaynagi kaynak, std::int32_t s);
    bool FiyatYetkisi() const;

    AnaPencere& pencere_;
    SepetKaynagi& sepet_;
    std::array<ClientDataSet*, 3> listeler_{};
};
