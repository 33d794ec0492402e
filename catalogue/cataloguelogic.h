#pragma once

// Plain rules of the catalogue pages and the line-entry dialog, kept free of widgets so that
// they are tested on their own: the search box's key filter, page captions with a counter,
// the price information text, the stock list's width layout, the captions of line entry,
// the discount test and the picture decoder chosen by a content type.

#include "common/lineamounts.h"
#include "common/numbers.h"

#include <QChar>
#include <QString>

#include <vector>

// ---- Search box ----

// The key filter of the search box: ğ→g, ü→u, ş→s, ö→o, ç→c, ı→I and Ğ→G, Ü→U, Ş→S, İ→I, Ö→O,
// Ç→C; any other character passes unchanged.
QChar AraeditTusFiltresi(QChar typed);
// The search box's text as it shows it: every letter in upper case, without Turkish letters
// (the key filter applied to each character, then upper case).
QString AraeditMetni(const QString& text);
// The search needs at least three characters after trimming.
inline constexpr int kEnAzAramaHarfi = 3;
bool AramaYeterli(const QString& text);

// ---- Price information cell ("Fiyat Bilgisi") ----

// The lines of the cell, each ended by CR LF: "Liste Fiyatı: ", the campaign price only when it
// is greater than 0, "NetFiyat: ", "KDV li Fiyat: "; amounts in "#,###,##0.00".
QString FiyatBilgisiMetni(double listeFiyat, double kampFiyat, double netFiyat, double kdvDahil,
                          const NumberSeparators& separators);
QString FiyatBilgisiMetni(double listeFiyat, double kampFiyat, double netFiyat, double kdvDahil);

// ---- Stock list width layout ----

// One column of the stock grid as the width layout sees it.
struct SutunDurumu {
    QString alan; // field name; "Fiyat Bilgisi" for the drawn column
    int agirlik = 1;
    bool gorunur = false;
};

// What the layout gives the grid: visibility and width per column (in the order given) and
// the data row height.
struct StokYerlesimi {
    bool genis = false;
    int satirYuksekligi = 60;
    std::vector<bool> gorunur;
    std::vector<int> genislik; // 0 for hidden columns
};

inline constexpr const char* kFiyatBilgisiSutunu = "Fiyat Bilgisi";

// StokSutunlariniAyarla's decision; wide or narrow as GenisYerlesim (client/data/gridlogic.h)
// says for the window width. Wide: KDVDAHIL, NETFIYAT, KAMPFIYAT and LISTEFIYAT1 shown,
// "Fiyat Bilgisi" hidden, rows 60; narrow: the other way round, rows 100. Every visible column
// gets weight x unit, unit = whole part of (gridWidth - 30) / sum of visible weights; narrow
// only, OEM1..OEM3 get 80 and "Fiyat Bilgisi" 150, and the unit shares the width left after
// them among the other columns' weights. With kampanyaGizli (customer type 4)
// the campaign price stays hidden in the wide layout too.
StokYerlesimi StokSutunlariniHesapla(const std::vector<SutunDurumu>& sutunlar, int pencereGenisligi,
                                     int gridGenisligi, bool kampanyaGizli = false);

// ---- Line entry ----

// Where a basket line is entered from.
enum class GirisKaynagi { StokListesi, YeniStoklar, Kampanyali, Sepet };

// The captions of the price label (Label2) and of the discount (indirimoran).
struct SatirBasliklari {
    QString fiyat;
    QString indirim;
};
SatirBasliklari SatirBasliklariniSec(GirisKaynagi kaynak, long long k, const QString& indirimYazi);

// The discount rates as the stock list writes them in its discount text: the rates above 0
// joined by "+", each in general form with a decimal comma ("10+5", "12,5").
QString OranYazisi(double d1, double d2, double d3, double d4);

// The discount caption and amount are shown when the four rates add up to more than 1.
bool IndirimVarmi(double d1, double d2, double d3, double d4);

// The F4 key: a price given with 20 % tax brought back to the net price.
inline constexpr double kKdvCikarBoleni = 1.2;
double KdvCikar(double fiyat);

// The quantity field's text read as a whole number; any other text reads as 1.
long long AdetOku(const QString& text);
// The quantity field's range, restored when it loses the focus and before a line is sent.
inline constexpr int kEnAzAdet = 1;
inline constexpr int kEnCokAdet = 10000;
int AdetSinirla(long long adet);

// ---- Web picture ----

enum class ResimBicimi { Yok, Jpeg, Bmp, Png };
// ResimYukle's choice of decoder: the content type without its first six characters
// ("image/"), in lower case, must be exactly "jpeg" or "jpg", "bmp" or "png".
ResimBicimi ResimBicimiSec(const QString& contentType);
// The Qt image format name of a decoder ("JPEG", "BMP", "PNG"); nullptr for none.
const char* ResimBicimiAdi(ResimBicimi bicim);

// The web address of a stock number's picture: the site, "resimgoster.ashx?id=" and the number.
QString WebResimAdresi(const QString& webAdresi, int stokno);
