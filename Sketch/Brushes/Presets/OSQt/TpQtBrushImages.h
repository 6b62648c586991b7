#pragma once
// Pictures by name for the windows and the marking menus: the application's picture of that name,
// else the brush icon of that name (the user's, the generated texture icons, the stock ones). The
// icon manager keeps its pictures: each is converted into a Qt image of its own and left as it
// was. sInstall makes the marking menus load their pictures through it. Main thread only.

#include "awStringIString.h"

#include <QImage>

namespace TpQtBrushImages {
// The picture; a null image for an empty name or when there is none.
QImage load(const awString::IString& name);
// The marking menus' image loader becomes load.
void sInstall();
} // namespace TpQtBrushImages
