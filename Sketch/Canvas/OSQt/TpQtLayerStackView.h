#pragma once
// The layer-stack viewer on OpenGL: the base's paint drawn with the fixed pipeline of a
// compatibility (2.1) context, the canvas from the process-wide texture manager's tiles.
//
// How a canvas view drives it (an OpenGL view, TpQtGLView, whose context asks for 2.1, compatibility):
// - initializeGL: TpQtLayerStackView::sInstall() once, so that the engine's new viewers are
//   OpenGL ones (the memory viewer stays the default until then); connect the context's
//   aboutToBeDestroyed to a slot that makes it current and calls sReleaseContext().
// - paintGL: keep the viewer's screen image at the widget's size in device pixels (its bounds are
//   the screen), then call viewer->PaintHandler(area, false, false) with the widget's
//   frame buffer object bound, as the view leaves it. The viewer sets the viewport and an orthographic
//   projection of the screen itself and never binds framebuffer 0.
// Main thread only, with the view's context current.

#include "TpLSVBase.h"

#include <vector>

class TpQtLayerStackView : public TpLSVBase {
public:
    TpQtLayerStackView(int layerStackHandle, const ViewerParms& parms);

    // Makes the engine's viewers OpenGL ones (TpLSVBase's factory).
    static void sInstall();
    static TpLSVBase* sMake(int layerStackHandle, const ViewerParms& parms);
    // The view's context is going away (and is current): the canvas textures go with it.
    static void sReleaseContext();

    // The texture manager sized for the viewer image, border 1, cleared.
    void renewCanvasTextures() override;
    // The rectangles the last frame drew (screen pixels from the lower left), each once; empty
    // when it drew the whole view.
    const std::vector<ilTile>& lastFrameParts() const { return m_frameParts; }

protected:
    void beginFrame(const ilTile& screen) override;
    void endFrame() override;
    void clearView() override;
    void uploadCanvas(const ilTile& rect, ilSPMemoryImg* image) override;
    void loadTransform(const TpViewAffine& transform) override;
    void drawCanvasTiles(const ilTile& rect, bool checks) override;
    void drawPixels(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX, int sourceY,
                    bool blend) override;
    void drawAnts(const float* points, int count, bool closed) override;
    void drawCropMask(const ilTile& crop, const ilTile& drawn) override;
    void clipTo(const ilTile* rect) override;
    ilTile canvasTextureBounds() const override;

private:
    std::vector<ilTile> m_frameParts;
};
