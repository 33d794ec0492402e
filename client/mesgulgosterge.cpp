/*
 * Draws a busy indicator of ten dots on a circle, where the darkest dot steps around every 80 ms.
 * Showing the widget starts the timer and hiding it stops the timer, so Baslat and Durdur only
 * change visibility.
 */
#include "client/mesgulgosterge.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>
#include <numbers>

namespace {
constexpr int kNoktaSayisi = 10;
constexpr int kAdimMs = 80;
} // namespace

MesgulGosterge::MesgulGosterge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MesgulGosterge::Baslat() {
    show();
}

void MesgulGosterge::Durdur() {
    hide();
}

void MesgulGosterge::showEvent(QShowEvent* event) {
    timer_.start(kAdimMs, this);
    QWidget::showEvent(event);
}

void MesgulGosterge::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void MesgulGosterge::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        // Wraps from 9 back to 0, so the step stays a valid dot index.
        step_ = (step_ + 1) % kNoktaSayisi;
        update();
        return;
    }
    QWidget::timerEvent(event);
}

void MesgulGosterge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // The radius leaves room for the dots: in an 80-pixel square, radius 30 plus dot radius 8
    // stays inside 40.
    const double radius = side / 2.0 - side / 8.0;
    const double dot = side / 10.0;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kNoktaSayisi; ++i) {
        // The dot of the current step is the darkest; the ones behind it fade out.
        const int age = (step_ - i + kNoktaSayisi) % kNoktaSayisi;
        QColor colour(0x1F, 0x4E, 0x79);
        colour.setAlphaF(1.0 - 0.85 * age / kNoktaSayisi);
        painter.setBrush(colour);
        // Angle 0 points straight up because y uses minus cosine, so the dots run clockwise on
        // screen.
        const double angle = 2 * std::numbers::pi * i / kNoktaSayisi;
        painter.drawEllipse(QPointF(radius * std::sin(angle), -radius * std::cos(angle)), dot, dot);
    }
}
