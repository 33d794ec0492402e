/*
 * A widget that paints one QImage, centred, and scales it down only when it does not fit.
 */
#include "catalogue/resimkutusu.h"

#include <QPainter>

ResimKutusu::ResimKutusu(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ResimKutusu::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ResimKutusu::paintEvent(QPaintEvent* /*event*/) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize size = picture_.size();
    // This only shrinks. An 800×600 picture in a 400×400 box becomes 400×300 drawn at y 50, while
    // a 200×100 one keeps its size.
    if (size.width() > width() || size.height() > height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, picture_);
}
