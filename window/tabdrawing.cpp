/*
 * Lays a page control's tabs out as a wrapping grid of fixed-size cells and reads captions of the
 * form "number=title", showing a positive number as a red corner mark. Painting, hit testing, tab
 * rectangles and size hints all recompute Yerlesim from the width in use, so they agree. Hover
 * follows mouse moves and is cleared on leave. SayfaKontrolu installs the bar and refreshes its
 * geometry on each resize.
 */
#include "window/tabdrawing.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionTab>

namespace {

// Titles longer than this after the '=' are cut; the mark is unaffected.
constexpr int kBaslikEnUzun = 100;
constexpr int kSimgeBoyu = 24;

// Only an optional sign and digits pass the pattern; toInt's ok flag still rejects values beyond
// int range, such as "99999999999".
bool TamSayi(const QString& text, int& value) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// A decimal number written with a comma or a point; returns whether the text is one.
bool OndalikSayi(const QString& text, double& value) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    if (!pattern.match(text).hasMatch()) {
        return false;
    }
    // "2,5" becomes "2.5", which parses to 2.5.
    QString plain = text;
    plain.replace(u',', u'.');
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok;
}

} // namespace

// Splits at the first '='. "3=Sepet" gives the title "Sepet" and the mark "(3)", and "0=Stok
// Listesi" gives the title with no mark. "2,5=X" gives the mark "(2,5)" as written, while "a=b" or
// a caption without '=' keeps the whole caption as the title.
SekmeYazisi SekmeYazisiCoz(const QString& caption) {
    SekmeYazisi yazi;
    const qsizetype eq = caption.indexOf(u'=');
    if (eq < 0) {
        yazi.baslik = caption;
        return yazi;
    }
    const QString sayiMetni = caption.left(eq).trimmed();
    const QString baslik = caption.mid(eq + 1).left(kBaslikEnUzun);
    int sayac = 0;
    double ondalik = 0;
    if (TamSayi(sayiMetni, sayac)) {
        yazi.baslik = baslik;
        if (sayac > 0) {
            yazi.sayac = sayac;
            // The mark is rebuilt from the parsed value, so "+07=X" shows "(7)".
            yazi.isaret = u'(' + QString::number(sayac) + u')';
        }
    } else if (OndalikSayi(sayiMetni, ondalik)) {
        yazi.baslik = baslik;
        if (ondalik > 0) {
            // Decimals keep their written text in the mark and set no counter.
            yazi.isaret = u'(' + sayiMetni + u')';
        }
    } else {
        yazi.baslik = caption;
    }
    return yazi;
}

QRect SekmeBaslikAlani(const QRect& tab) {
    return tab.adjusted(0, 5, 0, -5);
}

// Net effect: the tab inset by 2 pixels on every side, so a 120x40 tab at (0,0) gives a 116x36
// area at (2,2).
QRect SekmeIsaretAlani(const QRect& tab) {
    return SekmeBaslikAlani(tab).adjusted(2, -3, -2, 3);
}

// No scroll buttons or elision, because every tab gets a cell of its own. Mouse tracking lets
// hover update without a pressed button.
SekmeCubugu::SekmeCubugu(QWidget* parent) : QTabBar(parent) {
    setUsesScrollButtons(false);
    setExpanding(false);
    setDrawBase(false);
    setElideMode(Qt::ElideNone);
    setMouseTracking(true);
    setIconSize(QSize(kSimgeBoyu, kSimgeBoyu));
}

int SekmeCubugu::KullanilanGenislik() const {
    // Inside a page control the bar takes the control's width; alone, its own.
    if (auto* sayfalar = qobject_cast<QTabWidget*>(parentWidget())) {
        return sayfalar->width();
    }
    return width();
}

// Visible tabs are placed row by row and hidden ones skipped, keeping an empty rectangle so
// indexes still match. With cells 100 wide and width 250, visible tabs 0, 2 and 3 land at row 0
// columns 0 and 1, then row 1 column 0. A width below one cell still gives one per row.
std::vector<QRect> SekmeCubugu::Yerlesim(int width) const {
    const int perRow = std::max(1, width / kSekmeGenisligi);
    std::vector<QRect> rects(static_cast<size_t>(count()));
    int shown = 0;
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) {
            continue;
        }
        const int row = shown / perRow;
        const int column = shown % perRow;
        rects[static_cast<size_t>(i)] =
            QRect(column * kSekmeGenisligi, row * kSekmeYuksekligi, kSekmeGenisligi, kSekmeYuksekligi);
        ++shown;
    }
    return rects;
}

