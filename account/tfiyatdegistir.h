#pragma once

#include <QDialog>
#include <QLineEdit>

class QLabel;

inline constexpr const char* kGecersizFiyat = "Lütfen sıfırdan büyük bir fiyat giriniz !";
class QPushButton;

// A currency field of the price dialog: its value shown with two decimals and " TL"
// ("1.234,50 TL"). The user types with '.' or ',' as the program reads amounts everywhere; a
// text that holds no valid number counts as 0. The text is shown formatted again when the field
// loses the focus; with a ceiling, a larger value stops at it.
class ParaAlani : public QLineEdit {
    Q_OBJECT
public:
    explicit ParaAlani(QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double value);
    // The largest value the field holds (none by default).
    void SetMaxValue(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double max_ = -1;
};

// "Fiyat Değiştir": a new unit price and discount rate for a back-order line (sales
// representatives of customer type 2). Shows the net price and the price with the flat 20 %
// tax as the user types. The opener fills the two fields, shows it modally and reads them after
// an accept.
class Tfiyatdegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget* owner = nullptr);

    // Fills the two fields and computes the result labels.
    void Doldur(double fiyat, double iskonto);
    // Each key release in either field recomputes "Net Fiyat:" and "KDV Dahil Fiyat:".
    void _fiyatKeyUp();
    void _iskontoKeyUp();
    void Hesapla();
    // "Değiştir" / "Vazgeç".
    void Button1Click();
    void Button2Click();

    ParaAlani* _fiyat;
    ParaAlani* _iskonto;
    QLabel* LBLNET;
    QLabel* LABELKDV;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
