#pragma once

#include <QDialog>
#include <QSpinBox>

#include <optional>

class QLabel;
class QPushButton;

// The "Yeni bakiye:" field: whole numbers, stepped by its buttons and arrow keys within 1 to
// 1000. A typed 0 stays in the field as typed (it is never turned into 1 behind the user's
// back), and the dialog does not close on it.
class BakiyeKutusu : public QSpinBox {
    Q_OBJECT
public:
    explicit BakiyeKutusu(QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

// "Bakiye Değiştir": shows a back-order line (code, description, finish code, make, model, the
// ordered, delivered, in-hand and remaining quantities) and asks for its new balance, which
// starts at 1 whatever the old balance was. The opener fills it, shows it modally and reads
// YeniBakiye after an accept.
class Tbakiyedegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner = nullptr);

    // The new balance as typed: a whole number from 1 to 1000 (a text without a number counts
    // as 1); nothing for any other number.
    std::optional<int> YeniBakiye() const;

    // "Değiştir": closes with accept when the field holds a balance.
    void Button1Click();
    // "Vazgeç": closes with cancel.
    void Button2Click();
    // Enter in the field is swallowed; it closes with accept when the field holds a balance.
    // Returns true when the key was consumed.
    bool adetKeyDown(int key);

    QLabel* barkod;
    QLabel* adi;
    QLabel* finishkod;
    QLabel* marka;
    QLabel* model;
    QLabel* alinansiparis;
    QLabel* teslimedilen;
    QLabel* elimizde;
    QLabel* eskibakiye;
    BakiyeKutusu* adet;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
