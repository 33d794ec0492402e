#pragma once

// Plain rules of the account-history windows (previous orders, order detail, back-order
// balances, order lines, stock movements, reports), tested without widgets: the order totals
// with their flat tax, the seller's note under the distributor's note, the price and balance
// dialogs' arithmetic and reading, the day numbers of the report dates, and which columns and
// menu items each opener shows for a customer type.

#include "common/numbers.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The flat tax factor of the price dialog: the net price plus 20 percent.
inline constexpr double kVergiCarpani = 1.2;

// The amounts of an order line that the totals read.
struct SiparisSatiri {
    double tutar = 0;        // TUTAR, the gross line amount
    double indirimTutar = 0; // INDIRIMTUTAR, the line's discount amount
    double vergiTutari = 0;  // VERGITUTARI, the line's tax amount
};

// The five totals of an order (or of a back-order list).
struct SiparisToplamlari {
    double toplam = 0;  // "Toplam:"
    double indirim = 0; // "İndirim Toplam:"
    double net = 0;     // "Ara Toplam:"
    double vergi = 0;   // "Vergi:"
    double genel = 0;   // "Genel Toplam:"
};

// The totals over the lines in the order received: the running sums of TUTAR, INDIRIMTUTAR and
// VERGITUTARI brought to two decimals after every line, net = toplam - indirim (two decimals),
// genel = net + vergi (two decimals). The tax is the sum of the lines' tax, as the basket, the
// confirmation, the order list and the invoice have it, so one order shows one total
// everywhere. No lines give zeros.
SiparisToplamlari SiparisToplamHesapla(const std::vector<SiparisSatiri>& satirlar);

// The totals as the window writes them: the first four as "#,###,##0.00", "Genel Toplam:" as
// "#,###,##00.00" (at least two digits before the decimal separator).
struct SiparisToplamMetinleri {
    QString toplam, indirim, net, vergi, genel;
};
SiparisToplamMetinleri ToplamMetinleri(const SiparisToplamlari& t, const NumberSeparators& separators);
SiparisToplamMetinleri ToplamMetinleri(const SiparisToplamlari& t);

// The separator line put above the seller's note: 22 hyphens.
inline constexpr const char* kSaticiNotuAyraci = "----------------------";

// The text of "Siparişi Alanın Notu:" in the order detail: the distributor's note, and when the
// seller's note holds more than blanks, three lines more: the separator, "Satıcı Notu:" and the
// note as received. Line breaks of the server (CR LF) become the box's own ("\n").
QString AlaninNotu(const QString& bizimMesaj, const QString& saticiNotu);

// ---- Price change dialog ----

// The discount rate field stops at 100 percent.
inline constexpr double kEnBuyukIskonto = 100;

struct FiyatSonucu {
    double net = 0;      // "Net Fiyat:"
    double kdvDahil = 0; // "KDV Dahil Fiyat:", net x 1.2 (the net is not rounded first)
};
// net = fiyat - iskonto x fiyat / 100 when the rate is above 0, else the price itself.
FiyatSonucu FiyatHesapla(double fiyat, double iskonto);

// A result label of the price dialog: "#,###,##00.00".
QString FiyatSonucMetni(double value, const NumberSeparators& separators);

// The text of a currency field of the price dialog: ",0.00 TL;-,0.00 TL" ("1.234,50 TL").
QString ParaAlaniMetni(double value, const NumberSeparators& separators);
// The value of a currency field's text as the user typed it (with or without " TL"), read by
// the program's one amount rule (ParseAmount); 0 when the text holds no valid number.
double ParaAlaniDegeri(const QString& text, const NumberSeparators& separators);
// The discount field's value: as above, held between 0 and 100.
double IskontoAlaniDegeri(const QString& text, const NumberSeparators& separators);

// ---- Balance change dialog ----

inline constexpr int kEnKucukBakiye = 1;
inline constexpr int kEnBuyukBakiye = 1000;

// The new balance typed into "Yeni bakiye:", read by the program's amount rule: a whole number
// from 1 to 1000; a text that holds no number counts as 1. Nothing for a number the field does
// not take (0, a fraction, more than 1000): such a text never closes the dialog.
std::optional<int> YeniBakiyeOku(const QString& text, const NumberSeparators& separators);

// A quantity as the balance dialog shows it: the shortest plain text of the number, no
// thousands separators, the locale's decimal separator ("2,5", "1500").
QString SadeSayi(double value, const NumberSeparators& separators);

// The message after "Tekrar Sipariş": how many lines went into the basket, then the lines that
// could not ("CODE - NAME (quantity)"), each on a line of its own.
QString TekrarSiparisMetni(int eklenen, const QStringList& eklenemeyenler);

// ---- Report dates ----

// The whole day number of a date (days since 30 December 1899), as the report calls send it.
double GunNumarasi(const QDate& date);

// ---- Openers ----

// The three openers of the back-order balances window.
enum class BakiyeAcilisi {
    Sayfa,            // embedded in the main window's page "Bakiyeler"
    OncekiSiparisler, // modal, from the previous orders' "Sipariş Bakiyeleriniz"
    SatisMasasi,      // maximised modal, from the sales desk's customer list
};

// What an opener shows in the back-order balances window.
struct BakiyeGorunumu {
    bool ilkFiyat = false;      // column ILKFIYAT "İlk Fiyat" shown and offered
    bool fiyatDegistir = false; // menu item F1 "Fiyat Değiştir" visible
    bool eldeki = false;        // column ELDEKI "Eldeki" shown and offered
    bool alinanVerilen = false; // columns ALINANSIPARIS and VERILENSIPARIS shown and offered
    bool durum = true;          // column DURUM "Durum" shown
    bool kapat = true;          // button "Kapat" shown
};
BakiyeGorunumu BakiyeGorunumuAl(BakiyeAcilisi acilis, int musteriTipi);

// "Elimizde:" in the balance dialog is shown for every customer type but 0.
bool ElimizdeGorunur(int musteriTipi);

// What the order-line window shows for a customer type.
struct TumSiparisGorunumu {
    bool eldeki = false; // "Eldeki" shown and offered (types 1 and 2)
    bool durum = true;   // "Durum" shown and offered (never for type 3)
};
TumSiparisGorunumu TumSiparisGorunumuAl(int musteriTipi);

// The back-order grid spreads its width by the column weights on a screen wider than 1152
// pixels, and fits the columns to their content on a narrower one.
bool GenisEkran(int ekranGenisligi);
