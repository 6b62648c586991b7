/*
 * Runs the Qt progress dialog against a scripted job, so that progress, cancelling and the end
 * come at set moments. Each test queues a zero-delay timer and then calls showDialog, which
 * blocks; the timer's lambda runs inside that modal loop and lets it end by setting finished and
 * ticking once more. The job is shared by both sides: the test writes its progress and reads back
 * its count of cancels. The installed factory is static, so each test clears it at the end.
 */
#include "TpQtProgressController.h"

#include "TpScriptedProgressSource.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The cast gives null when no dialog is up and also when another view is, so callers check the
// result first.
TpQtProgressController* shownProgressDialog() { return dynamic_cast<TpQtProgressController*>(TpProgressController::sm_theOne); }

TEST(TpQtProgressController, CancelClickedThenTheJobWindsUpAndTheDialogEnds)
{
    TpQtProgressController::sInstall();
    TpScriptedProgressSource job;
    // Set as the lambda's last step: a failed ASSERT leaves only the lambda, not the test around
    // it.
    bool checked = false;
    // Runs inside the dialog's modal loop; the ticks are given by hand.
    QTimer::singleShot(0, [&] {
        TpQtProgressController* shown = shownProgressDialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->dialog()->windowTitle(), QStringLiteral("Saving Document"));
        EXPECT_EQ(shown->timer()->interval(), 100);
        EXPECT_EQ(shown->bar()->maximum(), 1000);
        // A quarter of the bar's 1000 steps is 250.
        job.progress = 0.25f;
        shown->tick();
        EXPECT_EQ(shown->bar()->value(), 250);
        EXPECT_TRUE(shown->cancelButton()->isEnabled());
        // Escape does not end it: only the job's end does.
        QTest::keyClick(shown->dialog(), Qt::Key_Escape);
        EXPECT_TRUE(shown->dialog()->isVisible());
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(job.cancels, 1);
        EXPECT_FALSE(shown->cancelButton()->isEnabled());
        job.progress = 0.5f;
        shown->tick();
        EXPECT_EQ(shown->bar()->value(), 250) << "the bar stops once cancelled";
        EXPECT_TRUE(shown->dialog()->isVisible());
        job.finished = true;
        shown->tick();
        checked = true;
    });
    EXPECT_TRUE(TpProgressController::showDialog(nullptr, &job));
    EXPECT_TRUE(checked);
    EXPECT_EQ(job.cancels, 1);
    EXPECT_EQ(TpProgressController::sm_theOne, nullptr);
    TpProgressController::sSetFactory(nullptr);
}

TEST(TpQtProgressController, AJobThatForbidsCancellingKeepsTheButtonDisabled)
{
    TpQtProgressController::sInstall();
    TpScriptedProgressSource job;
    job.cancellable = false;
    QTimer::singleShot(0, [&] {
        TpQtProgressController* shown = shownProgressDialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->cancelButton()->isEnabled());
        // A disabled button ignores the click, so cancels stays 0; the tick after it must not
        // enable the button again.
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        shown->tick();
        EXPECT_FALSE(shown->cancelButton()->isEnabled());
        job.finished = true;
        shown->tick();
    });
    EXPECT_TRUE(TpProgressController::showDialog(nullptr, &job));
    EXPECT_EQ(job.cancels, 0);
    TpProgressController::sSetFactory(nullptr);
}

} // namespace
