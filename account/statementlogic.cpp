/*
 * Helpers for the account statement and the card payment. A running balance is computed from each
 * row's debit and credit and written back into the packet's `BAKIYE` and `D` columns. A movement
 * type name is sorted into a document kind. A downloaded receipt is copied into a PDF named after
 * its sequence number, only when the downloaded size matches. The payment page address is built
 * with an encoded query.
 */
#include "account/statementlogic.h"

#include "common/codec.h"
#include "remote/datapacket.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

// Example: 250 gives "B", -40 gives "A" and exactly 0 gives a single space.
QString BakiyeIsareti(double bakiye) {
    if (bakiye > 0) {
        return QStringLiteral("B");
    }
    if (bakiye < 0) {
        return QStringLiteral("A");
    }
    return QStringLiteral(" ");
}

// Example: the rows (100, 0), (0, 30), (0, 70) give the balances 100 "B", 70 "B" and 0 " ".
std::vector<EkstreBakiyesi> YuruyenBakiye(const std::vector<EkstreTutari>& satirlar) {
    std::vector<EkstreBakiyesi> sonuc;
    sonuc.reserve(satirlar.size());
    double running = 0;
    for (const EkstreTutari& satir : satirlar) {
        running = running + (satir.borc - satir.alacak);
        sonuc.push_back({running, BakiyeIsareti(running)});
    }
    return sonuc;
}

bool YuruyenBakiyeYaz(DataPacket& ekstre) {
    const int borc = ekstre.ColumnIndex("BORC");
    const int alacak = ekstre.ColumnIndex("ALACAK");
    const int bakiye = ekstre.ColumnIndex("BAKIYE");
    const int d = ekstre.ColumnIndex("D");
    // All four columns must exist; if any is missing, no row is changed.
    if (borc < 0 || alacak < 0 || bakiye < 0 || d < 0) {
        return false;
    }
    std::vector<EkstreTutari> tutarlar;
    tutarlar.reserve(ekstre.RowCount());
    for (size_t r = 0; r < ekstre.RowCount(); ++r) {
        tutarlar.push_back(
            {ekstre.AsDouble(r, static_cast<size_t>(borc)), ekstre.AsDouble(r, static_cast<size_t>(alacak))});
    }
    const std::vector<EkstreBakiyesi> bakiyeler = YuruyenBakiye(tutarlar);
    for (size_t r = 0; r < bakiyeler.size(); ++r) {
        ekstre.SetDouble(r, static_cast<size_t>(bakiye), bakiyeler[r].bakiye);
        ekstre.SetString(r, static_cast<size_t>(d), bakiyeler[r].d.toStdString());
    }
    return true;
}

HareketEvragi HareketEvragiBul(const QString& turadi) {
    // The first two names must match exactly; any other name that contains "Fatura" with that
    // exact case counts as an invoice.
    if (turadi == QLatin1String("Tediye") || turadi == QLatin1String("Tahsilat")) {
        return HareketEvragi::Tahsilat;
    }
    if (turadi.contains(QLatin1String("Fatura"), Qt::CaseSensitive)) {
        return HareketEvragi::Fatura;
    }
    return HareketEvragi::Yok;
}

// Example: sequence number 17 gives "sanalposodeme17.pdf".
QString MakbuzDosyaAdi(std::int32_t sirano) {
    return QStringLiteral("sanalposodeme") + QString::number(sirano) + QStringLiteral(".pdf");
}

QString MakbuzYolu(const QString& klasor, std::int32_t sirano) {
    return QDir(klasor).filePath(MakbuzDosyaAdi(sirano));
}

QByteArray MakbuzBloklariniOku(QIODevice& akis) {
    QByteArray bellek;
    char blok[kMakbuzBlokBoyu];
    // A random-access device is read from its start; a sequential one from wherever it stands.
    if (!akis.isSequential()) {
        akis.seek(0);
    }
    for (;;) {
        const qint64 okunan = akis.read(blok, kMakbuzBlokBoyu);
        if (okunan > 0) {
            bellek.append(blok, okunan);
        }
        // A short read ends the loop; this includes 0 at the end and -1 on error. A length that is
        // an exact multiple of the block size takes one more read that returns 0.
        if (okunan < kMakbuzBlokBoyu) {
            break;
        }
    }
    return bellek;
}

bool MakbuzYaz(const QString& yol, const std::function<QByteArray(std::int64_t& boy)>& indir) {
    std::int64_t boy = 0;
    QByteArray bellek;
    try {
        QByteArray gelen = indir(boy);
        if (boy == 0) {
            return false; // nothing to copy
        }
        QBuffer akis(&gelen);
        akis.open(QIODevice::ReadOnly);
        bellek = MakbuzBloklariniOku(akis);
    } catch (...) {
        return false; // a failed call is silent: no file is the only sign
    }
    // The copy must be exactly as long as the size the download reported, or no file is written.
    if (boy <= 0 || bellek.size() != boy) {
        return false;
    }
    // Missing parent folders are created; if that fails, the `open` below fails and the method
    // returns false.
    QDir().mkpath(QFileInfo(yol).absolutePath());
    // Written through a temporary file that replaces the path only when complete, so a full
    // disk or a broken write leaves no half receipt to be opened.
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (dosya.write(bellek) != bellek.size()) {
        dosya.cancelWriting();
        return false;
    }
    return dosya.commit();
}

// Escapes the four characters that would break the query or the address before the general
// `UrlKodla`. Example: "A&B" becomes "A%26B" at this step.
QString OdemeAdiKodla(const QString& cariAdi) {
    // "%" first, so the escapes added here stay as they are: UrlKodla keeps "%" with two
    // hexadecimal digits.
    QString metin = cariAdi;
    metin.replace(u'%', QStringLiteral("%25"));
    metin.replace(u'&', QStringLiteral("%26"));
    metin.replace(u'#', QStringLiteral("%23"));
    metin.replace(u'"', QStringLiteral("%22"));
    return QString::fromStdString(UrlKodla(metin.toStdString()));
}

QString OdemeSorgusu(std::int32_t carino, const QString& cariAdi, const QString& bakiye) {
    // The branch is always "MERKEZ"; the name and the balance are both encoded.
    return QStringLiteral("?carino=") + QString::number(carino) + QStringLiteral("&sube=MERKEZ&firmasi=") +
           OdemeAdiKodla(cariAdi) + QStringLiteral("&bakiye=") +
           QString::fromStdString(UrlKodla(bakiye.toStdString()));
}

QString OdemeSayfasiAdresi(const QString& webAdresi, std::int32_t carino, const QString& cariAdi,
                           const QString& bakiye) {
    QString adres = webAdresi;
    // A missing trailing slash is added. Example: "site" with account 5 gives
    // "site/dodivakart.html?carino=5&sube=MERKEZ&…".
    if (!adres.endsWith(u'/')) {
        adres += u'/';
    }
    return adres + QStringLiteral("dodivakart.html") + OdemeSorgusu(carino, cariAdi, bakiye);
}
