// The colour pad and its controller: colours from elsewhere (the controller's own ignored), the
// pick button, the resets, showing and hiding with the palette, the composed pad picture, and,
// through the panel link, the one recorded "ChangeColor" of a palette pick or a puck drag.

#include "ColorTestSupport.h"
#include "HotkeyTestTools.h"

#include "TpColorPad.h"

#include "ActionTestSupport.h"
#include "TpBrushLink.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"
#include "awActionList.h"
#include "awBrushPreset.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

class ColorBrushLink final : public TpBrushLink {
public:
    const awBrushPreset& GetBrushPreset() override { return preset; }
    void setColor(const PaintColor& c) override { colours.push_back(c); }
    awBrushPreset preset = awBrushPreset::pencil2B;
    std::vector<PaintColor> colours;
};

class TpColorPadTest : public ColorCanvasFixture {
protected:
    void SetUp() override
    {
        ColorCanvasFixture::SetUp();
        *awUserPreferenceBool::sCreate(L"Color Pad Visibility", true) = true;
        TpBrushLink::sInstall(&brush);
        TpPanelLinkRouter::sRouter().clear();
        TpColorPad::sInstallPanelPart(true);
        TpPanelLinkRouter::sInstall();
        hotkeytools::registerHotkeyTools();
        tools = TpSketchToolManager::instance();
        // The brush tool's first enabling makes the pad, shown as its preference says.
        TpPanelLink::sInstalled()->setPadsEnabled(true);
        pad = TpColorPad::existing();
        ASSERT_NE(pad, nullptr);
        pad->compressor().setCompress(false);
        pad->layout(TpView::Position(200, 200));
    }
    void TearDown() override
    {
        TpColorPad::sDestroyInstance();
        TpColorPad::sInstallPanelPart(false);
        TpPanelLinkRouter::sUninstall();
        TpPanelLinkRouter::sRouter().clear();
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpBrushLink::sInstall(nullptr);
        ColorCanvasFixture::TearDown();
    }
    TpPenEvent at(float x, float y) const
    {
        return pen(static_cast<float>(pad->getPos().x) + x, static_cast<float>(pad->getPos().y) + y);
    }
    bool offer(TpPanelLink::PenPhase phase, const TpPenEvent& event)
    {
        return TpPanelLink::sInstalled()->offerPen(TpPanelLink::eColorPadTarget, phase, event);
    }
    // A click on the puck through the link: the palette opens.
    void openPalette()
    {
        ASSERT_TRUE(offer(TpPanelLink::ePenDown, at(47, 47)));
        ASSERT_TRUE(offer(TpPanelLink::ePenUp, at(47, 47)));
        ASSERT_TRUE(pad->palette()->visible());
    }
    // The palette-relative point (dx, dy) from its centre, as an event.
    TpPenEvent paletteAt(float dx, float dy) const
    {
        TpColorPalette* palette = pad->palette();
        return pen(static_cast<float>(palette->getPos().x + palette->centre().x) + dx,
                   static_cast<float>(palette->getPos().y + palette->centre().y) + dy);
    }
    int recordedChangeColors() const
    {
        awActionList& recorded = awPlaybackManager::instance()->getActions();
        int n = 0;
        for (int i = 0; i < recorded.numItems(); ++i)
            n += recorded.at(i)->stringName() == awString::CString("ChangeColor") ? 1 : 0;
        return n;
    }

    actiontest::ScopedActionSeams seams;
    ColorBrushLink brush;
    TpSketchToolManager* tools = nullptr;
    TpColorPad* pad = nullptr;
};

TEST_F(TpColorPadTest, ColoursFromElsewhereExceptTheControllersOwn)
{
    const PaintColor red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f};
    TpColorPadController* controller = TpColorPadController::theOne();
    controller->notifyColorChanged(red, controller);
    EXPECT_NE(pad->puck()->currentColor(), red);
    int eyedropper = 0;
    for (const auto& [source, colour] : {std::pair<void*, PaintColor>{&eyedropper, red}, {nullptr, green}}) {
        controller->notifyColorChanged(colour, source);
        EXPECT_EQ(pad->puck()->currentColor(), colour);
        EXPECT_EQ(pad->palette()->workingRGB(), colour);
    }
    // Eyedropper samples reach the pad through the link.
    TpPanelLink::sInstalled()->notifyEyedropperSample(red, &eyedropper);
    EXPECT_EQ(pad->puck()->currentColor(), red);
}

