/*
 * Shows a read-only grid of one stock's movements on the account. Ac clones the caller's
 * connection and calls StokHareketVer through CallServer inside HataGostererekCagir. It then drops
 * the clone, and only when the call succeeded and the connection opened does it build the window
 * over the returned packet and run it modally. The constructor loads the packet into har, binds
 * and fits the grid, and limits the window's size to the screen's work area.
 */
#include "account/thareket_stok.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/handlerguard.h"
#include "remote/connection.h"
#include "remote/datapacket.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Headers show the column names.
const GridColumnDef kHareketSutunlari[] = {
    {nullptr, "BARKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "TARIH", ColumnShow::Visible, 1, CellKind::Date},
    {nullptr, "TURU", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "EVRAKSERI", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "EVRAKSIRA", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "TLBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "TLVERGI", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "TLTUTAR", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "INDIRIM1", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM2", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM3", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM4", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM5", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM6", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM7", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIM8", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "TOPLAMINDIRIM", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "MASRAF1", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "MASRAF2", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "TOPLAMMASRAF", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "NETBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "NETTLTUTAR", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "VADE", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "STOKCARIKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KDVDAHILBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "KDVDAHILTUTAR", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "SATICI", ColumnShow::Hidden, 1, CellKind::Text},
};

} // namespace

Thareket_stok::Thareket_stok(QWidget* AOwner, std::shared_ptr<DataPacket> _data) : QDialog(AOwner) {
    setObjectName(QStringLiteral("hareket_stok"));
    setWindowTitle(QStringLiteral("Stok Hareketleri"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    har = new ClientDataSet(this);
    har->setObjectName(QStringLiteral("har"));
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->SetColumns(kHareketSutunlari);
    cxGrid1->SetRowSelect(true);
    // The MIKTAR footer counts rows rather than summing quantities. The four net and tax-inclusive
    // columns show averages.
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("MIKTAR")), SummaryKind::Count);
    for (const char* field : {"NETBIRIMFIYAT", "NETTLTUTAR", "KDVDAHILBIRIMFIYAT", "KDVDAHILTUTAR"}) {
        cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QString::fromLatin1(field)), SummaryKind::Average);
    }

    // The packet as received: no display format is applied here.
    har->DisableControls();
    // With no packet, har is only opened, so the grid is still bound to an open dataset.
    if (_data) {
        har->LoadPacket(std::move(_data));
    } else {
        har->Open();
    }
    har->EnableControls();
    cxGrid1->SetDataSet(har);
    // Columns are fitted after binding, once the rows are in. AltToplamlariSigdir then fits the
    // footer totals.
    cxGrid1->BestFit();
    AltToplamlariSigdir(*cxGrid1);

    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(120, 36);
    // With autoDefault off, Enter in the grid does not press Kapat.
    Button1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });

    // The screen less 100 by 150, but at most 1300 by 600. A 1920x1040 work area gives 1300 by
    // 600, and a 1280x720 one gives 1180 by 570.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(area.width() - 100, 1300), std::min(area.height() - 150, 600));
    }
}

Thareket_stok::~Thareket_stok() = default;

void Thareket_stok::Ac(QWidget* AOwner, const DSConnection& bagc, const TSonucBilgisi& bilgi,
                       std::int32_t stokno) {
    // The call runs on a clone, never on bagc itself.
    std::unique_ptr<DSConnection> clone = bagc.CloneConnection();
    std::shared_ptr<DataPacket> packet;
    bool opened = false;
    // ok is false when HataGostererekCagir caught and showed an error. opened is what CallServer
    // returned for the clone.
    const bool ok = HataGostererekCagir([&] {
        opened = CallServer(*clone, 0, [&](TServerMethods1Client& client) {
            packet = client.StokHareketVer(bilgi.CARINO(), stokno);
        });
    });
    // The clone is released before the window opens, so no connection is held while it is shown.
    clone.reset();
    if (!ok || !opened) {
        return;
    }
    // A stack object: exec blocks until the window closes, and the window is destroyed when Ac
    // returns.
    Thareket_stok window(AOwner, std::move(packet));
    window.exec();
}

void Thareket_stok::Button1Click() {
    // Closing the modal dialog ends the exec in Ac.
    close();
}
