/*
 * Shows an account's order lines in a sortable, filterable grid with footer totals and an Excel
 * export. Ac drives the whole life: it builds the window on its own stack, gives it the login
 * record, the stock number and a cloned connection, and applies the column rules for the customer
 * type. It then loads the data with Getir and, only if that succeeds, places the window with
 * Goster and runs it modally. The grid is bound to the dataset bakiyesepet in the constructor, so
 * loading that dataset is all that fills the view. Both button handlers run through RunGuarded.
 */
#include "account/ttumsiparisler.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "account/historylogic.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; the
// constructor calls it before the grid is built.
static void TumSiparisResimleriniYukle() {
    Q_INIT_RESOURCE(gridicons);
}

namespace {

// Each entry holds a caption (nullptr where the column has none), the dataset field, the
// visibility, a width number that is 1 throughout, and the cell kind that decides how the value is
// formatted.
const GridColumnDef kTumSiparisSutunlari[] = {
    {"Sipariş Tarihi", "VERILISTARIHI", ColumnShow::Visible, 1, CellKind::Date},
    {"Barkod", "BARKOD", ColumnShow::Visible, 1, CellKind::Text},
    {"FinishKod", "FINISHKOD", ColumnShow::Visible, 1, CellKind::Text},
    {"OEMNo", "OEMNO", ColumnShow::Visible, 1, CellKind::Text},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 1, CellKind::Text},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {"Birim Fiyat", "BIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"İn.Oranı%", "INDIRIMORANI1", ColumnShow::Visible, 1, CellKind::Number},
    {"Net Fiyat", "NETBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "KDV", ColumnShow::Visible, 1, CellKind::Number},
    {"Vergi Tutarı", "VERGITUTARI", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Teslim Edilen", "TESLIMEDILEN", ColumnShow::Visible, 1, CellKind::Number},
    {"Kalan Bakiye", "KALAN", ColumnShow::Visible, 1, CellKind::Number},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    // Hidden; the user may show them.
    {"Tarih", "TARIH", ColumnShow::Hidden, 1, CellKind::Date},
    {"Kur", "KUR", ColumnShow::Hidden, 1, CellKind::Text},
    {"Saat", "SAAT", ColumnShow::Hidden, 1, CellKind::Text},
    {"Açıklama", "ACIKLAMA", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM3", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM4", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "DIGERADI", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Hidden, 1, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Hidden, 1, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 1, CellKind::Text},
    {"Özel Kod", "OZELKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "PKOD", ColumnShow::Hidden, 1, CellKind::Text},
    // Hidden and not offered.
    {nullptr, "SIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Sipariş No", "SIPARISNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "AKTAR", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İlk Fiyat", "ILKFIYAT", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {nullptr, "INDIRIMORANI2", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI3", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İndirim Tutar", "INDIRIMTUTAR", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {nullptr, "KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "TESLIMID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "KARGOID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENSIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Cari Kod", "CARIKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Cari Adı", "CARIADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "URETICIKODU", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "TESLIM", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "KARGO", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "STOKHAR_NO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Eldeki", "ELDEKI", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "ALINANSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERILENSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
};

} // namespace

Ttumsiparisler::Ttumsiparisler(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    TumSiparisResimleriniYukle();

    bakiyesepet = new ClientDataSet(this);
    bakiyesepet->setObjectName(QStringLiteral("bakiyesepet"));
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGrid1->SetColumns(kTumSiparisSutunlari);
    cxGrid1->SetRowSelect(true);
    HesapIzgarasiGorunumu(*cxGrid1);
    cxGrid1->SetFilterButtons(true);
    cxGrid1->SetColumnChooser(true);
    // ColumnByField finds columns only after SetColumns. The footer shows the row count under the
    // order date, and the sums of the quantity and remaining columns.
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("VERILISTARIHI")), SummaryKind::Count);
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("MIKTAR")), SummaryKind::Sum);
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("KALAN")), SummaryKind::Sum);
    // The dataset is bound last, once the columns and footers exist.
    cxGrid1->SetDataSet(bakiyesepet);

    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    // The stretch pushes both buttons to the right, with Excel first. Turning autoDefault off
    // stops Enter in the grid from pressing a button.
    for (QPushButton* b : {Button2, Button1}) {
        b->setMinimumSize(120, 36);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
}

Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::Ac(QWidget* owner, const DSConnection& bagc, const TSonucBilgisi& bilgi,
                        std::int32_t stokno) {
    // The window lives on this stack, so it and its cloned connection `bagim` are destroyed when
    // Ac returns.
    Ttumsiparisler window(owner);
    // Only the address is kept. The record outlives the window because the window never leaves
    // this function.
    window.bilgi = &bilgi;
    window.stokno = stokno;
    window.bagim = bagc.CloneConnection();
    // The column rules run before Getir, so BestFit sizes only the columns that end up visible.
    window.MusteriTipiKurallari(bilgi.MusteriTipi());
    // When the load fails, Ac returns before exec, so nothing is shown.
    if (!window.Getir()) {
        return;
    }
    window.Goster();
    window.exec();
}

void Ttumsiparisler::MusteriTipiKurallari(int musteriTipi) {
    const TumSiparisGorunumu g = TumSiparisGorunumuAl(musteriTipi);
    // Visibility and the chooser offer are set together for ELDEKI and DURUM, so a column hidden
    // for a customer type cannot be brought back from the column chooser.
    for (const auto& [field, shown] : {std::pair{"ELDEKI", g.eldeki}, std::pair{"DURUM", g.durum}}) {
        const int column = cxGrid1->ColumnByField(QString::fromLatin1(field));
        cxGrid1->SetColumnVisible(column, shown);
        cxGrid1->SetColumnOffered(column, shown);
    }
}

bool Ttumsiparisler::Getir() {
    // Getir needs Ac to have set the connection and the login record first.
    if (!bagim || bilgi == nullptr) {
        return false;
    }
    std::shared_ptr<DataPacket> packet;
    // The account number is read before the call; the lambda captures it and `packet` by
    // reference.
    const std::int32_t carino = bilgi->CARINO();
    // TekDenemeyleCagir runs the lambda, which builds the server client over `bagim`. On false the
    // dataset is left as it was.
    if (!TekDenemeyleCagir(*bagim, [&] {
            TServerMethods1Client client(bagim.get());
            packet = client.TumSiparislerVer(carino, stokno);
        })) {
        return false;
    }
    // DisableControls and EnableControls are paired so the grid is not redrawn row by row. A null
    // packet leaves the dataset as it was and still returns true.
    bakiyesepet->DisableControls();
    if (packet) {
        bakiyesepet->LoadPacket(std::move(packet));
        // SayiFormatla runs on the fields that have just been loaded, so it has to follow
        // LoadPacket.
        SayiFormatla(*bakiyesepet);
    }
    bakiyesepet->EnableControls();
    // Columns are fitted to the loaded data, then the footer totals are fitted to their columns.
    cxGrid1->BestFit();
    AltToplamlariSigdir(*cxGrid1);
    return true;
}

void Ttumsiparisler::Goster() {
    // The parent's screen is used, or the primary screen if there is none. Without any screen the
    // window keeps its default geometry.
    QScreen* screen = parentWidget() != nullptr && parentWidget()->screen() != nullptr
                          ? parentWidget()->screen()
                          : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    move(area.left() + 50, area.top() + 50);
    // On a 1920 x 1080 screen the window goes to (50, 50) at 1820 x 930, leaving 50 pixels on the
    // right and 100 at the bottom. The floors of 400 x 300 apply on small screens.
    resize(std::max(area.width() - 100, 400), std::max(area.height() - 150, 300));
}

void Ttumsiparisler::Button1Click() {
    close();
}

void Ttumsiparisler::Button2Click() {
    ExcelKaydet(*cxGrid1, this, QStringLiteral("Sipariş Hareketleri"));
}
