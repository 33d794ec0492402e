#include "catalogue/tstokayarinti.h"

#include "catalogue/resimkutusu.h"
#include "catalogue/tasyncresim.h"
#include "catalogue/tutaralani.h"
#include "client/config.h"
#include "client/messages.h"
#include "common/quantity.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AdetKutusu::AdetKutusu(QWidget* parent) : QSpinBox(parent) {
    // Only whole numbers up to 10000 can be typed: no sign, no separators ("1.000" would read
    // as 1 here and as a thousand to the user), no fifth digit past 10000. A 0 can still stand
    // in the field while it is typed; it shows amounts of 0 and is corrected, visibly, before
    // anything is sent.
    setRange(kEnAzAdet, kEnCokAdet);
    QLocale yerel = locale();
    yerel.setNumberOptions(yerel.numberOptions() | QLocale::OmitGroupSeparator |
                           QLocale::RejectGroupSeparator);
    setLocale(yerel);
    setValue(kEnAzAdet);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(true);
    // The spin box tells a new value (also one set by the program, whose edit is silent then);
    // the edit tells a text the spin box does not take for a value.
    connect(this, &QSpinBox::textChanged, this, &AdetKutusu::MetinDegisti);
    connect(lineEdit(), &QLineEdit::textChanged, this, &AdetKutusu::MetinDegisti);
}

long long AdetKutusu::Okunan() const {
    return AdetOku(lineEdit()->text());
}

bool AdetKutusu::SayiMi() const {
    bool ok = false;
    lineEdit()->text().trimmed().toLongLong(&ok);
    return ok;
}

void AdetKutusu::stepBy(int steps) {
    // From a typed value outside the range, a step lands on the nearest end first.
    setValue(AdetSinirla(Okunan() + steps));
    selectAll();
}

