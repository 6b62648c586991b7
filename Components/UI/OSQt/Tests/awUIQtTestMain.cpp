// The Qt back end's tests need a QApplication and the Qt factory installed, as the application
// has them; without a display they run on the offscreen platform, whose one screen is made
// 1920 x 1080 so that frames flip against a known height.
#include "awUIQtFactory.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // One file a process: test programs run side by side.
    const std::string screens =
        std::string(::testing::TempDir()) + "/vq-ui-qt-screens-" + std::to_string(::getpid()) + ".json";
    if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") == 0) {
        std::ofstream(screens) << R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                               << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<awUI::QtFactory> factory = awUI::QtFactory::install();
    const int result = RUN_ALL_TESTS();
    factory.reset();
    std::remove(screens.c_str());
    return result;
}
