/*
 * Builds the grid of the announcements page and, each time the page is shown, fetches the
 * announcement list on a cloned connection in a background job and writes the rows in the
 * completion step. DuyuruSatirlari turns the server's answer into rows with decoded picture bytes.
 * SatirlariYaz spreads each row over three columns, of which only the picture column is visible,
 * drawn by ResimHucresi. A double click reaches cxGridduyuruBandedDuyuruDblClick through
 * DuyuruTablosu, which hands the hidden target text to HedefeGit. The counter yukleniyor_ is
 * shared by overlapping loads, so the busy indicator hides only when the last one ends.
 */
#include "notices/duyurusayfasi.h"

#include "client/anapencere.h"
#include "client/await.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "client/pageload.h"
#include "common/codec.h"
#include "common/error.h"
#include "notices/hedefegit.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Role of the picture's bytes in the picture cell.
constexpr int kResimBaytlari = Qt::UserRole;

// Draws the picture cell: the picture scaled into the cell, keeping its proportions, centred.
class ResimHucresi : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Example: a 605x405 cell gives a 601x401 area. An 800x400 picture scales to 601x300
    // (601*400/800 rounds down). The top edge lands (401-300)/2 = 50 pixels below the area's top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The copy without text and icon lets the base class paint only the background and
        // selection state, never the title or a small icon.
        QStyleOptionViewItem background = option;
        background.text.clear();
        background.icon = QIcon();
        QStyledItemDelegate::paint(painter, background, index);
        const QPixmap resim = index.data(Qt::DecorationRole).value<QPixmap>();
        // A row whose bytes did not load as a picture shows just the background.
        if (resim.isNull()) {
            return;
        }
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        const QSize size = resim.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.x() + (area.width() - size.width()) / 2,
                           area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
        // Saving and restoring keeps the smoothing hint from carrying over to the cells painted
        // after this one.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, resim);
        painter->restore();
    }
    // Clearing the decoration feature keeps the base delegate from laying out and drawing the
    // pixmap as an icon beside the custom drawing.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasDecoration;
    }
};

// The grid: a double click on a row makes it the focused row and reports it, as the program's
// other grids do (whatever the item view thinks of the press before it).
class DuyuruTablosu : public QTableWidget {
public:
    DuyuruTablosu(int rows, int columns, QWidget* parent, std::function<void()> ciftTik)
        : QTableWidget(rows, columns, parent), ciftTik_(std::move(ciftTik)) {}

protected:
    // A left double click on a cell never reaches the base handler, so the view's own double-click
    // handling does not run for it. Any other button, or a click off the rows, is handled as
    // usual.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !index.isValid()) {
            QTableWidget::mouseDoubleClickEvent(event);
            return;
        }
        setCurrentCell(index.row(), index.column());
        ciftTik_();
    }

private:
    std::function<void()> ciftTik_;
};

} // namespace

// Null entries are skipped, and the rows keep the answer's order. An empty picture text skips
// decoding and leaves the row's picture empty.
std::vector<DuyuruSatiri> DuyuruSatirlari(const TAcilisEkranlariki& liste) {
    std::vector<DuyuruSatiri> satirlar;
    for (const auto& ekran : liste.Ekranlar()) {
        if (!ekran) {
            continue;
        }
        DuyuruSatiri satir;
        if (!ekran->Resim().empty()) {
            try {
                satir.resim = HexCoz(ekran->Resim());
            } catch (const ConvertError&) {
                satir.resim.clear(); // one spoilt picture does not hide the announcements
            }
        }
        satir.baslik = QString::fromStdString(ekran->Baslik());
        satir.arama = QString::fromStdString(ekran->Arama());
        satirlar.push_back(std::move(satir));
    }
    return satirlar;
}

// The page widget and the busy indicator come from the window. If the page has no layout, a
// zero-margin vertical one is made. If the page is null, the grid is left unplaced. The fixed row
// height and picture-column width are the sizes the picture cell scales into.
DuyuruSayfasi::DuyuruSayfasi(AnaPencere& pencere, QObject* parent) : QObject(parent), pencere_(pencere) {
    const DuyuruKontrolleri k = pencere_.DuyuruAlanlari();
    sayfa_ = k.sTabSheetduyuru;
    gifduyuru_ = k.gifduyuru;

    cxGridduyuru = new DuyuruTablosu(0, 3, sayfa_, [this] { cxGridduyuruBandedDuyuruDblClick(); });
    cxGridduyuru->setObjectName(QStringLiteral("cxGridduyuru"));
    cxGridduyuru->horizontalHeader()->hide();
    cxGridduyuru->verticalHeader()->hide();
    cxGridduyuru->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGridduyuru->verticalHeader()->setDefaultSectionSize(kSatirYuksekligi);
    cxGridduyuru->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGridduyuru->horizontalHeader()->setSectionsMovable(false);
    cxGridduyuru->setColumnWidth(kDuyuru, kResimGenisligi);
    cxGridduyuru->setColumnHidden(kBaslik, true);
    cxGridduyuru->setColumnHidden(kArama, true);
    cxGridduyuru->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridduyuru->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridduyuru->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridduyuru->setSortingEnabled(false);
    cxGridduyuru->setDragEnabled(false);
    cxGridduyuru->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cxGridduyuru->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    cxGridduyuru->setShowGrid(false);
    cxGridduyuru->setItemDelegateForColumn(kDuyuru, new ResimHucresi(cxGridduyuru));
    if (sayfa_ != nullptr) {
        auto* layout = sayfa_->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(sayfa_);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(cxGridduyuru);
    }
    OnPageShown(pencere_.Sayfalar(), sayfa_, this, [this] { sTabSheetduyuruShow(); });
}

