#pragma once

// The program's visual style: a light theme of its own (Fusion with a light palette and the
// program's style sheet from its resources).

#include <QString>

class QApplication;

// The style sheet in the program's resources.
inline const char* const kStyleSheetResource = ":/style/zubra.qss";

// Applies the style. When the style sheet cannot be read, an error message is shown and the
// default look stays; returns whether the style was applied.
bool ApplyVisualStyle(QApplication& app,
                      const QString& styleSheetPath = QString::fromUtf8(kStyleSheetResource));
