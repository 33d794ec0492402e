#pragma once

// Text fitted into a cell that may be too narrow for it. A right-aligned amount drawn into too
// small a rectangle loses its leading digits without a sign ("30.195,00" reads "0.195,00"), so
// every cell, footer and header of the grids draws through here: the text whole in its font,
// else whole in a smaller one (down to three quarters of it), else cut at the right with "…"
// in the smallest, so what is missing is marked and the leading digits always show.

#include <QFont>
#include <QString>

#include <functional>

class QPaintDevice;
class QPainter;
class QRect;

struct FittedText {
    QFont font;
    QString text;        // the text as drawn: whole, or lines cut at the right ending in "…"
    bool whole = true;   // false when the text had to be cut
    bool shrunk = false; // true when a smaller font was needed
};

// The smallest size, as a share of the font's own, that a text is shrunk to.
inline constexpr double kFitSmallestScale = 0.75;

// How `text` fits into `rect` with the alignment and wrapping `flags` (Qt::AlignmentFlag and
// Qt::TextFlag as QPainter::drawText takes them). With shrink false the font is kept and only
// cutting is tried (plain texts, where a smaller font would look out of place).
FittedText FitText(const QFont& font, const QRect& rect, int flags, const QString& text, bool shrink = true);

// Draws the text fitted into the rectangle with the painter's pen; returns what was drawn.
FittedText DrawFittedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                          bool shrink = true);

// Watches every text the grids paint fitted (cells, headers, footers): the device painted on,
// the text as meant, and what was drawn. None in the program; a test that checks that nothing
// is cut at a window size installs one (an empty function removes it).
using FittedTextWatcher =
    std::function<void(const QPaintDevice* device, const QString& text, const FittedText& drawn)>;
void SetFittedTextWatcher(FittedTextWatcher watcher);
// Tells the watcher, if any, of a text painted fitted outside DrawFittedText.
void FittedTextPainted(const QPaintDevice* device, const QString& text, const FittedText& drawn);
