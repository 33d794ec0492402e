/*
 * Builds the account statement page and reloads it each time the page is shown. The constructor
 * creates the EKSTRE dataset and the cxGrid4 grid bound to it, places the grid in the page's
 * layout and connects the double click and the "H1" action to H1Click. sccariekstreShow runs a
 * PageLoad whose job fetches the current account's statement packet. attachGrid then loads the
 * rows and writes the running balance into them, and hideBusy clears yukleniyor_ and emits
 * Yuklendi. H1Click reads TURADI and IDNO of the focused row to open the invoice or collection
 * window modally.
 */
#include "account/cariekstresayfasi.h"

#include "account/statementlogic.h"
#include "account/tayrinti_fatura.h"
#include "account/tayrinti_tahsilat.h"
#include "client/anapencere.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "client/pageload.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>

namespace {

// The statement grid: every cell a plain label; amounts right, the marker centred.
const GridColumnDef kEkstreSutunlari[] = {
    {nullptr, "CARINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Tarih", "TARIH", ColumnShow::Visible, 2, CellKind::Date},
    {"Tür Adı", "TURADI", ColumnShow::Visible, 4, CellKind::Text},
    {"Evrak No", "EVRAK", ColumnShow::Visible, 3, CellKind::Text},
    {"Borç", "BORC", ColumnShow::Visible, 3, CellKind::Amount},
    {"Alacak", "ALACAK", ColumnShow::Visible, 3, CellKind::Amount},
    {"Kur", "KUR", ColumnShow::Visible, 1, CellKind::Text},
    {"Bakiye", "BAKIYE", ColumnShow::Visible, 3, CellKind::Amount},
    {nullptr, "D", ColumnShow::Visible, 1, CellKind::CentredText},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Açıklama", "ACIKLAMA", ColumnShow::Visible, 6, CellKind::Text},
};

} // namespace

CariEkstreSayfasi::CariEkstreSayfasi(AnaPencere& pencere, QObject* parent)
    : QObject(parent), pencere_(pencere) {
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    sayfa_ = kontroller.sccariekstre;
    gif_ = kontroller.gifekstre;
    // Without the page control the grid is parented to the main window and is never added to a
    // layout.
    QWidget* page = sayfa_ ? sayfa_.data() : pencere_.Pencere();

    EKSTRE = new ClientDataSet(this);
    EKSTRE->setObjectName(QStringLiteral("EKSTRE"));

    cxGrid4 = new DataGrid(page);
    cxGrid4->setObjectName(QStringLiteral("cxGrid4"));
    cxGrid4->View()->setObjectName(QStringLiteral("cxGridDBTableView4"));
    // Column order and weights come from kEkstreSutunlari; SutunlariYay later spreads the grid's
    // width by these weights.
    cxGrid4->SetColumns(kEkstreSutunlari);
    // The rows keep the order in which the running balance was computed.
    cxGrid4->SetSortingEnabled(false);
    cxGrid4->SetIncrementalSearch(true);
    cxGrid4->SetFilterButtons(true);
    cxGrid4->SetColumnChooser(true);
    cxGrid4->SetRowHeight(26);
    // Only the debit and credit columns get footer sums; a sum of the running balance would have
    // no meaning.
    cxGrid4->SetFooterSummary(cxGrid4->ColumnByField(QStringLiteral("BORC")), SummaryKind::Sum);
    cxGrid4->SetFooterSummary(cxGrid4->ColumnByField(QStringLiteral("ALACAK")), SummaryKind::Sum);
    cxGrid4->SetDataSet(EKSTRE);
    // The hook's row and column are ignored: H1Click reads the grid's focused record itself.
    cxGrid4->SetDoubleClickHook([this](int, int) { RunGuarded([this] { cxGridDBTableView4DblClick(); }); });
    if (kontroller.popekstre != nullptr) {
        cxGrid4->SetPopupMenu(kontroller.popekstre);
    }
    if (kontroller.H1 != nullptr) {
        connect(kontroller.H1, &QAction::triggered, this, [this] { RunGuarded([this] { H1Click(); }); });
    }
    if (sayfa_) {
        auto* layout = sayfa_->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(sayfa_);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(cxGrid4);
    }
    // The filter sees the grid's resizes so the weighted widths follow the new width; see
    // eventFilter.
    cxGrid4->installEventFilter(this);
    // Hooks sccariekstreShow to sayfa_ among the window's pages, so every showing of the page
    // reloads the statement.
    OnPageShown(pencere_.Sayfalar(), sayfa_, this, [this] { sccariekstreShow(); });
}

