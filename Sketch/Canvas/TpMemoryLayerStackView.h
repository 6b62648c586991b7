#pragma once
// The viewer without a window: a paint brings a copy of the canvas (which stands for the canvas
// textures) up to date with the engine's update region, then draws it through the view
// transform into a screen picture of the view's size, cleared to grey 128 first and with 8 x 8
// checks (255, 191) behind the canvas when the stack's background is fully transparent. Canvas
// pixels are sampled at the centre of each screen pixel (nearest pixel), so at scale 1 with a
// whole-pixel offset the screen shows the canvas byte for byte. While redraw is blocked a paint
// keeps the copy and the transform of the last unblocked paint.

#include "TpLSVBase.h"

class TpMemoryLayerStackView : public TpLSVBase {
public:
    TpMemoryLayerStackView(int layerStackHandle, const ViewerParms& parms);

    void PaintHandler(ilTile& area, bool drawUpdateImageOnly, bool) override;

    // The canvas copy made again, zero-filled, at the viewer image's size (the textures renewed).
    void renewCanvasCopy();
    // What the view shows (null before the first paint); bottom row first.
    ilSPMemoryImg* screen() const { return m_screen.get(); }
    ilSPMemoryImg* canvasCopy() const { return m_canvasCopy.get(); }
    int paintCount() const { return m_paints; }
    // The rectangle of the last upload into the canvas copy (empty when none).
    const ilTile& lastUpload() const { return m_lastUpload; }

private:
    void drawCanvas(bool checks);

    aw::Reference<ilSPMemoryImg> m_canvasCopy;
    aw::Reference<ilSPMemoryImg> m_screen;
    int m_paints = 0;
    ilTile m_lastUpload;
};
