#pragma once

#include <QLineEdit>

// An amount field of the line-entry dialog: shows its value as "#,###,##0.00" with the
// locale's separators and holds it to two decimals (halves away from zero). Typing is
// limited to digits, the separators and a minus sign. A typed text is read by ParseAmount
// (common/numbers.h): "12,5" and "12.5" are twelve and a half whatever the separators, and a
// text that cannot be read for sure ("1.2.3", "12,") is refused, never guessed: the field is
// marked and keeps the text, and the dialog sends nothing until it is mended. A readable text
// is formatted again when the field loses the focus.
class TutarAlani : public QLineEdit {
    Q_OBJECT
public:
    explicit TutarAlani(QWidget* parent = nullptr);

    // The value of the text brought to two decimals; a text that is no number reads as 0
    // (check Gecerli before using it).
    double Value() const;
    // Whether the text reads as an amount.
    bool Gecerli() const;
    // Stores the value brought to two decimals and shows it formatted.
    void SetValue(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Isaretle();
    bool isaretli_ = false;
};

// The refusal of a number the program cannot read: "'1.2.3' geçerli bir sayı değil".
QString SayiDegilMesaji(const QString& text);