CariEkstreSayfasi::~CariEkstreSayfasi() = default;

bool CariEkstreSayfasi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGrid4 && event->type() == QEvent::Resize) {
        SutunlariYay();
    }
    // The resize is not consumed: the grid still handles it after the widths are spread.
    return QObject::eventFilter(watched, event);
}

void CariEkstreSayfasi::SutunlariYay() {
    cxGrid4->ApplyWeightWidths();
}

void CariEkstreSayfasi::sccariekstreShow() {
    // One load at a time: a show while the statement is loading starts no second load; the
    // running one fills the page.
    if (yukleniyor_) {
        return;
    }
    // Set before the job starts and cleared only in hideBusy, so it covers the whole load,
    // including the grid's detached phase.
    yukleniyor_ = true;

    // Shared by the job and attachGrid through a shared_ptr, so the packet outlives this call. The
    // account number is read now, so the job touches no window state.
    struct EkstreIsi {
        std::int32_t carino = 0;
        std::shared_ptr<DataPacket> packet;
    };
    auto is = std::make_shared<EkstreIsi>();
    is->carino = pencere_.Bilgi().CARINO();

    PageControls controls;
    controls.showBusy = [this] {
        if (gif_) {
            gif_->setVisible(true);
        }
    };
    // The grid is disabled and detached while the dataset is replaced. This is what makes H1Click
    // refuse during a load.
    controls.detachGrid = [this] {
        cxGrid4->setEnabled(false);
        cxGrid4->Detach();
        cxGrid4->BeginUpdate();
    };
    // After the job, failed or not: the rows that arrived replace the former ones, the balance
    // is computed over what the dataset holds, then the formats, and the grid comes back.
    controls.attachGrid = [this, is] {
        if (is->packet && YuruyenBakiyeYaz(*is->packet)) {
            // The balance of the rows that arrived, written into them as they are loaded: the
            // same figures as computing it over the loaded rows, without editing 20,000 of them.
            EKSTRE->DisableControls();
            EKSTRE->LoadPacket(std::move(is->packet));
            EKSTRE->First();
            EKSTRE->EnableControls();
        } else {
            // Without a packet the former rows stay, and their balance is computed again over what
            // the dataset still holds.
            if (is->packet) {
                EKSTRE->DisableControls();
                EKSTRE->LoadPacket(std::move(is->packet));
                EKSTRE->EnableControls();
            }
            CariBakiyeHesapla();
        }
        // Formats go on after the final rows and balances are in place, and before the grid is
        // attached and repainted.
        SayiFormatla(*EKSTRE);
        cxGrid4->Attach();
        cxGrid4->EndUpdate();
        cxGrid4->setEnabled(true);
    };
    controls.hideBusy = [this] {
        if (gif_) {
            gif_->setVisible(false);
        }
        // The widths are spread again because the new rows may change what the columns hold.
        SutunlariYay();
        // The flag is cleared before the signal, so a Yuklendi handler may start another load.
        yukleniyor_ = false;
        emit Yuklendi();
    };
    // The job captures only `is`, not `this`; it writes its result into is->packet for attachGrid.
    PageLoad(this, pencere_.Baglanti(), controls, CallErrors::Caught, [is](DSConnection& clone) {
        TServerMethods1Client client(&clone);
        is->packet = client.CariEkstreVer(is->carino);
    });
}

