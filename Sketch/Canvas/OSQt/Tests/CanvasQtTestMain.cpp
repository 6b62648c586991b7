// The Qt canvas tests' program: the offscreen platform unless a display was asked for (the
// tests labelled gl run on xcb under xvfb-run); without a display the GL tests skip.

#include "awTestDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || (std::strcmp(platform, "xcb") == 0 && !std::getenv("DISPLAY")))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    awTest::keepOpenGLDriversLoaded();
    return result;
}
