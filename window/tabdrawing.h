#pragma once

// The page tabs of every page control of the program. A tab is 130 × 50 pixels, tabs run in
// as many rows as the width needs, the page's symbol stands at the left, and a caption made of
// a count, "=" and a title is drawn as the title with the count as a red mark at the top
// right ("12=Sepet" shows Sepet with a red (12)).
//
// Pages build their page controls as SayfaKontrolu (a QTabWidget) to get this drawing.

#include <QTabBar>
#include <QTabWidget>

#include <vector>

// What a tab shows for its caption.
struct SekmeYazisi {
    QString baslik; // the title drawn in the middle
    QString isaret; // the red mark, "(12)"; empty for none
    int sayac = 0;  // the whole-number count; 0 when there is none or it is no whole number
};

// Reads a caption. Without "=" the whole caption is the title and there is no mark. With "=",
// the part after the first "=" is the title (at most 100 characters) and the part before it
// the count: a whole number above 0 gives the mark "(n)"; a number with decimals above 0 (the
// back-order balance "2,5=Bakiyeler") gives its text as the mark, "(2,5)"; 0 or less gives no
// mark. A part before "=" that is no number at all cannot be a count: the whole caption is
// then the title, without a mark.
SekmeYazisi SekmeYazisiCoz(const QString& caption);

inline constexpr int kSekmeGenisligi = 130;
inline constexpr int kSekmeYuksekligi = 50;

// The rectangle the title is centred in: the tab made 5 pixels smaller at top and bottom.
QRect SekmeBaslikAlani(const QRect& tab);
// The rectangle whose top right corner holds the mark: the title's rectangle made 2 pixels
// narrower on each side and 3 pixels taller at top and bottom.
QRect SekmeIsaretAlani(const QRect& tab);

// A tab bar drawing its tabs as above, in rows that fill its page control's width.
class SekmeCubugu : public QTabBar {
    Q_OBJECT
public:
    explicit SekmeCubugu(QWidget* parent = nullptr);

    // Where a tab is drawn (an empty rectangle for a hidden tab).
    QRect SekmeAlani(int index) const;
    // The tab under a point, -1 for none.
    int SekmeBul(const QPoint& point) const;
    int SatirSayisi() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void tabLayoutChange() override;

private:
    // The tab rectangles for a width: left to right, then the next row.
    std::vector<QRect> Yerlesim(int width) const;
    int KullanilanGenislik() const;

    int hover_ = -1;
};

// A page control whose tabs are drawn by SekmeCubugu.
class SayfaKontrolu : public QTabWidget {
    Q_OBJECT
public:
    explicit SayfaKontrolu(QWidget* parent = nullptr);
    SekmeCubugu* Sekmeler() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
