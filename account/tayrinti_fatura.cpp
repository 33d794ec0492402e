/*
 * Shows one invoice in a dialog: a box of five header labels, a panel of five total labels, a grid
 * of the invoice lines bound to `fatura`, and buttons to export or close. Getir fills `fatura`
 * with the lines and `alt` with the totals through Yukle. EnIyile must follow Getir, since it
 * reads the current row of `alt` for the totals and the current row of `fatura` for the header
 * labels. EnIyile takes the header texts before SayiFormatla changes how the amounts of `fatura`
 * display, then fits the grid a second time.
 */
#include "account/tayrinti_fatura.h"

#include "account/historygrid.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The invoice lines in display order; then the hidden ones the user may show, then those never
// offered.
const GridColumnDef kFaturaSutunlari[] = {
    {"Oem No", "OEMNO", ColumnShow::Visible, 2, CellKind::Text},
    {"Açıklama", "STOKADI", ColumnShow::Visible, 4, CellKind::Text},
    {"Finish Kod", "FINISHKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Visible, 2, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Visible, 2, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Visible, 2, CellKind::Text},
    {"Birim", "BIRIM", ColumnShow::Visible, 1, CellKind::Text},
    {"Miktar", "STOKHAR_MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {"Birim Fiyat", "STOKHAR_TLBIRIMFIYATI", ColumnShow::Visible, 2, CellKind::Amount},
    {"Tutar", "STOKHAR_TLTUTAR", ColumnShow::Visible, 2, CellKind::Amount},
    {"%İnd1 ", "STOKHAR_INDIRIM1", ColumnShow::Visible, 1, CellKind::Number},
    {"%İnd2", "STOKHAR_INDIRIM2", ColumnShow::Visible, 1, CellKind::Number},
    {"Kdv", "KDV", ColumnShow::Visible, 1, CellKind::Number},
    {"İndirim Tutarı", "STOKHAR_TOPLAMINDIRIM", ColumnShow::Visible, 2, CellKind::Amount},
    {"Masraf Toplamı", "STOKHAR_TOPLAMMASRAF", ColumnShow::Visible, 2, CellKind::Amount},
    {"Net Birim Fiyat", "STOKHAR_NETTLBIRIMFIYATI", ColumnShow::Visible, 2, CellKind::Amount},
    {"Net Tutar", "STOKHAR_NETTLTUTAR", ColumnShow::Visible, 2, CellKind::Amount},

    {"Özel Kod", "OZELKOD", ColumnShow::Hidden, 2, CellKind::Text},
    {"Barkod", "BARKOD", ColumnShow::Hidden, 2, CellKind::Text},
    {"Tarih", "STOKHAR_HAREKETTARIHI", ColumnShow::Hidden, 2, CellKind::Date},
    {"Türü", "STOKHAR_HAREKETTIPI2", ColumnShow::Hidden, 2, CellKind::Text},
    {"Evrak No", "EVRAKNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"Vergi", "STOKHAR_TLVERGI", ColumnShow::Hidden, 2, CellKind::Amount},
    {"İrsaliye No", "IRSALIYEEVRAKNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"İrsaliye Tarihi", "STOKHAR_IRSTARIHI", ColumnShow::Hidden, 2, CellKind::Date},
    {"Açıklama", "SATIRACIKLMASI", ColumnShow::Hidden, 3, CellKind::Text},
    {"Saat", "STOKHAR_SAAT", ColumnShow::Hidden, 1, CellKind::Text},
    {"Vade(Gün)", "STOKHAR_VADE", ColumnShow::Hidden, 1, CellKind::Number},
    {"Sipariş EvrakNo", "SIPARISEVRAKNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"Sipariş Tarihi", "SIPARISTARIHI", ColumnShow::Hidden, 2, CellKind::Date},
    {"İrsaliye Tipi", "IRSALIYETIP2", ColumnShow::Hidden, 2, CellKind::Text},

    {"%İnd3", "STOKHAR_INDIRIM3", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%İnd4", "STOKHAR_INDIRIM4", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%İnd5", "STOKHAR_INDIRIM5", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%İnd6", "STOKHAR_INDIRIM6", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%İnd7", "STOKHAR_INDIRIM7", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%İnd8", "STOKHAR_INDIRIM8", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Döviz Birim Fiyat", "STOKHAR_DOVIZBIRIMFIYATI", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Döviz Vergi", "STOKHAR_DOVIZVERGI", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Döviz Tutar", "STOKHAR_DOVIZTUTAR", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Parti", "STOKHAR_PARTI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Beden", "STOKHAR_BEDEN", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Renk", "STOKHAR_RENK", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"%Masraf1", "STOKHAR_MASRAF1", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"%Masraf2", "STOKHAR_MASRAF2", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Döviz İndirim Tutar", "STOKHAR_DOVIZTOPLAMINDIRIM", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Döviz Masraf Tutarı", "STOKHAR_DOVIZTOPLAMMASRAF", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Net Döviz Birim Fiyat", "STOKHAR_NETDOVIZBIRIMFIYATI", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"Net Döviz Tutar", "STOKHAR_NETDOVIZTUTAR", ColumnShow::HiddenFixed, 2, CellKind::Amount},
    {"KurTL", "STOKHAR_KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "SIPARISTIPI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "IRSALIYETIPINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "STOKCARIKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "SUBE_NO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "STOKHAR_CARINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "KUR_KURSIMGE", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Satıcısı", "SATICIADI", ColumnShow::HiddenFixed, 2, CellKind::Text},
    {nullptr, "URETICIKODU", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "ENADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "PKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "BELGENO", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
};

// A value label for a header fact or a total. The plain-text format keeps field text that looks
// like markup from being drawn as rich text. The object name is the member's name, given as a
// Latin-1 literal.
QLabel* Etiket(const char* name, QWidget* parent,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

// Each button of the dialog is at least 130 by 34 pixels, and its member name is its object name.
QPushButton* Dugme(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(130, 34);
    return button;
}

// The number of a total's column in the current row of `alt`, 0 when there is none.
double ToplamDegeri(ClientDataSet& alt, const char* field) {
    // Both checks come before FieldByName, so FieldByName is reached only for a column the packet
    // has. A totals packet with no current record, or one sent without this column, yields 0, and
    // the label then shows a formatted zero.
    if (!KayitVarmi(alt) || alt.FieldIndex(QString::fromLatin1(field)) < 0) {
        return 0;
    }
    return alt.FieldByName(QString::fromLatin1(field)).AsFloat();
}

// The display text of a header column in the current row of `fatura`, "" when there is none.
QString BaslikMetni(ClientDataSet& fatura, const char* field) {
    // Same checks as ToplamDegeri. DisplayText gives the field's text as it is currently
    // formatted, which is why EnIyile calls this before SayiFormatla.
    if (!KayitVarmi(fatura) || fatura.FieldIndex(QString::fromLatin1(field)) < 0) {
        return {};
    }
    return fatura.FieldByName(QString::fromLatin1(field)).DisplayText();
}

// Loads one packet on the main connection: open with retries (skipped when it does not open),
// call, close, and copy the rows with the controls disabled.
template <class Call> void Yukle(DSConnection& bagc, ClientDataSet& hedef, Call call) {
    // Stays null when CallServer skips the call because the connection did not open. `hedef` then
    // keeps whatever it held, and the window shows that unchanged.
    std::shared_ptr<DataPacket> packet;
    CallServer(bagc, 1, [&](TServerMethods1Client& client) { packet = call(client); });
    if (packet) {
        // The copy sits between DisableControls and EnableControls, the two calls kept paired
        // around CopyFromReader.
        hedef.DisableControls();
        hedef.CopyFromReader(*packet);
        hedef.EnableControls();
    }
}

} // namespace

Tayrinti_fatura::Tayrinti_fatura(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));

    // Both datasets are children of the dialog, so Qt deletes them with it. `fatura` feeds the
    // grid and the header labels; `alt` feeds only the totals.
    fatura = new ClientDataSet(this);
    fatura->setObjectName(QStringLiteral("fatura"));
    alt = new ClientDataSet(this);
    alt->setObjectName(QStringLiteral("alt"));

    auto* layout = new QVBoxLayout(this);

    // The header facts on the left, the totals on the right.
    auto* top = new QHBoxLayout();
    GroupBox1 = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* facts = new QGridLayout(GroupBox1);
    _tarih = Etiket("_tarih", GroupBox1);
    _evrakcinsi = Etiket("_evrakcinsi", GroupBox1);
    _saticiadi = Etiket("_saticiadi", GroupBox1);
    _evrakno = Etiket("_evrakno", GroupBox1);
    _vadegun = Etiket("_vadegun", GroupBox1);
    const std::pair<QString, QLabel*> headerRows[] = {{QStringLiteral("Tarih:"), _tarih},
                                                      {QStringLiteral("Evrak Cinsi:"), _evrakcinsi},
                                                      {QStringLiteral("Temsilci:"), _saticiadi},
                                                      {QStringLiteral("Evrak No:"), _evrakno},
                                                      {QStringLiteral("Vade (Gün):"), _vadegun}};
    int row = 0;
    // Each caption is bold in column 0 with its value label beside it in column 1. Column 1 takes
    // the spare width through setColumnStretch.
    for (const auto& [caption, value] : headerRows) {
        auto* label = new QLabel(caption, GroupBox1);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        facts->addWidget(label, row, 0);
        facts->addWidget(value, row, 1);
        ++row;
    }
    facts->setColumnStretch(1, 1);
    // Stretch 1 gives the header box the width left over beside the totals panel, which keeps its
    // natural width.
    top->addWidget(GroupBox1, 1);

    auto* totalsPanel = new QWidget(this);
    totalsPanel->setObjectName(QStringLiteral("Panel2"));
    auto* totals = new QGridLayout(totalsPanel);
    aratoplaml = Etiket("aratoplaml", totalsPanel, Qt::AlignRight | Qt::AlignVCenter);
    indiriml = Etiket("indiriml", totalsPanel, Qt::AlignRight | Qt::AlignVCenter);
    nettutarl = Etiket("nettutarl", totalsPanel, Qt::AlignRight | Qt::AlignVCenter);
    vergil = Etiket("vergil", totalsPanel, Qt::AlignRight | Qt::AlignVCenter);
    geneltoplaml = Etiket("geneltoplaml", totalsPanel, Qt::AlignRight | Qt::AlignVCenter);
    const std::pair<QString, QLabel*> totalRows[] = {{QStringLiteral("Toplam:"), aratoplaml},
                                                     {QStringLiteral("İndirim Toplam:"), indiriml},
                                                     {QStringLiteral("Ara Toplam:"), nettutarl},
                                                     {QStringLiteral("Vergi:"), vergil},
                                                     {QStringLiteral("Genel Toplam:"), geneltoplaml}};
    row = 0;
    // Unlike the header, here the value labels are the bold ones, at least 140 pixels wide and
    // right-aligned. They start at 0 in kAmountFormat, so the panel shows zeros until EnIyile
    // fills it.
    for (const auto& [caption, value] : totalRows) {
        auto* label = new QLabel(caption, totalsPanel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setMinimumWidth(140);
        value->setText(FormatNumber(0, QString::fromLatin1(kAmountFormat)));
        totals->addWidget(label, row, 0);
        totals->addWidget(value, row, 1);
        ++row;
    }
    top->addWidget(totalsPanel);
    layout->addLayout(top);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->SetColumns(kFaturaSutunlari);
    cxGrid1->SetColumnChooser(true);
    HesapIzgarasiGorunumu(*cxGrid1);
    // Footer: a row count under OEMNO and the sum of the quantities under STOKHAR_MIKTAR. Both
    // fields are in kFaturaSutunlari, so ColumnByField finds them.
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("OEMNO")), SummaryKind::Count);
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("STOKHAR_MIKTAR")), SummaryKind::Sum);
    // Only `fatura` is bound to the grid; the rows of `alt` are never shown as a table.
    cxGrid1->SetDataSet(fatura);
    // Stretch 1 lets the grid take the height left over by the top row and the buttons.
    layout->addWidget(cxGrid1, 1);

    auto* buttons = new QHBoxLayout();
    // The leading stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    Button2 = Dugme("Button2", QStringLiteral("Excel Kaydet"), this);
    Kapat = Dugme("Kapat", QStringLiteral("Kapat"), this);
    buttons->addWidget(Button2);
    buttons->addWidget(Kapat);
    layout->addLayout(buttons);

    // The clicks call the public methods, which the statement page can also call directly.
    connect(Kapat, &QPushButton::clicked, this, [this] { KapatClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

// The lines load first, then the totals, each through its own Yukle and so its own opening of the
// connection. Only FaturaGetir gets carino; both calls get idno. A call that throws stops here, so
// a failing FaturaGetir leaves `alt` unloaded.
void Tayrinti_fatura::Getir(DSConnection& bagc, std::int32_t carino, std::int32_t idno) {
    Yukle(bagc, *fatura, [&](TServerMethods1Client& client) { return client.FaturaGetir(carino, idno); });
    Yukle(bagc, *alt, [&](TServerMethods1Client& client) { return client.FaturaAltGetir(idno); });
}

void Tayrinti_fatura::EnIyile() {
    // The first fit measures the plain numbers, before any display format is applied.
    cxGrid1->BestFit();
    const QString format = QString::fromLatin1(kAmountFormat);
    // The labels follow the panel's captions: TOPLAM to Toplam, TOPLAMINDIRIM to İndirim Toplam,
    // MATRAH to Ara Toplam, KDVTUTAR to Vergi and KDVDAHIL to Genel Toplam. A missing column shows
    // a formatted zero instead of failing.
    aratoplaml->setText(FormatNumber(ToplamDegeri(*alt, "TOPLAM"), format));
    indiriml->setText(FormatNumber(ToplamDegeri(*alt, "TOPLAMINDIRIM"), format));
    nettutarl->setText(FormatNumber(ToplamDegeri(*alt, "MATRAH"), format));
    vergil->setText(FormatNumber(ToplamDegeri(*alt, "KDVTUTAR"), format));
    geneltoplaml->setText(FormatNumber(ToplamDegeri(*alt, "KDVDAHIL"), format));

    // The header texts are taken before the amounts get their display format.
    _tarih->setText(BaslikMetni(*fatura, "STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(BaslikMetni(*fatura, "STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(BaslikMetni(*fatura, "SATICIADI"));
    _evrakno->setText(BaslikMetni(*fatura, "EVRAKNO"));
    _vadegun->setText(BaslikMetni(*fatura, "STOKHAR_VADE"));

    // Uses the dialog's own screen, or the primary one while the dialog has none; with neither,
    // the size stays as it was. The full screen geometry is used, so on 1920 by 1080 the window
    // becomes 1840 by 930.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        resize(area.width() - 80, area.height() - 150);
    }
    // From here `fatura` shows its amounts formatted, so the BaslikMetni calls must stay above
    // this line.
    SayiFormatla(*fatura);
    // Fitted again with the formatted amounts, which are wider than the plain numbers.
    cxGrid1->BestFit();
}

void Tayrinti_fatura::KapatClick() {
    // QDialog's close handling rejects a visible dialog, which ends a modal exec().
    close();
}

void Tayrinti_fatura::Button2Click() {
    // ExcelKaydet receives the lines grid, not `alt`, with "Fatura" as its text argument.
    ExcelKaydet(*cxGrid1, this, QStringLiteral("Fatura"));
}
