// The OpenGL tests need a compatibility 2.1 context (fixed pipeline, GL_CLAMP, stipples): it is
// the default format before the application starts. Tests outside the label gl run offscreen, and
// so do the gl tests when there is no display (they skip). The canvas view's tests need widgets.

#include "awTestDisplay.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {
// The driver made resident (awTestDisplay.h): a context is made first so that it is loaded.
void keepGLDriverLoaded()
{
    QOpenGLContext probe;
    if (probe.create())
        awTest::keepOpenGLDriversLoaded();
}
} // namespace

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || (std::strcmp(platform, "xcb") == 0 && !std::getenv("DISPLAY")))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    keepGLDriverLoaded();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
