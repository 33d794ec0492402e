#pragma once

#include "catalogue/cataloguelogic.h"

#include <QDialog>
#include <QSpinBox>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class ResimKutusu;
class TAsyncResim;
class TutarAlani;

// The warning when a quantity outside 1..10000 was corrected before sending (%1: the new one).
inline constexpr const char* kAdetDuzeltildi = "Adet 1 ile 10000 arasında olmalıdır, %1 olarak düzeltildi !";

// The quantity field of line entry: whole numbers 1 to 10000 with up and down buttons. A
// typed 0 is brought back into the range when the field loses the focus, or on confirmation.
class AdetKutusu : public QSpinBox {
    Q_OBJECT
public:
    explicit AdetKutusu(QWidget* parent = nullptr);
    // The text read as a whole number (1 when it is none), as the amounts read it.
    long long Okunan() const;
    // True when the text holds a whole number.
    bool SayiMi() const;
    // The up and down buttons (and the wheel and arrow keys) step within 1 to 10000 only.
    void stepBy(int steps) override;
    // Digits, separators and blanks stand as typed: "12,5" or "1.234" is refused when the line
    // is confirmed, never read as 125 or 1234 by the locale's grouping nor cut to 12.
    QValidator::State validate(QString& input, int& pos) const override;
    // Such a text is not "mended" either (the spin box would drop the locale's group separator
    // and make "1.234" read 1234).
    void fixup(QString& input) const override;

signals:
    // The text changed, also to a text that is no whole number (the spin box's own textChanged
    // says nothing then).
    void MetinDegisti();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
};

// What an opener copies into the dialog from the source row (a list row or a basket line).
struct SatirVerisi {
    QString barkod, adi, finishkod, marka, model;
    double kdvoran = 0;
    double birimfiyat = 0;
    double ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
    int adet = 1;
    SatirBasliklari basliklar;
};

// "Sepete Ekle": the modal dialog that creates or changes one basket line. It shows the
// product with its pictures, takes the quantity (and, for sales representatives, the price and
// the discount rates) and computes the discount amount, the tax-inclusive unit price and the
// line total as the user types. The opener fills it, shows it and reads it after it closed.
class Tstokayarinti : public QDialog {
    Q_OBJECT
public:
    explicit Tstokayarinti(QWidget* owner = nullptr);
    ~Tstokayarinti() override;

    // The dialog of the stock list, with the row's stock number (which names its web picture).
    static std::unique_ptr<Tstokayarinti> Ac(QWidget* owner, int _stokno);

    // Copies the source row and the captions into the dialog.
    void Doldur(const SatirVerisi& veri);
    // Editing rights: the price and the discount rates editable; the discount panel shown.
    // With oranlarDuzenlenebilir false the rates stay read-only (a basket line's change keeps
    // its stored rates, so the dialog must not compute with others).
    void FiyatDuzenlenebilir(bool duzenlenebilir, bool paneliGoster, bool oranlarDuzenlenebilir = true);

    // The amounts (LineFiguresOf of common/lineamounts.h, as the stored line will show them)
    // written into the amount fields.
    void TutarHesapla();
    bool IndirimVarmi() const;
    // F4: the price divided by 1.2, then the amounts again.
    void KdvCikar();
    // The quantity sent on confirmation.
    int Miktar() const;

    int stokno = 0;
    double kdvoran = 0;

    QLabel* barkod;
    QLabel* adi;
    QLabel* finishkod;
    QLabel* marka;
    QLabel* model;
    ResimKutusu* Image1;
    TAsyncResim* AsyncResim1;
    AdetKutusu* adet;
    QLabel* Label2;
    TutarAlani* birimfiyat;
    QLabel* indirimoran;
    TutarAlani* indtutar;
    TutarAlani* kdvdahiltutar;
    TutarAlani* geneltutar;
    QWidget* GridPanel2;
    TutarAlani* edindirim1;
    TutarAlani* edindirim2;
    TutarAlani* edindirim3;
    TutarAlani* edindirim4;
    QPushButton* ParcaliTus1;
    QPushButton* ParcaliTus2;

    // The placeholder picture of Image1.
    static QImage YerTutucuResim();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Onayla();
    bool TutarAlaniMi(QObject* watched) const;
    // The discount caption follows the rates typed into the four fields.
    void IndirimBasligiYaz();
    bool activated_ = false;
    // The discount caption as filled, and the rates text it ends with.
    QString indirimBasligi_, ilkOranYazisi_;
};
