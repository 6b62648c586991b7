#pragma once
// Grow canvas: the canvas takes a larger (or moved) tile while the picture keeps its place on the
// screen. Keeps the view transform it replaced so that undo puts it back.

#include "LayerStackTransform.h"
#include "TpCropCommand.h"

class TpGrowCanvasCommand : public TpCropCommand {
public:
    TpGrowCanvasCommand(awUndo::Group* group, const ilTile& oldTile, const ilTile& newTile);

    // Opens "GrowCanvasCommand" (false without an undo manager), crops every layer to the old
    // canvas in it and grows the canvas.
    static bool performCommand(const ilTile& oldTile, const ilTile& newTile);

    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    LayerStackTransform m_savedTransform;
};