TEST_F(TpColorPadTest, ThePadPictureShowsTheDisc)
{
    pad->setColor(PaintColor{0.0f, 0.0f, 1.0f, 1.0f});
    ilSPMemoryImg* image = pad->padImage(TpView::eShown);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixel(image, 47, 47), 0xFFFF0000u);
    EXPECT_EQ(controller->getLayerStackViewer()->colorPadImage(), image) << "the viewer has the pad's picture";
}

TEST_F(TpColorPadTest, ThePickButtonClosesThePaletteAndStartsTheEyedropper)
{
    openPalette();
    EXPECT_FALSE(pad->puck()->visible());
    TpImageView* button = pad->palette()->pickButton();
    const TpPenEvent onButton = pen(static_cast<float>(button->getPos().x + 5), static_cast<float>(button->getPos().y + 5));
    ASSERT_TRUE(button->onHitTest(onButton));
    (void)offer(TpPanelLink::ePenDown, onButton);
    (void)offer(TpPanelLink::ePenUp, onButton);
    EXPECT_FALSE(pad->palette()->visible());
    EXPECT_TRUE(pad->puck()->visible());
    ASSERT_NE(tools->currentTool(), nullptr);
    EXPECT_EQ(tools->currentTool()->getToolName(), 9);
}

TEST_F(TpColorPadTest, ResetsOfColoursAndWindowLayoutRestorePlaceAndVisibility)
{
    const auto position = [] { return *awUserPreferencePoint::sCreate(L"Color Pad Position", TpColorPad::kDefaultPosition); };
    const auto visibility = [] { return *awUserPreferenceBool::sCreate(L"Color Pad Visibility", true); };
    for (int kind : {1, 4, 8, 2, 16}) {
        SCOPED_TRACE(kind);
        pad->layout(TpView::Position(150, 120));
        *awUserPreferenceBool::sCreate(L"Color Pad Visibility", true) = false;
        ASSERT_EQ(position().x, 150);
        pad->OnToResetData(static_cast<awPersistentData::PrefResetType>(kind));
        const bool resets = kind == 2 || kind == 16;
        EXPECT_EQ(position().x, resets ? 192 : 150);
        EXPECT_EQ(position().y, resets ? 32767 : 120);
        EXPECT_EQ(visibility(), resets);
    }
}

TEST_F(TpColorPadTest, HidingHidesThePaletteShowingShowsOnlyThePuck)
{
    openPalette();
    ASSERT_TRUE(TpServiceLink::sIsShown(TpServiceLink::eColorPad));
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eColorPad)); // the Window menu's item
    EXPECT_FALSE(pad->visible());
    EXPECT_FALSE(pad->palette()->visible());
    EXPECT_FALSE(pad->puck()->visible());
    EXPECT_FALSE(*awUserPreferenceBool::sCreate(L"Color Pad Visibility", true));
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eColorPad));
    EXPECT_TRUE(pad->visible());
    EXPECT_TRUE(pad->puck()->visible());
    EXPECT_FALSE(pad->palette()->visible());
}

TEST_F(TpColorPadTest, APalettePickIsRecordedOnceAndItsEchoIgnored)
{
    awPlaybackManager::instance()->startRecording();
    openPalette();
    EXPECT_TRUE(offer(TpPanelLink::eHitTest, paletteAt(45, 0)));
    EXPECT_TRUE(offer(TpPanelLink::ePenDown, paletteAt(45, 0)));
    EXPECT_TRUE(offer(TpPanelLink::ePenDrag, paletteAt(0, 45)));
    EXPECT_TRUE(offer(TpPanelLink::ePenUp, paletteAt(0, 45)));
    awPlaybackManager::instance()->stopRecording();
    EXPECT_EQ(recordedChangeColors(), 1);
    ASSERT_EQ(brush.colours.size(), 1u) << "the paint colour is the pick";
    const PaintColor picked = pad->palette()->workingRGB();
    EXPECT_EQ(brush.colours[0], picked);
    EXPECT_EQ(pad->puck()->currentColor(), picked);
    EXPECT_FALSE(offer(TpPanelLink::eHitTest, at(300, 300))) << "away from the pad";
}

