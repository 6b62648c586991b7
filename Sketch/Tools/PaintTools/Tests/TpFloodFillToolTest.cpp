// The flood-fill tools on the real engine: the seed and tolerance a press gives, the layers that
// take no fill, the colour pad's share of the pen, the undo step and a replay under another zoom.

#include "PaintToolsTestSupport.h"

#include "TpBrush.h"
#include "TpFloodFillAction.h"
#include "TpFloodFillTool.h"
#include "TpUndoAction.h"
#include "awPlaybackManager.h"
#include "awUndoGroup.h"

#include <gtest/gtest.h>

#include <functional>

// Runs the fill tools through the pen signals and judges them by the layer's bytes. SetUp paints
// two flat regions and keeps a snapshot in m_twoRegions; later checks compare the layer with that
// snapshot, through changedHalves or byte for byte. Tool 6 fills by the current layer alone and
// tool 7 looks at all layers. A test activates a tool, sends the pen, then reads the layer, the
// recorded actions, the undo groups or the logs of the fake panels.
class TpFloodFillToolTest : public PaintToolsFixture {
protected:
    void registerTools() override { TpFloodFillTool::sRegister(); }
    void SetUp() override
    {
        PaintToolsFixture::SetUp();
        brush.meta[0] = {0.0f, 0.0f, 255.0f};
        m_twoRegions = paintTwoRegions();
        // An empty snapshot is a fatal failure here, so googletest skips the test body instead of
        // comparing against nothing.
        ASSERT_FALSE(m_twoRegions.empty());
    }
    void setZoom(float scale, float offsetX = 0.0f, float offsetY = 0.0f)
    {
        LayerStackTransform t;
        t.scaleX = t.scaleY = scale;
        t.offsetX = offsetX, t.offsetY = offsetY;
        // The matrix is rebuilt after the scale and offset are assigned and before the transform
        // is handed to the engine.
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }
    // How many pixels of the left and right halves changed.
    std::pair<int, int> changedHalves(const std::vector<unsigned char>& after) const
    {
        int left = 0, right = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Four bytes make a pixel, so the pixel at x 2, y 1 starts at (kWidth + 2) * 4.
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4u;
                // A pixel counts once however many of its four bytes differ.
                if (!std::equal(&after[i], &after[i] + 4, &m_twoRegions[i]))
                    ++(x < kWidth / 2 ? left : right);
            }
        return {left, right};
    }
    // Down and up at one point with no drag between them, so what changes comes from the press
    // alone.
    void press(float x, float y, float scale = 1.0f)
    {
        TpToolLink::sPenSignals().penDownSignal.send(pen(x, y, scale));
        TpToolLink::sPenSignals().penUpSignal.send(pen(x, y, scale));
    }
    std::vector<unsigned char> m_twoRegions;
};

// One class serves both rows: the all-layers flag and the name tell them apart, the icon does not.
TEST_F(TpFloodFillToolTest, IdentityOfTheTwoRowsAndTheirRegistration)
{
    auto* fill = tool<TpFloodFillTool>(6);
    auto* all = tool<TpFloodFillTool>(7);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(fill->allLayers());
    EXPECT_TRUE(all->allLayers());
    EXPECT_EQ(fill->getToolNameString(), awString::IString(L"FloodFillTool"));
    EXPECT_EQ(all->getToolNameString(), awString::IString(L"FloodFillAllTool"));
    EXPECT_EQ(all->getIconId(), awString::IString(L"modeIndicator_floodFill.png"));
    EXPECT_EQ(fill->getIconId(), all->getIconId());
}

TEST_F(TpFloodFillToolTest, TheSeedIsTheNearestScreenPixelHalvesUp)
{
    // The position is multiplied by the view scale and then rounded: 10.4 * 2 = 20.8 gives 21 and
    // 20.6 * 2 = 41.2 gives 41. The second row holds exact halves: 20.5 must give 21, which
    // rounding to even would turn into 20, and 41.5 must give 42.
    const struct {
        float x, y, scale;
        int sx, sy;
    } cases[] = {{10.4f, 20.6f, 2.0f, 21, 41}, {10.25f, 20.75f, 2.0f, 21, 42}, {3.0f, 4.0f, 1.0f, 3, 4}};
    for (const auto& c : cases) {
        int x = 0, y = 0;
        TpFloodFillTool::seedOf(pen(c.x, c.y, c.scale), x, y);
        EXPECT_EQ(x, c.sx) << c.x;
        EXPECT_EQ(y, c.sy) << c.y;
    }
}

TEST_F(TpFloodFillToolTest, APressFillsOneRegionInTheBrushColourAsOneUndoStep)
{
    painttools::DocumentUndo undo;
    ASSERT_NE(undo.manager(), nullptr);
    tools->activateTool(6);
    EXPECT_EQ(controller->currentCursor(), 14);
    EXPECT_EQ(panels.colorPad, std::vector<bool>{true});
    // Recording spans the press only, so the single recorded item checked below has to be the
    // fill.
    awPlaybackManager::instance()->startRecording();
    press(48.0f, 30.0f);
    awPlaybackManager::instance()->stopRecording();
    const std::vector<unsigned char> after = layerBytes();
    const auto [left, right] = changedHalves(after);
    // The press at x 48 lies in the right region. The left must stay untouched and the right must
    // change in full, up to its edges.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, kWidth * kHeight / 2);
    ASSERT_EQ(undo.manager()->getNumGroups(false), 1);
    awActionList& recorded = awPlaybackManager::instance()->getActions();
    ASSERT_EQ(recorded.numItems(), 1);
    EXPECT_EQ(recorded.at(0)->stringName(), awString::CString("FloodFill"));

    // The undo has to give back the exact bytes of the snapshot, not just a similar picture.
    TpUndoAction::OnUndo();
    EXPECT_TRUE(layerBytes() == m_twoRegions);
}

