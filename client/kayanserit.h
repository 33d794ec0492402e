#pragma once

// A scrolling strip: its items run from right to left, one after another with a small gap,
// and start again when the last has left. An item is a text in simple HTML (bold, italic,
// underline, strike, big, small, sub- and superscript, fonts with face, size and colours,
// links and pictures) or a picture that the strip asks its owner for each time it draws it.
// The main window has two: the notice line `kayanyazi` and the bottom picture strip
// `RealTimeMarquee1`.

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

class KayanSerit : public QWidget {
    Q_OBJECT
public:
    explicit KayanSerit(QWidget* parent = nullptr);
    ~KayanSerit() override;

    // Stops the strip / removes every item / starts it again.
    void Durdur();
    void OgeleriTemizle();
    void Baslat();
    bool Calisiyor() const { return timer_.isActive(); }

    // Adds a text item in simple HTML.
    void HtmlEkle(const QString& html);
    // Adds a picture item whose picture `ciz` supplies at each drawing.
    void ResimOgesiEkle(std::function<QPixmap()> ciz);

    int OgeSayisi() const { return static_cast<int>(ogeler_.size()); }
    // The HTML text of an item; empty for a picture item.
    QString OgeMetni(int index) const;
    // The gap between two items, in pixels.
    int OgeAraligi() const { return aralik_; }
    void SetOgeAraligi(int pixels) { aralik_ = pixels; }
    // How far the items have run, in pixels.
    int Konum() const { return konum_; }

    QSize sizeHint() const override;

signals:
    // A link of a text item was clicked.
    void BaglantiTiklandi(const QString& href);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Oge {
        QString html;
        std::unique_ptr<QTextDocument> belge; // text items
        std::function<QPixmap()> ciz;         // picture items
    };
    int OgeGenisligi(const Oge& oge) const;
    int ToplamGenislik() const;
    void BelgeYaz(Oge& oge) const;

    std::vector<std::unique_ptr<Oge>> ogeler_;
    QBasicTimer timer_;
    int konum_ = 0;
    int aralik_ = 5;
};