TEST_F(TpColorPadTest, APuckDragIsRecordedOnce)
{
    pad->setColor(PaintColor{0.5f, 0.25f, 0.25f, 1.0f});
    awPlaybackManager::instance()->startRecording();
    ASSERT_TRUE(offer(TpPanelLink::ePenDown, at(47, 47)));
    for (int i = 1; i <= 30; ++i)
        (void)offer(TpPanelLink::ePenDrag, at(47, 47 + 2.0f * static_cast<float>(i)));
    (void)offer(TpPanelLink::ePenUp, at(47, 107));
    awPlaybackManager::instance()->stopRecording();
    EXPECT_EQ(recordedChangeColors(), 1);
    ASSERT_EQ(brush.colours.size(), 1u);
    EXPECT_GT(brush.colours[0].r, 0.5f) << "lighter";
    EXPECT_FALSE(pad->palette()->visible()) << "a drag is no click";
}

TEST_F(TpColorPadTest, DisabledThePadTakesNoPen)
{
    TpPanelLink::sInstalled()->setColorPadEnabled(false);
    EXPECT_FALSE(offer(TpPanelLink::eHitTest, at(47, 47)));
    EXPECT_FALSE(offer(TpPanelLink::ePenDown, at(47, 47)));
    TpPanelLink::sInstalled()->setColorPadEnabled(true);
    EXPECT_TRUE(offer(TpPanelLink::eHitTest, at(47, 47)));
}

TEST_F(TpColorPadTest, WithoutPicturesThePadStillTakesColoursAndClicks)
{
    TpColorPad::sDestroyInstance();
    pictures.missing = true;
    TpPanelLink::sInstalled()->setPadsEnabled(true);
    pad = TpColorPad::existing();
    ASSERT_NE(pad, nullptr);
    pad->compressor().setCompress(false);
    EXPECT_TRUE(pad->visible());
    EXPECT_EQ(pad->padImage(TpView::eShown), nullptr);
    const PaintColor red{1.0f, 0.0f, 0.0f, 1.0f};
    TpColorPadController::theOne()->notifyColorChanged(red, nullptr);
    EXPECT_EQ(pad->puck()->currentColor(), red);
    EXPECT_EQ(pad->puck()->getImage(), nullptr);
    openPalette();
    EXPECT_TRUE(offer(TpPanelLink::ePenDown, paletteAt(0, 20)));
    EXPECT_TRUE(offer(TpPanelLink::ePenUp, paletteAt(0, 20)));
    EXPECT_EQ(brush.colours.size(), 1u);
}

