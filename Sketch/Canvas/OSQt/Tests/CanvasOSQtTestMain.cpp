// The OpenGL tests need a compatibility 2.1 context (fixed pipeline, GL_CLAMP, stipples): it is
// the default format before the application starts. Tests outside the label gl run offscreen.

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    // One context lives as long as the process: without it the OpenGL driver is unloaded when a
    // test's context goes, and what it keeps for the display is then reported as leaked.
    static QOpenGLContext* s_driverKeeper = new QOpenGLContext;
    (void)s_driverKeeper->create();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
