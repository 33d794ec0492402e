/*
 * Shows the account's earlier orders in a grid backed by the `ONCEKILER` dataset and reloads them
 * from the server each time the page is shown. The constructor builds the grid, links the
 * popup-menu actions and the double click to the handlers, and hooks the page's show to
 * `soncekiShow`. `soncekiShow` hands `PageLoad` four user-interface callbacks and a job that
 * fetches the orders on a cloned connection and loads them on the user-interface thread. The
 * `yukleniyor_` flag and the grid's enabled state are shared by the load and the menu handlers.
 * While the grid is detached or disabled, `OdakliSiparis` yields -1, so every menu handler does
 * nothing during a load.
 */
#include "account/oncekisiparislersayfasi.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "account/historylogic.h"
#include "account/tayrinti_siparis.h"
#include "account/tbakiyesiparisler.h"
#include "account/tekrarsiparis.h"
#include "account/ttumsiparisler.h"
#include "client/anapencere.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/handlerguard.h"
#include "client/pageload.h"
#include "client/uithread.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Each entry maps a dataset field to a grid column; entries with no caption are hidden and fixed.
// `OdakliSiparis` reads `IDNO`, and `SutunlariSigdir` looks up the two wrapped note columns by
// field name.
const GridColumnDef kOncekiSutunlari[] = {
    {nullptr, "CARINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Sipariş No", "IDNO", ColumnShow::Visible, 1, CellKind::Number},
    {"Tarih", "TARIH", ColumnShow::Visible, 1, CellKind::Date},
    {"Kur", "KUR", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Kur TL", "KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Kargo Türü", "KARGO", ColumnShow::Visible, 1, CellKind::Text},
    {"Teslim", "TESLIM", ColumnShow::Visible, 1, CellKind::Text},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Cari Kod", "CARIKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {"Cari Adı", "CARIADI", ColumnShow::Hidden, 1, CellKind::Text},
    {"Vergi Tutarı", "VERGI", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::Text},
    {"Kargo Adı", "KARGOADI", ColumnShow::Visible, 1, CellKind::Text},
    {"Verenin Notu", "VERENINNOTU", ColumnShow::Visible, 1, CellKind::WrappedText},
    {"Alanın Notu", "ALANNOTU", ColumnShow::Visible, 1, CellKind::WrappedText},
};

// The two note columns are this wide after each load, whatever their content.
constexpr int kNotGenisligi = 200;

} // namespace

