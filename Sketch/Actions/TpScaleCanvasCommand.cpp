/*
 * Scales the canvas and its layers to a new pixel size, or changes just the resolution, as one
 * undoable step. performCommand checks its input, makes the command in the undo group and, when
 * the tiles differ, has a worker job scale the layers before commandDoIt applies the resolution
 * and the crop. Redraw stays blocked and the paint core's undo group stays set until the final
 * layer crop is over.
 */
#include "TpScaleCanvasCommand.h"

#include "Layer.h"
#include "LayerIterator.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"
#include "ProxyParameters.h"
#include "TpBlockRedrawCommand.h"
#include "TpCanvasLink.h"
#include "TpCommandSupport.h"
#include "TpDocumentManager.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"
#include "TpThreadedTaskScaleCanvas.h"
#include "TpXFormMatrix.h"
#include "awBusyCursor.h"
#include "awUtilAsyncTaskProgress.h"

TpScaleCanvasCommand::TpScaleCanvasCommand(awUndo::Group* group, const ilTile& oldTile, float oldResolution,
                                           TpUnits::ResolutionUnit oldUnit, const ilTile& newTile,
                                           float newResolution, TpUnits::ResolutionUnit newUnit)
    : TpCropCommand(group, oldTile, newTile, true), m_oldResolution(oldResolution), m_oldUnit(oldUnit),
      m_newResolution(newResolution), m_newUnit(newUnit)
{
}

bool TpScaleCanvasCommand::performCommand(const ilTile& oldTile, float oldResolution, TpUnits::ResolutionUnit oldUnit,
                                          const ilTile& newTile, float newResolution,
                                          TpUnits::ResolutionUnit newUnit, awUndo::Group* group)
{
    TpCanvasLink* view = TpCanvasLink::sInstalled();
    if (view == nullptr)
        return false;
    // A canvas without pixels has no scale factor (a division by zero): nothing to scale from or
    // to.
    if (oldTile.empty() || newTile.empty())
        return false;
    awBusyCursor busy;
    if (group == nullptr)
        group = TpCommandSupport::newGroup("ScaleCanvasCommand");
    if (group == nullptr)
        return false;
    const bool changes = !(oldTile == newTile);
    if (changes)
        new TpBlockRedrawCommand(group, nullptr, true, true);
    auto* command =
        new TpScaleCanvasCommand(group, oldTile, oldResolution, oldUnit, newTile, newResolution, newUnit);
    bool wasBlocked = false;
    if (changes) {
        // The former state is kept so that a caller who had already blocked redraw finds it still
        // blocked; the image refresh at the end is then left out too.
        wasBlocked = view->blockRedraw(true);
        TpPaintCoreCommand::setUndoGroup(group);
        // The factors of the canvas actually made (an invalid size was clamped), so that the
        // layers fill it.
        const ilTile& from = command->oldTile();
        const ilTile& to = command->newTile();
        // From 800 by 600 to 1200 by 600 the factors are 1.5 and 1.0, so the proportions may
        // change. The division is in floating point, as whole numbers would turn 1.5 into 1.
        TpThreadedTaskScaleCanvas job(static_cast<float>(to.nx) / static_cast<float>(from.nx),
                                      static_cast<float>(to.ny) / static_cast<float>(from.ny),
                                      PaintCore.GetCurrentLayerStack());
        (void)job.start();
        TpCommandSupport::markDocumentDirty();
    }
    const bool done = command->commandDoIt();
    if (changes) {
        // The undo group is still set here, so that paint records of this crop go with those of
        // the scaling; it must not be cleared earlier.
        cropLayersToCanvas(PaintManager::kCurrentSlot);
        TpPaintCoreCommand::setUndoGroup(nullptr);
        new TpBlockRedrawCommand(group, nullptr, false, true);
        if (!wasBlocked) {
            (void)view->blockRedraw(false);
            PaintCore.UpdateImagePlaneBits(true, true);
        }
    }
    return done;
}

// The test is on the stored pairs, not on the arguments, so a resize that keeps resolution and
// unit succeeds in both directions without needing a document.
bool TpScaleCanvasCommand::applyResolution(float resolution, TpUnits::ResolutionUnit unit)
{
    if (m_newResolution == m_oldResolution && m_newUnit == m_oldUnit)
        return true;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    if (document == nullptr)
        return false;
    (void)document->setResolution(resolution, unit);
    document->setDirty(true);
    return true;
}

bool TpScaleCanvasCommand::commandDoIt()
{
    // The resolution goes first: without a document the method stops before the crop part touches
    // the canvas.
    if (!applyResolution(m_newResolution, m_newUnit))
        return false;
    return sizeChanges() ? TpCropCommand::commandDoIt() : true;
}

