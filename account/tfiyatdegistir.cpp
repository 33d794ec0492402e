/*
 * ParaAlani is a right-aligned money line edit. It reads its text through ParaAlaniDegeri and
 * writes it through ParaAlaniMetni, and with a ceiling it keeps values within 0 to the ceiling on
 * both reading and writing. Tfiyatdegistir lays out two such fields and two bold result labels.
 * Its event filter on the fields recomputes the labels through FiyatHesapla on each key release.
 * The opener calls Doldur, runs the dialog and reads the fields after an accept, which
 * Button1Click gives only for a price above zero.
 */
#include "account/tfiyatdegistir.h"

#include "account/degistirdugmeleri.h"
#include "account/historylogic.h"
#include "client/messages.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

ParaAlani::ParaAlani(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, the two separators, a sign and the " TL" the field shows.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[-+]?[0-9.,]*\\s*(T|TL)?$"),
                                                           QRegularExpression::CaseInsensitiveOption),
                                        this));
    // max_ is still -1 here, so the initial zero is written without a clamp.
    SetValue(0);
}

double ParaAlani::Value() const {
    const double value = ParaAlaniDegeri(text(), DefaultSeparators());
    // A negative max_ means no ceiling. With a ceiling of 100, a typed 150 reads as 100 and -5
    // reads as 0.
    return max_ >= 0 ? std::clamp(value, 0.0, max_) : value;
}

void ParaAlani::SetValue(double value) {
    if (max_ >= 0) {
        value = std::clamp(value, 0.0, max_);
    }
    setText(ParaAlaniMetni(value, DefaultSeparators()));
}

void ParaAlani::SetMaxValue(double value) {
    max_ = value;
}

void ParaAlani::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The zero timer makes the selection after the focus event has been handled.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void ParaAlani::focusOutEvent(QFocusEvent* event) {
    // The text is written again from its parsed value, so a value above the ceiling shows as the
    // ceiling and unreadable text shows as zero.
    SetValue(Value());
    QLineEdit::focusOutEvent(event);
}

namespace {

QLabel* Sonuc(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    return label;
}

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));

    _fiyat = new ParaAlani(this);
    _fiyat->setObjectName(QStringLiteral("_fiyat"));
    _iskonto = new ParaAlani(this);
    _iskonto->setObjectName(QStringLiteral("_iskonto"));
    // Only the discount has a ceiling. The price field is unbounded, so a negative price can be
    // typed and is refused only by Button1Click.
    _iskonto->SetMaxValue(kEnBuyukIskonto);
    LBLNET = Sonuc("LBLNET", this);
    LABELKDV = Sonuc("LABELKDV", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Fiyat:"), this), 0, 0);
    grid->addWidget(_fiyat, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("İndirim Oranı %:"), this), 1, 0);
    grid->addWidget(_iskonto, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Net Fiyat:"), this), 2, 0);
    grid->addWidget(LBLNET, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("KDV Dahil Fiyat:"), this), 3, 0);
    grid->addWidget(LABELKDV, 3, 1);
    grid->setColumnStretch(1, 1);

    // DegistirFormuKur supplies the confirm and cancel buttons around the grid.
    const DegistirDugmeleri dugmeler = DegistirFormuKur(*this, grid, 360);
    Button1 = dugmeler.degistir;
    Button2 = dugmeler.vazgec;

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Key releases in either field reach eventFilter below, which keeps the result labels current
    // while the user types.
    _fiyat->installEventFilter(this);
    _iskonto->installEventFilter(this);
    // Fills the labels for the initial zero values.
    Hesapla();
}

void Tfiyatdegistir::Doldur(double fiyat, double iskonto) {
    _fiyat->SetValue(fiyat);
    _iskonto->SetValue(iskonto);
    // The labels follow the new values at once, before any key is pressed.
    Hesapla();
}

void Tfiyatdegistir::Hesapla() {
    // Both values pass through their fields' ceilings, so the discount used here never exceeds
    // kEnBuyukIskonto.
    const FiyatSonucu s = FiyatHesapla(_fiyat->Value(), _iskonto->Value());
    LBLNET->setText(FiyatSonucMetni(s.net, DefaultSeparators()));
    LABELKDV->setText(FiyatSonucMetni(s.kdvDahil, DefaultSeparators()));
}

void Tfiyatdegistir::_fiyatKeyUp() {
    Hesapla();
}

void Tfiyatdegistir::_iskontoKeyUp() {
    Hesapla();
}

void Tfiyatdegistir::Button1Click() {
    // An empty, unreadable, zero or negative price is no price: refused, nothing is sent.
    if (!(_fiyat->Value() > 0)) {
        MesajGoster(QString::fromUtf8(kGecersizFiyat), mtUyari, {MsgButton::OK}, 0,
                    static_cast<int>(MsgButton::OK));
        _fiyat->setFocus();
        _fiyat->selectAll();
        return;
    }
    // The fields show what will be sent.
    _fiyat->SetValue(_fiyat->Value());
    _iskonto->SetValue(_iskonto->Value());
    Hesapla();
    accept();
}

void Tfiyatdegistir::Button2Click() {
    reject();
}

bool Tfiyatdegistir::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        if (watched == _fiyat) {
            _fiyatKeyUp();
        } else if (watched == _iskonto) {
            _iskontoKeyUp();
        }
    }
    // Returns the base result, so the key events still reach the fields.
    return QDialog::eventFilter(watched, event);
}
