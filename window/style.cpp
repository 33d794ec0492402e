/*
 * Reads the style sheet from the given path, and only when the file opens does it switch to Fusion
 * with a fixed light palette and install the sheet. A failed open shows an error box and changes
 * nothing.
 */
#include "window/style.h"

#include "client/messages.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Roles not set here keep the defaults of a default-constructed QPalette. Disabled text, window
// text and button text share one grey, so disabled fields, labels and buttons look alike.
QPalette LightPalette() {
    QPalette palette;
    const QColor window(0xF3, 0xF5, 0xF8);
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor text(0x1F, 0x29, 0x33);
    const QColor accent(0x2B, 0x6C, 0xB0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0xEE, 0xF2, 0xF7));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xE6, 0xEB, 0xF1));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x94, 0xA0));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9A, 0xA4, 0xAE));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9A, 0xA4, 0xAE));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9A, 0xA4, 0xAE));
    return palette;
}

} // namespace

bool ApplyVisualStyle(QApplication& app, const QString& styleSheetPath) {
    QFile file(styleSheetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(
            mtHata, QStringLiteral("Hata"),
            QStringLiteral("Görsel stil yüklenemedi (%1): %2").arg(styleSheetPath, file.errorString()));
        return false;
    }
    // The whole file is read before any style change, so nothing is half-applied.
    const QString sheet = QString::fromUtf8(file.readAll());
    // When Fusion is not available the current style stays, while the palette and the sheet are
    // still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(LightPalette());
    app.setStyleSheet(sheet);
    return true;
}
