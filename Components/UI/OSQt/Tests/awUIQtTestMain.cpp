// The Qt back end's tests need a QApplication and the Qt factory installed, as the application
// has them; without a display they run on the offscreen platform.
#include "awUIQtFactory.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<awUI::QtFactory> factory = awUI::QtFactory::install();
    const int result = RUN_ALL_TESTS();
    factory.reset();
    return result;
}
