// The playback options dialog on real widgets (offscreen): typed count, the slider, OK and Cancel.

#include "TpQtActionsController.h"
#include "TpQtModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

// Installs the Qt playback options dialog and runs it twice through showDialog, once left with OK
// and once with Cancel. showDialog blocks until the dialog closes, so a zero-delay timer queued
// beforehand does the typing and clicking from inside the dialog's event loop. loops and speed
// start at 1 in both rounds and are read after the call: OK must have written 3 and 4.0 to them,
// Cancel must have left them alone.
TEST(TpQtActionsController, OKTakesTheCountAndTheSliderCancelKeepsBoth)
{
    TpQtActionsController::sInstall();
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        int loops = 1;
        float speed = 1.0f;
        QTimer::singleShot(0, [&] {
            auto* shown = dynamic_cast<TpQtActionsController*>(TpActionsController::sm_theOne);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->loopCountField()->text(), QStringLiteral("1"));
            EXPECT_EQ(shown->speedText()->text(), QLocale().toString(1.0, 'f', 1));
            shown->loopCountField()->selectAll();
            QTest::keyClicks(shown->loopCountField(), QStringLiteral("3"));
            shown->speedSlider()->setFocus();
            QTest::keyClick(shown->speedSlider(), Qt::Key_End); // the fastest
            EXPECT_EQ(shown->speedText()->text(), QLocale().toString(4.0, 'f', 1));
            QTest::mouseClick(ok ? shown->dialog()->okButton() : shown->dialog()->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(TpActionsController::showDialog(loops, speed), ok);
        EXPECT_EQ(loops, ok ? 3 : 1);
        EXPECT_EQ(speed, ok ? 4.0f : 1.0f);
    }
    // The maker is static and would otherwise stay installed for the tests that run after this
    // one.
    TpActionsController::sInstallMaker(nullptr);
}
