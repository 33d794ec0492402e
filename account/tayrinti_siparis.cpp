/*
 * Shows one order in a dialog: a grid of the lines bound to `sepet` above a SiparisDipAlani panel.
 * The panel's controls are assigned into the window's SiparisDipKontrolleri base, so Button1 to
 * Button3 are the panel's buttons. Ac loads the lines into `sepet` and the footer record into
 * `asagi`. It then runs SepetHesapla, which sums the line amounts, writes the totals and footer
 * texts into the panel and sizes the window. Only afterwards does Ac keep the connection, the
 * record and the order id for the repeat-order button. The event filter catches the grid's resizes
 * and spreads the columns again.
 */
#include "account/tayrinti_siparis.h"

#include "account/tekrarsiparis.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "account/historylogic.h"
#include "account/siparisdipalani.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// INDIRIMTUTAR is never offered in the grid, yet SepetHesapla reads it from `sepet` as each line's
// discount.
const GridColumnDef kAyrintiSutunlari[] = {
    {"Sipariş Tarihi", "VERILISTARIHI", ColumnShow::Visible, 1, CellKind::Date},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"FinishKod", "FINISHKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"OEMNo", "OEMNO", ColumnShow::Visible, 2, CellKind::Text},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 3, CellKind::Text},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {"Birim Fiyat", "BIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"İn.Oranı%", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
    {"Net Fiyat", "NETBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "KDV", ColumnShow::Visible, 1, CellKind::Number},
    {"Vergi Tutarı", "VERGITUTARI", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Teslim Edilen", "TESLIMEDILEN", ColumnShow::Visible, 1, CellKind::Number},
    {"Kalan Bakiye", "KALAN", ColumnShow::Visible, 1, CellKind::Number},
    // Hidden; the user may show them.
    {"Sipariş No", "SIPARISNO", ColumnShow::Hidden, 0, CellKind::Number},
    {"Tarih", "TARIH", ColumnShow::Hidden, 1, CellKind::Date},
    {"İn.Oranı%", "INDIRIMORANI1", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI2", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI3", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI4", ColumnShow::Hidden, 1, CellKind::Number},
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
    {nullptr, "CARINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "AKTAR", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İndirim Tutar", "INDIRIMTUTAR", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {nullptr, "KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "TESLIMID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "KARGOID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENSIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Cari Kod", "CARIKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Cari Adı", "CARIADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "URETICIKODU", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "TESLIM", ColumnShow::HiddenFixed, 0, CellKind::Text},
    {nullptr, "KARGO", ColumnShow::HiddenFixed, 0, CellKind::Text},
};

} // namespace

Tayrinti_siparis::Tayrinti_siparis(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    sepet = new ClientDataSet(this);
    sepet->setObjectName(QStringLiteral("sepet"));

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGrid2->SetColumns(kAyrintiSutunlari);
    cxGrid2->SetRowSelect(true);
    HesapIzgarasiGorunumu(*cxGrid2);
    cxGrid2->SetFilterButtons(true);
    cxGrid2->SetColumnChooser(true);
    cxGrid2->SetHeaderHeight(40);
    // Footer: the row count under VERILISTARIHI, and the sums of the ordered (MIKTAR) and
    // remaining (KALAN) quantities.
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("VERILISTARIHI")), SummaryKind::Count);
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("MIKTAR")), SummaryKind::Sum);
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("KALAN")), SummaryKind::Sum);
    cxGrid2->SetDataSet(sepet);

    Panel1 = new SiparisDipAlani(this);
    // Copies the panel's control pointers into the SiparisDipKontrolleri base. The connects below
    // read Button1 to Button3 from that base, so this line must stay before them.
    SiparisDipKontrolleri::operator=(*Panel1); // the panel's controls under the window's names

    auto* layout = new QVBoxLayout(this);
    // With no margins or spacing, the grid and the footer panel meet the dialog's edges and each
    // other, and the grid takes the extra height.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid2, 1);
    layout->addWidget(Panel1);

    // Each click runs its handler inside RunGuarded.
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button3Click(); }); });
    // Lets eventFilter see the grid's Resize events.
    cxGrid2->installEventFilter(this);
    // FormCreate makes `asagi`, which DipYukle and SepetHesapla dereference, so it runs in the
    // constructor before Ac can load anything.
    FormCreate();
}

Tayrinti_siparis::~Tayrinti_siparis() {
    // Releases `asagi` explicitly; the unique_ptr would also release it when the window is
    // destroyed.
    FormDestroy();
}

void Tayrinti_siparis::FormCreate() {
    asagi = std::make_unique<TSiparisDipAyrinti>();
}

void Tayrinti_siparis::FormDestroy() {
    asagi.reset();
}

std::unique_ptr<Tayrinti_siparis> Tayrinti_siparis::Ac(QWidget* owner, DSConnection& bagc,
                                                       const TSonucBilgisi& bilgi, std::int32_t idno) {
    // Loading comes before bagc_, bilgi_ and idno_ are stored, and Button3 is shown last. The
    // window keeps pointers to `bagc` and `bilgi`, so both must outlive it while Button3 can be
    // clicked. The lines query gets the CARINO of `bilgi`; the footer query gets idno alone.
    auto window = std::make_unique<Tayrinti_siparis>(owner);
    window->SatirlariYukle(bagc, bilgi.CARINO(), idno);
    window->DipYukle(bagc, idno);
    window->SepetHesapla();
    window->bagc_ = &bagc;
    window->bilgi_ = &bilgi;
    window->idno_ = idno;
    window->Button3->show();
    return window;
}

