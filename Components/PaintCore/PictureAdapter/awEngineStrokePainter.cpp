/*
 * Paints strokes with the paint manager's brush and hands the result back as one flat image. A
 * stroke call names no stack, so the painter's slot has to be the current stack while strokes are
 * painted. sScratch sets that up on a new stack and records the stack and undo state it found; the
 * destructor puts both back.
 */
#include "awEngineStrokePainter.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilPixel.h"
#include "ilSPMemoryImg.h"

awEngineStrokePainter::awEngineStrokePainter(int slot) : m_slot(slot) {}

awEngineStrokePainter::~awEngineStrokePainter()
{
    // An open load scope must end first: its destructor resumes composites on m_slot, so the stack
    // has to be there still.
    m_loading.reset();
    if (!m_scratch)
        return;
    if (m_scratch->previous >= 0)
        PaintCore.SetCurrentLayerStack(m_scratch->previous);
    // The stack holds the only count on its viewer: deleting it ends the viewer too.
    PaintCore.DeleteLayerStack(m_slot);
    // Undo comes back last, so the deletion above still runs with undo suspended.
    PaintCore.SuspendUndo(m_scratch->undoWasSuspended);
}

std::unique_ptr<awEngineStrokePainter> awEngineStrokePainter::sScratch()
{
    Scratch state;
    state.previous = PaintCore.GetCurrentLayerStack();
    state.undoWasSuspended = PaintCore.SuspendUndo(true);
    ViewerParms parms;
    if (ViewerParms* current = state.previous >= 0 ? PaintCore.GetViewerParms(state.previous) : nullptr)
        parms = *current;
    const int scratch = PaintCore.AddLayerStack(parms);
    if (scratch < 0) {
        // Only the undo state has changed by now, so it is all there is to put back.
        PaintCore.SuspendUndo(state.undoWasSuspended);
        return nullptr;
    }
    PaintCore.SetCurrentLayerStack(scratch);
    (void)PaintCore.AddLayer(nullptr, nullptr, false, false, false, scratch, false, 0, 0, -2, true, false, false);
    std::unique_ptr<awEngineStrokePainter> painter(new awEngineStrokePainter(scratch));
    // Without this record the destructor would leave the scratch stack, the current stack and the
    // undo state as they are.
    painter->m_scratch = state;
    return painter;
}

void awEngineStrokePainter::canvasSize(int& width, int& height) const
{
    // The engine paints into the current stack, whose canvas the strokes are fitted to.
    int x = 0, y = 0;
    width = height = 0;
    PaintCore.GetCanvasBounds(x, y, width, height, PaintManager::kCurrentSlot);
}

void awEngineStrokePainter::beginLayers()
{
    // A second call without endLayers ends the open scope before the new one starts, so the new
    // scope saves the real undo state.
    m_loading.emplace(m_slot);
}

void awEngineStrokePainter::endLayers()
{
    m_loading.reset();
}

void awEngineStrokePainter::paintStroke(const std::vector<awStrokeSample>& samples, float squish, float angle)
{
    aw::vector<StrokePointData> points;
    for (const awStrokeSample& sample : samples) {
        StrokePointData point;
        point.x = sample.x;
        point.y = sample.y;
        point.pressure = sample.pressure;
        points.push_back(point);
    }
    PaintCore.drawPaintCorePath(points, squish, angle);
}

void awEngineStrokePainter::addLayerAbove()
{
    (void)PaintCore.AddLayer(nullptr, nullptr, false, false, true, m_slot, false, 0, 0, -2, true, false, false);
}

aw::Reference<ilSPMemoryImg> awEngineStrokePainter::flattened()
{
    int width = 0, height = 0;
    canvasSize(width, height);
    LayerStack* stack = PaintCore.GetLayerStack(m_slot);
    if (width == 0 || height == 0 || !stack)
        return nullptr;
    const ilSize size(width, height, 1, 4);
    stack->MergeAllLayers(false);
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(size, ilUChar, ilInterleaved));
    // Cleared first, so the result is defined even when there is no current layer to copy from.
    const unsigned char zeros[4] = {0, 0, 0, 0};
    (void)image->setFill(ilPixel(ilUChar, 4, zeros));
    if (Layer* merged = stack->GetCurrentLayerPtr())
        (void)image->copyTile3D(0, 0, 0, size.x, size.y, 1, merged->GetImage(), 0, 0, 0, nullptr, 1);
    return image;
}
