#include "TpQtAboutBoxController.h"

#include "TpScriptedProgressSource.h"
#include "TpQtProgressController.h"
#include "awFolderResourceManager.h"
#include "awHVQHVQClient.h"
#include "HVQTestInfo.h"
#include "awTestChildProcess.h"
#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Null when no box is up or when the current one is not the Qt kind.
TpQtAboutBoxController* shownAboutBox() { return dynamic_cast<TpQtAboutBoxController*>(TpAboutBoxController::sm_theOne); }

// Resources of a test folder: the copyright text.
struct AboutResources {
    // Declared before manager, which is constructed from this folder's path.
    awTest::TempFolder folder;
    awFolderResourceManager manager;
    AboutResources() : manager(awString::IString(folder.path().c_str(), awString::eUTF8))
    {
        EXPECT_TRUE(awTest::writeFile(folder / "CopyrightOEM.txt", "Copyright 2026 Varnholt.\nAll rights reserved."));
        awResourceManager::installPlatformManager(&manager);
        awResourceManager::makeMeTheOne();
        TpAboutBoxController::sForgetCopyright();
        TpQtAboutBoxController::sInstall();
    }
    ~AboutResources()
    {
        TpAboutBoxController::sSetFactory(nullptr);
        TpAboutBoxController::sForgetCopyright();
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
};

TEST(TpQtAboutBoxController, ShowsTheTextsAndOkOrTheCloseBoxEndsIt)
{
    AboutResources resources;
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "OK");
        // Set only after the checks in the lambda, so it stays false if the timer never fires or
        // ASSERT_NE leaves the lambda early.
        bool checked = false;
        QTimer::singleShot(0, [&] {
            TpQtAboutBoxController* shown = shownAboutBox();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->dialog()->windowTitle(), QStringLiteral("About Velloquine Pro"));
            EXPECT_EQ(shown->productLine()->text(), QStringLiteral("Velloquine Pro - 6.2.5"));
            // Only the wording around the build number is compared, not the number.
            EXPECT_TRUE(shown->buildLine()->text().contains(QStringLiteral(" (Build ")));
            EXPECT_EQ(shown->copyrightText()->toPlainText(), QStringLiteral("Copyright 2026 Varnholt.\nAll rights reserved."));
            checked = true;
            if (viaCloseBox)
                shown->dialog()->close();
            else
                QTest::mouseClick(shown->okButton(), Qt::LeftButton);
        });
        TpAboutBoxController::showDialog(nullptr);
        EXPECT_TRUE(checked);
        EXPECT_EQ(TpAboutBoxController::sm_theOne, nullptr);
    }
}

// A picture of the widget as the screen shows it, kept in $VQ_SCREENSHOT_DIR when that is set
// (to be looked at), else in a folder removed after the test.
void saveScreenshot(QWidget* widget, const std::string& name, const std::string& fallbackFolder)
{
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // folder.
    const char* keep = std::getenv("VQ_SCREENSHOT_DIR");
    const std::string path = (keep && *keep ? std::string(keep) : fallbackFolder) + "/" + name;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(path)));
    std::printf("screenshot: %s\n", path.c_str());
}

TEST(TpQtDialogsOnDisplay, TheAboutBoxAndTheProgressDialogOnARealScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    AboutResources resources;
    // Outlives both modal runs below, whose lambdas use it by reference.
    awTest::TempFolder shots;
    QTimer::singleShot(0, [&] {
        TpQtAboutBoxController* shown = shownAboutBox();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->dialog()->isVisible());
        saveScreenshot(shown->dialog(), "about-box.png", shots.path());
        QTest::mouseClick(shown->okButton(), Qt::LeftButton);
    });
    TpAboutBoxController::showDialog(nullptr);

    TpQtProgressController::sInstall();
    TpScriptedProgressSource job;
    QTimer::singleShot(0, [&] {
        auto* shown = dynamic_cast<TpQtProgressController*>(TpProgressController::sm_theOne);
        ASSERT_NE(shown, nullptr);
        // The progress is set and ticked by hand, so the picture shows 40 percent without waiting
        // for the dialog's own timer.
        job.progress = 0.4f;
        shown->tick();
        saveScreenshot(shown->dialog(), "progress.png", shots.path());
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(job.cancels, 1);
        // The click is expected to reach the job as one cancel request. The test then marks the
        // job finished itself and ticks again to let the modal run end.
        job.finished = true;
        shown->tick();
    });
    EXPECT_TRUE(TpProgressController::showDialog(nullptr, &job));
    // AboutResources resets only the about box's factory, so this one is reset here.
    TpProgressController::sSetFactory(nullptr);
}

} // namespace

namespace {

// _exit skips exit handlers and static destructors, and 255 tells this ending apart from the 3
// returned below.
[[noreturn]] void endAfterReport() { ::_exit(255); }

// In a child: the client reports into a test folder through the stand-in sender.
TEST(TpQtAboutBoxController, WithTheCrashTrialSetClosingTheBoxRunsTheWholeCrashReport)
{
    AboutResources resources;
    awTest::TempFolder data;
    const awTest::ChildOutcome outcome = awTest::runInChild([&] {
        // Static because the client is given its address and may use it after this scope.
        static HVQTestInfo info(VQ_HVQPOST_DIR, data.path());
        awHVQ::HVQClient::getHVQClient()->initialize(&info, &endAfterReport);
        ::setenv("QVX_HVQ_TEST", "", 1);
        QTimer::singleShot(0, [] {
            if (TpQtAboutBoxController* shown = shownAboutBox())
                QTest::mouseClick(shown->okButton(), Qt::LeftButton);
        });
        TpAboutBoxController::showDialog(nullptr);
        // Reaching this line gives exit code 3, which fails the check for 255.
        return 3; // the crash path never comes back
    });
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 255);
    // rfind with position 0 tests for a prefix, so whatever follows these three counts is left
    // open. The session counts as started and crashed, not as cleanly closed.
    EXPECT_EQ(awTest::readFile(data / "HVQConfigure").rfind("CrashCount=1\nSessionStartCount=1\nCleanCloseCount=0\n", 0), 0u);
    const std::string record = awTest::readFile(data / "hvqpost-report.txt");
    // The record opens with the sender's own path, followed by its arguments, one to a line.
    EXPECT_EQ(record.rfind(std::string(VQ_HVQPOST_DIR) + "/hvqpost\n-CALUPTIME\n", 0), 0u) << record;
    EXPECT_NE(record.find("\n-COUNT\n1\n-FORCEQUIT\ntrue\n-SANDBOX\nfalse\n"), std::string::npos) << record;
}

} // namespace
