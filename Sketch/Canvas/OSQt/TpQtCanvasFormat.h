#pragma once
// The OpenGL format of the canvas's contexts, made the application's default before it makes any:
// a 2.1 compatibility context (the canvas draws with the fixed-function pipeline), double
// buffered, that never waits for the display's refresh (the flush rule paces the frames).
// Header only: the benchmarks' bare floor programs take the same format without linking the canvas.

#include <QSurfaceFormat>

inline QSurfaceFormat TpQtCanvasSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(0);
    return format;
}