void Tayrinti_siparis::Button3Click() {
    // The pointers are null in a window built without Ac, so a click then does nothing.
    // SepetDegisti is emitted only when TekrarSiparisVer returns true.
    if (bagc_ != nullptr && bilgi_ != nullptr && TekrarSiparisVer(*bagc_, *bilgi_, idno_)) {
        emit SepetDegisti();
    }
}

void Tayrinti_siparis::SatirlariYukle(DSConnection& bagc, std::int32_t carino, std::int32_t idno) {
    std::shared_ptr<DataPacket> packet;
    // CallServer runs inside HataGostererekCagir. When no packet comes back, `sepet` keeps its
    // earlier rows.
    HataGostererekCagir([&] {
        CallServer(bagc, 1,
                   [&](TServerMethods1Client& client) { packet = client.SiparisAyrintisi2(carino, idno); });
    });
    if (packet) {
        sepet->DisableControls();
        // The packet is moved into `sepet`, then its numbers get their display format while the
        // controls are still disabled.
        sepet->LoadPacket(std::move(packet));
        SayiFormatla(*sepet);
        sepet->EnableControls();
    }
}

void Tayrinti_siparis::DipYukle(DSConnection& bagc, std::int32_t idno) {
    std::shared_ptr<TSiparisDipAyrinti> dip;
    HataGostererekCagir([&] {
        CallServer(bagc, 1,
                   [&](TServerMethods1Client& client) { dip = client.SiparisAytintisiDip(0, idno); });
    });
    // An unknown order answers no record: the footer stays empty.
    if (dip) {
        // Copies into the record FormCreate made, so a load never replaces the `asagi` object
        // itself.
        asagi->Kopyala(*dip);
    }
}

void Tayrinti_siparis::SepetHesapla() {
    std::vector<SiparisSatiri> satirlar;
    if (KayitVarmi(*sepet)) {
        sepet->DisableControls();
        // FieldIndex is negative for a missing column, and the lambda below turns that into 0 for
        // every row.
        const int tutar = sepet->FieldIndex(QStringLiteral("TUTAR"));
        const int indirim = sepet->FieldIndex(QStringLiteral("INDIRIMTUTAR"));
        const int vergi = sepet->FieldIndex(QStringLiteral("VERGITUTARI"));
        // A missing or empty amount counts as 0.
        auto value = [this](int record, int field) {
            return field < 0 || sepet->IsNull(record, field) ? 0.0 : sepet->AsFloat(record, field);
        };
        satirlar.reserve(static_cast<size_t>(sepet->RecordCount()));
        for (int r = 0; r < sepet->RecordCount(); ++r) {
            // One SiparisSatiri per record, in record order. For example, TUTAR 100, an empty
            // INDIRIMTUTAR and VERGITUTARI 18 give {100, 0, 18}.
            satirlar.push_back({value(r, tutar), value(r, indirim), value(r, vergi)});
        }
        // Leaves the current record on the last line when the controls are enabled again.
        sepet->Last();
        sepet->EnableControls();
    }
    // With no lines, SiparisToplamHesapla gets an empty list. The footer texts come from `asagi`
    // even when DipYukle found no record.
    Panel1->ToplamlariYaz(ToplamMetinleri(SiparisToplamHesapla(satirlar)));
    Panel1->BilgileriYaz(*asagi, AlaninNotu(QString::fromStdString(asagi->BizimMesaj()),
                                            QString::fromStdString(asagi->SaticiNotu())));

    // The screen less 100 by 150, centred on the owner.
    const QWidget* anchor = parentWidget() != nullptr ? parentWidget() : this;
    // Uses the owner's screen, or the dialog's own when it has no owner, falling back to the
    // primary screen.
    QScreen* screen = anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // The floors keep at least 400 by 300. A 1920 by 1080 screen gives 1820 by 930; a 480 by
        // 400 one gives 400 by 300.
        resize(std::max(area.width() - 100, 400), std::max(area.height() - 150, 300));
        const QRect around = parentWidget() != nullptr ? parentWidget()->frameGeometry() : area;
        // rect() already has the new size, so the window's centre lands on the owner's frame
        // centre, or on the screen's centre when there is no owner. The resize must therefore come
        // first.
        move(around.center() - rect().center());
    }
}

void Tayrinti_siparis::Button1Click() {
    close();
}

void Tayrinti_siparis::Button2Click() {
    ExcelKaydet(*cxGrid2, this, QStringLiteral("Sipariş Ayrıntısı"));
}

void Tayrinti_siparis::cxGrid2Resize() {
    // Runs from eventFilter on every resize of the grid.
    AgirliklaYay(*cxGrid2);
}

bool Tayrinti_siparis::eventFilter(QObject* watched, QEvent* event) {
    // Only the grid's Resize is acted on. Every event still goes on to QDialog::eventFilter, so
    // nothing is consumed here.
    if (watched == cxGrid2 && event->type() == QEvent::Resize) {
        cxGrid2Resize();
    }
    return QDialog::eventFilter(watched, event);
}
