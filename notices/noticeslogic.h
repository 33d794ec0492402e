#pragma once

// The plain rules of the notices: where an announcement or an opening advertisement leads, the
// page captions of the badges, the paging of the advertisement window, which banner pictures
// are shown, and whether a notice text holds anything.

#include "common/numbers.h"

#include <QString>

#include <cstdint>
#include <string>

// What a target text ("#KAMPANYA#", "#YENİ#" or a search text) does.
enum class HedefTuru {
    Kampanya, // the campaign page becomes the active page
    Yeni,     // the new-products page becomes the active page
    Arama,    // the text is searched in the stock list, as it is (blanks included)
    Hicbiri,  // empty or only blanks: nothing
};

// Compares exactly, without trimming; only the blank test trims.
HedefTuru HedefBul(const QString& arama);

// The captions one badge row writes: the counts of the basket, the new products, the campaign
// products and the announcements, and the back-order balance.
struct BalonBasliklari {
    QString sepet;      // n=Sepet
    QString yeniler;    // n=Yeni Stoklar
    QString kampanyali; // n=Kampanyalı
    QString duyuru;     // n=Duyurular
    QString bakiyeler;  // x=Bakiyeler
};
BalonBasliklari BalonBasliklariYap(std::int64_t sepet, std::int64_t yeniler, std::int64_t kampanyali,
                                   std::int64_t duyuru, double bakiye,
                                   const NumberSeparators& separators = DefaultSeparators());

// n + "=Duyurular": the announcements badge, also written from the opening advertisement count.
QString DuyuruBasligi(std::int64_t adet);

// A floating-point count in general form: up to 15 significant digits, the given decimal
// separator, no thousands separator ("1500", "2,5").
QString GenelSayi(double value, const NumberSeparators& separators = DefaultSeparators());

// The paging of the advertisement window. Positions are 1-based; the arrows stop at the ends.
// Each returns the new position, equal to the old one when it does not move.
int OncekiSira(int sirasi);
int SonrakiSira(int sirasi, int adet);
// The position text, i + " / " + n.
QString KonumMetni(int sirasi, int adet);

// What a key does in the advertisement window: the left and right arrows page, any other key
// closes the window with cancel.
enum class ReklamTusu { Onceki, Sonraki, Kapat };
ReklamTusu ReklamTusuBul(int key);

// The three banner places and what a fetched picture does to its place.
enum class BannerYeri { Baslik, Ust, Alt };
enum class BannerKarari {
    Bos,    // size 0: the top strip collapses, the bottom panel keeps only the notice line
    Eksik,  // the bytes received differ from the size: not shown
    Kucuk,  // a bottom picture of 10 bytes or less: ignored
    Goster, // shown
};
BannerKarari BannerKarariVer(BannerYeri yer, std::int64_t size, const std::string& bytes);

// The height of the bottom panel that shows a bottom picture of the given height above the
// 40-pixel notice line.
inline constexpr int kKayanYaziYuksekligi = 40;
int AltPanelYuksekligi(int resimYuksekligi);

// Whether a notice text gives the strip an item: not blank after trimming.
bool KayanYaziVar(const QString& metin);
