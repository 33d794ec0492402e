/*
 * A small modal dialog that asks for one or two dates. The constructor lays out two labelled date
 * editors and a "Seç" button in a grid, and FormCreate then sets both dates to today. TarihSor is
 * the usual way in: it builds the dialog on the stack, hides the second row when no second date is
 * wanted, and runs it modally. It copies the dates out only when the dialog was accepted.
 */
#include "account/ttarihsec.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

Ttarihsec::Ttarihsec(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("tarihsec"));
    setWindowTitle(QStringLiteral("Tarih Seç"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Tarih 1:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Tarih 2:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    // Both editors get the same calendar popup and day.month.year format.
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setMinimumWidth(140);
    }
    Button1 = new QPushButton(QStringLiteral("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumHeight(32);
    // As the default button, "Seç" also fires on Enter in a date editor.
    Button1->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DateTimePicker2, 1, 1);
    grid->addWidget(Button1, 2, 0, 1, 2);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    FormCreate();
}

void Ttarihsec::FormCreate() {
    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
}

void Ttarihsec::TekTarih() {
    Label2->hide();
    DateTimePicker2->hide();
    // Without adjustSize the dialog keeps the empty space of the hidden row.
    adjustSize();
}

bool Ttarihsec::TarihSor(QWidget* owner, QDate& birinci, QDate* ikinci) {
    Ttarihsec dialog(owner);
    if (ikinci == nullptr) {
        dialog.TekTarih();
    }
    // When the dialog is rejected, `birinci` and `*ikinci` keep the caller's values.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The dates are read here because the dialog and its editors are destroyed when TarihSor
    // returns.
    birinci = dialog.Tarih1();
    if (ikinci != nullptr) {
        *ikinci = dialog.Tarih2();
    }
    return true;
}

void Ttarihsec::Button1Click() {
    accept();
}

QDate Ttarihsec::Tarih1() const {
    return DateTimePicker1->date();
}

QDate Ttarihsec::Tarih2() const {
    return DateTimePicker2->date();
}

void Ttarihsec::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set after the base handler, so typing starts in the first date.
    DateTimePicker1->setFocus();
}
