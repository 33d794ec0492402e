/*
 * Shows one picture on a white background, scaled to fit and centred. A zoom slider of 100 to 400
 * percent sits in the bottom-right corner and enlarges it. Tiklandi is emitted when a left press
 * is also released inside the widget.
 */
#include "notices/resimgosterici.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

namespace {

// The slider's size. resizeEvent keeps it 6 pixels from the right edge and 4 from the bottom.
constexpr int kCubukGenisligi = 120;
constexpr int kCubukYuksekligi = 22;

} // namespace

ResimGosterici::ResimGosterici(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    yakinlik_ = new QSlider(Qt::Horizontal, this);
    yakinlik_->setObjectName(QStringLiteral("cxImage1ZoomTrackBar"));
    yakinlik_->setRange(100, 400);
    yakinlik_->setValue(100);
    yakinlik_->setCursor(Qt::ArrowCursor);
    yakinlik_->setFocusPolicy(Qt::NoFocus);
    // Any slider change repaints, so the zoom applies at once.
    connect(yakinlik_, &QSlider::valueChanged, this, [this] { update(); });
}

void ResimGosterici::SetResim(const QPixmap& resim) {
    resim_ = resim;
    update();
}

int ResimGosterici::Yakinlik() const {
    return yakinlik_->value();
}

void ResimGosterici::paintEvent(QPaintEvent*) {
    if (resim_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = resim_.size().scaled(size(), Qt::KeepAspectRatio);
    // Example: a 400x300 widget and an 800x400 picture fit to 400x200. At 200 percent that becomes
    // 800x400 at x -200, so the picture stays centred and its edges are clipped.
    const QSize shown = fitted * (Yakinlik() / 100.0);
    const QRect target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                       shown.height());
    painter.drawPixmap(target, resim_);
}

void ResimGosterici::mousePressEvent(QMouseEvent* event) {
    basili_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

// The click counts only when the press was left and the release is inside. Releasing outside
// cancels it, and basili_ is reset either way.
void ResimGosterici::mouseReleaseEvent(QMouseEvent* event) {
    const bool tik =
        basili_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    basili_ = false;
    if (tik) {
        emit Tiklandi();
    }
    QWidget::mouseReleaseEvent(event);
}

void ResimGosterici::resizeEvent(QResizeEvent* event) {
    yakinlik_->setGeometry(width() - kCubukGenisligi - 6, height() - kCubukYuksekligi - 4, kCubukGenisligi,
                           kCubukYuksekligi);
    QWidget::resizeEvent(event);
}
