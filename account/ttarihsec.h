#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// "Tarih Seç": asks for one or two dates (both today at first). "Seç" accepts; closing it
// otherwise cancels. An opener that needs one date hides the second with TekTarih.
class Ttarihsec : public QDialog {
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget* owner = nullptr);

    // Asks for the first date only: the second date and its label are hidden.
    void TekTarih();
    // The dialog shown modally; true with the dates after "Seç". With `ikinci` nullptr only
    // one date is asked for.
    static bool TarihSor(QWidget* owner, QDate& birinci, QDate* ikinci);

    // "Seç".
    void Button1Click();

    QDate Tarih1() const;
    QDate Tarih2() const;

    QLabel* Label1;
    QDateEdit* DateTimePicker1;
    QLabel* Label2;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