TEST_F(TpColorPadTest, TheHoverPictureOverTheCloseButtonAlsoShowsTheDisc)
{
    pad->setColor(PaintColor{0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(offer(TpPanelLink::ePenMoveInAir, at(82, 84)));
    ASSERT_EQ(pad->state(), TpView::eHovered);
    ilSPMemoryImg* hover = pad->padImage(TpView::eHovered);
    ASSERT_NE(hover, nullptr);
    EXPECT_NE(hover, pad->padImage(TpView::eShown)) << "a picture of its own";
    EXPECT_EQ(pixel(hover, 47, 47), 0xFF00FF00u);
}

// The pointer resting over each part of the pad names what it does, through the canvas's
// tooltip; leaving the pad takes the tooltip down, and a press takes it down until the next hover.
TEST_F(TpColorPadTest, EachPartOfThePadNamesWhatItDoes)
{
    ASSERT_EQ(TpZazevaDeroController::currentZazevaDeroController(), controller.get());
    const struct {
        float x, y;
        const char* tip;  // null: none shown
    } cases[] = {{47, 47, "Paint color: click for the palette"},
                 {47, 88, "Drag the ring to move the pad"},
                 {82, 84, "Close"},
                 {47, 47, "Paint color: click for the palette"},
                 {200, 200, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        (void)offer(TpPanelLink::ePenMoveInAir, at(c.x, c.y));
        EXPECT_EQ(controller->toolTipShown(), c.tip != nullptr);
        if (c.tip != nullptr) {
            EXPECT_EQ(std::string(controller->toolTip().asUTF8()), c.tip);
        }
    }
    (void)offer(TpPanelLink::ePenMoveInAir, at(47, 47));
    ASSERT_TRUE(controller->toolTipShown());
    controller->hideToolTip(false);  // as a press does on the screen
    ASSERT_TRUE(offer(TpPanelLink::ePenDown, at(47, 47)));
    ASSERT_TRUE(offer(TpPanelLink::ePenUp, at(47, 47)));
    ASSERT_TRUE(pad->palette()->visible());
    pad->palette()->setVisible(false);
    (void)offer(TpPanelLink::ePenMoveInAir, at(47, 47));
    EXPECT_TRUE(controller->toolTipShown()) << "named again after the press";
}

// The window system takes a tooltip down by itself when the pointer leaves the canvas for a pane
// (the canvas sees no move off the pad): back over the same part, the pad names it again.
TEST_F(TpColorPadTest, APartNamesItselfAgainAfterTheWindowSystemHidItsTip)
{
    for (const auto& part : {std::pair{47.0f, 88.0f}, std::pair{47.0f, 47.0f}}) {
        (void)offer(TpPanelLink::ePenMoveInAir, at(part.first, part.second));
        ASSERT_TRUE(controller->toolTipShown());
        const std::string tip = controller->toolTip().asUTF8();
        controller->hideToolTip(false);
        (void)offer(TpPanelLink::ePenMoveInAir, at(part.first + 1.0f, part.second));
        EXPECT_TRUE(controller->toolTipShown()) << tip;
        EXPECT_EQ(std::string(controller->toolTip().asUTF8()), tip);
    }
}

// The open palette names each of its parts under the pointer (the pick button over the swatch
// band it sits on), and nothing where a click does nothing; once it is closed the pad's own
// names come back.
TEST_F(TpColorPadTest, EachPartOfTheOpenPaletteNamesWhatItDoes)
{
    openPalette();
    const struct {
        float dx, dy;     // from the palette's centre, points
        const char* tip;  // null: none shown
    } cases[] = {{0, 0, "Saturation and lightness: drag"},
                 {46, 0, "Hue: drag around the ring"},
                 {-15, 15, "Saturation and lightness: drag"},
                 {0, 46, "Hue: drag around the ring"},
                 {0, -35, nullptr},  // between the diamond and the ring
                 {60, 0, "Color before (left) and new (right)"},
                 {0, -61, "Pick a color from the canvas"},
                 {-60, 0, "Color before (left) and new (right)"},
                 {0, 70, nullptr}};  // off the palette
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        (void)offer(TpPanelLink::ePenMoveInAir, paletteAt(c.dx, c.dy));
        EXPECT_EQ(controller->toolTipShown(), c.tip != nullptr);
        if (c.tip != nullptr) {
            EXPECT_EQ(std::string(controller->toolTip().asUTF8()), c.tip);
            EXPECT_LE(std::string(c.tip).size(), 40u);
        }
    }
    pad->palette()->setVisible(false);
    pad->onClose();
    (void)offer(TpPanelLink::ePenMoveInAir, at(200, 200));
    (void)offer(TpPanelLink::ePenMoveInAir, at(47, 47));
    ASSERT_TRUE(controller->toolTipShown());
    EXPECT_EQ(std::string(controller->toolTip().asUTF8()), "Paint color: click for the palette");
}

TEST_F(TpColorPadTest, AResolutionChangeComposesThePicturesAnew)
{
    pad->setColor(PaintColor{0.0f, 0.0f, 1.0f, 1.0f});
    const std::size_t loads = pictures.loads.size();
    pad->OnResolutionChanged();
    EXPECT_GT(pictures.loads.size(), loads) << "the pictures are loaded again";
    ilSPMemoryImg* image = pad->padImage(TpView::eShown);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixel(image, 47, 47), 0xFFFF0000u) << "with the disc in the pad's colour";
}

TEST_F(TpColorPadTest, APenDownBesideTheFadingPaletteClosesItAtOnce)
{
    openPalette();
    // A pen-down beside the palette while no fade runs leaves it open.
    (void)offer(TpPanelLink::ePenDown, at(120, 40));
    (void)offer(TpPanelLink::ePenUp, at(120, 40));
    EXPECT_TRUE(pad->palette()->visible());
    // Hovering away starts the fade; a pen-down beside it then closes it at once.
    (void)offer(TpPanelLink::ePenMoveInAir, at(300, 300));
    ASSERT_TRUE(pad->palette()->fadeTimerRunning());
    pad->palette()->onFadingTimer();
    const TpPenEvent corner = at(120, 40);
    ASSERT_FALSE(pad->palette()->onHitTest(corner));
    (void)offer(TpPanelLink::ePenDown, corner);
    (void)offer(TpPanelLink::ePenUp, corner);
    EXPECT_FALSE(pad->palette()->visible());
    EXPECT_TRUE(pad->puck()->visible());
}

namespace {

// The brush-resize pad as the router sees it: a rectangle of the view that takes the pen.
class BrushPadStandIn final : public TpPanelLink {
public:
    explicit BrushPadStandIn(float right) : m_right(right) {}
    std::vector<TpPanelLink::PenPhase> offered;
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override
    {
        if (target != eBrushResizePadTarget || event.x >= m_right)
            return false;
        if (phase != eHitTest)
            offered.push_back(phase);
        return true;
    }

private:
    float m_right;
};

} // namespace

// The open palette's left edge lies over the brush-resize pad beside the colour pad and is drawn
// over it: a press there, offered to the brush pad first as the canvas offers it, reaches the
// palette's hue ring, and the brush pad sees nothing of it.
TEST_F(TpColorPadTest, APressWhereThePaletteLiesOverTheBrushPadReachesThePalette)
{
    openPalette();
    TpColorPalette* palette = pad->palette();
    // The hue ring's leftmost point lies within the brush pad's rectangle.
    const TpPenEvent ringLeft = paletteAt(-46, 0);
    BrushPadStandIn brushPad(ringLeft.x + 5.0f);
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushResizePad, &brushPad);
    pad->setColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
    palette->setColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
    const auto pressAndLift = [&](const TpPenEvent& down, const TpPenEvent& drag) {
        for (const auto& [phase, event] : {std::pair{TpPanelLink::ePenDown, down}, std::pair{TpPanelLink::ePenDrag, drag},
                                           std::pair{TpPanelLink::ePenUp, drag}})
            if (!TpPanelLink::sInstalled()->offerPen(TpPanelLink::eBrushResizePadTarget, phase, event)) {
                EXPECT_TRUE(offer(phase, event)) << "the palette takes phase " << phase;
            }
    };
    // A press on the ring there, then a drag along it.
    pressAndLift(ringLeft, paletteAt(-40, 20));
    EXPECT_TRUE(brushPad.offered.empty()) << "the brush pad drawn below took " << brushPad.offered.size() << " phases";
    EXPECT_TRUE(palette->visible());
    const PaintColor turned = palette->workingRGB();
    EXPECT_GT(std::abs(turned.g - 0.0f) + std::abs(turned.b - 0.0f), 0.1f) << "the ring turned the hue away from red";
    // Beside the palette the brush pad keeps its press.
    const TpPenEvent beside = pen(static_cast<float>(palette->getPos().x) - 5.0f, ringLeft.y);
    EXPECT_TRUE(TpPanelLink::sInstalled()->offerPen(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenDown, beside));
    EXPECT_TRUE(TpPanelLink::sInstalled()->offerPen(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenUp, beside));
    EXPECT_EQ(brushPad.offered.size(), 2u);
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushResizePad, nullptr);
}
