#pragma once

#include <QLineEdit>

// An amount field of the line-entry dialog: shows its value as "#,###,##0.00" with the
// locale's separators and holds it to two decimals (halves away from zero). Typing is
// limited to digits, the separators and a minus sign; the text is formatted again when the
// field loses the focus.
class TutarAlani : public QLineEdit {
    Q_OBJECT
public:
    explicit TutarAlani(QWidget* parent = nullptr);

    // The value of the text brought to two decimals; a text that is no number reads as 0.
    double Value() const;
    // Stores the value brought to two decimals and shows it formatted.
    void SetValue(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
