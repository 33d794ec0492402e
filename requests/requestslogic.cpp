/*
 * Text and check helpers with no widget state. MemoSatirlari splits a multi-line edit's text into
 * lines, which VirgulluMetin can then join, and the password-change window passes its required
 * field texts to IlkBosAlan in the order of kZorunluAlanlar.
 */
#include "requests/requestslogic.h"

QStringList MemoSatirlari(const QString& text) {
    QString normal = text;
    // "\r\n" is folded first so that it counts as one break and not two. For example, "a\r\nb\r"
    // becomes "a\nb\n", splits into a, b and an empty piece, and yields two lines.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    QStringList lines = normal.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

namespace {

bool TirnakGerekir(const QString& line) {
    for (QChar c : line) {
        if (c.unicode() <= u' ' || c == u',' || c == u'"') {
            return true;
        }
    }
    return false;
}

} // namespace

// An empty list joins to an empty string, and several empty lines stay unquoted: ["", ""] gives
// ",". A mixed example: a b, x"y and c give "a b","x""y",c.
QString VirgulluMetin(const QStringList& satirlar) {
    if (satirlar.size() == 1 && satirlar.front().isEmpty()) {
        return QStringLiteral("\"\"");
    }
    QStringList parts;
    parts.reserve(satirlar.size());
    for (const QString& line : satirlar) {
        if (TirnakGerekir(line)) {
            QString quoted = line;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            parts.push_back(u'"' + quoted + u'"');
        } else {
            parts.push_back(line);
        }
    }
    return parts.join(u',');
}

const std::array<ZorunluAlan, 9> kZorunluAlanlar = {{
    {"firmaadi", "Firma Adı boş olamaz !"},
    {"adres1", "Adres boş olamaz !"},
    {"ilce", "İlçe Adı boş olamaz !"},
    {"sehir", "Şehir Adı boş olamaz !"},
    {"telefon", "Telefon  boş olamaz !"},
    {"yetkili", "Yetkili  boş olamaz !"},
    {"kullaniciadi", "Kullanıcı  boş olamaz !"},
    {"sifre", "Şifre  boş olamaz !"},
    {"mail", "Mail  boş olamaz !"},
}};

int IlkBosAlan(const std::array<QString, 9>& degerler) {
    for (size_t i = 0; i < degerler.size(); ++i) {
        if (degerler[i].trimmed().isEmpty()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

MailEksigi MailKontrol(const QString& baslik, const QString& konu) {
    if (baslik.trimmed().isEmpty()) {
        return MailEksigi::Baslik;
    }
    if (konu.trimmed().isEmpty()) {
        return MailEksigi::Konu;
    }
    return MailEksigi::Yok;
}
