/*
 * Draws a strip of text and picture items that a timer moves leftward. konum_ is the one shared
 * offset: paintEvent and mousePressEvent both place each item at width() - konum_ plus the widths
 * and gaps of the items before it, so clicks land on what is drawn. timerEvent advances konum_ and
 * resets it after a full round. Text items are laid out by their own QTextDocument, which is
 * rebuilt when the font changes; picture items call their callback each time their width or image
 * is needed.
 */
#include "client/kayanserit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

// 25 steps a second, 3 pixels each: a quiet pace that stays readable.
constexpr int kAdimMs = 40;
constexpr int kAdimPiksel = 3;

} // namespace

KayanSerit::KayanSerit(QWidget* parent) : QWidget(parent) {
    QFont yazi(QStringLiteral("Arial"));
    yazi.setPixelSize(24);
    setFont(yazi);
    // The paint event fills no background, so the widget must not claim to be opaque.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

KayanSerit::~KayanSerit() = default;

void KayanSerit::Durdur() {
    timer_.stop();
}

void KayanSerit::OgeleriTemizle() {
    ogeler_.clear();
    konum_ = 0;
    update();
}

void KayanSerit::Baslat() {
    if (!timer_.isActive()) {
        // The check leaves an already running timer as it is, so repeated calls do not restart its
        // phase.
        timer_.start(kAdimMs, this);
    }
}

void KayanSerit::BelgeYaz(Oge& oge) const {
    oge.belge = std::make_unique<QTextDocument>();
    oge.belge->setDefaultFont(font());
    oge.belge->setDocumentMargin(0);
    // The pre span keeps the item on one line with its spaces intact, and the unlimited text width
    // set below lets idealWidth report that single line's width.
    oge.belge->setHtml(QStringLiteral("<span style=\"white-space: pre\">") + oge.html +
                       QStringLiteral("</span>"));
    oge.belge->setTextWidth(-1);
}

void KayanSerit::HtmlEkle(const QString& html) {
    auto oge = std::make_unique<Oge>();
    oge->html = html;
    BelgeYaz(*oge);
    ogeler_.push_back(std::move(oge));
    update();
}

void KayanSerit::ResimOgesiEkle(std::function<QPixmap()> ciz) {
    auto oge = std::make_unique<Oge>();
    oge->ciz = std::move(ciz);
    ogeler_.push_back(std::move(oge));
    update();
}

QString KayanSerit::OgeMetni(int index) const {
    if (index < 0 || index >= OgeSayisi()) {
        return {};
    }
    return ogeler_[static_cast<size_t>(index)]->html;
}

int KayanSerit::OgeGenisligi(const Oge& oge) const {
    if (oge.belge) {
        // Rounded up so a fractional width never lets the next item start inside this one.
        return static_cast<int>(std::ceil(oge.belge->idealWidth()));
    }
    // Picture items run the callback just to be measured, so it runs again at paint time; an item
    // with neither a document nor a callback has width 0.
    return oge.ciz ? oge.ciz().width() : 0;
}

int KayanSerit::ToplamGenislik() const {
    int total = 0;
    for (const auto& oge : ogeler_) {
        // Each item counts with its trailing gap: two items 100 and 60 wide with a gap of 5 total
        // 170.
        total += OgeGenisligi(*oge) + aralik_;
    }
    return total;
}

QSize KayanSerit::sizeHint() const {
    return {200, 40};
}

void KayanSerit::paintEvent(QPaintEvent*) {
    if (ogeler_.empty()) {
        return;
    }
    QPainter painter(this);
    // One round: the items enter at the right edge one after another and run to the left.
    int x = width() - konum_;
    for (const auto& oge : ogeler_) {
        const int w = OgeGenisligi(*oge);
        // Only items overlapping the visible span are drawn, but x still advances past every item.
        if (x + w > 0 && x < width()) {
            if (oge->belge) {
                const int h = static_cast<int>(std::ceil(oge->belge->size().height()));
                painter.save();
                // Centred vertically: a 30-pixel-high document in a 40-pixel strip starts at y 5.
                painter.translate(x, (height() - h) / 2);
                oge->belge->drawContents(&painter);
                painter.restore();
            } else if (oge->ciz) {
                const QPixmap resim = oge->ciz();
                painter.drawPixmap(x, (height() - resim.height()) / 2, resim);
            }
        }
        x += w + aralik_;
    }
}

void KayanSerit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    if (ogeler_.empty()) {
        return;
    }
    konum_ += kAdimPiksel;
    // A round ends when the last item has left the left edge.
    if (konum_ > width() + ToplamGenislik()) {
        // Example: with width 200 and items totalling 170, the round resets once konum_ passes
        // 370, when the first item's x has fallen below -170.
        konum_ = 0;
    }
    update();
}

void KayanSerit::mousePressEvent(QMouseEvent* event) {
    int x = width() - konum_;
    for (const auto& oge : ogeler_) {
        const int w = OgeGenisligi(*oge);
        // Only text items take clicks; the point is moved into the document's coordinates with the
        // same centring that paintEvent uses.
        if (oge->belge && event->position().x() >= x && event->position().x() < x + w) {
            const int h = static_cast<int>(std::ceil(oge->belge->size().height()));
            const QPointF inside(event->position().x() - x, event->position().y() - (height() - h) / 2.0);
            const QString href = oge->belge->documentLayout()->anchorAt(inside);
            if (!href.isEmpty()) {
                emit BaglantiTiklandi(href);
                return;
            }
        }
        x += w + aralik_;
    }
    // Clicks that hit no link go to QWidget as usual.
    QWidget::mousePressEvent(event);
}

void KayanSerit::changeEvent(QEvent* event) {
    // BelgeYaz copied the old font into each document, so the documents are rebuilt to take the
    // new one; picture items are left to their callbacks.
    if (event->type() == QEvent::FontChange) {
        for (auto& oge : ogeler_) {
            if (oge->belge) {
                BelgeYaz(*oge);
            }
        }
    }
    QWidget::changeEvent(event);
}
