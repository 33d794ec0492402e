/*
 * A balance entry dialog shows label rows for one order line, then a BakiyeKutusu spin box. Its
 * arrows stay between kEnKucukBakiye and kEnBuyukBakiye, while its range still lets 0 be typed.
 * Button1 and Enter in the field both accept only when YeniBakiye parses a value from the field's
 * text; Button2 rejects. The field is focused and selected whenever the dialog shows.
 */
#include "account/tbakiyedegistir.h"

#include "account/degistirdugmeleri.h"
#include "account/historylogic.h"

#include <algorithm>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BakiyeKutusu::BakiyeKutusu(QWidget* parent) : QSpinBox(parent) {
    // 0 is a number the field keeps as typed; the dialog refuses it.
    setRange(0, kEnBuyukBakiye);
    // The range admits 0 but the start value is the smallest balance, so a fresh field never
    // starts at 0.
    setValue(kEnKucukBakiye);
}

void BakiyeKutusu::stepBy(int steps) {
    // Steps clamp to the balance bounds, not to the range: from a typed 0, one step down gives
    // kEnKucukBakiye, never 0 or below.
    setValue(std::clamp(value() + steps, kEnKucukBakiye, kEnBuyukBakiye));
    // Selected after a step so the next typed digits replace the value.
    selectAll();
}

QAbstractSpinBox::StepEnabled BakiyeKutusu::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < kEnBuyukBakiye) {
        enabled |= StepUpEnabled;
    }
    // At a typed 0 only the up arrow is enabled, because 0 is below kEnKucukBakiye.
    if (value() > kEnKucukBakiye) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

namespace {

QLabel* Deger(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text, so values from the data show as written, with no rich text interpretation.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

Tbakiyedegistir::Tbakiyedegistir(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("bakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout;
    barkod = Deger("barkod", this);
    adi = Deger("adi", this);
    finishkod = Deger("finishkod", this);
    marka = Deger("marka", this);
    model = Deger("model", this);
    alinansiparis = Deger("alinansiparis", this);
    teslimedilen = Deger("teslimedilen", this);
    elimizde = Deger("elimizde", this);
    eskibakiye = Deger("eskibakiye", this);
    const std::pair<const char*, QLabel*> satirlar[] = {
        {"Barkod:", barkod},
        {"Açıklama:", adi},
        {"Finish Kod:", finishkod},
        {"Marka:", marka},
        {"Model:", model},
        {"Alınan sipariş:", alinansiparis},
        {"Teslim Edilen:", teslimedilen},
        {"Elimizde:", elimizde},
        {"Eski bakiye:", eskibakiye},
    };
    int r = 0;
    // Caption in column 0, value in column 1; r ends at the row after the last pair, where the new
    // balance field goes.
    for (const auto& [caption, value] : satirlar) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    adet = new BakiyeKutusu(this);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setMinimumWidth(120);
    grid->addWidget(new QLabel(QStringLiteral("Yeni bakiye:"), this), r, 0);
    grid->addWidget(adet, r, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    const DegistirDugmeleri dugmeler = DegistirFormuKur(*this, grid, 420);
    Button1 = dugmeler.degistir;
    Button2 = dugmeler.vazgec;

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    adet->installEventFilter(this);
}

std::optional<int> Tbakiyedegistir::YeniBakiye() const {
    return YeniBakiyeOku(adet->text(), DefaultSeparators());
}

void Tbakiyedegistir::Button1Click() {
    // Only a parsed value closes the dialog; otherwise focus and selection return to the field for
    // another try.
    if (YeniBakiye()) {
        accept();
        return;
    }
    adet->setFocus();
    adet->selectAll();
}

void Tbakiyedegistir::Button2Click() {
    reject();
}

bool Tbakiyedegistir::adetKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    // Enter is consumed either way, so an unparsable value leaves the dialog open instead of the
    // key passing on to it.
    if (YeniBakiye()) {
        accept();
    }
    return true;
}

bool Tbakiyedegistir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == adet && event->type() == QEvent::KeyPress &&
        adetKeyDown(static_cast<QKeyEvent*>(event)->key())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tbakiyedegistir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focused and selected after the base show, so typing replaces the starting value at once.
    adet->setFocus();
    adet->selectAll();
}
