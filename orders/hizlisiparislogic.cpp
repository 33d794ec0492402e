/*
 * Turns pasted text or CSV text into rows of cells, then turns those rows into quick-order lines,
 * and gives each matched line a state and its texts. YapistirmaHucreleri and CsvHucreleri both
 * split the text into lines with Satirlar, and each picks its separator in its own way.
 * HizliSatirlar may take the first non-blank row as a header. It then reads the code and the
 * quantity either from the header's columns or by their position in the row, and checks each
 * quantity with MiktarOku. DurumBul, DurumMetni and EklemeSonucMetni are applied after the server
 * has matched the codes. The functions are stateless.
 */
#include "orders/hizlisiparislogic.h"

#include "common/quantity.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Upper case with Turkish letters as plain ones, for recognising the names of a header row.
QString Katla(const QString& text) {
    // Upper-casing first lets lower-case Turkish letters fold too: "Parça" becomes "PARÇA" and
    // then "PARCA", and "Miktarı" becomes "MIKTARI", which contains MIKTAR.
    QString upper = text.toUpper();
    static const struct {
        char16_t from;
        char to;
    } kHarfler[] = {{u'Ş', 'S'}, {u'Ğ', 'G'}, {u'Ü', 'U'}, {u'Ö', 'O'},
                    {u'Ç', 'C'}, {u'İ', 'I'}, {u'I', 'I'}};
    for (const auto& h : kHarfler) {
        upper.replace(QChar(h.from), QChar::fromLatin1(h.to));
    }
    return upper;
}

bool RakamVar(const QString& text) {
    for (QChar c : text) {
        if (c.isDigit()) {
            return true;
        }
    }
    return false;
}

// The column a header cell names: 0 the code, 1 the quantity, -1 neither.
int BaslikSutunu(const QString& hucre) {
    const QString k = Katla(hucre);
    // The quantity words are tried first, so a cell such as "Stok Adet" counts as the quantity
    // column.
    for (const char* w : {"MIKTAR", "ADET", "QTY", "QUANTITY"}) {
        if (k.contains(QLatin1String(w))) {
            return 1;
        }
    }
    for (const char* w : {"KOD", "OEM", "BARKOD", "PARCA", "STOK", "CODE", "PART"}) {
        if (k.contains(QLatin1String(w))) {
            return 0;
        }
    }
    return -1;
}

QStringList BoslukluHucreler(const QString& row) {
    // Compiled once and reused on every call.
    static const QRegularExpression kBosluk(QStringLiteral("\\s+"));
    QStringList words = row.split(kBosluk, Qt::SkipEmptyParts);
    // A row with no word or only one word is returned as it is, so a single word becomes a code
    // without a quantity.
    if (words.size() < 2) {
        return words;
    }
    QString miktar = words.takeLast();
    // "ABC  123 5" gives {"ABC 123", "5"}: runs of blanks inside the code shrink to one blank.
    return {words.join(QLatin1Char(' ')), miktar};
}

QList<QString> Satirlar(const QString& text) {
    QString t = text;
    // CR LF is replaced before a lone CR; in the other order each CR LF would become two breaks
    // and add an empty row.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A trailing line break yields a final empty line, which HizliSatirlar skips as a blank row.
    return t.split(QLatin1Char('\n'));
}

// One CSV line split at `sep`, with quoted fields.
QStringList CsvSatiri(const QString& line, QChar sep) {
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one: "a""b" reads as a"b.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // A closing quote ends the quoting; any characters after it, up to the
                    // separator, are added as they are.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
        } else if (c == sep) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so n separators give n+1 fields and an empty line gives one
    // empty cell.
    out << field;
    return out;
}

struct Okuma {
    QString kod;
    QString miktar;
};

// Code and quantity of a row without a header: the first non-empty cell, and the last
// non-empty one after it.
Okuma BasliksizOku(const QStringList& cells) {
    Okuma o;
    qsizetype first = -1;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (!cells[i].trimmed().isEmpty()) {
            if (first < 0) {
                first = i;
                o.kod = cells[i].trimmed();
            } else {
                // Each later non-empty cell overwrites the quantity, so the last one wins: {"",
                // "A1", "x", "3"} reads as code A1 and quantity 3.
                o.miktar = cells[i].trimmed();
            }
        }
    }
    return o;
}

