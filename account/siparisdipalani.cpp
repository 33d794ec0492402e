/*
 * Builds the footer panel shown under order grids: one horizontal row that holds three group boxes
 * for order information, customer message and distributor note, a totals group box, and a column
 * of buttons. The stretch factors are 3, 3, 3 and 2, so the totals box gets the least extra width.
 * Every field label is created through `Named`, and each label's object name matches its member
 * name. `BilgileriYaz` and `ToplamlariYaz` only set texts. The constructor already writes the
 * formatted totals of a default `SiparisToplamlari`, so the panel shows totals before any order is
 * loaded.
 */
#include "account/siparisdipalani.h"

#include "remote/records.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Values are bold and set as plain text, so any markup in the server strings is shown literally
// instead of being rendered.
QLabel* Named(const char* name, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The two message boxes are read-only; the panel only displays them.
QPlainTextEdit* Memo(const char* name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    return memo;
}

} // namespace

SiparisDipAlani::SiparisDipAlani(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    auto* bilgiler = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    bilgiler->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(bilgiler);
    _sipdurun = Named("_sipdurun", bilgiler);
    _teslimcinsi = Named("_teslimcinsi", bilgiler);
    _kargocinsi = Named("_kargocinsi", bilgiler);
    _kargo = Named("_kargo", bilgiler);
    _veren = Named("_veren", bilgiler);
    // Each caption sits in column 0 and its value label in column 1 of the same grid row `r`.
    const std::pair<const char*, QLabel*> satirlar[] = {{"Sipariş Durumu:", _sipdurun},
                                                        {"Teslim Cinsi:", _teslimcinsi},
                                                        {"Kargo Cinsi:", _kargocinsi},
                                                        {"Kargo:", _kargo},
                                                        {"Veren:", _veren}};
    int r = 0;
    for (const auto& [caption, value] : satirlar) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), bilgiler), r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    // Only the value column takes extra width, so the captions stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    bilgiler->setMinimumWidth(300);
    row->addWidget(bilgiler, 3);

    auto* sizinKutu = new QGroupBox(QStringLiteral("Mesajınız:"), this);
    sizinKutu->setObjectName(QStringLiteral("GroupBox2"));
    _sizin = Memo("_sizin", sizinKutu);
    (new QVBoxLayout(sizinKutu))->addWidget(_sizin);
    row->addWidget(sizinKutu, 3);

    auto* bizimKutu = new QGroupBox(QStringLiteral("Siparişi Alanın Notu:"), this);
    bizimKutu->setObjectName(QStringLiteral("GroupBox3"));
    _bizim = Memo("_bizim", bizimKutu);
    (new QVBoxLayout(bizimKutu))->addWidget(_bizim);
    row->addWidget(bizimKutu, 3);

    auto* tutar = new QGroupBox(QStringLiteral("Tutar"), this);
    tutar->setObjectName(QStringLiteral("GroupBox4"));
    auto* toplamlar = new QGridLayout(tutar);
    const Qt::Alignment sag = Qt::AlignRight | Qt::AlignVCenter;
    aratoplaml = Named("aratoplaml", tutar, sag);
    indiriml = Named("indiriml", tutar, sag);
    nettutarl = Named("nettutarl", tutar, sag);
    vergil = Named("vergil", tutar, sag);
    geneltoplaml = Named("geneltoplaml", tutar, sag);
    const std::pair<const char*, QLabel*> tutarlar[] = {{"Toplam:", aratoplaml},
                                                        {"İndirim Toplam:", indiriml},
                                                        {"Ara Toplam:", nettutarl},
                                                        {"Vergi:", vergil},
                                                        {"Genel Toplam:", geneltoplaml}};
    // `r` is reused for the second grid, whose rows again start at 0.
    r = 0;
    for (const auto& [caption, value] : tutarlar) {
        auto* label = new QLabel(QString::fromUtf8(caption), tutar);
        label->setAlignment(sag);
        // The 120-pixel minimum keeps large formatted amounts from being squeezed.
        value->setMinimumWidth(120);
        toplamlar->addWidget(label, r, 0);
        toplamlar->addWidget(value, r, 1);
        ++r;
    }
    toplamlar->setColumnStretch(1, 1);
    row->addWidget(tutar, 2);

    auto* dugmeler = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Tekrar Sipariş"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Starts hidden; a window that offers a repeat order has to show it itself.
    Button3->hide();
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setMinimumSize(120, 40);
        // With auto-default off, pressing Enter inside the panel does not click one of these
        // buttons.
        b->setAutoDefault(false);
        dugmeler->addWidget(b);
    }
    dugmeler->addStretch(1);
    row->addLayout(dugmeler);
    // A fixed height of 190 keeps the panel's size unchanged when the window is resized; only the
    // grid above it grows.
    setFixedHeight(190);
    ToplamlariYaz(ToplamMetinleri(SiparisToplamlari{}));
}

void SiparisDipAlani::BilgileriYaz(const TSiparisDipAyrinti& dip, const QString& bizim) {
    _sipdurun->setText(QString::fromStdString(dip.Durumu()));
    _teslimcinsi->setText(QString::fromStdString(dip.TeslimCinsi()));
    _kargocinsi->setText(QString::fromStdString(dip.KargoCinsi()));
    _kargo->setText(QString::fromStdString(dip.Kargo()));
    _veren->setText(QString::fromStdString(dip.Veren()));
    QString sizin = QString::fromStdString(dip.SizinMesaj());
    // Line breaks from the server arrive as CR LF and are normalised to single newlines before
    // display.
    sizin.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    _sizin->setPlainText(sizin);
    // `bizim` is shown as passed, with no line-break normalisation.
    _bizim->setPlainText(bizim);
}

void SiparisDipAlani::ToplamlariYaz(const SiparisToplamMetinleri& metinler) {
    aratoplaml->setText(metinler.toplam);
    indiriml->setText(metinler.indirim);
    nettutarl->setText(metinler.net);
    vergil->setText(metinler.vergi);
    geneltoplaml->setText(metinler.genel);
}