QAbstractSpinBox::StepEnabled AdetKutusu::stepEnabled() const {
    const long long adet = Okunan();
    StepEnabled enabled = StepNone;
    if (adet < kEnCokAdet) {
        enabled |= StepUpEnabled;
    }
    if (adet > kEnAzAdet) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

namespace {

// Digits with a separator among them and nothing else but blanks: "12,5", "1.234".
bool AyracliSayi(const QString& input) {
    bool rakam = false, ayrac = false;
    for (QChar c : input) {
        if (c.isDigit()) {
            rakam = true;
        } else if (c == u',' || c == u'.') {
            ayrac = true;
        } else if (!c.isSpace()) {
            return false;
        }
    }
    return rakam && ayrac;
}

} // namespace

QValidator::State AdetKutusu::validate(QString& input, int& pos) const {
    if (AyracliSayi(input)) {
        return QValidator::Intermediate;
    }
    return QSpinBox::validate(input, pos);
}

void AdetKutusu::fixup(QString& input) const {
    if (!AyracliSayi(input)) {
        QSpinBox::fixup(input);
    }
}

void AdetKutusu::focusOutEvent(QFocusEvent* event) {
    if (!SayiMi()) {
        // A text that is no whole number stays as typed, for the refusal on confirmation; the
        // spin box itself would put its last value back without a word.
        QWidget::focusOutEvent(event);
        QApplication::sendEvent(lineEdit(), event);
        return;
    }
    setValue(AdetSinirla(Okunan()));
    QSpinBox::focusOutEvent(event);
}

namespace {

QLabel* BaslikEtiketi(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* DegerEtiketi(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

TutarAlani* Tutar(const char* name, QWidget* parent) {
    auto* field = new TutarAlani(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    return field;
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    setModal(true);

    auto* root = new QVBoxLayout(this);

    // Header band: the product.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, QColor(239, 239, 239));
    header->setPalette(headerPalette);
    auto* headerLayout = new QGridLayout(header);
    barkod = DegerEtiketi("barkod", header);
    adi = DegerEtiketi("adi", header);
    adi->setWordWrap(true);
    finishkod = DegerEtiketi("finishkod", header);
    marka = DegerEtiketi("marka", header);
    model = DegerEtiketi("model", header);
    headerLayout->addWidget(BaslikEtiketi(QStringLiteral("Barkod:"), header), 0, 0);
    headerLayout->addWidget(barkod, 0, 1);
    headerLayout->addWidget(BaslikEtiketi(QStringLiteral("Finish Kod:"), header), 0, 2);
    headerLayout->addWidget(finishkod, 0, 3);
    headerLayout->addWidget(BaslikEtiketi(QStringLiteral("Açıklama:"), header), 1, 0);
    headerLayout->addWidget(adi, 1, 1, 1, 3);
    headerLayout->addWidget(BaslikEtiketi(QStringLiteral("Marka:"), header), 2, 0);
    headerLayout->addWidget(marka, 2, 1);
    headerLayout->addWidget(BaslikEtiketi(QStringLiteral("Model:"), header), 2, 2);
    headerLayout->addWidget(model, 2, 3);
    headerLayout->setColumnStretch(1, 1);
    headerLayout->setColumnStretch(3, 1);
    root->addWidget(header);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // The picture area: the server picture with the web picture laid over it.
    auto* pictureArea = new QWidget(this);
    pictureArea->setObjectName(QStringLiteral("resimalani"));
    pictureArea->setMinimumSize(280, 280);
    auto* pictureLayout = new QGridLayout(pictureArea);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    Image1 = new ResimKutusu(pictureArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->SetPicture(YerTutucuResim());
    AsyncResim1 = new TAsyncResim(pictureArea);
    AsyncResim1->setObjectName(QStringLiteral("AsyncResim1"));
    pictureLayout->addWidget(Image1, 0, 0);
    pictureLayout->addWidget(AsyncResim1, 0, 0);
    middle->addWidget(pictureArea, 1);

    // The amounts.
    auto* amounts = new QWidget(this);
    auto* form = new QFormLayout(amounts);
    adet = new AdetKutusu(amounts);
    adet->setObjectName(QStringLiteral("adet"));
    birimfiyat = Tutar("birimfiyat", amounts);
    indtutar = Tutar("indtutar", amounts);
    kdvdahiltutar = Tutar("kdvdahiltutar", amounts);
    geneltutar = Tutar("geneltutar", amounts);
    Label2 = new QLabel(QStringLiteral("Fiyat:"), amounts);
    Label2->setObjectName(QStringLiteral("Label2"));
    indirimoran = new QLabel(QStringLiteral("İndirim:"), amounts);
    indirimoran->setObjectName(QStringLiteral("indirimoran"));
    form->addRow(new QLabel(QStringLiteral("Adet:"), amounts), adet);
    form->addRow(Label2, birimfiyat);
    form->addRow(indirimoran, indtutar);
    form->addRow(new QLabel(QStringLiteral("KDV Dahil:"), amounts), kdvdahiltutar);
    form->addRow(new QLabel(QStringLiteral("Tutar:"), amounts), geneltutar);

    GridPanel2 = new QWidget(amounts);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto* discounts = new QGridLayout(GridPanel2);
    discounts->setContentsMargins(0, 0, 0, 0);
    edindirim1 = Tutar("edindirim1", GridPanel2);
    edindirim2 = Tutar("edindirim2", GridPanel2);
    edindirim3 = Tutar("edindirim3", GridPanel2);
    edindirim4 = Tutar("edindirim4", GridPanel2);
    const QString captions[] = {QStringLiteral("İsk"), QStringLiteral("İsk2"), QStringLiteral("İsk3"),
                                QStringLiteral("İsk4")};
    TutarAlani* rates[] = {edindirim1, edindirim2, edindirim3, edindirim4};
    for (int i = 0; i < 4; ++i) {
        discounts->addWidget(new QLabel(captions[i], GridPanel2), 0, i);
        discounts->addWidget(rates[i], 1, i);
    }
    GridPanel2->setVisible(false);
    form->addRow(GridPanel2);
    middle->addWidget(amounts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), this);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    for (QPushButton* b : {ParcaliTus1, ParcaliTus2}) {
        // Enter belongs to the fields (the quantity confirms, the price swallows it).
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumHeight(36);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(ParcaliTus1, &QPushButton::clicked, this, [this] { Onayla(); });
    connect(ParcaliTus2, &QPushButton::clicked, this, [this] { reject(); });
    connect(adet, &AdetKutusu::MetinDegisti, this, [this] { TutarHesapla(); });

    adet->installEventFilter(this);
    for (TutarAlani* field :
         {birimfiyat, indtutar, kdvdahiltutar, geneltutar, edindirim1, edindirim2, edindirim3, edindirim4}) {
        field->installEventFilter(this);
    }
    resize(760, 460);
}

Tstokayarinti::~Tstokayarinti() = default;

std::unique_ptr<Tstokayarinti> Tstokayarinti::Ac(QWidget* owner, int _stokno) {
    auto dialog = std::make_unique<Tstokayarinti>(owner);
    dialog->stokno = _stokno;
    return dialog;
}

void Tstokayarinti::Doldur(const SatirVerisi& veri) {
    barkod->setText(veri.barkod);
    adi->setText(veri.adi);
    finishkod->setText(veri.finishkod);
    marka->setText(veri.marka);
    model->setText(veri.model);
    kdvoran = veri.kdvoran;
    birimfiyat->SetValue(veri.birimfiyat);
    edindirim1->SetValue(veri.ind1);
    edindirim2->SetValue(veri.ind2);
    edindirim3->SetValue(veri.ind3);
    edindirim4->SetValue(veri.ind4);
    adet->setValue(veri.adet);
    Label2->setText(veri.basliklar.fiyat);
    indirimoran->setText(veri.basliklar.indirim);
    indirimBasligi_ = veri.basliklar.indirim;
    ilkOranYazisi_ = OranYazisi(veri.ind1, veri.ind2, veri.ind3, veri.ind4);
}

void Tstokayarinti::IndirimBasligiYaz() {
    // Only a caption that ends with the row's own rates is rewritten with the rates typed now
    // ("İndirim: %10" becomes "İndirim: %12,5"); any other caption stays as filled.
    if (ilkOranYazisi_.isEmpty() || !indirimBasligi_.endsWith(ilkOranYazisi_)) {
        return;
    }
    const QString simdi =
        OranYazisi(edindirim1->Value(), edindirim2->Value(), edindirim3->Value(), edindirim4->Value());
    indirimoran->setText(indirimBasligi_.chopped(ilkOranYazisi_.size()) + simdi);
}

void Tstokayarinti::FiyatDuzenlenebilir(bool duzenlenebilir, bool paneliGoster, bool oranlarDuzenlenebilir) {
    birimfiyat->setReadOnly(!duzenlenebilir);
    for (TutarAlani* field : {edindirim1, edindirim2, edindirim3, edindirim4}) {
        field->setReadOnly(!duzenlenebilir || !oranlarDuzenlenebilir);
    }
    GridPanel2->setVisible(paneliGoster);
}

void Tstokayarinti::TutarHesapla() {
    // A price or rate that cannot be read gives no amounts: nothing is guessed.
    for (const TutarAlani* field : {birimfiyat, edindirim1, edindirim2, edindirim3, edindirim4}) {
        if (!field->Gecerli()) {
            for (TutarAlani* amount : {indtutar, kdvdahiltutar, geneltutar}) {
                amount->clear();
            }
            return;
        }
    }
    if (!adet->SayiMi() && !adet->text().trimmed().isEmpty()) {
        // "12,5" in the quantity: no amounts either, until it is mended.
        for (TutarAlani* amount : {indtutar, kdvdahiltutar, geneltutar}) {
            amount->clear();
        }
        return;
    }
    IndirimBasligiYaz();
    // The figures the stored line will have (the basket shows the same ones): the discount is
    // the gross less the rounded net unit price times the quantity.
    const LineFigures f = LineFiguresOf(birimfiyat->Value(), adet->Okunan(), kdvoran, edindirim1->Value(),
                                        edindirim2->Value(), edindirim3->Value(), edindirim4->Value());
    indtutar->SetValue(f.discount);
    kdvdahiltutar->SetValue(f.taxIncludedUnit);
    // The total is the rounded tax-inclusive unit price times the quantity.
    geneltutar->SetValue(f.taxIncluded);
}

bool Tstokayarinti::IndirimVarmi() const {
    return ::IndirimVarmi(edindirim1->Value(), edindirim2->Value(), edindirim3->Value(), edindirim4->Value());
}

void Tstokayarinti::KdvCikar() {
    birimfiyat->SetValue(::KdvCikar(birimfiyat->Value()));
    TutarHesapla();
}

int Tstokayarinti::Miktar() const {
    return AdetSinirla(adet->Okunan());
}

void Tstokayarinti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) {
        return;
    }
    activated_ = true;
    TutarHesapla();
    const bool indirim = IndirimVarmi();
    indirimoran->setVisible(indirim);
    indtutar->setVisible(indirim);
    AsyncResim1->SetUrl(WebResimAdresi(QString::fromStdString(CurrentConfig().webAddress), stokno));
    QTimer::singleShot(0, this, [this] {
        adet->setFocus();
        adet->selectAll();
    });
}

bool Tstokayarinti::TutarAlaniMi(QObject* watched) const {
    return watched == birimfiyat || watched == indtutar || watched == kdvdahiltutar ||
           watched == geneltutar || watched == edindirim1 || watched == edindirim2 || watched == edindirim3 ||
           watched == edindirim4;
}

bool Tstokayarinti::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release) {
        return QDialog::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == adet) {
        if (enter) {
            if (press) {
                Onayla();
            }
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (!TutarAlaniMi(watched)) {
        return QDialog::eventFilter(watched, event);
    }
    if (enter) {
        return true; // consumed, does nothing
    }
    if (key == Qt::Key_F4) {
        if (release) {
            KdvCikar();
        }
        return true;
    }
    if (release) {
        TutarHesapla();
    }
    return QDialog::eventFilter(watched, event);
}

void Tstokayarinti::Onayla() {
    if (!adet->SayiMi()) {
        // The quick order's answer to the same text.
        MesajGoster(QString::fromUtf8(kHataliMiktar), mtHata, {MsgButton::OK}, 0,
                    static_cast<int>(MsgButton::OK));
        adet->setFocus();
        adet->selectAll();
        return;
    }
    // A quantity outside 1..10000 is corrected in the field, with its amounts, and the user
    // confirms again: what is sent is always what the dialog showed.
    if (adet->Okunan() != Miktar()) {
        adet->setValue(Miktar());
        TutarHesapla();
        MesajGoster(QString::fromUtf8(kAdetDuzeltildi).arg(Miktar()), mtUyari, {MsgButton::OK}, 0,
                    static_cast<int>(MsgButton::OK));
        adet->setFocus();
        adet->selectAll();
        return;
    }
    for (TutarAlani* field : {birimfiyat, edindirim1, edindirim2, edindirim3, edindirim4}) {
        if (!field->Gecerli()) {
            MesajGoster(SayiDegilMesaji(field->text()), mtHata, {MsgButton::OK}, 0,
                        static_cast<int>(MsgButton::OK));
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    accept();
}

QImage Tstokayarinti::YerTutucuResim() {
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(245, 245, 245));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(190, 190, 190), 4));
    painter.drawRoundedRect(QRectF(60, 70, 120, 90), 12, 12);
    painter.drawEllipse(QPointF(120, 115), 28, 28);
    painter.drawRect(QRectF(80, 58, 30, 12));
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(150, 150, 150));
    painter.drawText(QRectF(0, 175, 240, 40), Qt::AlignCenter, QStringLiteral("Resim Yok"));
    return image;
}
