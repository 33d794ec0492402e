/*
 * Drives the stock search page: a grid over the dataset stok, a search box whose keys and text are
 * filtered, and a search. The search calls StokAraGetir on a cloned connection in a background
 * task and loads the answer on the user-interface thread. While it runs, araniyor_ is set, the box
 * is disabled and the grid is detached. The completion step restores them, lays the columns out
 * again and starts any waiting search. Column layout follows the grid and window widths and the
 * customer type, and a double click hands the focused product to SatirGirisi.
 */
#include "catalogue/stoklistesi.h"

#include "catalogue/satirgirisi.h"
#include "client/anapencere.h"
#include "client/await.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/fittedtext.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "client/pageload.h"
#include "client/uithread.h"
#include "common/error.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The bare caption; after a search it is shown with the record count through SayacliBaslik.
const QString kBaslik = QStringLiteral("Stok Listesi");

// The stock grid's columns in display order. The four price columns and "Fiyat Bilgisi" start
// hidden; the width layout decides which of them show.
const GridColumnDef kStokSutunlari[] = {
    {"Depo1", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    {"Depo2", "DEPO2", ColumnShow::Visible, 1, CellKind::Depo2},
    {"Oem1", "OEM1", ColumnShow::Hidden, 2, CellKind::WrappedText},
    {"Oem2", "OEM2", ColumnShow::Hidden, 2, CellKind::WrappedText},
    {"Oem3", "OEM3", ColumnShow::Hidden, 2, CellKind::WrappedText},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::WrappedText},
    {"Açıklama", "ADI", ColumnShow::Visible, 3, CellKind::WrappedText},
    {"Oem4", "OEM4", ColumnShow::Hidden, 2, CellKind::WrappedText},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Finish Kod", "FINISHKOD", ColumnShow::Hidden, 2, CellKind::Text},
    {"Üretici Kod", "URETICIKODU", ColumnShow::Hidden, 2, CellKind::Text},
    {"Resim", "RESIM", ColumnShow::Visible, 1, CellKind::PictureIcon},
    {nullptr, "BARKOD_BARKODNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Diğer Adı", "DIGERADI", ColumnShow::Hidden, 3, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::HiddenFixed, 2, CellKind::Text},
    {"Oem No", "OEMNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"Birim", "BIRIM", ColumnShow::Hidden, 1, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Visible, 2, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Visible, 2, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 2, CellKind::Text},
    {"Özel Kod", "OZELKOD", ColumnShow::Visible, 2, CellKind::Text},
    {nullptr, "KALAN", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "PKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "KDV", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "ALINANSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERILENSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Liste Fiyatı", "LISTEFIYAT1", ColumnShow::Hidden, 2, CellKind::Amount},
    {"Kampanyalı Fiyat", "KAMPFIYAT", ColumnShow::Hidden, 2, CellKind::Amount},
    {"Liste Fiyatı", "FIYAT", ColumnShow::Hidden, 2, CellKind::Amount},
    {"Yeni", "Y", ColumnShow::Visible, 1, CellKind::YesNo},
    {"Kampanyalı", "K", ColumnShow::Visible, 1, CellKind::YesNo},
    {"İndirim Oran", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
    {"Net Fiyatı", "NETFIYAT", ColumnShow::Hidden, 2, CellKind::Amount},
    {"KDV Dahil Fiyat", "KDVDAHIL", ColumnShow::Hidden, 3, CellKind::Amount},
    {kFiyatBilgisiSutunu, nullptr, ColumnShow::Hidden, 2, CellKind::Drawn},
};

} // namespace

// The record shared by the two steps of one search.
struct AramaIsi {
    // Set by the background step on a failed call or a bad packet, and read by the completion
    // step.
    bool hata = false;
    // The search text, taken once when the search starts.
    QString kod;
    // A copy of the login record, so the background step does not read the window's own.
    TSonucBilgisi bilgi;
    // The background step's own connection, cloned from the main one.
    std::shared_ptr<DSConnection> clone;
    // Becomes null if the page is destroyed during the search; the load on the user-interface
    // thread checks it.
    QPointer<StokListesiSayfasi> sayfa;
};

StokListesiSayfasi::StokListesiSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent)
    : QObject(parent), pencere_(pencere), giris_(giris) {
    QMainWindow* w = pencere_.Pencere();
    // Controls taken from the main window may be missing, and every later use checks its pointer.
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    sstoklistesi_ = kontroller.sstoklistesi;
    araedit_ = kontroller.araedit;
    speedButton1_ = kontroller.SpeedButton1;
    speedButton2_ = kontroller.SpeedButton2;
    gifstokara_ = kontroller.gifstokara;

    stok = new ClientDataSet(this);
    stok->setObjectName(QStringLiteral("stok"));
    // Registered so that line entry reads rows of this dataset for GirisKaynagi::StokListesi.
    giris_.SetListe(GirisKaynagi::StokListesi, stok);

    // Without a tab page the grid is parented to the main window and put in no layout.
    QWidget* page = sstoklistesi_ ? sstoklistesi_.data() : w;
    cxGrid1 = new DataGrid(page);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->SetColumns(kStokSutunlari);
    cxGrid1->SetRowSelect(true);
    cxGrid1->SetIncrementalSearch(true);
    cxGrid1->SetFilterButtons(true);
    cxGrid1->SetColumnChooser(true);
    cxGrid1->SetHeaderHeight(40);
    cxGrid1->SetRowHeight(60);
    cxGrid1->SetEvenRowsGrey(true);
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("OEM1")), SummaryKind::Count);
    // The price-information column has no field, so it is found by caption. The painter and the
    // text provider both use FiyatBilgisi for it.
    const int fiyatBilgisi = cxGrid1->ColumnByCaption(QString::fromUtf8(kFiyatBilgisiSutunu));
    cxGrid1->SetCellPainter(fiyatBilgisi,
                            [this](QPainter& painter, const QRect& rect, const DrawnCellState& state) {
                                cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(painter, rect, state);
                            });
    cxGrid1->SetCellTextProvider(fiyatBilgisi, [this](int record) { return FiyatBilgisi(record); });
    cxGrid1->SetDataSet(stok);
    // The column and row given to the hook are ignored; the product comes from the focused record.
    cxGrid1->SetDoubleClickHook([this](int, int) { RunGuarded([this] { cxGrid1DBTableView1DblClick(); }); });
    if (kontroller.popstok != nullptr) {
        cxGrid1->SetPopupMenu(kontroller.popstok);
    }
    if (kontroller.S2 != nullptr) {
        connect(kontroller.S2, &QAction::triggered, this, [this] { RunGuarded([this] { S2Click(); }); });
    }
    if (sstoklistesi_) {
        auto* layout = sstoklistesi_->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(sstoklistesi_);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(cxGrid1);
    }
    // A resize of the grid or of the main window re-runs the column layout through eventFilter.
    cxGrid1->installEventFilter(this);
    w->installEventFilter(this);

    if (araedit_) {
        araedit_->installEventFilter(this);
        connect(araedit_, &QLineEdit::textChanged, this, [this](const QString& text) {
            // Letters show in upper case and without Turkish letters, whatever brought them in.
            const QString shown = AraeditMetni(text);
            // setText raises textChanged again, and metinDuzeltiliyor_ keeps that nested call from
            // correcting once more. The cursor is clamped to the new length: position 5 becomes 4
            // if the text shrank to 4 characters.
            if (shown != text && !metinDuzeltiliyor_) {
                metinDuzeltiliyor_ = true;
                const int cursor = araedit_->cursorPosition();
                araedit_->setText(shown);
                araedit_->setCursorPosition(std::min(cursor, static_cast<int>(shown.size())));
                metinDuzeltiliyor_ = false;
            }
        });
    }
    if (speedButton1_) {
        connect(speedButton1_, &QAbstractButton::clicked, this, [this] { SpeedButton1Click(); });
    }
    if (speedButton2_) {
        connect(speedButton2_, &QAbstractButton::clicked, this, [this] { SpeedButton2Click(); });
    }
    // Returns at once if the search box is missing or disabled.
    StokSutunlariniAyarla();
}

