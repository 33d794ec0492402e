/*
 * Two report tabs over a date range: orders taken, grouped by sales representative, and stocks
 * sold. Ac builds the dialog on the stack with a clone of the caller's connection and a pointer to
 * the login record, maximises it and runs it modally. The Göster button loads only the report of
 * the tab in view. RaporYukle closes the clone, calls the server through CallServer with both
 * dates as day numbers, and loads the packet with number formatting. On success the report
 * collapses its groups, fits its columns and footer totals, and emits RaporYuklendi.
 */
#include "account/traporform.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "account/historylogic.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/handlerguard.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The orders taken: grouped by SATICIADI (hidden), headers showing the column names.
const GridColumnDef kSiparisSutunlari[] = {
    {nullptr, "TARIH", ColumnShow::Visible, 1, CellKind::Date},
    {nullptr, "VERGI", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "KARGO", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "TESLIM", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "CARIKOD", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "CARIADI", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "DURUM", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "KARGOADI", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "IDNO", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "CARINO", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "KUR", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KURTL", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::Hidden, 1, CellKind::Number},
    // Last, so that the group rows (spanned from the first column) show the representative.
    {nullptr, "SATICIADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
};

// The stocks sold.
const GridColumnDef kStokSutunlari[] = {
    {nullptr, "BARKOD", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "KOD", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "ADI", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "DEPARTMAN", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "TLVERGI", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
};

// Builds one tab's grid with row selection, filter buttons and the column chooser, binds it to its
// dataset and styles it with HesapIzgarasiGorunumu.
DataGrid* RaporIzgarasi(const char* name, QWidget* parent, ClientDataSet* dataSet, const GridColumnDef* defs,
                        size_t count) {
    auto* grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetColumns(defs, count);
    grid->SetRowSelect(true);
    grid->SetFilterButtons(true);
    grid->SetColumnChooser(true);
    grid->SetDataSet(dataSet);
    HesapIzgarasiGorunumu(*grid);
    // This layout is set on parent, so the grid fills the whole tab. Each tab widget is therefore
    // passed here only once.
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

} // namespace

// Reports need bag and sbilgi, which Ac assigns after construction; without them Göster loads
// nothing.
Traporform::Traporform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    Label1 = new QLabel(QStringLiteral("Tarihler"), strip);
    Label1->setObjectName(QStringLiteral("Label1"));
    tarih1 = new QDateEdit(strip);
    tarih1->setObjectName(QStringLiteral("tarih1"));
    tarih2 = new QDateEdit(strip);
    tarih2->setObjectName(QStringLiteral("tarih2"));
    for (QDateEdit* d : {tarih1, tarih2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setMinimumWidth(130);
    }
    Button1 = new QPushButton(QStringLiteral("Göster"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(110, 32);
    // With autoDefault off, Enter in a date field does not press Göster.
    Button1->setAutoDefault(false);
    row->addWidget(Label1);
    row->addWidget(tarih1);
    row->addWidget(tarih2);
    row->addWidget(Button1);
    row->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tabsiparis = new QWidget(PageControl1);
    tabsiparis->setObjectName(QStringLiteral("tabsiparis"));
    tabstok = new QWidget(PageControl1);
    tabstok->setObjectName(QStringLiteral("tabstok"));
    PageControl1->addTab(tabsiparis, QStringLiteral("Alınan Siparişler"));
    PageControl1->addTab(tabstok, QStringLiteral("Satılan Stoklar"));

    siparis = new ClientDataSet(this);
    siparis->setObjectName(QStringLiteral("siparis"));
    stok = new ClientDataSet(this);
    stok->setObjectName(QStringLiteral("stok"));
    cxGridSiparis =
        RaporIzgarasi("cxGridSiparis", tabsiparis, siparis, kSiparisSutunlari, std::size(kSiparisSutunlari));
    cxGridStok = RaporIzgarasi("cxGridStok", tabstok, stok, kStokSutunlari, std::size(kStokSutunlari));

    // Each group row shows the TUTAR sum and the row count under TARIH. The footer shows the same
    // two figures over all rows.
    const int tarih = cxGridSiparis->ColumnByField(QStringLiteral("TARIH"));
    const int tutar = cxGridSiparis->ColumnByField(QStringLiteral("TUTAR"));
    cxGridSiparis->SetGroupSummary(tutar, SummaryKind::Sum);
    cxGridSiparis->SetGroupSummary(tarih, SummaryKind::Count);
    cxGridSiparis->SetFooterSummary(tutar, SummaryKind::Sum);
    cxGridSiparis->SetFooterSummary(tarih, SummaryKind::Count);
    // Grouping by the hidden SATICIADI column gives one group per representative.
    cxGridSiparis->GroupByColumn(cxGridSiparis->ColumnByField(QStringLiteral("SATICIADI")));
    // The stock report's footer sums the quantity and the three amounts.
    for (const char* field : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}) {
        cxGridStok->SetFooterSummary(cxGridStok->ColumnByField(QString::fromLatin1(field)), SummaryKind::Sum);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(PageControl1, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    // Both dates start at today. Nothing is loaded until Göster is pressed.
    FormCreate();
}

Traporform::~Traporform() = default;

void Traporform::FormCreate() {
    // With both ends set to today, the first report covers one day unless the user changes the
    // dates.
    const QDate today = QDate::currentDate();
    tarih1->setDate(today);
    tarih2->setDate(today);
}

void Traporform::Ac(QWidget* owner, const DSConnection& bagc, const TSonucBilgisi& sbilgi) {
    Traporform window(owner);
    // The dialog holds its own clone, so reports never use the caller's connection. sbilgi only
    // points at the caller's record, which stays valid because exec blocks in this function.
    window.bag = bagc.CloneConnection();
    window.sbilgi = &sbilgi;
    // Maximised; where no window manager maximises it, it covers the screen's work area.
    if (QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen()
                                                                         : QGuiApplication::primaryScreen()) {
        window.setGeometry(screen->availableGeometry());
    }
    window.setWindowState(Qt::WindowMaximized);
    // Returns when the dialog closes. The window and its clone are destroyed as Ac ends.
    window.exec();
}

void Traporform::Button1Click() {
    // Only the tab in view is reloaded. The other tab keeps whatever rows it last had.
    if (PageControl1->currentWidget() == tabsiparis) {
        SiparisRaporuAl();
    } else if (PageControl1->currentWidget() == tabstok) {
        StokRaporuAl();
    }
}

namespace {

// Loads one report: `bag` closed and opened with retries, the call with a copy of the login
// record and the two whole days, the rows into the dataset with the amount format.
bool RaporYukle(DSConnection& bag, const TSonucBilgisi& sbilgi, const QDate& t1, const QDate& t2,
                ClientDataSet& hedef,
                const std::function<std::shared_ptr<DataPacket>(TServerMethods1Client&, const TSonucBilgisi&,
                                                                double, double)>& cagri) {
    // Closed first, so every Göster opens the connection again through CallServer.
    bag.Close();
    std::shared_ptr<DataPacket> packet;
    const bool ok = HataGostererekCagir([&] {
        CallServer(bag, 0, sbilgi, [&](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
            // GunNumarasi turns each date into the day number that the server call takes as a
            // double.
            packet = cagri(client, kopya, GunNumarasi(t1), GunNumarasi(t2));
        });
    });
    // After a shown error or with no packet, the dataset keeps its previous rows.
    if (!ok || !packet) {
        return false;
    }
    hedef.DisableControls();
    hedef.LoadPacket(std::move(packet));
    SayiFormatla(hedef);
    hedef.EnableControls();
    return true;
}

} // namespace

void Traporform::SiparisRaporuAl() {
    // Does nothing until Ac has set both bag and sbilgi.
    if (!bag || sbilgi == nullptr) {
        return;
    }
    if (RaporYukle(*bag, *sbilgi, tarih1->date(), tarih2->date(), *siparis,
                   [](TServerMethods1Client& c, const TSonucBilgisi& b, double d1, double d2) {
                       return c.RaporAlinanSiparisler(b, d1, d2);
                   })) {
        // The report opens with one closed group per sales representative.
        cxGridSiparis->CollapseAllGroups();
        cxGridSiparis->BestFit();
        // The rows of a group are indented (their level and the group's branch mark): the first
        // column gets that much more.
        const QTreeView* view = cxGridSiparis->View();
        // An indentation of 20 with a decorated root gives 40, and without decoration it gives 20.
        const int indent = view->indentation() * (view->rootIsDecorated() ? 2 : 1);
        // Only the first visible column, where group and child rows begin, is widened. Nothing
        // changes when every column is hidden.
        if (const std::vector<int> shown = cxGridSiparis->VisibleColumns(); !shown.empty()) {
            cxGridSiparis->SetColumnWidth(shown.front(), cxGridSiparis->ColumnWidth(shown.front()) + indent);
        }
        // The footer totals are fitted after the column widths are final.
        AltToplamlariSigdir(*cxGridSiparis);
        emit RaporYuklendi();
    }
}

void Traporform::StokRaporuAl() {
    if (!bag || sbilgi == nullptr) {
        return;
    }
    if (RaporYukle(*bag, *sbilgi, tarih1->date(), tarih2->date(), *stok,
                   [](TServerMethods1Client& c, const TSonucBilgisi& b, double d1, double d2) {
                       return c.RaporEnCokSatilanStoklar(b, d1, d2);
                   })) {
        // Moves the current record to the first row before the grid is fitted.
        stok->First();
        cxGridStok->CollapseAllGroups();
        cxGridStok->BestFit();
        AltToplamlariSigdir(*cxGridStok);
        // Both reports emit the same signal, so it does not tell which tab was loaded.
        emit RaporYuklendi();
    }
}
