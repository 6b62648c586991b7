// The image colour dialog's logic through a recording view, on a real drawing: values handed on,
// Reset, Apply (recorded adjustments of the current layer) and the offer to the window controller.

#include "WindowControllerTestSupport.h"

#include "TpImageColorAction.h"
#include "TpImageColorController.h"
#include "TpServiceLink.h"
#include "TpSketchMenuManager.h"

#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <string>
#include <vector>

using namespace WindowControllerTestSupport;

// The dialog's view as a table of shown values and check boxes.
class RecordingImageColorView : public TpImageColorController {
public:
    explicit RecordingImageColorView(eColorAdjustType kind) : TpImageColorController(kind) {}
    // The script plays the user's part and its result is the dialog's. Without one the dialog ends
    // with false.
    bool doModal() override { return script ? script(*this) : false; }
    void setRange(Item item, int minimum, int maximum) override
    {
        ranges[item][0] = minimum;
        ranges[item][1] = maximum;
    }
    void setValue(Item item, int value) override
    {
        shown[item] = value;
        ++previewRequests;
    }
    // Reads the same table that setValue fills, so the controller gets back the values it last
    // showed or those a test planted.
    int shownValue(Item item) const override { return shown[item]; }
    bool inPreview() const override { return preview; }
    bool applyHueToGray() const override { return hueToGray; }
    bool showAllLayers() const override { return allLayers; }
    void updateCurrentLayer() override { ++recopies; }

    std::function<bool(RecordingImageColorView&)> script;
    int shown[eItemCount] = {};
    int ranges[eItemCount][2] = {};
    bool preview = true, hueToGray = false, allLayers = true;
    int previewRequests = 0, recopies = 0;
};

TEST(TpImageColorController, ShownValuesAndTheValuesHandedOn)
{
    using C = TpImageColorController;
    // Negative slider positions are halved, so -100 gives -50, and the half is cut towards zero,
    // so -3 gives -1. Positive positions pass unchanged, and the inverse doubles negatives only.
    EXPECT_EQ(C::sContrastFromSlider(-100), -50);
    EXPECT_EQ(C::sContrastFromSlider(-3), -1);
    EXPECT_EQ(C::sContrastFromSlider(40), 40);
    EXPECT_EQ(C::sSliderFromContrast(-30), -60);
    EXPECT_EQ(C::sSliderFromContrast(30), 30);

    RecordingImageColorView view(C::eBrightnessContrast);
    view.onInitDialog();
    EXPECT_EQ(view.ranges[C::eBrightness][0], -150);
    EXPECT_EQ(view.ranges[C::eContrast][0], -50);
    EXPECT_EQ(view.ranges[C::eContrast][1], 100);
    view.updateContrast(C::sContrastFromSlider(-100));
    // The contrast is handed on as a fraction of 100, so the lowest value of -50 becomes -0.5
    // rather than -1.
    EXPECT_FLOAT_EQ(view.getContrast(), -0.5f);
    // Out of range input is clamped: 500 becomes the maximum of 150, which is handed on as 150 /
    // 150 = 1.
    view.updateBrightness(500);
    EXPECT_EQ(view.shown[C::eBrightness], 150);
    EXPECT_FLOAT_EQ(view.getBrightness(), 1.0f);

    RecordingImageColorView hue(C::eHueSaturationLightness);
    hue.onInitDialog();
    hue.updateHue(90);
    // The hue is handed on in degrees with its sign turned round, unlike the other values checked
    // here.
    EXPECT_FLOAT_EQ(hue.getHue(), -90.0f);
    // Clamped to -100 before the division by 100, hence -1 and not -2.5.
    hue.updateSaturation(-250);
    EXPECT_FLOAT_EQ(hue.getSaturation(), -1.0f);
}

