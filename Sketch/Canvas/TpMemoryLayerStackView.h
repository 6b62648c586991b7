#pragma once
// The viewer without a window: the paint of the base drawn into memory. A copy of the canvas
// stands for the canvas textures; the screen is a picture of the view's size (bottom row first).
// Canvas pixels are sampled at the centre of each screen pixel (nearest pixel), so at scale 1
// with a whole-pixel offset the screen shows the canvas byte for byte; blending is premultiplied
// over, as the OpenGL viewer's, so both show one scene alike.

#include "TpLSVBase.h"

class TpMemoryLayerStackView : public TpLSVBase {
public:
    TpMemoryLayerStackView(int layerStackHandle, const ViewerParms& parms);

    // The canvas copy made again, zero-filled, at the viewer image's size.
    void renewCanvasTextures() override;
    // What the view shows (null before the first paint).
    ilSPMemoryImg* screen() const { return m_screen.get(); }
    ilSPMemoryImg* canvasCopy() const { return m_canvasCopy.get(); }
    // The rectangle of the last paint's upload into the canvas copy (empty when none).
    const ilTile& lastUpload() const { return m_lastUpload; }

protected:
    void beginFrame(const ilTile& screen) override;
    void clearView() override;
    void uploadCanvas(const ilTile& rect, ilSPMemoryImg* image) override;
    void loadTransform(const TpViewAffine& transform) override { m_transform = transform; }
    void drawCanvasTiles(const ilTile& rect, bool checks) override;
    void drawPixels(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX, int sourceY,
                    bool blend) override;
    void drawAnts(const float* points, int count, bool closed) override;
    void drawCropMask(const ilTile& crop, const ilTile& drawn) override;
    ilTile canvasTextureBounds() const override;

private:
    // Calls visit(screen pixel, canvas x, canvas y) for every screen pixel whose centre maps into
    // the canvas rectangle under the model-view.
    template <class Visit>
    void forEachPixelOver(const ilTile& canvasRect, Visit visit);

    aw::Reference<ilSPMemoryImg> m_canvasCopy;
    aw::Reference<ilSPMemoryImg> m_screen;
    TpViewAffine m_transform;
    ilTile m_lastUpload;
};