DuyuruSayfasi::~DuyuruSayfasi() = default;

// While the fetch runs, the grid is disabled and not repainted. Both are switched back on in the
// completion step, whatever the fetch's outcome.
void DuyuruSayfasi::sTabSheetduyuruShow() {
    ++yukleniyor_;
    if (gifduyuru_ != nullptr) {
        gifduyuru_->setVisible(true);
    }
    cxGridduyuru->setEnabled(false);
    cxGridduyuru->setUpdatesEnabled(false);

    struct DuyuruIsi {
        std::unique_ptr<DSConnection> clone;
        bool hata = false;
        bool geldi = false;
        std::vector<DuyuruSatiri> satirlar;
    };
    auto is = std::make_shared<DuyuruIsi>();
    // The clone is made here on the user-interface thread, before the job starts. The worker then
    // uses only the shared DuyuruIsi.
    is->clone = pencere_.Baglanti().CloneConnection();
    // DuyurulariAl: the fetch; the rows are written by the completion, so a list that could not
    // be fetched leaves the rows as they were.
    Async([is] {
        std::shared_ptr<TAcilisEkranlariki> liste;
        // A failed call sets hata and leaves geldi false, so the rows stay as they were. A null
        // list still sets geldi and empties the grid.
        if (!CallServer(*is->clone, 0,
                        [&](TServerMethods1Client& client) { liste = client.AcilisEkranlarVer2(); })) {
            is->hata = true;
            return;
        }
        if (liste) {
            is->satirlar = DuyuruSatirlari(*liste);
        }
        is->geldi = true;
    })->Await(this, [this, is] {
        if (is->geldi) {
            SatirlariYaz(is->satirlar);
        }
        cxGridduyuru->setUpdatesEnabled(true);
        cxGridduyuru->setEnabled(true);
        // Example: two shows before either load ends raise the counter to 2. The first completion
        // takes it to 1 and the indicator stays; the second takes it to 0 and hides it.
        if (--yukleniyor_ == 0 && gifduyuru_ != nullptr) {
            gifduyuru_->setVisible(false);
        }
        // The failure message comes after the grid is enabled again.
        if (is->hata) {
            BaglantiHatasiGoster();
        }
        // Yuklendi is emitted after every load, including a failed one.
        emit Yuklendi();
    });
}

// Clearing the row count first drops the previous items before the grid is sized for the new list.
void DuyuruSayfasi::SatirlariYaz(const std::vector<DuyuruSatiri>& satirlar) {
    cxGridduyuru->setRowCount(0);
    cxGridduyuru->setRowCount(static_cast<int>(satirlar.size()));
    int row = 0;
    for (const DuyuruSatiri& satir : satirlar) {
        auto* resim = new QTableWidgetItem;
        if (!satir.resim.empty()) {
            const QByteArray bytes(satir.resim.data(), static_cast<qsizetype>(satir.resim.size()));
            // The raw bytes are kept under kResimBaytlari even when they do not load. The
            // decoration is set only on success, which is what the picture cell draws.
            resim->setData(kResimBaytlari, bytes);
            QPixmap pixmap;
            if (pixmap.loadFromData(bytes)) {
                resim->setData(Qt::DecorationRole, pixmap);
            }
        }
        resim->setToolTip(satir.baslik);
        cxGridduyuru->setItem(row, kDuyuru, resim);
        cxGridduyuru->setItem(row, kBaslik, new QTableWidgetItem(satir.baslik));
        cxGridduyuru->setItem(row, kArama, new QTableWidgetItem(satir.arama));
        ++row;
    }
}

// currentRow is -1 when no row is focused. A missing target item passes an empty text, which
// HedefBul treats as blank, so nothing happens.
void DuyuruSayfasi::cxGridduyuruBandedDuyuruDblClick() {
    const int row = cxGridduyuru->currentRow();
    if (row < 0) {
        return;
    }
    QTableWidgetItem* hedef = cxGridduyuru->item(row, kArama);
    HedefeGit(pencere_, hedef != nullptr ? hedef->text() : QString());
}
