#pragma once

// The plain rules of the account statement, its documents and the card payment page, kept
// apart from the windows so they are tested without widgets: the running balance with its
// owes / in-favour marker, which document window a movement opens, the card payment receipt
// file, and the address of the distributor's card payment page.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class DataPacket;
class QIODevice;

// ---- Running balance ----

// The debit and credit of one statement row; an empty cell counts as 0.
struct EkstreTutari {
    double borc = 0;
    double alacak = 0;
};

// The balance after a row and its marker.
struct EkstreBakiyesi {
    double bakiye = 0;
    QString d;
};

// "B" when the account owes (balance above zero), "A" when the balance is in the account's
// favour (below zero), a single blank for exactly zero.
QString BakiyeIsareti(double bakiye);

// The running balance over the rows in the order given: each row adds its debit and takes away
// its credit. The sum is kept in full (not brought to two decimals).
std::vector<EkstreBakiyesi> YuruyenBakiye(const std::vector<EkstreTutari>& satirlar);

// Writes the running balance of a statement packet into its BAKIYE and D columns, row by row
// from BORC and ALACAK (an empty cell counts as 0). False, and nothing written, when one of the
// four columns is missing.
bool YuruyenBakiyeYaz(DataPacket& ekstre);

// ---- The document behind a movement ----

enum class HareketEvragi {
    Yok,      // no document window
    Tahsilat, // the collection window (collections and payments)
    Fatura,   // the invoice window
};

// By the exact, case-sensitive kind text: "Tahsilat" and "Tediye" are collections and
// payments; any other kind that contains "Fatura" is an invoice; anything else has no window.
HareketEvragi HareketEvragiBul(const QString& turadi);

// ---- Card payment receipt ----

// The receipt is copied from the server's stream in blocks of this size.
inline constexpr int kMakbuzBlokBoyu = 1024;

// "sanalposodeme57.pdf": the number in decimal without leading zeros.
QString MakbuzDosyaAdi(std::int32_t sirano);
// The receipt's path in the folder.
QString MakbuzYolu(const QString& klasor, std::int32_t sirano);

// Reads the stream from its start in blocks of kMakbuzBlokBoyu bytes until a read returns
// fewer bytes than a block.
QByteArray MakbuzBloklariniOku(QIODevice& akis);

// Fetches the receipt and writes it to the path, but only when the server reported a size
// above zero and exactly that many bytes arrived. `indir` returns the stream's bytes and sets
// the size the server reported; any error of it is swallowed. The file is written whole or
// not at all (never a part of it), its folder made when missing. Returns whether it was
// written. The caller deletes an older file of the same name first, so a failed download
// leaves no file behind.
bool MakbuzYaz(const QString& yol, const std::function<QByteArray(std::int64_t& boy)>& indir);

// ---- Card payment page ----

// The account name as a query value: UrlKodla, and besides the characters that would change
// the address on the way to the page: "&" (would end the name), "#" (would cut the address
// before the balance), "%" (would be read as an escape) and the double quote (would split the
// browser's parameter).
QString OdemeAdiKodla(const QString& cariAdi);

// "?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50": the account number, the fixed
// branch, the encoded name and the balance text encoded with UrlKodla.
QString OdemeSorgusu(std::int32_t carino, const QString& cariAdi, const QString& bakiye);

// The payment page on the distributor's web host ("https://host/"):
// "https://host/dodivakart.html?carino=...".
QString OdemeSayfasiAdresi(const QString& webAdresi, std::int32_t carino, const QString& cariAdi,
                           const QString& bakiye);
