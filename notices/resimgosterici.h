#pragma once

// A read-only picture viewer: the picture fitted into the viewer and centred, a zoom track bar
// at its bottom right, a hand cursor, and a click signal.

#include <QPixmap>
#include <QWidget>

class QSlider;

class ResimGosterici : public QWidget {
    Q_OBJECT
public:
    explicit ResimGosterici(QWidget* parent = nullptr);

    void SetResim(const QPixmap& resim);
    const QPixmap& Resim() const { return resim_; }
    // The zoom in percent of the fitted size (100 to 400).
    int Yakinlik() const;
    QSlider* YakinlikCubugu() const { return yakinlik_; }

signals:
    void Tiklandi();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap resim_;
    QSlider* yakinlik_ = nullptr;
    bool basili_ = false;
};
