#pragma once

// The small animated busy picture of the login dialog and of the main window's page loads: a
// ring of dots turning while the indicator is visible. Showing it starts the animation,
// hiding it stops it.

#include <QBasicTimer>
#include <QWidget>

class MesgulGosterge : public QWidget {
    Q_OBJECT
public:
    explicit MesgulGosterge(QWidget* parent = nullptr);

    // Shows the indicator and starts the animation / hides it and stops the animation.
    void Baslat();
    void Durdur();
    bool Donuyor() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QBasicTimer timer_;
    int step_ = 0;
};