bool BosSatir(const QStringList& cells) {
    for (const QString& c : cells) {
        if (!c.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

} // namespace

QList<QStringList> YapistirmaHucreleri(const QString& text) {
    QList<QStringList> rows;
    for (const QString& line : Satirlar(text)) {
        // A tab is checked before a semicolon, so a row that holds both splits at tabs only; each
        // line picks its own separator.
        if (line.contains(QLatin1Char('\t'))) {
            rows << line.split(QLatin1Char('\t'));
        } else if (line.contains(QLatin1Char(';'))) {
            rows << line.split(QLatin1Char(';'));
        } else {
            rows << BoslukluHucreler(line);
        }
    }
    return rows;
}

QList<QStringList> CsvHucreleri(const QString& text) {
    QList<QString> lines = Satirlar(text);
    // The semicolon stays when there is no non-blank line, or when the first one holds none of the
    // three characters.
    QChar sep = QLatin1Char(';');
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        qsizetype best = 0;
        for (QChar c : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
            // The comparison is strict, so a tie keeps the earlier candidate: "a;b,c" picks the
            // semicolon.
            if (line.count(c) > best) {
                best = line.count(c);
                sep = c;
            }
        }
        // Only the first non-blank line decides the separator.
        break;
    }
    QList<QStringList> rows;
    // Blank lines are split too and become rows of one empty cell; HizliSatirlar skips them, and
    // the line numbers still match the file.
    for (const QString& line : lines) {
        rows << CsvSatiri(line, sep);
    }
    return rows;
}

bool MiktarOku(const QString& text, const NumberSeparators& separators, int& miktar) {
    double value = 0;
    // The finiteness check comes before the whole-number and range tests; a value with a fraction,
    // such as 2.5, fails.
    if (!ParseAmount(text.trimmed().toStdString(), separators, value) || !std::isfinite(value) ||
        value != std::floor(value) || value < kHizliEnAzMiktar || value > kHizliEnCokMiktar) {
        return false;
    }
    // The cast is exact, because the value is whole and lies between 1 and 10000.
    miktar = static_cast<int>(value);
    return true;
}

QList<HizliSatir> HizliSatirlar(const QList<QStringList>& rows, const NumberSeparators& separators) {
    QList<HizliSatir> out;
    int kodSutunu = -1, miktarSutunu = -1;
    // ilk is cleared at the first non-blank row whether or not it is a header, so no later row can
    // be a header.
    bool ilk = true;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        if (BosSatir(cells)) {
            continue;
        }
        if (ilk) {
            ilk = false;
            // A header names its columns and holds no digits.
            bool baslik = false, rakam = false;
            int kod = -1, miktar = -1;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                // One digit in any cell rules out a header: "Kod;Miktar" is a header, but "ABC;5"
                // is not.
                rakam = rakam || RakamVar(cells[i]);
                int s = BaslikSutunu(cells[i]);
                // When several cells name the same column, the first one wins.
                if (s == 0 && kod < 0) {
                    kod = static_cast<int>(i);
                } else if (s == 1 && miktar < 0) {
                    miktar = static_cast<int>(i);
                }
                baslik = baslik || s >= 0;
            }
            if (baslik && !rakam) {
                // A header that names only a quantity takes the code from column 0; a header
                // without a quantity column leaves miktarSutunu at -1, so every line gets the
                // default quantity.
                kodSutunu = kod >= 0 ? kod : 0;
                miktarSutunu = miktar;
                continue;
            }
        }
        Okuma o;
        if (kodSutunu >= 0) {
            // A row too short for a header column gives an empty code or quantity instead of
            // reading past its end.
            o.kod = kodSutunu < cells.size() ? cells[kodSutunu].trimmed() : QString();
            o.miktar =
                miktarSutunu >= 0 && miktarSutunu < cells.size() ? cells[miktarSutunu].trimmed() : QString();
        } else {
            o = BasliksizOku(cells);
        }
        HizliSatir s;
        // r counts blank rows too, so satir is the 1-based line number in the text.
        s.satir = static_cast<int>(r) + 1;
        s.kod = o.kod;
        s.miktarMetni = o.miktar;
        // miktarMetni stays empty here, which lets the caller tell a default quantity from a typed
        // one.
        if (o.miktar.isEmpty()) {
            s.miktar = kHizliEnAzMiktar;
            s.miktarGecerli = true;
        } else {
            s.miktarGecerli = MiktarOku(o.miktar, separators, s.miktar);
            if (!s.miktarGecerli) {
                s.miktar = 0;
            }
        }
        out << s;
    }
    return out;
}

SatirDurumu DurumBul(const HizliSatir& satir, int eslesme, std::int32_t secilen) {
    // A bad quantity is reported before anything else, even for a code that did not match.
    if (!satir.miktarGecerli) {
        return SatirDurumu::HataliMiktar;
    }
    if (eslesme <= 0 || satir.kod.isEmpty()) {
        return SatirDurumu::Bulunamadi;
    }
    // With 3 matches, secilen 0 gives BirdenFazla and secilen 42 gives Bulundu.
    if (eslesme > 1 && secilen <= 0) {
        return SatirDurumu::BirdenFazla;
    }
    return SatirDurumu::Bulundu;
}

QString DurumMetni(SatirDurumu durum) {
    switch (durum) {
    case SatirDurumu::Bulundu:
        return QStringLiteral("Bulundu");
    case SatirDurumu::Bulunamadi:
        return QStringLiteral("Bulunamadı");
    case SatirDurumu::BirdenFazla:
        return QStringLiteral("Birden Fazla Ürün: Seçiniz");
    case SatirDurumu::HataliMiktar:
        return QString::fromUtf8(kHataliMiktar);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString EklemeSonucMetni(int eklenen, int kalan) {
    QString text = QStringLiteral("%1 satır sepete eklendi.").arg(eklenen);
    // EklemeSonucMetni(3, 2) gives "3 satır sepete eklendi. 2 satır eklenmedi."; with kalan 0 only
    // the first sentence remains.
    if (kalan > 0) {
        text += QStringLiteral(" %1 satır eklenmedi.").arg(kalan);
    }
    return text;
}