OncekiSiparislerSayfasi::OncekiSiparislerSayfasi(AnaPencere& pencere, QObject* parent)
    : QObject(parent), pencere_(pencere) {
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    sonceki_ = kontroller.sonceki;
    gifoncekiler_ = kontroller.gifoncekiler;

    ONCEKILER = new ClientDataSet(this);
    ONCEKILER->setObjectName(QStringLiteral("ONCEKILER"));

    // The grid's parent is the page widget while it exists, and the main window otherwise.
    cxGrid3 = new DataGrid(sonceki_ ? sonceki_.data() : pencere_.Pencere());
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->View()->setObjectName(QStringLiteral("cxGridDBTableView2"));
    cxGrid3->SetColumns(kOncekiSutunlari);
    cxGrid3->SetRowSelect(true);
    cxGrid3->SetIncrementalSearch(true);
    cxGrid3->SetFilterButtons(true);
    cxGrid3->SetColumnChooser(true);
    cxGrid3->SetRowHeight(36);
    cxGrid3->SetDataSet(ONCEKILER);
    // The double click ignores the cell it reports; the handler works from the focused record
    // instead.
    cxGrid3->SetDoubleClickHook([this](int, int) { RunGuarded([this] { cxGridDBTableView2DblClick(); }); });
    if (kontroller.poponceki != nullptr) {
        cxGrid3->SetPopupMenu(kontroller.poponceki);
    }
    // Pairs each popup action with its handler. Actions the window lacks are null and are skipped,
    // so the page still builds without them.
    const std::pair<QAction*, void (OncekiSiparislerSayfasi::*)()> actions[] = {
        {kontroller.S1, &OncekiSiparislerSayfasi::S1Click},
        {kontroller.SipariBakiyeleriniz1, &OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click},
        {kontroller.T1, &OncekiSiparislerSayfasi::T1Click},
    };
    for (const auto& [action, handler] : actions) {
        if (action != nullptr) {
            // The handler pointer is captured by value. Because `this` is the context object, the
            // connection ends when the page is destroyed.
            connect(action, &QAction::triggered, this,
                    [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        }
    }
    // The repeat-order item goes at the end of the popup menu, after a separator, on each
    // construction.
    if (kontroller.poponceki != nullptr) {
        kontroller.poponceki->addSeparator();
        QAction* tekrar = kontroller.poponceki->addAction(QStringLiteral("Tekrar Sipariş"));
        tekrar->setObjectName(QStringLiteral("TekrarSiparis1"));
        connect(tekrar, &QAction::triggered, this, [this] { RunGuarded([this] { TekrarSiparis1Click(); }); });
    }
    // A layout is created only if the page has none; zero margins let the grid fill the page.
    if (sonceki_) {
        auto* layout = sonceki_->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(sonceki_);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(cxGrid3);
    }
    OnPageShown(pencere_.Sayfalar(), sonceki_, this, [this] { RunGuarded([this] { soncekiShow(); }); });
}

OncekiSiparislerSayfasi::~OncekiSiparislerSayfasi() = default;

void OncekiSiparislerSayfasi::soncekiShow() {
    // One load at a time: a show while the page is loading is ignored.
    if (yukleniyor_) {
        return;
    }
    // Set before any work starts and cleared only in `hideBusy`, so a show that arrives before the
    // load has ended is ignored.
    yukleniyor_ = true;
    PageControls controls;
    controls.showBusy = [this] {
        if (gifoncekiler_) {
            gifoncekiler_->setVisible(true);
        }
    };
    controls.detachGrid = [this] {
        cxGrid3->setEnabled(false);
        cxGrid3->Detach();
        cxGrid3->BeginUpdate();
    };
    controls.attachGrid = [this] {
        cxGrid3->Attach();
        cxGrid3->EndUpdate();
        cxGrid3->setEnabled(true);
        SutunlariSigdir();
    };
    controls.hideBusy = [this] {
        if (gifoncekiler_) {
            gifoncekiler_->setVisible(false);
        }
        yukleniyor_ = false;
        emit Yuklendi();
    };
    // `self` lets the job see whether the page was destroyed before its result arrived. `carino`
    // is read here, before the job, so the job never touches `pencere_`.
    QPointer<OncekiSiparislerSayfasi> self(this);
    const std::int32_t carino = pencere_.Bilgi().CARINO();
    PageLoad(this, pencere_.Baglanti(), controls, CallErrors::Caught, [self, carino](DSConnection& clone) {
        std::shared_ptr<DataPacket> packet;
        {
            // The client lives in its own block, so it is gone before the user-interface step
            // runs.
            TServerMethods1Client client(&clone);
            packet = client.OncekiSiparisler(carino);
        }
        // The dataset belongs to the user-interface thread; the grid is detached meanwhile.
        RunOnUiThread([&] {
            // If there is no packet or the page is gone, nothing is loaded and the dataset keeps
            // its previous rows.
            if (!self || !packet) {
                return;
            }
            ClientDataSet& ds = *self->ONCEKILER;
            // Controls stay disabled while the packet is loaded and its numbers formatted, so
            // attached views refresh once at the end.
            ds.DisableControls();
            ds.LoadPacket(std::move(packet));
            SayiFormatla(ds);
            ds.EnableControls();
        });
    });
}

void OncekiSiparislerSayfasi::SutunlariSigdir() {
    // The content fit runs first and the note widths afterwards, so the fixed width of 200 wins
    // over the fit for both wrapped-text columns.
    IcerigeSigdir(*cxGrid3);
    for (const char* field : {"VERENINNOTU", "ALANNOTU"}) {
        cxGrid3->SetColumnWidth(cxGrid3->ColumnByField(QString::fromLatin1(field)), kNotGenisligi);
    }
}

std::int32_t OncekiSiparislerSayfasi::OdakliSiparis() const {
    // `detachGrid` disables the grid, so during a load this returns -1 rather than reading a
    // dataset that is being replaced.
    if (!cxGrid3->Attached() || !cxGrid3->isEnabled()) {
        return -1;
    }
    const int record = cxGrid3->FocusedRecord();
    const int field = ONCEKILER->FieldIndex(QStringLiteral("IDNO"));
    // A focused record past the dataset's end, or a missing `IDNO` field, both count as having no
    // focused order.
    if (record < 0 || field < 0 || record >= ONCEKILER->RecordCount()) {
        return -1;
    }
    return static_cast<std::int32_t>(ONCEKILER->AsInteger(record, field));
}

void OncekiSiparislerSayfasi::S1Click() {
    const std::int32_t idno = OdakliSiparis();
    if (idno < 0) {
        return;
    }
    // The window is owned here and destroyed when this method returns, after the modal `exec`. Its
    // `SepetDegisti` is forwarded to the page's own signal.
    std::unique_ptr<Tayrinti_siparis> window =
        Tayrinti_siparis::Ac(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi(), idno);
    connect(window.get(), &Tayrinti_siparis::SepetDegisti, this, &OncekiSiparislerSayfasi::SepetDegisti);
    window->exec();
}

void OncekiSiparislerSayfasi::TekrarSiparis1Click() {
    const std::int32_t idno = OdakliSiparis();
    // The basket signal fires only when `TekrarSiparisVer` reports success for a focused order.
    if (idno >= 0 && TekrarSiparisVer(pencere_.Baglanti(), pencere_.Bilgi(), idno)) {
        emit SepetDegisti();
    }
}

void OncekiSiparislerSayfasi::cxGridDBTableView2DblClick() {
    // Shares the menu's path, including the -1 check while a load runs.
    S1Click();
}

void OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click() {
    Tbakiyesiparisler::KendiBakiyeleriniAc(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi());
}

void OncekiSiparislerSayfasi::T1Click() {
    Ttumsiparisler::Ac(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi(), 0);
}