// Two passes: all debits and credits are read first, because YuruyenBakiye needs the whole
// sequence. Each row is then edited and posted with its BAKIYE and D, with the controls disabled
// so the grid does not repaint per row.
void CariEkstreSayfasi::CariBakiyeHesapla() {
    if (!EKSTRE->Active()) {
        return;
    }
    const int borc = EKSTRE->FieldIndex(QStringLiteral("BORC"));
    const int alacak = EKSTRE->FieldIndex(QStringLiteral("ALACAK"));
    const int bakiye = EKSTRE->FieldIndex(QStringLiteral("BAKIYE"));
    const int d = EKSTRE->FieldIndex(QStringLiteral("D"));
    // A statement lacking any of the four fields is left as it is.
    if (borc < 0 || alacak < 0 || bakiye < 0 || d < 0) {
        return;
    }
    std::vector<EkstreTutari> tutarlar;
    tutarlar.reserve(static_cast<size_t>(EKSTRE->RecordCount()));
    for (int r = 0; r < EKSTRE->RecordCount(); ++r) {
        tutarlar.push_back({EKSTRE->AsFloat(r, borc), EKSTRE->AsFloat(r, alacak)});
    }
    const std::vector<EkstreBakiyesi> bakiyeler = YuruyenBakiye(tutarlar);

    EKSTRE->DisableControls();
    for (int r = 0; r < EKSTRE->RecordCount(); ++r) {
        EKSTRE->SetRecordIndex(r);
        EKSTRE->Edit();
        EKSTRE->SetFieldValue(bakiye, bakiyeler[static_cast<size_t>(r)].bakiye);
        EKSTRE->SetFieldValue(d, bakiyeler[static_cast<size_t>(r)].d);
        EKSTRE->Post();
    }
    EKSTRE->First();
    EKSTRE->EnableControls();
}

void CariEkstreSayfasi::H1Click() {
    // A detached or disabled grid means a load is running, so the focused record may not belong to
    // the current rows.
    if (!cxGrid4->Attached() || !cxGrid4->isEnabled()) {
        return;
    }
    const int record = cxGrid4->FocusedRecord();
    // FocusedRecord answers a negative number when no row has focus; that and a stale index beyond
    // the rows both open nothing.
    if (record < 0 || record >= EKSTRE->RecordCount()) {
        return;
    }
    const QString turadi = EKSTRE->AsString(record, EKSTRE->FieldIndex(QStringLiteral("TURADI")));
    const int idnoField = EKSTRE->FieldIndex(QStringLiteral("IDNO"));
    // Without an IDNO field the document number is 0.
    const auto idno = static_cast<std::int32_t>(idnoField < 0 ? 0 : EKSTRE->AsInteger(record, idnoField));
    // The movement's type name decides which window opens; a type with no document behind it (Yok)
    // does nothing.
    switch (HareketEvragiBul(turadi)) {
    case HareketEvragi::Tahsilat:
        TahsilatAc(idno);
        break;
    case HareketEvragi::Fatura:
        FaturaAc(idno);
        break;
    case HareketEvragi::Yok:
        break;
    }
}

void CariEkstreSayfasi::cxGridDBTableView4DblClick() {
    H1Click();
}

void CariEkstreSayfasi::FaturaAc(std::int32_t idno) {
    QMainWindow* w = pencere_.Pencere();
    auto window = std::make_unique<Tayrinti_fatura>(w);
    window->Getir(pencere_.Baglanti(), pencere_.Bilgi().CARINO(), idno);
    window->EnIyile();
    // Centred over the main window. The signal comes before exec so listeners see the window
    // before the modal loop blocks. The unique_ptr deletes the window when exec returns.
    window->move(w->geometry().center() - window->rect().center());
    emit FaturaAcildi(window.get());
    window->exec();
}

void CariEkstreSayfasi::TahsilatAc(std::int32_t idno) {
    QMainWindow* w = pencere_.Pencere();
    auto window = std::make_unique<Tayrinti_tahsilat>(w);
    // Getir answers the collection's number, which Hazirla needs, so the two calls keep this
    // order.
    const std::int32_t numara = window->Getir(pencere_.Baglanti(), idno);
    window->EnIyile();
    window->Hazirla(&pencere_.Baglanti(), numara);
    window->move(w->geometry().center() - window->rect().center());
    emit TahsilatAcildi(window.get());
    window->exec();
}
