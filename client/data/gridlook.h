#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The look of one grid, shared by its delegate, header and footer.
struct GridLook {
    int rowHeight = 24;
    int headerHeight = 28;
    bool evenRowsGrey = true; // even row numbers light grey and odd white, or the other way round
    bool focusRect = false;
    QColor greyRow{239, 239, 239};
    QColor whiteRow{255, 255, 255};
    QColor selection{210, 240, 249};
    QColor selectionText{0, 0, 0};
    QColor headerBack{255, 0, 0};
    QColor headerText{255, 255, 255};
    QColor gridLine{208, 208, 208};
    QColor groupBack{228, 228, 228};
    QColor footerBack{244, 244, 236};
};

// The 24x24 grid icons rendered once from the SVG resources; a null image for an empty path.
// Kept as images, which may outlive the application object at exit.
QImage GridIcon(const QString& resourcePath);
