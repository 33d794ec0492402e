/*
 * Sets a DataGrid's column widths by the width of the screen showing it: GenisYerlesim decides
 * between weighted widths and fitting every column to its content.
 */
#include "client/data/sutunlariyay.h"

#include "client/data/datagrid.h"
#include "client/data/gridlogic.h"

#include <QGuiApplication>
#include <QScreen>

void SutunlariYay(DataGrid& grid, int ekranGenisligi) {
    if (GenisYerlesim(ekranGenisligi)) {
        // Repaints are held off while every column is resized, then the earlier state is restored
        // rather than forced on.
        const bool wasEnabled = grid.View()->updatesEnabled();
        grid.View()->setUpdatesEnabled(false);
        grid.ApplyWeightWidths();
        grid.View()->setUpdatesEnabled(wasEnabled);
    } else {
        grid.BestFit();
    }
}

int EkranGenisligi(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // A width of 0 is returned when there is no screen at all.
    return screen == nullptr ? 0 : screen->geometry().width();
}

void SutunlariYay(DataGrid& grid) {
    SutunlariYay(grid, EkranGenisligi(grid));
}
