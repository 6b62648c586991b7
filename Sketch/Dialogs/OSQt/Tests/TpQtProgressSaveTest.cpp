// The progress dialog over a real save job: Cancel clicked in the Qt dialog while the job runs on
// the worker.

#include "DocumentTestSupport.h"
#include "TpQtProgressController.h"
#include "awTestFiles.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace DocumentTestSupport;

class TpQtProgressSave : public DocumentFixture {};

TEST_F(TpQtProgressSave, ASaveCancelledInTheDialogLeavesTheOldFileAsItWas)
{
    TpQtProgressController::sInstall();
    TpProgressDisplay::sInstall(TpProgressController::sDisplay());
    RecordingFormat& tzd = *recordingFormats().tzd;
    tzd.reportTask = tzd.waitForCancel = true;
    tzd.task = awUtil::AsyncTaskProgress::TaskInfo(4000, 4000, 1);
    const std::string target = work / "kept.tzd";
    const std::string old("old bytes\0\xff\x01", 12);
    ASSERT_TRUE(awTest::writeFile(target, old));
    TpSketchDocument& saving = newDocument();
    links.canvas.setCanvasImage(filledImage(16, 16, kRed));

    bool clicked = false;
    // Runs inside the dialog's modal loop; the dialog's own timer then delivers the job's end.
    QTimer::singleShot(0, [&] {
        auto* shown = dynamic_cast<TpQtProgressController*>(TpProgressController::sm_theOne);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->cancelButton()->isEnabled());
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        clicked = true;
    });
    EXPECT_FALSE(saving.saveAs(wide(target)));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(saving.wasCancelled());
    EXPECT_EQ(awTest::readFile(target), old);
    EXPECT_EQ(work.entries(), std::vector<std::string>{"kept.tzd"});
    EXPECT_EQ(TpProgressController::sm_theOne, nullptr);

    TpProgressDisplay::sInstall(&links.progress);
    TpProgressController::sSetFactory(nullptr);
}

} // namespace
