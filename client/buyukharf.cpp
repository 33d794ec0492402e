/*
 * Turkish upper-casing: the two Turkish i letters are swapped for their Turkish capitals before
 * the general toUpper runs, because toUpper alone would turn i into plain I.
 */
#include "client/buyukharf.h"

#include "common/utf8.h"

QString TurkceBuyukHarf(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'i') {
            c = u'İ';
        } else if (c == u'ı') {
            c = u'I';
        }
    }
    return out.toUpper();
}

QString NoktaliIKatla(const QString& text) {
    return QString::fromStdString(NoktaliIKatla(text.toStdString()));
}

QValidator::State TurkceBuyukHarfDogrulayici::validate(QString& input, int&) const {
    input = TurkceBuyukHarf(input);
    return Acceptable;
}
