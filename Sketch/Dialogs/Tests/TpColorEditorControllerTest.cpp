// The colour editor's logic with the window replaced: picks become one recorded colour action,
// colours from elsewhere only move it, and its visibility is kept and reset.

#include "TpColorEditorController.h"

#include "TpChangeColorAction.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"

#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Replaces the window and the action playback but keeps the controller's logic. What would reach
// the screen or the action system lands in public members for the tests to read.
class WindowlessColorEditor final : public TpColorEditorController {
public:
    static inline WindowlessColorEditor* s_last = nullptr;
    // The controller's singleton access hands back the base type, so the maker keeps the derived
    // pointer for the tests.
    static TpColorEditorController* sMake() { return s_last = new WindowlessColorEditor(); }
    ~WindowlessColorEditor() override
    {
        // Cleared only when it still points here, so destroying an older editor leaves the pointer
        // to a newer one alone.
        if (s_last == this)
            s_last = nullptr;
    }

    bool isVisible() const override { return visible; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    // The report re-enters the controller while it is still setting the colour. The tests rely on
    // the controller not recording that echo as a new pick.
    void setWindowColor(const PaintColor& colour) override
    {
        shown = colour;
        // The window reports the colour it was given, as a real chooser does.
        onColorEditorChangedColor(colour);
    }
    void placeAgain() override { ++placements; }

    bool visible = false;
    PaintColor shown{};
    int placements = 0;
    std::vector<std::unique_ptr<TpChangeColorAction>> recorded;
    int toolSwitches = 0;

protected:
    // Takes ownership of the action. It is stored before the notice goes out, so change stays
    // valid during the call; an action of another type fails the assertion and returns before
    // either step.
    void record(awAction* action) override
    {
        auto* change = dynamic_cast<TpChangeColorAction*>(action);
        ASSERT_NE(change, nullptr);
        recorded.emplace_back(change);
        // The action's notice comes back as the played action's would.
        notifyColorChanged(change->color(), change->source());
    }
    void activateBrushOrFillTool() override { ++toolSwitches; }
};

class TpColorEditorTest : public ::testing::Test {
protected:
    void SetUp() override { TpColorEditorController::sInstallMaker(&WindowlessColorEditor::sMake); }
    void TearDown() override
    {
        TpColorEditorController::sInstallMaker(nullptr);
        // The visibility lives in the dialog manager and outlasts the editor, so it is put back
        // for the next test.
        TpModelessDialogManager::theOne().setColorEditorVisible(false);
    }
    // The call to theOne() makes the editor if there is none yet, and that sets s_last. SetUp must
    // have installed the maker first.
    WindowlessColorEditor& editor()
    {
        TpColorEditorController::theOne();
        return *WindowlessColorEditor::s_last;
    }
};

TEST_F(TpColorEditorTest, APickIsOneColourActionAndItsEchoNone)
{
    WindowlessColorEditor& e = editor();
    e.showDialog(nullptr);
    // Components very near the ends are snapped: 0.99995 is recorded as exactly 1 and 0.00005 as
    // exactly 0, while 0.5 passes through unchanged.
    e.onColorEditorChangedColor(PaintColor{0.99995f, 0.5f, 0.00005f, 1.0f});
    ASSERT_EQ(e.recorded.size(), 1u);
    EXPECT_EQ(e.recorded[0]->source(), &e);
    EXPECT_EQ(e.recorded[0]->color().r, 1.0f);
    EXPECT_EQ(e.recorded[0]->color().b, 0.0f);
    EXPECT_EQ(e.recorded[0]->color().g, 0.5f);
    EXPECT_EQ(e.toolSwitches, 1);
    // The echo came back with the editor as source and changed nothing.
    EXPECT_EQ(e.shown.g, 0.0f);

    // A colour from elsewhere moves the window without an action.
    e.notifyColorChanged(PaintColor{0.2f, 0.3f, 0.4f, 1.0f}, nullptr);
    EXPECT_EQ(e.shown.b, 0.4f);
    // The eyedropper also moves the window only: the count of recorded actions stays at the one
    // from the first pick.
    e.onEyeDropperChangedColor(PaintColor{0.7f, 0.1f, 0.1f, 1.0f});
    EXPECT_EQ(e.shown.r, 0.7f);
    EXPECT_EQ(e.recorded.size(), 1u);
}

TEST_F(TpColorEditorTest, TheMenuAndTheCloseBoxKeepTheVisibility)
{
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eColorEditor));
    EXPECT_FALSE(TpServiceLink::sIsShown(TpServiceLink::eColorEditor));
    // The test reads s_last afterwards instead of calling editor(), so opening the editor is left
    // to the service link.
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eColorEditor));
    WindowlessColorEditor& e = *WindowlessColorEditor::s_last;
    EXPECT_TRUE(e.visible);
    EXPECT_TRUE(TpModelessDialogManager::theOne().getColorEditorVisible());
    EXPECT_TRUE(TpServiceLink::sIsShown(TpServiceLink::eColorEditor));

    e.onClose();
    EXPECT_FALSE(e.visible);
    EXPECT_FALSE(TpModelessDialogManager::theOne().getColorEditorVisible());
}

TEST_F(TpColorEditorTest, AColourResetWhileShownHidesItAndPlacesItAgain)
{
    WindowlessColorEditor& e = editor();
    e.showDialog(nullptr);
    // A real position is stored first, so that finding kNeverPlaced after the reset proves it was
    // forgotten.
    TpModelessDialogManager::theOne().setColorEditorPosition(100, 200);
    awPersistentData::reset(awPersistentData::eResetColorPalette);
    EXPECT_FALSE(e.visible);
    EXPECT_EQ(e.placements, 1);
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getColorEditorPosition(x, y);
    EXPECT_EQ(x, TpModelessDialogManager::kNeverPlaced);

    // Brushes alone leave it as it is.
    e.showDialog(nullptr);
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_TRUE(e.visible);
}

TEST(TpColorEditorPlacement, AgainstTheCanvasByHandedness)
{
    int left = 0, top = 0;
    // View at (100, 50), 900 x 600; panel 300 x 240.
    TpColorEditorController::sDefaultPosition(100, 50, 900, 600, 300, 240, false, left, top);
    // This gives 550: the panel's centre is at 700, two thirds across the 900 wide view. The top
    // of 330 likewise puts the centre two thirds down, at 450.
    EXPECT_EQ(left, 100 + 600 - 150);
    EXPECT_EQ(top, 50 + 600 - 200 - 120);
    TpColorEditorController::sDefaultPosition(100, 50, 900, 600, 300, 240, true, left, top);
    // This gives 100, the view's own left edge. It is no mirror image of the other case, which
    // would centre the panel one third across and give 250.
    EXPECT_EQ(left, 100 + 300 - 300);
}
