/*
 * Stateless rules used by the notices code. They map a target text to an action and build the
 * badge captions. They also page through positions, map keys to the advertisement window's
 * actions, and accept or reject fetched banner pictures.
 */
#include "notices/noticeslogic.h"

#include <Qt>

// The exact comparisons come before trimming. " #KAMPANYA#" with a leading blank is not the
// campaign target and is searched as text.
HedefTuru HedefBul(const QString& arama) {
    if (arama == QStringLiteral("#KAMPANYA#")) {
        return HedefTuru::Kampanya;
    }
    if (arama == QStringLiteral("#YENİ#")) {
        return HedefTuru::Yeni;
    }
    if (arama.trimmed().isEmpty()) {
        return HedefTuru::Hicbiri;
    }
    return HedefTuru::Arama;
}

// Example: 1500.0 gives "1500" and 2.5 with a comma separator gives "2,5", since 'g' drops
// trailing zeros.
QString GenelSayi(double value, const NumberSeparators& separators) {
    QString text = QString::number(value, 'g', 15);
    // 'g' writes an exponent only beyond 15 digits; the decimal point is the only separator.
    return text.replace(u'.', QChar(static_cast<char16_t>(separators.decimal)));
}

BalonBasliklari BalonBasliklariYap(std::int64_t sepet, std::int64_t yeniler, std::int64_t kampanyali,
                                   std::int64_t duyuru, double bakiye, const NumberSeparators& separators) {
    BalonBasliklari b;
    b.sepet = QString::number(sepet) + QStringLiteral("=Sepet");
    b.yeniler = QString::number(yeniler) + QStringLiteral("=Yeni Stoklar");
    b.kampanyali = QString::number(kampanyali) + QStringLiteral("=Kampanyalı");
    b.duyuru = DuyuruBasligi(duyuru);
    b.bakiyeler = GenelSayi(bakiye, separators) + QStringLiteral("=Bakiyeler");
    return b;
}

QString DuyuruBasligi(std::int64_t adet) {
    return QString::number(adet) + QStringLiteral("=Duyurular");
}

// At position 1 the result stays 1.
int OncekiSira(int sirasi) {
    return sirasi > 1 ? sirasi - 1 : sirasi;
}

// A count that shrank on the server while the window was open stops the paging at the new end
// instead of paging past it.
int SonrakiSira(int sirasi, int adet) {
    return sirasi < adet ? sirasi + 1 : sirasi;
}

QString KonumMetni(int sirasi, int adet) {
    return QString::number(sirasi) + QStringLiteral(" / ") + QString::number(adet);
}

// Every key other than the left and right arrows, Enter included, maps to closing.
ReklamTusu ReklamTusuBul(int key) {
    switch (key) {
    case Qt::Key_Left:
        return ReklamTusu::Onceki;
    case Qt::Key_Right:
        return ReklamTusu::Sonraki;
    default:
        return ReklamTusu::Kapat;
    }
}

// The order of tests matters: size 0 wins even when bytes arrived. A length mismatch comes next.
// Only the bottom place rejects small pictures. Example: 8 bytes of size 8 are Kucuk at Alt but
// Goster at Ust.
BannerKarari BannerKarariVer(BannerYeri yer, std::int64_t size, const std::string& bytes) {
    if (size == 0) {
        return BannerKarari::Bos;
    }
    if (static_cast<std::int64_t>(bytes.size()) != size) {
        return BannerKarari::Eksik;
    }
    if (yer == BannerYeri::Alt && bytes.size() <= 10) {
        return BannerKarari::Kucuk;
    }
    return BannerKarari::Goster;
}

// Example: a 100-pixel picture gives a 140-pixel panel.
int AltPanelYuksekligi(int resimYuksekligi) {
    return resimYuksekligi + kKayanYaziYuksekligi;
}

bool KayanYaziVar(const QString& metin) {
    return !metin.trimmed().isEmpty();
}