// Same per-row count as Yerlesim, rounded up, and never below one row: 5 tabs at 2 per row make 3
// rows.
int SekmeCubugu::SatirSayisi() const {
    int shown = 0;
    for (int i = 0; i < count(); ++i) {
        shown += isTabVisible(i) ? 1 : 0;
    }
    const int perRow = std::max(1, KullanilanGenislik() / kSekmeGenisligi);
    return std::max(1, (shown + perRow - 1) / perRow);
}

// A hidden tab also yields an empty rectangle from Yerlesim.
QRect SekmeCubugu::SekmeAlani(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    return Yerlesim(KullanilanGenislik())[static_cast<size_t>(index)];
}

int SekmeCubugu::SekmeBul(const QPoint& point) const {
    const std::vector<QRect> rects = Yerlesim(KullanilanGenislik());
    for (int i = 0; i < count(); ++i) {
        if (isTabVisible(i) && rects[static_cast<size_t>(i)].contains(point)) {
            return i;
        }
    }
    return -1;
}

QSize SekmeCubugu::sizeHint() const {
    return {std::max(kSekmeGenisligi, KullanilanGenislik()), SatirSayisi() * kSekmeYuksekligi};
}

QSize SekmeCubugu::minimumSizeHint() const {
    return {kSekmeGenisligi, kSekmeYuksekligi};
}

QSize SekmeCubugu::tabSizeHint(int) const {
    return {kSekmeGenisligi, kSekmeYuksekligi};
}

QSize SekmeCubugu::minimumTabSizeHint(int) const {
    return {kSekmeGenisligi, kSekmeYuksekligi};
}

// Adding, removing or hiding tabs can change the row count, so the size hint is refreshed too.
void SekmeCubugu::tabLayoutChange() {
    QTabBar::tabLayoutChange();
    updateGeometry();
    update();
}

void SekmeCubugu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::vector<QRect> rects = Yerlesim(KullanilanGenislik());
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) {
            continue;
        }
        const QRect rect = rects[static_cast<size_t>(i)];
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.rect = rect;
        // Text and icon are cleared so the style draws only the shape; both are painted below.
        option.text.clear();
        option.icon = QIcon();
        // Selection and hover are set from currentIndex and hover_, so they match the grid cells.
        option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        const bool selected = i == currentIndex();
        if (selected) {
            option.state |= QStyle::State_Selected;
        }
        if (i == hover_ && isTabEnabled(i)) {
            option.state |= QStyle::State_MouseOver;
        }
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);

        QRect baslikAlani = SekmeBaslikAlani(rect);
        if (const QIcon icon = tabIcon(i); !icon.isNull()) {
            const QRect simge(rect.left() + 6, rect.center().y() - kSimgeBoyu / 2, kSimgeBoyu, kSimgeBoyu);
            icon.paint(&painter, simge, Qt::AlignCenter, isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
            baslikAlani.setLeft(simge.right() + 2); // the title keeps clear of the symbol
        }

        const SekmeYazisi yazi = SekmeYazisiCoz(tabText(i));
        QFont font = this->font();
        font.setBold(selected);
        painter.setFont(font);
        painter.setPen(
            palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(baslikAlani, Qt::AlignCenter | Qt::TextWordWrap, yazi.baslik);

        if (!yazi.isaret.isEmpty()) {
            QFont markFont = this->font();
            markFont.setBold(true);
            painter.setFont(markFont);
            painter.setPen(Qt::red);
            painter.drawText(SekmeIsaretAlani(rect), Qt::AlignTop | Qt::AlignRight, yazi.isaret);
        }
    }
}

void SekmeCubugu::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Presses are hit-tested against the grid; a press on an empty spot or a disabled tab is
    // accepted and changes nothing.
    const int index = SekmeBul(event->position().toPoint());
    if (index >= 0 && isTabEnabled(index)) {
        setCurrentIndex(index);
    }
    event->accept();
}

void SekmeCubugu::mouseMoveEvent(QMouseEvent* event) {
    const int index = SekmeBul(event->position().toPoint());
    if (index != hover_) {
        hover_ = index;
        update();
    }
    event->accept();
}

void SekmeCubugu::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// No tab stays highlighted after the pointer leaves.
void SekmeCubugu::leaveEvent(QEvent* event) {
    hover_ = -1;
    update();
    QTabBar::leaveEvent(event);
}

SayfaKontrolu::SayfaKontrolu(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new SekmeCubugu(this));
}

SekmeCubugu* SayfaKontrolu::Sekmeler() const {
    // Holds because the constructor installs a SekmeCubugu.
    return static_cast<SekmeCubugu*>(tabBar());
}

void SayfaKontrolu::resizeEvent(QResizeEvent* event) {
    // The number of rows follows the width.
    tabBar()->updateGeometry();
    QTabWidget::resizeEvent(event);
}
