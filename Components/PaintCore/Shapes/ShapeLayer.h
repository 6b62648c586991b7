#pragma once
// A layer whose colour image is rendered rather than painted: a geometry image placed at a fixed
// position (the raster base; for a warp, a copy of the layer's starting pixels) with an ordered
// list of vector shapes (Shape) drawn over it, bottom shape first. Its pixels change only by
// re-rendering, so the raster operations that would move, offset or transform it do nothing, and
// its offset always reads (0, 0). The rest of the engine asks As_ShapeLayer to refuse raster
// operations on it.
//
// The layer holds one count on each shape of its list and on the geometry image. Rendering is
// lazy: RenderLayer (directly, or through the stencilled image) re-renders only when a shape
// changed or the call forces it, and leaves the geometry-changed flag set until its owner clears
// it. Main thread only.

#include "Layer.h"
#include "Shape.h"

#include <cstdint>

class ShapeLayer : public Layer {
public:
    // The Layer part without flags and at offset (0, 0); the geometry image (held when it is an
    // ilSIDImage, else none) lands at (x, y) in the colour image. The flag word is exactly
    // eLayerShape; the name is "MaskShapeLayer-N", "StencilShapeLayer-N", "WarpShapeLayer-N" (type
    // eWarpShape) or "PaintShapeLayer-N", N being the number the Layer part drew.
    ShapeLayer(ilImage* colour, ilImage* stencil, ilImage* geometry, bool isMask, bool isStencil, Shape::ShapeType type,
               int x, int y);
    // The Layer copy; a shape layer source also gives its geometry image (shared), offset, changed
    // flag and a deep copy of its shapes in order. eLayerShape is added to the flags.
    explicit ShapeLayer(Layer* source);
    // Releases the shapes and the geometry image, then the Layer part.
    ~ShapeLayer() override;

    // layer when it is a shape layer (flag eLayerShape), else null (also for null).
    static ShapeLayer* As_ShapeLayer(Layer* layer);

    // --- Layer operations
    void ShrinkAndNormalizeLayerImages() override;
    void GetOffset(int& x, int& y) override;
    void GetOffset(float& x, float& y) override;
    void SetOffset(LayerStackTransform t, int x, int y) override;
    void SetOffset(LayerStackTransform t, float x, float y) override;
    void SetOffset(float x, float y) override;
    // exact false: the colour image's bounds. exact true: the geometry image's bounds at the
    // geometry offset joined with the bound of every active shape that reports one.
    ilTile getLayerBounds(bool exact) override;
    void BeginProxy(ProxyParameters::ScopeHint hint, ProxyParameters::Images images, bool unused) override;
    void XForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify) override;
    void ProxyXForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify, bool deferred) override;
    // A mask layer toggles the inversion of every active shape and re-renders.
    void InvertMask() override;
    void RenderLayer(bool force, bool clip) override;
    Layer* Clone() override;
    void debug() override;

    // --- Shapes
    // Re-renders when an active shape changed (or force): the colour image is cleared, the
    // geometry image copied in, and every active shape drawn bottom up with Shape::Render(force,
    // clip). Then the geometry-changed flag is set, the bounds shrink and the stencil composite
    // is marked dirty.
    void RenderShapes(bool force, bool clip);
    // Takes a count on shape and puts it on top of the list (drawn last), owned by this layer.
    void AddShape(Shape* shape);
    int GetShapeCount() const { return m_shapeCount; }
    Shape* GetTopShape() const { return m_topShape; }
    Shape* GetBottomShape() const { return m_bottomShape; }
    bool IsGeometryImgChanged() const { return m_geometryChanged; }
    void ClearGeometryImgIsChanged() { m_geometryChanged = false; }
    ilSIDImage* GetGeometryImage() const { return m_geometryImage.get(); }
    void GetGeometryOffset(int& x, int& y) const
    {
        x = m_geometryX;
        y = m_geometryY;
    }

private:
    std::int32_t m_shapeCount = 0;
    Shape* m_topShape = nullptr;
    Shape* m_bottomShape = nullptr;
    bool m_geometryChanged = false;
    aw::Reference<ilSIDImage> m_geometryImage;
    std::int32_t m_geometryX = 0, m_geometryY = 0;
};