TEST(TpImageColorController, ResetZeroesOnlyTheKindsItemsAndOKStoresEverything)
{
    using C = TpImageColorController;
    RecordingImageColorView view(C::eHueSaturationLightness);
    view.onInitDialog();
    // Written straight into the table, since brightness does not belong to this kind of dialog.
    // Reset has to leave it at 10.
    view.shown[C::eBrightness] = 10;
    view.updateHue(20);
    view.updateLightness(-30);
    view.onReset();
    EXPECT_EQ(view.shown[C::eHue], 0);
    EXPECT_EQ(view.shown[C::eLightness], 0);
    EXPECT_EQ(view.shown[C::eBrightness], 10);

    RecordingImageColorView balance(C::eColorBalance);
    balance.onInitDialog();
    balance.updateCyanRed(40);
    balance.updateYellowBlue(-100);
    balance.hueToGray = true;
    ASSERT_TRUE(balance.onOK());
    float r = 0, g = 0, b = 0;
    bool flag = false;
    // The values come from what OK stored: 40 / 100 = 0.4 and -100 / 100 = -1. The middle slider
    // was never moved and stays 0, and the check box comes back in the last argument.
    balance.getColorBalanceParms(r, g, b, flag);
    EXPECT_FLOAT_EQ(r, 0.4f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, -1.0f);
    EXPECT_TRUE(flag);
}

class TpImageColorDialogTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        awActionFactory::instance()->registerAction(TpImageColorAction::sName(), &TpImageColorAction::createInstance);
        ASSERT_TRUE(controller.doFileNew(nullptr));
    }
    void TearDown() override
    {
        // The maker is static, so one left installed would supply this view to later tests.
        TpImageColorController::sInstallMaker(nullptr);
        WindowControllerFixture::TearDown();
    }
    // Adds one for each undo group of that name, and gives 0 when the document has no undo
    // manager. The tests compare counts before and after a command, so groups already present do
    // not matter.
    int groupsNamed(const char* name)
    {
        awUndo::Manager* undo = controller.document()->undoManager();
        int n = 0;
        for (int i = 0; undo && i < undo->getNumGroups(false); ++i)
            n += std::string(undo->getGroup(i)->getName()) == name;
        return n;
    }
    TpSketchMenuManager menus;
};

TEST_F(TpImageColorDialogTest, ApplyTwiceThenCancelLeavesTwoAdjustmentsAndZeroedSliders)
{
    // Static so that the maker and the script can reach it without a capture. It keeps its
    // contents between runs, hence the clear.
    static std::vector<int> brightnessAfterApply;
    brightnessAfterApply.clear();
    TpImageColorController::sInstallMaker([](TpImageColorController::eColorAdjustType kind) -> TpImageColorController* {
        auto* view = new RecordingImageColorView(kind);
        view->script = [](RecordingImageColorView& v) {
            v.onInitDialog();
            // Each round sets the slider anew, because Apply puts it back to 0. That keeps an
            // adjustment already applied from being counted again in the next one.
            for (int i = 0; i < 2; ++i) {
                v.updateBrightness(40);
                v.onApply();
                brightnessAfterApply.push_back(v.shown[TpImageColorController::eBrightness]);
            }
            // One request for each Apply: the layer has changed, so the view must fetch its pixels
            // again.
            EXPECT_EQ(v.recopies, 2);
            v.onCancel();
            return false;
        };
        return view;
    });
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eImageColorDialog));
    const int before = groupsNamed("AdjustColor");
    // The dialog ends as cancelled, yet both applied adjustments stay as undo groups: Cancel drops
    // only what has not been applied.
    EXPECT_FALSE(controller.onImageColorBC());
    EXPECT_EQ(groupsNamed("AdjustColor") - before, 2);
    EXPECT_EQ(brightnessAfterApply, (std::vector<int>{0, 0}));
}

TEST_F(TpImageColorDialogTest, OKWithValuesAddsOneActionAndOKAtZeroNone)
{
    // The script reads this when the dialog runs, so one installed maker serves both openings with
    // different values.
    static int brightness = 0;
    TpImageColorController::sInstallMaker([](TpImageColorController::eColorAdjustType kind) -> TpImageColorController* {
        auto* view = new RecordingImageColorView(kind);
        view->script = [](RecordingImageColorView& v) {
            v.onInitDialog();
            v.updateBrightness(brightness);
            return v.onOK();
        };
        return view;
    });
    const int before = groupsNamed("AdjustColor");
    brightness = 0;
    // OK at zero still counts as accepted, but leaves no undo group behind.
    EXPECT_TRUE(controller.onImageColorBC());
    EXPECT_EQ(groupsNamed("AdjustColor"), before);
    // The smallest step away from zero is enough to add an action, and exactly one.
    brightness = 1;
    EXPECT_TRUE(controller.onImageColorBC());
    EXPECT_EQ(groupsNamed("AdjustColor"), before + 1);
}
