/*
 * Runs basket line entry. The current row of a list, or a basket line, is read into a plain struct
 * and shown in a Tstokayarinti dialog; on acceptance it is sent to the server through SatirGonder,
 * which reloads the basket on success. The list datasets are registered with SetListe before any
 * entry and kept in listeler_. ListedenGiris uses them and the basket to choose between adding a
 * product and changing its existing line.
 */
#include "catalogue/satirgirisi.h"

#include "catalogue/resimal.h"
#include "catalogue/tstokayarinti.h"
#include "catalogue/tutaralani.h"
#include "client/anapencere.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datasetutils.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QMainWindow>

namespace {

// Reads of the current record that tolerate a missing column (it reads as empty or 0).
QString Metin(ClientDataSet& ds, const char* name) {
    // Reads the current record. A missing field or an empty dataset gives an empty string, just as
    // Tam and Ondalik give 0.
    const int f = ds.FieldIndex(QString::fromLatin1(name));
    return f < 0 || ds.IsEmpty() ? QString() : ds.AsString(ds.RecordIndex(), f);
}

std::int64_t Tam(ClientDataSet& ds, const char* name) {
    const int f = ds.FieldIndex(QString::fromLatin1(name));
    return f < 0 || ds.IsEmpty() ? 0 : ds.AsInteger(ds.RecordIndex(), f);
}

double Ondalik(ClientDataSet& ds, const char* name) {
    const int f = ds.FieldIndex(QString::fromLatin1(name));
    return f < 0 || ds.IsEmpty() ? 0.0 : ds.AsFloat(ds.RecordIndex(), f);
}

// QString::toStdString encodes UTF-8, the form in which names and barcodes are passed to the
// server calls.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

SatirGirisi::SatirGirisi(AnaPencere& pencere, SepetKaynagi& sepet, QObject* parent)
    : QObject(parent), pencere_(pencere), sepet_(sepet) {}

// Slots are indexed by the enum's value, and the basket has no slot and is ignored. Passing null
// empties a slot, after which entry from that list does nothing.
void SatirGirisi::SetListe(GirisKaynagi kaynak, ClientDataSet* dataSet) {
    if (kaynak != GirisKaynagi::Sepet) {
        listeler_[static_cast<size_t>(kaynak)] = dataSet;
    }
}

ListeSatiri SatirGirisi::ListeSatiriOku(ClientDataSet& ds) {
    ListeSatiri s;
    s.stokno = static_cast<std::int32_t>(Tam(ds, "STOK_STOKNO"));
    s.barkod = Metin(ds, "BARKOD");
    s.adi = Metin(ds, "ADI");
    s.marka = Metin(ds, "MARKA");
    s.finishkod = Metin(ds, "FINISHKOD");
    s.model = Metin(ds, "MODEL");
    s.indirimYazi = Metin(ds, "INDIRIMYAZI");
    // KDV is read twice: as a double for the dialog's amounts and as a whole number for the server
    // call.
    s.kdvOrani = Ondalik(ds, "KDV");
    s.kdv = Tam(ds, "KDV");
    s.k = Tam(ds, "K");
    s.fiyat = Ondalik(ds, "FIYAT");
    // A list whose packet has no IND1–IND4 fields yields zero discounts.
    s.ind1 = Ondalik(ds, "IND1");
    s.ind2 = Ondalik(ds, "IND2");
    s.ind3 = Ondalik(ds, "IND3");
    s.ind4 = Ondalik(ds, "IND4");
    return s;
}

SepetSatiri SatirGirisi::SepetSatiriOku(ClientDataSet& ds) {
    SepetSatiri s;
    s.sirano = static_cast<std::int32_t>(Tam(ds, "SIRANO"));
    s.stokno = static_cast<std::int32_t>(Tam(ds, "STOKNO"));
    s.barkod = Metin(ds, "BARKOD");
    s.stokadi = Metin(ds, "STOKADI");
    s.marka = Metin(ds, "MARKA");
    s.finishkod = Metin(ds, "FINISHKOD");
    s.model = Metin(ds, "MODEL");
    s.kdvOrani = Ondalik(ds, "KDV");
    s.kdv = Tam(ds, "KDV");
    s.miktar = Tam(ds, "MIKTAR");
    s.birimfiyat = Ondalik(ds, "BIRIMFIYAT");
    // Basket lines name their discount fields INDIRIMORANI1–4, while list rows use IND1–4.
    s.ind1 = Ondalik(ds, "INDIRIMORANI1");
    s.ind2 = Ondalik(ds, "INDIRIMORANI2");
    s.ind3 = Ondalik(ds, "INDIRIMORANI3");
    s.ind4 = Ondalik(ds, "INDIRIMORANI4");
    return s;
}

bool SatirGirisi::FiyatYetkisi() const {
    const int tip = pencere_.Bilgi().MusteriTipi();
    return tip == 1 || tip == 2;
}

void SatirGirisi::ListedenGiris(GirisKaynagi kaynak, std::int32_t stokno) {
    ClientDataSet* liste = kaynak == GirisKaynagi::Sepet ? nullptr : listeler_[static_cast<size_t>(kaynak)];
    // Locate also makes the found row current, and that is the row Ekle reads for the dialog.
    if (liste == nullptr || !liste->Locate(QStringLiteral("STOK_STOKNO"), stokno)) {
        return;
    }
    ClientDataSet& sepet = sepet_.Sepet();
    // Loads the basket once if it never was, so the duplicate check below sees its lines.
    if (!sepet.Active()) {
        sepet_.SepetAl();
    }
    // A basket without a STOKNO field skips the check, and the product is added.
    if (sepet.Active() && sepet.FieldIndex(QStringLiteral("STOKNO")) >= 0 &&
        sepet.Locate(QStringLiteral("STOKNO"), stokno)) {
        SatirDegistir(static_cast<std::int32_t>(Tam(sepet, "SIRANO")));
        return;
    }
    Ekle(kaynak, stokno);
}

void SatirGirisi::StokEkle(std::int32_t s) {
    Ekle(GirisKaynagi::StokListesi, s);
}

void SatirGirisi::YeniStokEkle(std::int32_t s) {
    Ekle(GirisKaynagi::YeniStoklar, s);
}

void SatirGirisi::KampanyaliStokEkle(std::int32_t s) {
    Ekle(GirisKaynagi::Kampanyali, s);
}

// Reads the list's current row, not the row with s. Calls through ListedenGiris have located it,
// while StokEkle and its siblings rely on the row already being current. s only chooses the
// dialog's picture and, for the stock list, its opener.
void SatirGirisi::Ekle(GirisKaynagi kaynak, std::int32_t s) {
    ClientDataSet* liste = listeler_[static_cast<size_t>(kaynak)];
    if (liste == nullptr || liste->IsEmpty()) {
        return;
    }
    // Only the stock list's dialog carries the stock number (and so its web picture).
    std::unique_ptr<Tstokayarinti> dialog = kaynak == GirisKaynagi::StokListesi
                                                ? Tstokayarinti::Ac(pencere_.Pencere(), s)
                                                : std::make_unique<Tstokayarinti>(pencere_.Pencere());
    ResimAl(s, *dialog->Image1);

    const ListeSatiri satir = ListeSatiriOku(*liste);
    SatirVerisi veri;
    veri.barkod = satir.barkod;
    veri.adi = satir.adi;
    veri.finishkod = satir.finishkod;
    veri.marka = satir.marka;
    veri.model = satir.model;
    veri.kdvoran = satir.kdvOrani; // the product's own rate, fractions kept
    // A stock-list row with a negative campaign flag brings neither price nor discounts.
    if (!(kaynak == GirisKaynagi::StokListesi && satir.k < 0)) {
        veri.birimfiyat = satir.fiyat;
        veri.ind1 = satir.ind1;
        veri.ind2 = satir.ind2;
        veri.ind3 = satir.ind3;
        veri.ind4 = satir.ind4;
    }
    veri.basliklar = SatirBasliklariniSec(kaynak, satir.k, satir.indirimYazi);
    dialog->Doldur(veri);
    if (FiyatYetkisi()) {
        // The second flag is false only for campaign rows.
        dialog->FiyatDuzenlenebilir(true, kaynak != GirisKaynagi::Kampanyali);
    }

    // Emitted before exec, which blocks until the dialog closes, so listeners see the open dialog.
    emit DialogAcildi(dialog.get());
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    // Sends the row values read before the dialog opened, together with the quantity, price and
    // four discounts the dialog holds at acceptance.
    SatirEkle(satir, dialog->Miktar(), dialog->birimfiyat->Value(), dialog->edindirim1->Value(),
              dialog->edindirim2->Value(), dialog->edindirim3->Value(), dialog->edindirim4->Value());
}

void SatirGirisi::SatirDegistir(std::int32_t sirano) {
    ClientDataSet& sepet = sepet_.Sepet();
    // An empty basket opens no dialog.
    if (!KayitVarmi(sepet)) {
        return;
    }
    sepet.Locate(QStringLiteral("SIRANO"), sirano);
    const SepetSatiri satir = SepetSatiriOku(sepet);
    auto dialog = std::make_unique<Tstokayarinti>(pencere_.Pencere());
    ResimAl(satir.stokno, *dialog->Image1);

    SatirVerisi veri;
    veri.barkod = satir.barkod;
    veri.adi = satir.stokadi;
    veri.finishkod = satir.finishkod;
    veri.marka = satir.marka;
    veri.model = satir.model;
    veri.kdvoran = satir.kdvOrani; // the product's own rate, fractions kept
    veri.birimfiyat = satir.birimfiyat;
    veri.ind1 = satir.ind1;
    veri.ind2 = satir.ind2;
    veri.ind3 = satir.ind3;
    veri.ind4 = satir.ind4;
    // The stored 64-bit quantity is narrowed to int for the dialog.
    veri.adet = static_cast<int>(satir.miktar);
    veri.basliklar = SatirBasliklariniSec(GirisKaynagi::Sepet, 0, QString());
    dialog->Doldur(veri);
    if (FiyatYetkisi()) {
        // The change sends the line's stored rates, not the fields': the rates are shown but
        // not editable, so the amounts the dialog shows are those the line will have.
        dialog->FiyatDuzenlenebilir(true, true, false);
    }

    emit DialogAcildi(dialog.get());
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    SepetSatiri degisen = satir;
    degisen.sirano = sirano;
    SatirGuncelle(degisen, dialog->Miktar(), dialog->birimfiyat->Value());
    // The basket is reloaded here whatever the answer, so a refused change also leaves it freshly
    // read; on success SatirGonder has already reloaded it once.
    sepet_.SepetAl();
}

// Returns 0 without a message when CallServer reports failure. Any answer other than 1, including
// 0 from the server, shows `hata`.
std::int32_t SatirGirisi::SatirGonder(const SatirCagrisi& cagri, const char* hata) {
    std::int32_t sonuc = 0;
    if (!CallServer(pencere_.Baglanti(), 1, pencere_.Bilgi(),
                    [&](TServerMethods1Client& client, const TSonucBilgisi& bilgim) {
                        sonuc = cagri(client, bilgim);
                    })) {
        return 0;
    }
    if (sonuc == 1) {
        sepet_.SepetAl();
    } else {
        // The server refused the line (a price or rate it does not take, an account the user
        // may not act for): the user must not believe it is stored.
        MesajGoster(QString::fromUtf8(hata), mtHata, {MsgButton::OK});
    }
    return sonuc;
}

std::int32_t SatirGirisi::SatirEkle(const ListeSatiri& satir, int miktar, double birimfiyat, double ind1,
                                    double ind2, double ind3, double ind4) {
    return SatirGonder(
        [&](TServerMethods1Client& client, const TSonucBilgisi& bilgim) {
            // The row's whole-number KDV goes as a double and its campaign flag k as a 32-bit
            // number.
            return client.SepetEkle2(bilgim, bilgim.CARINO(), satir.stokno, Utf8(satir.barkod),
                                     Utf8(satir.adi), miktar, static_cast<double>(satir.kdv), birimfiyat,
                                     ind1, bilgim.Sirano(), static_cast<std::int32_t>(satir.k), ind2, ind3,
                                     ind4);
        },
        kSatirEklenemedi);
}

std::int32_t SatirGirisi::SatirGuncelle(const SepetSatiri& satir, int miktar, double birimfiyat) {
    // Where SepetEkle2 gets the stock number this sends 0; the line is addressed by satir.sirano.
    return SatirGonder(
        [&](TServerMethods1Client& client, const TSonucBilgisi& bilgim) {
            // A change alters quantity and price only: the line keeps its stored discount rates.
            return client.SepetGuncelle2(bilgim, bilgim.CARINO(), 0, Utf8(satir.barkod), Utf8(satir.stokadi),
                                         miktar, static_cast<double>(satir.kdv), birimfiyat, satir.ind1,
                                         bilgim.Sirano(), satir.sirano, satir.ind2, satir.ind3, satir.ind4);
        },
        kSatirDegistirilemedi);
}

// The member shares the free function's name, so the call must be qualified with :: or it would
// call itself.
void SatirGirisi::ResimAl(std::int32_t stokno, ResimKutusu& target) {
    ::ResimAl(pencere_.Baglanti(), stokno, target);
}
