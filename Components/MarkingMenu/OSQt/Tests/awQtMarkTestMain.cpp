// The Qt tests need a QApplication; without a display they run on the offscreen platform. The
// marking-menu settings are read from a private folder, so a user's own "MM..." keys never reach
// a test.
#include "awQtMarkMenu.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        awTest::TempFolder settingsFolder("vqMarkSettings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsFolder.path()));
        awQtMarkMenu::install();
        result = RUN_ALL_TESTS();
    }
    return result;
}
