#pragma once
// The pictures of the brush editor and the personalisation dialog by name: the application's
// picture of that name, else the brush icon of that name (the user's, the generated texture
// icons, the stock ones). At scale 2 the "@2x" picture (inserted before the last ".") is taken
// when there is one, shown at the same size in points. sInstall makes the marking menus load
// their pictures through the same loader. Main thread only.

#include "awStringIString.h"

#include <QImage>
#include <QPixmap>

class QWidget;

namespace TpQtBrushEditorImages {
// The picture at scale 1; a null image when there is none.
QImage loadQImage(const awString::IString& name);
// The picture for a view of the given scale (1 or 2); a null pixmap when there is none.
QPixmap load(const awString::IString& name, int scale);
// The name with "@2x" before its last "." (at the end when it has none).
awString::IString highResolutionName(const awString::IString& name);
// int(devicePixelRatioF() + 0.5), at least 1.
int scaleOf(const QWidget* widget);
// The marking menus' image loader becomes loadQImage.
void sInstall();
} // namespace TpQtBrushEditorImages
