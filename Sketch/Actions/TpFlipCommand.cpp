/*
 * Crops to the canvas, then flips either the current layer or the whole stack, all in one undo
 * group. The paint core is pointed at that group while it works, so its records land there and do
 * the undoing. Afterwards the screen is refreshed.
 */
#include "TpFlipCommand.h"

#include "Layer.h"
#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpCropCommand.h"
#include "TpPaintCoreCommand.h"
#include "awBusyCursor.h"

#include <cstdio>

TpFlipCommand::TpFlipCommand(awUndo::Group* group, bool vertical, bool layerOnly)
    : awUndo::Command(group, nullptr), m_vertical(vertical), m_layerOnly(layerOnly)
{
}

bool TpFlipCommand::performCommand(bool vertical, bool layerOnly)
{
    awBusyCursor busy;
    awUndo::Group* group = TpCommandSupport::newGroup("FlipCommand");
    if (group == nullptr)
        return false;
    TpPaintCoreCommand::setUndoGroup(group);
    auto* command = new TpFlipCommand(group, vertical, layerOnly);
    const ilTile tile = TpCropCommand::sCanvasTile();
    // The returned value must go back to RestoreProcessedImageBrushes once the flip is done.
    const std::uint16_t brushes = PaintCore.SuspendProcessedImageBrushes();
    void* current = Layer::sHandleFromId(Layer::kCurrentLayer);
    if (layerOnly) {
        PaintCore.CropLayer(tile, current, true);
        // Exactly one axis is set: vertical true gives false, true and vertical false gives true,
        // false.
        PaintCore.FlipImageLayer(!vertical, vertical, true, current);
    } else {
        std::printf("FlipCommand::performCommand -- canvas\n");
        std::fflush(stdout);
        TpCropCommand::sCropEveryLayer(tile, false);
        PaintCore.FlipCanvas(!vertical, vertical, PaintCore.GetCurrentLayerStack());
    }
    PaintCore.RestoreProcessedImageBrushes(brushes);
    // Cleared so that later paint records do not join this finished group.
    TpPaintCoreCommand::setUndoGroup(nullptr);
    const int slot = PaintCore.GetCurrentLayerStack();
    PaintCore.DamageScreenRegion(PaintCore.GetCanvasScrnBounds(slot), true, slot);
    PaintCore.ForceUpdate();
    return command->commandDoIt();
}
