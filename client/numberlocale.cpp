#include "client/numberlocale.h"

#include <QLocale>
#include <QString>

namespace {

// The first character of a separator text (Qt gives them as strings), or the fallback.
char32_t FirstCharacter(const QString& text, char32_t fallback) {
    const auto codePoints = text.toUcs4();
    return codePoints.isEmpty() ? fallback : codePoints.front();
}

} // namespace

NumberSeparators SeparatorsOf(const QLocale& locale) {
    NumberSeparators separators;
    separators.decimal = FirstCharacter(locale.decimalPoint(), U'.');
    separators.thousands = FirstCharacter(locale.groupSeparator(), separators.decimal == U',' ? U'.' : U',');
    return separators;
}

void ApplySystemNumberSeparators() {
    SetDefaultSeparators(SeparatorsOf(QLocale::system()));
}
