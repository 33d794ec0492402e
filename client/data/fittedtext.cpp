/*
 * Fits text into a rectangle by trying the given font, then sizes stepping down by 0.05 from 0.95
 * to kFitSmallestScale, then eliding each line at the right in the smallest size. DrawFittedText
 * paints the result and, like FittedTextPainted, reports it to one process-wide watcher held in a
 * function-local static.
 */
#include "client/data/fittedtext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>

#include <cmath>

namespace {

// The static is created on first use; SetFittedTextWatcher replaces it by assignment.
FittedTextWatcher& Watcher() {
    static FittedTextWatcher watcher;
    return watcher;
}

// Point sizes scale exactly; pixel sizes round and stay at least 1 px, e.g. 13 px at 0.75 gives 10
// px. A font with neither size positive is returned unchanged.
QFont Scaled(const QFont& font, double scale) {
    QFont scaled = font;
    if (font.pointSizeF() > 0) {
        scaled.setPointSizeF(font.pointSizeF() * scale);
    } else if (font.pixelSize() > 0) {
        scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    }
    return scaled;
}

bool Fits(const QFont& font, const QRect& rect, int flags, const QString& text) {
    const QRect needed = QFontMetrics(font).boundingRect(rect, flags, text);
    return needed.width() <= rect.width() && needed.height() <= rect.height();
}

// Every line cut at the right to the width, on single lines (no wrapping).
QString CutLines(const QFont& font, int width, const QString& text) {
    const QFontMetrics metrics(font);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        line = metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    }
    return lines.join(u'\n');
}

} // namespace

FittedText FitText(const QFont& font, const QRect& rect, int flags, const QString& text, bool shrink) {
    FittedText fitted{font, text, true, false};
    if (text.isEmpty() || Fits(font, rect, flags, text)) {
        return fitted;
    }
    if (shrink) {
        // The small epsilon keeps 0.75 in the loop despite drift from repeated subtraction, so the
        // steps are 0.95, 0.90, 0.85, 0.80 and 0.75.
        for (double scale = 0.95; scale >= kFitSmallestScale - 1e-9; scale -= 0.05) {
            const QFont smaller = Scaled(font, scale);
            if (Fits(smaller, rect, flags, text)) {
                return FittedText{smaller, text, true, true};
            }
        }
        // No shrunk size fitted, so the cut is made in the smallest one.
        fitted.font = Scaled(font, kFitSmallestScale);
        fitted.shrunk = true;
    }
    fitted.text = CutLines(fitted.font, rect.width(), text);
    // whole is true when eliding changed no line, as when only the height was short.
    fitted.whole = fitted.text == text;
    return fitted;
}

FittedText DrawFittedText(QPainter& painter, const QRect& rect, int flags, const QString& text, bool shrink) {
    FittedText fitted = FitText(painter.font(), rect, flags, text, shrink);
    int drawFlags = flags;
    if (!fitted.whole) {
        // The cut lines are laid out as they are, not wrapped again.
        drawFlags &= ~Qt::TextWordWrap;
    }
    painter.save();
    painter.setFont(fitted.font);
    painter.drawText(rect, drawFlags, fitted.text);
    painter.restore();
    FittedTextPainted(painter.device(), text, fitted);
    return fitted;
}

void SetFittedTextWatcher(FittedTextWatcher watcher) {
    Watcher() = std::move(watcher);
}

void FittedTextPainted(const QPaintDevice* device, const QString& text, const FittedText& drawn) {
    if (const FittedTextWatcher& watcher = Watcher()) {
        watcher(device, text, drawn);
    }
}
