#include "TpAboutBoxController.h"

#include "TpServiceOffer.h"
#include "awFolderResourceManager.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The resources folder of a test, counting how often a text is read.
class CountingResources final : public awFolderResourceManager {
public:
    using awFolderResourceManager::awFolderResourceManager;
    int textReads = 0;
    awString::IString loadText(const awString::IString& name) override
    {
        ++textReads;
        return awFolderResourceManager::loadText(name);
    }
};

class RecordingAboutBox final : public TpAboutBoxController {
public:
    using TpAboutBoxController::TpAboutBoxController;
    // Static because the boxes are created inside showDialog, out of the test's reach.
    static std::vector<std::string> s_shown;
    void enableWindow(bool) override {}
    bool doModal() override
    {
        EXPECT_EQ(sm_theOne, this);
        s_shown.push_back(std::string(title().asUTF8()) + "|" + productId().asUTF8() + "|" + copyright().asUTF8());
        // Pressing OK leads to exitModal, which adds "closed", so each showing leaves two entries
        // in this order.
        onOk();
        return true;
    }
    void exitModal() override { s_shown.push_back("closed"); }
};
std::vector<std::string> RecordingAboutBox::s_shown;

TpAboutBoxController* makeRecordingBox(TpSketchWindowController* window) { return new RecordingAboutBox(window); }

TEST(TpAboutBoxController, ShowsTheProductAndReadsTheCopyrightOncePerProcess)
{
    awTest::TempFolder folder;
    ASSERT_TRUE(awTest::writeFile(folder / "CopyrightOEM.txt", "Copyright 2026 Varnholt. All rights reserved."));
    CountingResources resources(awString::IString(folder.path().c_str(), awString::eUTF8));
    awResourceManager::installPlatformManager(&resources);
    awResourceManager::makeMeTheOne();
    TpAboutBoxController::sForgetCopyright();
    TpAboutBoxController::sSetFactory(makeRecordingBox);
    RecordingAboutBox::s_shown.clear();

    TpAboutBoxController::showDialog(nullptr);
    TpAboutBoxController::showDialog(nullptr);
    const std::string shown = "About Velloquine Pro|Velloquine Pro - 6.2.5|Copyright 2026 Varnholt. All rights reserved.";
    EXPECT_EQ(RecordingAboutBox::s_shown, (std::vector<std::string>{shown, "closed", shown, "closed"}));
    EXPECT_EQ(resources.textReads, 1);
    EXPECT_EQ(TpAboutBoxController::sm_theOne, nullptr);

    TpAboutBoxController::sSetFactory(nullptr);
    TpAboutBoxController::sForgetCopyright();
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}

TEST(TpAboutBoxController, BuildLineNamesDateAndNumber)
{
    RecordingAboutBox box(nullptr);
    const std::string line = box.buildId().asUTF8();
    // Only the fixed frame of the line is checked, so the test holds for any date and number.
    EXPECT_NE(line.find(" (Build "), std::string::npos) << line;
    EXPECT_EQ(line.back(), ')');
}

TEST(TpAboutBoxControllerDeathTest, TheCrashTrialRaisesSigillAfterTheBoxCloses)
{
    TpAboutBoxController::sSetFactory(makeRecordingBox);
    // The statement runs in a child process, so neither the environment variable nor the signal
    // reaches the test program itself. The factory is set beforehand, and the child has it too.
    EXPECT_EXIT(
        {
            ::setenv("QVX_HVQ_TEST", "", 1);
            TpAboutBoxController::showDialog(nullptr);
        },
        ::testing::KilledBySignal(SIGILL), "");
    TpAboutBoxController::sSetFactory(nullptr);
}

} // namespace

namespace {

// Answers for one other service and counts what it is asked to perform, which shows whether a
// request for the about box went through the link.
class LoopOnlyLink final : public TpServiceLink {
public:
    int performed = 0;
    bool canPerform(Service service) override { return service == eLoopParametersDialog; }
    void perform(Service, const awString::IString&) override { ++performed; }
};

TEST(TpAboutBoxController, OfferedToTheMenusWhateverLinkIsInstalled)
{
    TpAboutBoxController::sSetFactory(makeRecordingBox);
    RecordingAboutBox::s_shown.clear();
    LoopOnlyLink link;
    TpServiceLink::sInstall(&link);
    // The link does not know the about box. The offer made next adds it without hiding the service
    // that the link does know.
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eAboutBox));
    TpAboutBoxController::sOfferToMenus();
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eAboutBox));
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eLoopParametersDialog));
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eAboutBox));
    EXPECT_EQ(RecordingAboutBox::s_shown.size(), 2u); // shown, closed
    // The about box was shown by the offer; the link was not asked to perform anything.
    EXPECT_EQ(link.performed, 0);
    // A link installed later does not hide it.
    LoopOnlyLink later;
    TpServiceLink::sInstall(&later);
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eAboutBox));

    // Clears the offer first, then the link, whose object is a local of this test.
    TpServiceOffer::sOffer(TpServiceLink::eAboutBox, nullptr);
    TpServiceLink::sInstall(nullptr);
    TpAboutBoxController::sSetFactory(nullptr);
    TpAboutBoxController::sForgetCopyright();
}

} // namespace
