/*
 * Starts a flood fill where the pen goes down on a fillable layer, and shows through the cursor
 * whether the current layer can be filled. Pen-down, drag and hover are first offered to the
 * colour pad, and an event it takes goes no further. An accepted pen-down gathers the seed,
 * tolerance and paint colour and hands them to a recorded TpFloodFillAction. init and exit mirror
 * each other in the signal connections, the colour pad state and the palette icon.
 */
#include "TpFloodFillTool.h"

#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpFloodFillAction.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "PaintColor.h"
#include "PaintManager.h"
#include "awPlaybackManager.h"

#include <cmath>

namespace {

constexpr int kNotAllowedCursor = 13;
constexpr int kFloodFillCursor = 14;

bool offerToColorPad(TpPanelLink::PenPhase phase, const TpPenEvent& event)
{
    TpPanelLink* link = TpPanelLink::sInstalled();
    return link != nullptr && link->offerPen(TpPanelLink::eColorPadTarget, phase, event);
}

void setColorPadEnabled(bool on)
{
    if (TpPanelLink* link = TpPanelLink::sInstalled())
        link->setColorPadEnabled(on);
}

void setFillCursor(int id)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCurrentCursor(id);
}

awTool* makeFloodFillTool(const TpSketchToolManager::FactoryArgs& args)
{
    return new TpFloodFillTool(args.manager, args.fillAll);
}

} // namespace

TpFloodFillTool::TpFloodFillTool(TpSketchToolManager* manager, bool allLayers)
    : TpTool(manager), m_allLayers(allLayers)
{
}

TpFloodFillTool::~TpFloodFillTool() { m_signalClient.disconnectAll(); }

awString::IString TpFloodFillTool::getToolNameString() const
{
    return awString::IString(m_allLayers ? L"FloodFillAllTool" : L"FloodFillTool");
}

bool TpFloodFillTool::sRegister()
{
    // One factory serves both tool numbers; args.fillAll decides which of the two variants it
    // builds.
    TpSketchToolManager::sRegisterTool(6, &makeFloodFillTool);
    TpSketchToolManager::sRegisterTool(7, &makeFloodFillTool);
    return true;
}

bool TpFloodFillTool::init()
{
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.penMoveInAirSignal.connect(this, &TpFloodFillTool::OnPenMoveInAir, m_signalClient);
        pens.penDownSignal.connect(this, &TpFloodFillTool::OnPenDown, m_signalClient);
        pens.penUpSignal.connect(this, &TpFloodFillTool::OnPenUp, m_signalClient);
        pens.penDragSignal.connect(this, &TpFloodFillTool::OnPenDrag, m_signalClient);
        setHookedUpSignals(true);
    }
    DoCursor(0, 0);
    setColorPadEnabled(true);
    // The fill tools share the brush's palette item, shown as not active while they run.
    activeToolPaletteIcon(false);
    return true;
}

bool TpFloodFillTool::exit()
{
    // A proxy still open on the current slot is ended here, so that it does not outlive the tool.
    if (PaintCore.InProxy(PaintManager::kCurrentSlot))
        PaintCore.EndProxy(PaintManager::kCurrentSlot);
    setColorPadEnabled(false);
    m_signalClient.disconnectAll();
    setHookedUpSignals(false);
    activeToolPaletteIcon(true);
    return true;
}

bool TpFloodFillTool::currentLayerFillable()
{
    const int slot = PaintManager::kCurrentSlot;
    if (PaintCore.GetLayerCount(slot) <= 0)
        return false;
    const int layer = PaintCore.GetCurrentLayer(slot);
    // The index check comes first, so the layer queries never run with a negative index. Locked,
    // inactive and text layers are refused.
    return layer >= 0 && !PaintCore.isLayerLocked(layer, slot) && PaintCore.isLayerActive(layer, slot) &&
           !PaintCore.isTextLayer(layer, slot);
}

void TpFloodFillTool::DoCursor(float, float) { setFillCursor(currentLayerFillable() ? kFloodFillCursor : kNotAllowedCursor); }

void TpFloodFillTool::seedOf(const TpPenEvent& event, int& x, int& y)
{
    const float s = event.viewScale;
    // Rounds to a whole pixel after scaling: x 10.3 at scale 2 gives 20.6, plus 0.5 is 21.1, so
    // 21. trunc cuts towards zero, so a scaled -1.2 becomes 0.
    x = static_cast<int>(std::trunc(event.x * s + 0.5f));
    y = static_cast<int>(std::trunc(event.y * s + 0.5f));
}

void TpFloodFillTool::OnPenDown(const TpPenEvent& event)
{
    // The pad is asked before the layer test, so a press it takes fills nothing, whatever the
    // state of the layer.
    if (offerToColorPad(TpPanelLink::eHitTest, event))
        return;
    if (!currentLayerFillable())
        return;
    int sx = 0, sy = 0;
    seedOf(event, sx, sy);
    float tolerance = 0.0f;
    // The tolerance is meta parameter 0 over 255, so 51 becomes 0.2; without a brush link it stays
    // 0.
    if (TpBrushLink* brush = TpBrushLink::sInstalled())
        tolerance = brush->getMetaParameter(0) / 255.0f;
    PaintColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a brush the fill colour stays opaque black.
    if (TpBrush* tool = TpBrush::sTool()) {
        const float* rgba = tool->color();
        colour = PaintColor{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    std::int32_t cx = 0, cy = 0;
    TpFloodFillAction::sCanvasSeed(sx, sy, cx, cy);
    awPlaybackManager::instance()->addAction(new TpFloodFillAction(cx, cy, tolerance, colour, m_allLayers), true);
}

// The seed is taken at pen-down alone, so a drag serves only the pad and starts no further fill.
void TpFloodFillTool::OnPenDrag(const TpPenEvent& event) { (void)offerToColorPad(TpPanelLink::ePenDrag, event); }

void TpFloodFillTool::OnPenMoveInAir(const TpPenEvent& event)
{
    // The cursor is worked out again on each hover the pad leaves alone, so it follows a change of
    // layer or of its lock.
    if (!offerToColorPad(TpPanelLink::ePenMoveInAir, event))
        DoCursor(0, 0);
}
