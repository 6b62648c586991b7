/*
 * Turns a picture name and a widget's pixel ratio into a pixmap, trying the doubled picture first
 * and then the plain one.
 */
#include "TpQtBrushEditorImages.h"

#include "TpQtBrushImages.h"

#include "awQtString.h"

#include <QWidget>

#include <algorithm>

using awString::IString;

IString TpQtBrushEditorImages::highResolutionName(const IString& name)
{
    const QString text = awQtString::fromIString(name);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash)
        return awQtString::toIString(text + QStringLiteral("@2x"));
    return awQtString::toIString(text.left(dot) + QStringLiteral("@2x") + text.mid(dot));
}

QPixmap TpQtBrushEditorImages::load(const IString& name, int scale)
{
    if (name.isEmpty())
        return QPixmap();
    if (scale >= 2) {
        QImage twice = TpQtBrushImages::load(highResolutionName(name));
        if (!twice.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(twice);
            // With ratio 2 a 64 pixel image covers 32 points.
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    const QImage image = TpQtBrushImages::load(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

int TpQtBrushEditorImages::scaleOf(const QWidget* widget)
{
    // A ratio of 1.25 gives 1, and 1.5 gives 2.
    return widget != nullptr ? std::max(1, static_cast<int>(widget->devicePixelRatioF() + 0.5)) : 1;
}
