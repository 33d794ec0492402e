#include "catalogue/tutaralani.h"

#include "common/numbers.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TutarAlani::TutarAlani(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.,]*")), this));
    SetValue(0);
}

double TutarAlani::Value() const {
    double value = 0;
    if (!ParseAmount(text().trimmed().toStdString(), DefaultSeparators(), value)) {
        return 0;
    }
    return IkiHaneYuvarla(value);
}

void TutarAlani::SetValue(double value) {
    setText(QString::fromStdString(FormatAmount(IkiHaneYuvarla(value))));
}

void TutarAlani::focusOutEvent(QFocusEvent* event) {
    SetValue(Value());
    QLineEdit::focusOutEvent(event);
}
