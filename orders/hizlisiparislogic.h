#pragma once

// The plain rules of the quick order ("Hızlı Sipariş"): a pasted list or an opened file turned
// into lines of code and quantity, and each line's state once the server has matched its code.
// QtCore only, so the rules are tested without widgets.

#include "common/numbers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Quantities as in line entry: whole numbers from 1 to 10000.
inline constexpr int kHizliEnAzMiktar = 1;
inline constexpr int kHizliEnCokMiktar = 10000;
// The most lines the server checks and adds in one call.
inline constexpr int kHizliEnCokSatir = 5000;

// One line of the list as the dealer gave it.
struct HizliSatir {
    int satir = 0;       // the line's number in the pasted text or the file, from 1
    QString kod;         // the code as given, blanks at either end removed
    QString miktarMetni; // the quantity as given; empty when the line has none
    int miktar = 0;      // the quantity when it is valid, else 0
    bool miktarGecerli = false;

    bool operator==(const HizliSatir&) const = default;
};

// Pasted text as rows of cells, as spreadsheets copy it: a row that holds a tab is split at
// tabs, one that holds a semicolon at semicolons, any other at runs of blanks. A blank-separated
// row is code and quantity: its last word is the quantity, the words before it the code.
QList<QStringList> YapistirmaHucreleri(const QString& text);

// The text of a .csv file as rows of cells: the separator (semicolon, comma or tab) is the one
// the first non-blank line holds most of; fields may be quoted ("" inside a quote is a quote).
QList<QStringList> CsvHucreleri(const QString& text);

// Rows of cells as quick-order lines. Blank rows are skipped. The first non-blank row is a
// header, and is skipped, when it names its columns ("Kod", "Stok Kodu", "OEM", "Barkod",
// "Miktar", "Adet", ...) and its quantity cell is no number; the header's code and quantity
// columns are then read from every row. Without a header the code is the first non-empty cell
// and the quantity the last non-empty one after it. A line without a quantity orders 1, as line
// entry starts at 1; a quantity that is there but no whole number from 1 to 10000 is marked,
// never guessed.
QList<HizliSatir> HizliSatirlar(const QList<QStringList>& rows, const NumberSeparators& separators);

// Reads a typed quantity: a whole number from 1 to 10000 ("5", "5,00", "1.000").
bool MiktarOku(const QString& text, const NumberSeparators& separators, int& miktar);

// A line's state once the server has matched its code.
enum class SatirDurumu {
    Bulundu,      // one stock item, or the one the dealer picked among several
    Bulunamadi,   // no stock item has the code
    BirdenFazla,  // several items have the code and none is picked yet
    HataliMiktar, // the quantity is no whole number from 1 to 10000
};
// `eslesme`: how many stock items the server matched; `secilen`: the stock number picked among
// several (0 for none).
SatirDurumu DurumBul(const HizliSatir& satir, int eslesme, std::int32_t secilen);
// The state as the window's "Durum" column shows it.
QString DurumMetni(SatirDurumu durum);
// Whether "Sepete Ekle" sends the line.
inline bool Gonderilir(SatirDurumu durum) {
    return durum == SatirDurumu::Bulundu;
}

// The text the dealer gets after "Sepete Ekle": how many lines went into the basket and how many
// were left out.
QString EklemeSonucMetni(int eklenen, int kalan);
