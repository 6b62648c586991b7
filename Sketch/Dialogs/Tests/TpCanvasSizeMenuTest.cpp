// Canvas Size from the menu to the canvas: the menu item, the dialog offered through the service
// link, the window controller's rounding, the real canvas-size action and its replay.

#include "WindowControllerTestSupport.h"

#include "TpCanvasSizeAction.h"
#include "TpCanvasSizeController.h"
#include "TpServiceLink.h"
#include "TpSketchMenuManager.h"
#include "TpToolLink.h"

#include <functional>
#include <string>
#include <vector>

using namespace WindowControllerTestSupport;

namespace canvassizemenutest {

// The dialogs library as the test scripts it.
class ScriptedSizeDialog final : public TpServiceLink {
public:
    // The canvas size dialog is the one service this link offers, so the menu item's state in the
    // test turns on whether the link is installed.
    bool canPerform(Service service) override { return service == eCanvasSizeDialog; }
    void perform(Service, const awString::IString&) override {}
    // The comma counts the run first and then returns what answer says. An empty std::function
    // throws when called, so a test has to set answer before it runs the menu item.
    bool runCanvasSizeDialog(CanvasSizeDialog& dialog) override { return ++runs, answer(dialog); }

    std::function<bool(CanvasSizeDialog&)> answer;
    int runs = 0;
};

// Stands in as the installed tool link for as long as the object lives. As a fixture member it is
// built before SetUp and destroyed after TearDown, so the link is in place while drawings are
// made.
class NoTools final : public TpToolLink {
public:
    NoTools() { TpToolLink::sInstall(this); }
    ~NoTools() override { TpToolLink::sInstall(nullptr); }
    TpToolRole* getTool(int) override { return nullptr; }
    void exitProblemModes(bool) override {}
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    bool isToolActive(int) override { return false; }
};

// The dialog's own controller with a view that types the width and height, picks the top-right
// anchor and presses OK (each opening of the dialog runs it once).
class TypingView final : public TpCanvasSizeController {
public:
    // Static because the view is made through sMake and the test never holds the object. Entries
    // outlast each view, so a test clears the list before it reads it.
    static inline std::vector<std::string> s_seen; // the current size each opening showed
    static TpCanvasSizeController* sMake() { return new TypingView; }
    // Plays a whole session without a window: the dialog is initialised before anything is
    // entered, and the typed values are in the members before OK reads them back through
    // getNewSize.
    bool doModal() override
    {
        onInitDialog();
        onAnchorChanged(1, 1);
        m_width = 900.0f;
        m_height = 70.0f;
        return onOKClicked();
    }
    void setCurrentSizeText(const awString::IString& width, const awString::IString& height,
                            const awString::IString&) override
    {
        s_seen.push_back(std::string(width.asUTF8()) + " x " + height.asUTF8());
    }
    void setNewSize(float, Unit, float, Unit) override {}
    // Both units are reported as pixels, so the typed 900 and 70 reach the canvas as they stand,
    // with no conversion.
    void getNewSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit) override
    {
        width = m_width, height = m_height, widthUnit = heightUnit = ePixels;
    }
    void setNewSizeText(const awString::IString&) override {}
    void setAnchorArrows(const Arrow*) override {}
    void showWidthCorrectionMessage(const awString::IString&, const awString::IString&) override {}
    void showHeightCorrectionMessage(const awString::IString&, const awString::IString&) override {}

private:
    float m_width = 0.0f, m_height = 0.0f;
};

} // namespace canvassizemenutest

using namespace canvassizemenutest;

class TpCanvasSizeMenuTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        // The replay test builds its action from the name "CanvasSize" alone, which the factory
        // can do only once the creator is registered.
        awActionFactory::instance()->registerAction(TpCanvasSizeAction::sName(), &TpCanvasSizeAction::createInstance);
        ASSERT_TRUE(controller.doFileNew(nullptr));
    }
    void TearDown() override
    {
        // The link may point at the dialog member, which is destroyed after TearDown, so it is
        // taken out here while the object still exists.
        TpServiceLink::sInstall(nullptr);
        WindowControllerFixture::TearDown();
    }

    ScriptedSizeDialog dialog;
    NoTools tools;
    TpSketchMenuManager menus;
};

TEST_F(TpCanvasSizeMenuTest, OKRecordsTheRoundedSizeAndItsReplayAsksNothing)
{
    EXPECT_FALSE(menus.canCanvasSize());
    TpServiceLink::sInstall(&dialog);
    EXPECT_TRUE(menus.canCanvasSize());

    // The fractions lie on either side of one half: 1200.4 must become 1200 and 800.6 must become
    // 801. Truncation would give 800 for the height, and rounding up would give 1201 for the
    // width.
    dialog.answer = [](TpServiceLink::CanvasSizeDialog& d) {
        d.newWidth = 1200.4f;
        d.newHeight = 800.6f;
        d.anchorX = -1;
        d.anchorY = 0;
        return true;
    };
    awPlaybackManager* playback = awPlaybackManager::instance();
    // Recording surrounds the menu command alone, so the list must hold exactly the one action
    // that it caused.
    playback->startRecording();
    menus.onCanvasSize();
    playback->stopRecording();
    EXPECT_EQ(dialog.runs, 1);
    int w = 0, h = 0;
    canvasSize(w, h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 801);
    ASSERT_EQ(playback->getActions().numItems(), 1);
    awAction* recorded = playback->getActions().at(0);
    ASSERT_EQ(std::string(recorded->stringName().asChar()), "CanvasSize");
    // The properties are released only after the factory has made the second action from them.
    awDictionary* properties = recorded->properties();
    awAction* again = awActionFactory::instance()->createAction("CanvasSize", properties, {});
    properties->release();

    // A new drawing of the stored size, not the window's (which is this canvas now).
    *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = false;
    ASSERT_TRUE(controller.doFileNew(nullptr));
    canvasSize(w, h);
    // Guards the replay check: if the new drawing were already 1200 wide, the comparison below
    // would pass without the replay doing anything.
    ASSERT_NE(w, 1200);
    EXPECT_EQ(replay({again}), 0);
    canvasSize(w, h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 801);
    // Still one run, the menu's own: the replay took its size from the recorded properties and did
    // not open the dialog.
    EXPECT_EQ(dialog.runs, 1);
}

TEST_F(TpCanvasSizeMenuTest, TheDialogsOwnControllerIsOfferedWhateverLinkIsInstalled)
{
    EXPECT_FALSE(menus.canCanvasSize());
    TpCanvasSizeController::sInstallMaker(&TypingView::sMake);
    EXPECT_TRUE(menus.canCanvasSize());
    int w = 0, h = 0;
    canvasSize(w, h);
    TypingView::s_seen.clear();
    menus.onCanvasSize();
    // The expected text is built from the size read before the command, because by now the canvas
    // has already been changed to 900 x 70.
    EXPECT_EQ(TypingView::s_seen.front(), std::to_string(w) + " pixels x " + std::to_string(h) + " pixels");
    int nw = 0, nh = 0;
    canvasSize(nw, nh);
    EXPECT_EQ(nw, 900);
    EXPECT_EQ(nh, 70);

    // The maker is static state, so removing it both shows that the menu item goes dead again and
    // keeps the view out of later tests.
    TpCanvasSizeController::sInstallMaker(nullptr);
    EXPECT_FALSE(menus.canCanvasSize());
}
