#pragma once
// Canvas size (crop): the canvas takes a new tile. The command carries what the paint records do
// not: the canvas bounds (through the display image's size), the layer stack's offset and its
// view transform, moved so the picture stays in place. The layers are cropped to the canvas by
// paint records in the same group, after the command, so undo brings the pixels back first.
//
// Also the base of the grow and scale commands, and home of the canvas helpers they share.

#include "awUndoCommand.h"
#include "ilTile.h"

class TpCropCommand : public awUndo::Command {
public:
    // An invalid new size (for the engine's limits) is cut to 6400 per side over the limit;
    // unless growth is allowed the new tile is then cut to its intersection with the old one.
    TpCropCommand(awUndo::Group* group, const ilTile& oldTile, const ilTile& newTile, bool allowGrowth);

    // Opens "CropCommand" unless a group is given (false without an undo manager), applies the
    // crop and crops every layer to the new canvas in the group.
    static bool performCommand(const ilTile& oldTile, const ilTile& newTile, bool allowGrowth, awUndo::Group* group);

    bool commandDoIt() override;
    bool commandUndoIt() override;

    const ilTile& oldTile() const { return m_oldTile; }
    const ilTile& newTile() const { return m_newTile; }

    // Crops every layer of the canvas (-2: the current one, else made current) to its tile, each
    // made current without update; the current layer is made current again after.
    static void cropLayersToCanvas(int canvas);
    // A new display image of that size for the current canvas; the view renews its textures.
    static void resizeCanvasImage(int width, int height);
    // Moves the current layer stack's offset by (-dx, -dy).
    static void updateImageOffset(int dx, int dy);
    // The current canvas's tile: (x, y, 0, width, height, 1).
    static ilTile sCanvasTile();
    // Every layer of the current canvas made current in turn (with or without update) and cropped
    // to tile; the layer current before is made current again (with update).
    static void sCropEveryLayer(const ilTile& tile, bool updateEach);

    static constexpr int kClampedSide = 6400;

protected:
    // O to N (forward) or N to O.
    bool apply(bool forward);

    ilTile m_oldTile;
    ilTile m_newTile;
};
