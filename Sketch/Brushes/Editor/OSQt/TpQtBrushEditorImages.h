#pragma once
// The pictures of the brush editor and the personalisation dialog by name, as TpQtBrushImages
// loads them (the application's picture, else the brush icon of that name). At scale 2 the "@2x"
// picture (inserted before the last ".") is taken when there is one, shown at the same size in
// points. Main thread only.

#include "awStringIString.h"

#include <QPixmap>

class QWidget;

namespace TpQtBrushEditorImages {
// The picture for a view of the given scale (1 or 2); a null pixmap when there is none.
QPixmap load(const awString::IString& name, int scale);
// The name with "@2x" before its last "." (at the end when it has none).
awString::IString highResolutionName(const awString::IString& name);
// int(devicePixelRatioF() + 0.5), at least 1.
int scaleOf(const QWidget* widget);
} // namespace TpQtBrushEditorImages