StokListesiSayfasi::~StokListesiSayfasi() = default;

bool StokListesiSayfasi::eventFilter(QObject* watched, QEvent* event) {
    // A key press that araeditKeyPress handles is consumed; all other events go on to
    // QObject::eventFilter.
    if (watched == araedit_ && event->type() == QEvent::KeyPress) {
        if (araeditKeyPress(static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if ((watched == cxGrid1 || watched == pencere_.Pencere()) && event->type() == QEvent::Resize) {
        StokSutunlariniAyarla();
    }
    return QObject::eventFilter(watched, event);
}

bool StokListesiSayfasi::araeditKeyPress(QKeyEvent* event) {
    // Enter or Return starts a search and is consumed. A key whose text is not exactly one
    // character passes through unchanged, as does a character the filter keeps. A character the
    // filter maps is inserted in upper case in place of the typed one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        AramaBaslat();
        return true;
    }
    const QString text = event->text();
    if (text.size() != 1) {
        return false;
    }
    const QChar filtered = AraeditTusFiltresi(text.at(0));
    if (filtered == text.at(0)) {
        return false;
    }
    araedit_->insert(QString(filtered).toUpper());
    return true;
}

void StokListesiSayfasi::SayfaBasligi(const QString& caption) {
    QTabWidget* pages = pencere_.Sayfalar();
    // Does nothing without the tab widget or the page.
    if (pages == nullptr || !sstoklistesi_) {
        return;
    }
    const int index = pages->indexOf(sstoklistesi_);
    if (index >= 0) {
        pages->setTabText(index, caption);
    }
}

void StokListesiSayfasi::SayfayiGoster() {
    QTabWidget* pages = pencere_.Sayfalar();
    if (pages != nullptr && sstoklistesi_ && pages->currentWidget() != sstoklistesi_) {
        pages->setCurrentWidget(sstoklistesi_);
    }
}

void StokListesiSayfasi::SpeedButton1Click() {
    if (!araedit_ || !araedit_->isEnabled()) {
        return;
    }
    // The dataset is emptied and the caption reset only when the dataset is active. The filters,
    // box text and focus are reset whenever the box is enabled.
    if (stok->Active()) {
        stok->EmptyDataSet();
        SayfaBasligi(kBaslik);
    }
    SayfayiGoster();
    cxGrid1->ClearFilters();
    araedit_->clear();
    araedit_->setFocus();
    araedit_->selectAll();
}

void StokListesiSayfasi::SpeedButton2Click() {
    if (araedit_ && araedit_->isEnabled()) {
        AramaBaslat();
    }
}

void StokListesiSayfasi::Ara(const QString& text) {
    if (araniyor_) {
        // Asked for while a search runs (an announcement's target): it runs after that one
        // rather than being lost; a later request replaces a waiting one.
        bekleyenArama_ = text;
        return;
    }
    if (araedit_ && araedit_->isEnabled()) {
        // Setting the text runs the textChanged correction before the search reads the box.
        araedit_->setText(text);
        SpeedButton2Click();
    }
}

void StokListesiSayfasi::AramaBaslat() {
    if (!araedit_ || !araedit_->isEnabled()) {
        return;
    }
    SayfayiGoster();
    // The message asks for at least three letters; no search starts and nothing is disabled.
    if (!AramaYeterli(araedit_->text())) {
        MesajGoster(QStringLiteral("Lütfen en az 3 harf giriniz !"), mtUyari, {MsgButton::OK});
        return;
    }

    // While araniyor_ is set, StokSutunlariniAyarla returns at once and Ara only stores its
    // request.
    araniyor_ = true;
    araedit_->setEnabled(false);
    if (gifstokara_) {
        gifstokara_->setVisible(true);
    }
    // Detach and BeginUpdate pair with Attach and EndUpdate in the completion step. While the grid
    // is detached, OdakliStokNo gives -1, so a double click during a search opens nothing.
    cxGrid1->Detach();
    cxGrid1->BeginUpdate();
    cxGrid1->ClearFilters();

    auto is = std::make_shared<AramaIsi>();
    is->kod = araedit_->text(); // untrimmed: the server gets what the box shows
    is->bilgi.Kopyala(pencere_.Bilgi());
    is->clone = pencere_.Baglanti().CloneConnection();
    is->sayfa = this;
    // Both steps hold `is`, so the record outlives whichever step ends last.
    Async([is] { StokListesiAl(*is); })->Await(this, [this, is] {
        araedit_->setEnabled(true);
        cxGrid1->Attach();
        cxGrid1->EndUpdate();
        araedit_->selectAll();
        araedit_->setFocus();
        if (gifstokara_) {
            gifstokara_->setVisible(false);
        }
        araniyor_ = false;
        // On failure the dataset is emptied and the caption reset, so no old results stay under a
        // failed search.
        if (is->hata) {
            stok->EmptyDataSet();
            BaglantiHatasiGoster();
            SayfaBasligi(kBaslik);
        }
        // Called after araniyor_ is cleared, since it does nothing while a search runs.
        StokSutunlariniAyarla();
        emit AramaBitti(is->hata);
        if (bekleyenArama_) {
            // std::exchange clears the waiting text before Ara runs, so that text runs once. Left
            // set, it would start again after every search.
            const QString text = *std::exchange(bekleyenArama_, std::nullopt);
            Ara(text);
        }
    });
}

// Runs in the background task. A failed CallServer, a missing packet, a packet without IND1 or any
// exception each end with hata set and nothing loaded.
void StokListesiSayfasi::StokListesiAl(AramaIsi& is) {
    try {
        std::shared_ptr<DataPacket> packet;
        if (!CallServer(*is.clone, 0, [&is, &packet](TServerMethods1Client& client) {
                packet = client.StokAraGetir(is.kod.toStdString(), is.bilgi);
            })) {
            is.hata = true;
            return;
        }
        // A packet without IND1 is refused like a failed call, because line entry reads IND1–IND4
        // from this dataset.
        if (!packet || packet->ColumnIndex("IND1") < 0) {
            throw ConvertError("the stock list has no column IND1");
        }
        // The dataset and the caption belong to the user-interface thread; the grid is
        // detached meanwhile, so the load paints nothing.
        RunOnUiThread([&is, &packet] {
            // The page may have been destroyed while the server call ran; in that case the answer
            // is dropped.
            StokListesiSayfasi* sayfa = is.sayfa;
            if (sayfa == nullptr) {
                return;
            }
            ClientDataSet& stok = *sayfa->stok;
            stok.DisableControls();
            stok.LoadPacket(std::move(*packet));
            sayfa->SayfaBasligi(SayacliBaslik(stok.RecordCount(), kBaslik));
            SayiFormatla(stok);
            stok.EnableControls();
        });
    } catch (...) {
        is.hata = true;
    }
    // Reached after a load or an exception. The early return for a failed call skips it, and the
    // clone then goes with the record.
    is.clone.reset();
}

// Returns at once without the search box, with the box disabled, or during a search. Each column
// is described by its field (or its caption when it has none), its weight and its current
// visibility. StokSutunlariniHesapla turns these, the window and grid widths and kampanyaGizli_
// into visibility, widths, row height and the wide-or-narrow choice.
void StokListesiSayfasi::StokSutunlariniAyarla() {
    if (!araedit_ || !araedit_->isEnabled() || araniyor_) {
        return;
    }
    std::vector<SutunDurumu> sutunlar;
    sutunlar.reserve(static_cast<size_t>(cxGrid1->ColumnCount()));
    for (int c = 0; c < cxGrid1->ColumnCount(); ++c) {
        const QString field = cxGrid1->ColumnField(c);
        sutunlar.push_back({field.isEmpty() ? cxGrid1->ColumnCaption(c) : field, cxGrid1->ColumnWeight(c),
                            cxGrid1->ColumnVisible(c)});
    }
    const StokYerlesimi y =
        StokSutunlariniHesapla(sutunlar, pencere_.Pencere()->width(), cxGrid1->width(), kampanyaGizli_);
    const bool wasUpdating = cxGrid1->View()->updatesEnabled();
    // Repaints are held during the changes, and the earlier setting is then restored rather than
    // simply re-enabled.
    cxGrid1->View()->setUpdatesEnabled(false);
    for (int c = 0; c < cxGrid1->ColumnCount(); ++c) {
        const size_t i = static_cast<size_t>(c);
        // Visibility is set only where it differs, and widths only for visible columns.
        if (cxGrid1->ColumnVisible(c) != y.gorunur[i]) {
            cxGrid1->SetColumnVisible(c, y.gorunur[i]);
        }
        if (y.gorunur[i]) {
            cxGrid1->SetColumnWidth(c, y.genislik[i]);
        }
    }
    if (cxGrid1->RowHeight() != y.satirYuksekligi) {
        cxGrid1->SetRowHeight(y.satirYuksekligi);
    }
    // No caption is cut: what a narrow caption needs more comes from the wider columns, except
    // those whose width the narrow layout sets (the OEM numbers and the price information).
    std::vector<int> fixed;
    // In the narrow layout the three OEM columns and the price information keep the widths the
    // layout gave them. In the wide layout no column is fixed.
    if (!y.genis) {
        for (const char* field : {"OEM1", "OEM2", "OEM3"}) {
            fixed.push_back(cxGrid1->ColumnByField(QString::fromLatin1(field)));
        }
        fixed.push_back(cxGrid1->ColumnByCaption(QString::fromUtf8(kFiyatBilgisiSutunu)));
    }
    cxGrid1->KeepCaptionsWhole(fixed);
    cxGrid1->View()->setUpdatesEnabled(wasUpdating);
}

// Reads the given record, not the focused one, so each painted row gets its own amounts. A missing
// field counts as 0.
QString StokListesiSayfasi::FiyatBilgisi(int record) const {
    auto value = [this, record](const char* name) {
        const int f = stok->FieldIndex(QString::fromLatin1(name));
        return f < 0 ? 0.0 : stok->AsFloat(record, f);
    };
    return FiyatBilgisiMetni(value("LISTEFIYAT1"), value("KAMPFIYAT"), value("NETFIYAT"), value("KDVDAHIL"));
}

void StokListesiSayfasi::cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(QPainter& painter, const QRect& rect,
                                                                       const DrawnCellState& state) {
    // The selection colour for the selected row, else the colour of the row's parity.
    painter.fillRect(rect, state.background);
    // Leaves 10 pixels of padding on either side of the text.
    const QRect text = rect.adjusted(10, 0, -10, 0);
    painter.setPen(state.selected ? cxGrid1->Look().selectionText : QColor(Qt::black));
    QString lines = FiyatBilgisi(state.record);
    // Line breaks are normalised and one trailing break is dropped, so no empty last line shifts
    // the vertically centred text.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(u'\n')) {
        lines.chop(1);
    }
    // Shrunk, or cut with "…", rather than losing an amount's leading digits in a narrow cell.
    DrawFittedText(painter, text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, lines);
}

// Gives -1 while the grid is detached (during a search), when no record is focused, or when there
// is no STOK_STOKNO field.
std::int32_t StokListesiSayfasi::OdakliStokNo() const {
    const int record = cxGrid1->Attached() ? cxGrid1->FocusedRecord() : -1;
    const int f = stok->FieldIndex(QStringLiteral("STOK_STOKNO"));
    if (record < 0 || f < 0) {
        return -1;
    }
    return static_cast<std::int32_t>(stok->AsInteger(record, f));
}

void StokListesiSayfasi::cxGrid1DBTableView1DblClick() {
    const std::int32_t stokno = OdakliStokNo();
    // Only a negative number is refused; 0 goes on to line entry.
    if (stokno >= 0) {
        giris_.ListedenGiris(GirisKaynagi::StokListesi, stokno);
    }
}

void StokListesiSayfasi::S2Click() {
    cxGrid1DBTableView1DblClick();
}

// Types 1 and 2 show KALAN, ALINANSIPARIS and VERILENSIPARIS and offer them in the column chooser.
// Type 4 hides and withdraws the campaign flag and campaign price and sets kampanyaGizli_, which
// the layout receives so that it keeps them hidden. Other types change nothing but still lay the
// columns out again.
void StokListesiSayfasi::MusteriTipiKurallari(int musteriTipi) {
    if (musteriTipi == 1 || musteriTipi == 2) {
        for (const char* field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
            const int c = cxGrid1->ColumnByField(QString::fromLatin1(field));
            cxGrid1->SetColumnVisible(c, true);
            cxGrid1->SetColumnOffered(c, true);
        }
    } else if (musteriTipi == 4) {
        kampanyaGizli_ = true;
        for (const char* field : {"K", "KAMPFIYAT"}) {
            const int c = cxGrid1->ColumnByField(QString::fromLatin1(field));
            cxGrid1->SetColumnVisible(c, false);
            cxGrid1->SetColumnOffered(c, false);
        }
    }
    StokSutunlariniAyarla();
}

void StokListesiSayfasi::Bosalt() {
    if (stok->Active()) {
        stok->EmptyDataSet();
    }
    // The caption is reset with a count of 0 even when the dataset was never loaded.
    SayfaBasligi(SayacliBaslik(0, kBaslik));
}