TEST_F(TpFloodFillToolTest, ToleranceIsTheFirstMetaParameterOver255)
{
    tools->activateTool(6);
    // Set after the tool was activated, so the test also shows that the tolerance is not fixed at
    // activation. 255 / 255 gives the 1.0 expected below.
    brush.meta[0].value = 255.0f;
    awPlaybackManager::instance()->startRecording();
    press(48.0f, 30.0f);
    awPlaybackManager::instance()->stopRecording();
    awActionList& recorded = awPlaybackManager::instance()->getActions();
    ASSERT_EQ(recorded.numItems(), 1);
    EXPECT_FLOAT_EQ(dynamic_cast<TpFloodFillAction*>(recorded.at(0))->tolerance(), 1.0f);
    const auto [left, right] = changedHalves(layerBytes());
    // The left half only has to change somewhere, while the right half must still change
    // completely.
    EXPECT_GT(left, 0) << "a full tolerance crosses into the red region";
    EXPECT_EQ(right, kWidth * kHeight / 2);
}

TEST_F(TpFloodFillToolTest, ReplayedUnderAnotherZoomFillsTheSamePixels)
{
    tools->activateTool(6);
    awPlaybackManager::instance()->startRecording();
    press(48.0f, 30.0f);
    awPlaybackManager::instance()->stopRecording();
    const std::vector<unsigned char> live = layerBytes();
    awActionList& recorded = awPlaybackManager::instance()->getActions();
    ASSERT_EQ(recorded.numItems(), 1);
    auto* action = dynamic_cast<TpFloodFillAction*>(recorded.at(0));
    ASSERT_NE(action, nullptr);
    // A fresh action built from the recorded one's five values, so nothing else of the live press
    // can help the replay.
    TpFloodFillAction replay(action->x(), action->y(), action->tolerance(), action->color(), action->fillFlag());

    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    // The start picture is written back directly, so the replay meets the same pixels as the live
    // press did.
    ASSERT_EQ(image->setTile3D(0, 0, 0, kWidth, kHeight, 1, m_twoRegions.data()), ilStatusOK);
    // At 200 % the live seed's screen point lies over the red half.
    setZoom(2.0f);
    // With scale 2 and no offset, screen x 48 falls on layer x 24, in the left half. A replay that
    // took its seed for a screen point would therefore fill the wrong region.
    ASSERT_TRUE(replay.performAction());
    EXPECT_TRUE(layerBytes() == live);
}

TEST_F(TpFloodFillToolTest, LayersThatTakeNoFillShowTheNotAllowedCursor)
{
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // In both rows set(true) makes the layer refuse the fill and set(false) makes it fillable
    // again, hence the negated flag for the hidden layer.
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } cases[] = {
        {"locked layer", [&](bool on) { PaintCore.SetLayerLocked(on, layer, PaintManager::kCurrentSlot); }},
        {"hidden layer", [&](bool on) { PaintCore.SetLayerActive(!on, layer, PaintManager::kCurrentSlot, 0); }},
    };
    tools->activateTool(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        // The hover comes first because the cursor is expected to change before any press.
        TpToolLink::sPenSignals().penMoveInAirSignal.send(pen(48.0f, 30.0f));
        EXPECT_EQ(controller->currentCursor(), 13);
        press(48.0f, 30.0f);
        EXPECT_TRUE(layerBytes() == m_twoRegions);
        // Restoring the layer lets the next row start from a fillable one, and the second hover
        // proves that the cursor comes back.
        c.set(false);
        TpToolLink::sPenSignals().penMoveInAirSignal.send(pen(48.0f, 30.0f));
        EXPECT_EQ(controller->currentCursor(), 14);
    }
}

TEST_F(TpFloodFillToolTest, TheColourPadTakesItsPenDownAndEveryDrag)
{
    tools->activateTool(7);
    panels.takes[TpPanelLink::eColorPadTarget] = true;
    TpToolLink::sPenSignals().penDownSignal.send(pen(48.0f, 30.0f));
    TpToolLink::sPenSignals().penDragSignal.send(pen(50.0f, 30.0f));
    TpToolLink::sPenSignals().penUpSignal.send(pen(50.0f, 30.0f));
    EXPECT_TRUE(layerBytes() == m_twoRegions);
    using P = TpPanelLink;
    // The exact list matters: the pen-down is offered as a hit test, the drag as a drag, and the
    // pen-up is not offered at all.
    const std::vector<std::pair<P::PenTarget, P::PenPhase>> offers{{P::eColorPadTarget, P::eHitTest},
                                                                    {P::eColorPadTarget, P::ePenDrag}};
    EXPECT_EQ(panels.offers, offers);
    // A drag after a fill fills nothing more.
    panels.takes[TpPanelLink::eColorPadTarget] = false;
    press(48.0f, 30.0f);
    const std::vector<unsigned char> filled = layerBytes();
    // The drag goes to x 10, in the other region, where a second fill would show.
    TpToolLink::sPenSignals().penDragSignal.send(pen(10.0f, 30.0f));
    EXPECT_TRUE(layerBytes() == filled);
    tools->activateTool(0);
    // Activation logged the true; switching to tool 0 must add one false and nothing more.
    EXPECT_EQ(panels.colorPad, (std::vector<bool>{true, false}));
}
