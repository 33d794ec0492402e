/*
 * The promotion page builds its dataset and grid from a TanitimAyarlari record, whose member
 * pointers pick this page's page and busy widgets out of the window's controls. Yukle runs the
 * standard page load on a clone of the main connection: the worker makes the server call, and the
 * UI thread fills the dataset and sets the tab caption. The grid is detached and disabled between
 * detachGrid and attachGrid. Resize events rerun the width rule, and a double click leads through
 * SatirGir to line entry.
 */
#include "catalogue/tanitimsayfasi.h"

#include "catalogue/satirgirisi.h"
#include "client/anapencere.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/sutunlariyay.h"
#include "client/handlerguard.h"
#include "client/pageload.h"
#include "client/uithread.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QEvent>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

TanitimSayfasi::TanitimSayfasi(AnaPencere& pencere, SatirGirisi& giris, const TanitimAyarlari& ayarlar,
                               QObject* parent)
    : QObject(parent), pencere_(pencere), giris_(giris), ayarlar_(ayarlar) {
    QMainWindow* w = pencere_.Pencere();
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    // Either widget may be null; both are held as QPointer and checked before use.
    sayfa_ = kontroller.*ayarlar_.sayfa;
    gif_ = kontroller.*ayarlar_.gif;

    veri = new ClientDataSet(this);
    veri->setObjectName(QString::fromLatin1(ayarlar_.veriKumesi));
    giris_.SetListe(ayarlar_.kaynak, veri);

    // Without a page the grid is parented to the main window so it still has an owner, but it is
    // then placed in no layout.
    grid = new DataGrid(sayfa_ ? sayfa_.data() : w);
    grid->setObjectName(QString::fromLatin1(ayarlar_.grid));
    grid->View()->setObjectName(QString::fromLatin1(ayarlar_.gorunum));
    grid->SetColumns(ayarlar_.sutunlar, ayarlar_.sutunSayisi);
    QFont font(QString::fromLatin1(ayarlar_.yaziTipi));
    font.setPixelSize(ayarlar_.yaziBoyu);
    grid->SetGridFont(font);
    grid->SetRowSelect(true);
    grid->SetIncrementalSearch(true);
    grid->SetFilterButtons(true);
    grid->SetColumnChooser(true);
    grid->SetRowHeight(40);
    grid->SetHeaderHeight(40);
    grid->SetEvenRowsGrey(ayarlar_.ciftSatirGri);
    grid->SetFooterSummary(grid->ColumnByField(QStringLiteral("OEM1")), SummaryKind::Count);
    grid->SetDataSet(veri);
    // The hook ignores the clicked cell's coordinates; SatirGir works from the focused record
    // instead.
    grid->SetDoubleClickHook([this](int, int) { RunGuarded([this] { SatirGir(); }); });
    if (sayfa_) {
        auto* layout = sayfa_->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(sayfa_);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(grid);
    }
    grid->installEventFilter(this);
}

TanitimSayfasi::~TanitimSayfasi() = default;

bool TanitimSayfasi::eventFilter(QObject* watched, QEvent* event) {
    // While a load has the grid disabled, resizes are ignored unless yayIslemdeDe is set;
    // attachGrid reruns the rule once the grid is enabled again.
    if (watched == grid && event->type() == QEvent::Resize && (ayarlar_.yayIslemdeDe || grid->isEnabled())) {
        Yay();
    }
    return QObject::eventFilter(watched, event);
}

std::shared_ptr<PageLoadJob> TanitimSayfasi::Yukle(Cagri cagri) {
    // Decremented only in hideBusy, so Yukleniyor() stays true from here until that step has run
    // for every load started.
    ++yukleniyor_;
    PageControls controls;
    controls.showBusy = [this] {
        if (gif_) {
            gif_->setVisible(true);
        }
    };
    controls.detachGrid = [this] {
        grid->setEnabled(false);
        grid->Detach();
        grid->BeginUpdate();
    };
    controls.attachGrid = [this] {
        grid->Attach();
        grid->EndUpdate();
        grid->setEnabled(true);
        Yay();
    };
    controls.hideBusy = [this] {
        if (gif_) {
            gif_->setVisible(false);
        }
        --yukleniyor_;
        emit Yuklendi();
    };
    // The worker lambda holds only a QPointer, so a page destroyed mid-load is detected on the UI
    // thread before veri is touched.
    QPointer<TanitimSayfasi> self(this);
    const QString baslik = QString::fromUtf8(ayarlar_.baslik);
    return PageLoad(this, pencere_.Baglanti(), controls, CallErrors::Uncaught,
                    [self, cagri = std::move(cagri), baslik](DSConnection& clone) {
                        std::shared_ptr<DataPacket> packet;
                        {
                            TServerMethods1Client client(&clone);
                            packet = cagri(client);
                        }
                        RunOnUiThread([&] {
                            // A null packet leaves the list and caption exactly as they were.
                            if (!self || !packet) {
                                return;
                            }
                            ClientDataSet& ds = *self->veri;
                            // Controls are switched off while the packet is loaded and its numbers
                            // are formatted, and switched back on once the caption is set.
                            ds.DisableControls();
                            ds.LoadPacket(std::move(*packet));
                            SayiFormatla(ds);
                            QTabWidget* pages = self->pencere_.Sayfalar();
                            if (pages != nullptr && self->sayfa_) {
                                const int index = pages->indexOf(self->sayfa_);
                                // A page that is not among the tabs (index -1) gets no caption.
                                if (index >= 0) {
                                    pages->setTabText(index, SayacliBaslik(ds.RecordCount(), baslik));
                                }
                            }
                            ds.EnableControls();
                        });
                    });
}

void TanitimSayfasi::SatirGir() {
    // While a load has the grid detached, no line entry is opened.
    if (!grid->Attached()) {
        return;
    }
    const int record = grid->FocusedRecord();
    const int f = veri->FieldIndex(QStringLiteral("STOK_STOKNO"));
    // Nothing happens without a focused row, or when the dataset has no STOK_STOKNO field, as
    // before the first load.
    if (record < 0 || f < 0) {
        return;
    }
    giris_.ListedenGiris(ayarlar_.kaynak, static_cast<std::int32_t>(veri->AsInteger(record, f)));
}

void TanitimSayfasi::Yay() {
    SutunlariYay(*grid);
}

void TanitimSayfasi::StokRakamlariniGoster() {
    for (const char* field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
        const int c = grid->ColumnByField(QString::fromLatin1(field));
        grid->SetColumnVisible(c, true);
        grid->SetColumnOffered(c, true);
    }
}

void TanitimSayfasi::SutunlariGizle(std::initializer_list<const char*> alanlar) {
    for (const char* field : alanlar) {
        const int c = grid->ColumnByField(QString::fromLatin1(field));
        grid->SetColumnVisible(c, false);
        // Not offering the column keeps the user from bringing it back through the column chooser.
        grid->SetColumnOffered(c, false);
    }
}
