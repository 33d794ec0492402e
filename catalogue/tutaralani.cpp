/*
 * Every read of the text goes through Oku, so Value, Gecerli, the focus-out formatting and the
 * marking agree on which texts count as amounts. Typing changes only the mark and the tooltip. The
 * text itself is rewritten only by SetValue and on focus-out.
 */
#include "catalogue/tutaralani.h"

#include "common/numbers.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// The mark of a field whose text is refused: a red frame on a pale red ground.
const QString kIsaret = QStringLiteral("QLineEdit { border: 1px solid #D32F2F; background: #FDECEA; }");

// Surrounding blanks are cut before ParseAmount, so " 12,5 " reads like "12,5".
bool Oku(const QString& text, double& value) {
    return ParseAmount(text.trimmed().toStdString(), DefaultSeparators(), value);
}

} // namespace

QString SayiDegilMesaji(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("' geçerli bir sayı değil");
}

TutarAlani::TutarAlani(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.,]*")), this));
    // setText also emits textChanged, so the SetValue(0) below runs Isaretle for the starting text
    // as well.
    connect(this, &QLineEdit::textChanged, this, [this] { Isaretle(); });
    SetValue(0);
}

double TutarAlani::Value() const {
    double value = 0;
    if (!Oku(text(), value)) {
        return 0;
    }
    return IkiHaneYuvarla(value);
}

bool TutarAlani::Gecerli() const {
    double value = 0;
    return Oku(text(), value);
}

void TutarAlani::SetValue(double value) {
    setText(QString::fromStdString(FormatAmount(IkiHaneYuvarla(value))));
}

void TutarAlani::focusOutEvent(QFocusEvent* event) {
    // A refused text stays as typed, marked, for the user to mend.
    if (Gecerli()) {
        SetValue(Value());
    }
    QLineEdit::focusOutEvent(event);
}

void TutarAlani::Isaretle() {
    const bool gecersiz = !Gecerli();
    setToolTip(gecersiz ? SayiDegilMesaji(text()) : QString());
    // The tooltip is renewed on every change because it quotes the text. The style sheet and the
    // property are set only when the state flips, not on each keystroke.
    if (gecersiz == isaretli_) {
        return;
    }
    isaretli_ = gecersiz;
    setProperty("gecersiz", gecersiz);
    setStyleSheet(gecersiz ? kIsaret : QString());
}