bool TpScaleCanvasCommand::commandUndoIt()
{
    if (!applyResolution(m_oldResolution, m_oldUnit))
        return false;
    return sizeChanges() ? TpCropCommand::commandUndoIt() : true;
}

// At the limits, 0.5 still gives minify 1 and 0.49 gives 2, while 2.0 already gives magnify 2 and
// 1.99 gives 1. At most one of the two is 2.
void TpScaleCanvasCommand::sFilterMethods(float scaleX, int& minify, int& magnify)
{
    minify = scaleX < 0.5f ? 2 : 1;
    magnify = scaleX >= 2.0f ? 2 : 1;
}

void TpScaleCanvasCommand::scaleLayers(float sx, float sy, int canvas, awUtil::AsyncTaskProgress* progress)
{
    int slot = canvas;
    LayerStack* stack = PaintCore.LayerStackFromHandle(slot);
    if (stack == nullptr)
        return;
    if (PaintCore.InProxy(slot))
        PaintCore.EndProxy(slot);

    int x = 0, y = 0, width = 0, height = 0;
    PaintCore.GetCanvasBounds(x, y, width, height, slot);
    int offsetX = 0, offsetY = 0;
    PaintCore.GetLayerStackOffset(offsetX, offsetY, slot);
    // The fixed point of the scaling is half the size plus the canvas origin plus the stack
    // offset: a width of 800 at x 10 with an offset of 5 gives 415.
    const float cx = static_cast<float>(width) * 0.5f + static_cast<float>(x) + static_cast<float>(offsetX);
    const float cy = static_cast<float>(height) * 0.5f + static_cast<float>(y) + static_cast<float>(offsetY);
    const LayerStackTransform t = TpXFormMatrix::scaleMatrix(cx, cy, sx, sy).asLayerStackTransform();
    int minify = 1, magnify = 1;
    sFilterMethods(t.scaleX, minify, magnify);

    LayerIterator it;
    it.m_stackSlot = slot;
    it.Reset();
    const int layers = it.m_count;
    // The task size on each axis is the larger of the old and the scaled one: a width of 800 gives
    // 1200 for a factor of 1.5 and stays 800 for 0.5.
    if (progress != nullptr)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(
            sx > 1.0f ? static_cast<int>(static_cast<float>(width) * sx) : width,
            sy > 1.0f ? static_cast<int>(static_cast<float>(height) * sy) : height, layers));

    // The loop makes each layer current in turn, so the layer that was current is remembered and
    // set again afterwards.
    const int remembered = PaintCore.GetCurrentLayer(slot);
    int layerSlot = 0, index = 0, done = 0;
    // The iteration ends at the handle for kNoLayer, not at a null pointer.
    for (void* handle; (handle = it.Next(layerSlot, index)) != Layer::sHandleFromId(Layer::kNoLayer);) {
        (void)PaintCore.SetCurrentLayer(index, slot, false, false);
        if (Layer* layer = stack->GetLayerFromHandle(handle)) {
            // The record must be made before XFormImageLayers below, while the layer's images
            // still hold the unscaled pixels that undo needs.
            aw::Reference<PntUndoStroke> record(new PntUndoStroke(&PaintCore, slot, index, stack, layer,
                                                                  layer->GetImage(), layer->GetStencilImage(),
                                                                  "SidStroke"));
            if (PntUndoDatabase* list = PntUndoDB())
                (void)list->AddUndoOperation(record);
        }
        ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
        int indices[1] = {index};
        PaintCore.BeginProxy(parameters, 1, indices, slot);
        PaintCore.EndProxy(slot);
        int bx = 0, by = 0, bw = 0, bh = 0;
        PaintCore.GetLayerBounds(bx, by, bw, bh, false, index, slot, false);
        // A layer with neither width nor height is not transformed, yet it counts as done below,
        // so the progress still reaches its end.
        if (bw > 0 || bh > 0) {
            PaintCore.SetCurrentLayerPivot(LayerPivot{0.0f, 0.0f, true}, index, slot);
            PaintCore.XFormImageLayers(t, 1, indices, static_cast<FilterMethod>(minify),
                                       static_cast<FilterMethod>(magnify), slot, false);
        }
        ++done;
        // Four layers report 0.245, 0.49, 0.735 and 0.98; the step to 1.0 comes once the
        // remembered layer is current again.
        if (progress != nullptr)
            progress->set(static_cast<float>(done) * 0.98f / static_cast<float>(layers));
    }
    (void)PaintCore.SetCurrentLayer(remembered, slot, false, false);
    if (progress != nullptr)
        progress->set(1.0f);
}
