// Changing back to the brush, on the real engine with the real brush and fill tools on a memory
// canvas, by each route a person has: s (the last brush, as the hotkey and the marking menu run
// it), a brush chosen from the menu or the palette, the tool strip; from the fill tools and from
// other tools; with and without an undo in between. The pointer rests over the canvas, so the
// change shows the brush preview there, then leaves. No change alters the layer's pixels or the
// undo and redo steps.

#include "PaintToolsTestSupport.h"

#include "TpBrush.h"
#include "TpChangeBrushAction.h"
#include "TpFloodFillTool.h"
#include "TpLastBrushAction.h"
#include "TpUndoAction.h"
#include "awPlaybackManager.h"

#include <gtest/gtest.h>

class TpToolSwitchTest : public PaintToolsFixture {
protected:
    void registerTools() override
    {
        TpFloodFillTool::sRegister();
        TpBrush::sRegister();
    }
};

TEST_F(TpToolSwitchTest, NoRouteBackToTheBrushPaintsOrTakesAnUndoStep)
{
    painttools::DocumentUndo undo;
    ASSERT_NE(undo.manager(), nullptr);
    enum class Route { eLastBrush, eChosenBrush, eToolStrip };
    const struct {
        const char* name;
        int from;
        bool fill, undoFill;
        Route route;
    } rows[] = {
        {"fill, s", 6, true, false, Route::eLastBrush},
        {"fill, undo, s", 6, true, true, Route::eLastBrush},
        {"fill all layers, s", 7, true, false, Route::eLastBrush},
        {"fill, brush from the palette", 6, true, false, Route::eChosenBrush},
        {"fill, undo, brush from the menu", 6, true, true, Route::eChosenBrush},
        {"fill, tool strip", 6, true, false, Route::eToolStrip},
        {"fill all layers, undo, tool strip", 7, true, true, Route::eToolStrip},
        {"eyedropper, s", eToolEyedropper, false, false, Route::eLastBrush},
        {"pan and zoom, tool strip", eToolPanZoom, false, false, Route::eToolStrip},
        {"fill without filling, s", 6, false, false, Route::eLastBrush},
    };
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tools->activateTool(eToolBrush);
        TpBrush* brushTool = TpBrush::sTool();
        ASSERT_NE(brushTool, nullptr);
        brushTool->setColor(black);
        ASSERT_FALSE(paintTwoRegions().empty());
        PaintCore.UpdateImagePlaneBits(true, true);
        tools->activateTool(static_cast<unsigned>(row.from));
        if (row.fill) {
            TpToolLink::sPenSignals().penDownSignal.send(pen(48.0f, 30.0f));
            TpToolLink::sPenSignals().penUpSignal.send(pen(48.0f, 30.0f));
        }
        if (row.undoFill)
            TpUndoAction::OnUndo();
        // The colour of the preview differs from the fill's, the pointer rests on the fill.
        brushTool->setColor(green);
        controller->penMoveInView(pen(48.0f, 30.0f));
        const std::vector<unsigned char> layer = layerBytes();
        const int steps = undo.manager()->getNumGroups(false);
        const int redoSteps = undo.manager()->getNumGroups(true);

        switch (row.route) {
        case Route::eLastBrush: {
            const bool fromFill = row.from == 6 || row.from == 7;
            awPlaybackManager::instance()->addAction(new TpLastBrushAction(fromFill), true);
            tools->activateTool(fromFill ? TpSketchToolManager::toolForSelectedBrush() : static_cast<unsigned>(eToolBrush));
            break;
        }
        case Route::eChosenBrush:
            awPlaybackManager::instance()->addAction(new TpChangeBrushAction(TpBrush::queueHead()), true);
            tools->activateTool(eToolBrush);
            break;
        case Route::eToolStrip:
            tools->activateTool(eToolBrush);
            break;
        }
        ASSERT_EQ(tools->currentTool()->getToolName(), eToolBrush);
        tools->fakeMoveInAirEvent();
        EXPECT_TRUE(PaintCore.m_previewProxyPending) << "the brush shows its preview at the pointer";
        TpToolLink::sPenSignals().penExitSignal.send();

        EXPECT_TRUE(layerBytes() == layer) << "the layer's pixels";
        EXPECT_EQ(undo.manager()->getNumGroups(false), steps) << "no undo step";
        EXPECT_EQ(undo.manager()->getNumGroups(true), redoSteps) << "the redo steps";
    }
}
