#pragma once
// The base of the shape renderers. A shape is drawn in two steps: a renderer makes an 8-bit
// coverage mask of it (its fill area, or the band a brush stroke along its path covers), then
// paints a texture through that mask into the target with "over" compositing. The base owns the
// mask (one count), keeps whether the mask and the drawing parameters are out of date, drives the
// two steps (Render) and offers the mask operations the kinds share. The fill renderer
// (ShapeFillRenderer) and the stroke renderer (ShapeStrokeRenderer) make the masks.
//
// Count is the number of renderers alive; with the host's debug selector at 8110 construction,
// destruction and Render print a line. Main thread only.

#include "awReference.h"
#include "ilSmartImage.h"
#include "ilTile.h"

#include <cstdint>

class ilSIDImage;
class ilSPMemoryImg;
class PaintOps;
class Shape;

class ShapeRenderer {
public:
    static constexpr int kDebugSelector = 8110;
    // The renderers alive.
    static std::int32_t Count;

    ShapeRenderer();
    virtual ~ShapeRenderer();
    ShapeRenderer(const ShapeRenderer&) = delete;
    ShapeRenderer& operator=(const ShapeRenderer&) = delete;

    // Rebuilds the mask of shape; nothing in the base.
    virtual void RenderShapeMask(Shape* shape);
    // Paints the shape's texture through the mask; nothing in the base.
    virtual void RenderShape(PaintOps* painter, Shape* shape);
    // The box (layer pixels) the kind's curve covers; empty when there is none.
    virtual ilTile GetCrvBounds(Shape* shape) = 0;
    // Nothing without a shape or a painter. A dirty mask is rebuilt first (and cropped to the
    // parameters' image bound when they ask for it), then the shape is painted.
    virtual void Render(PaintOps* painter, Shape* shape);

    // Takes both flags and the mask (sharing it) from other, or clears them for null. Returns
    // this renderer; used right after construction when a shape is copied.
    ShapeRenderer* Init(ShapeRenderer* other);
    // A null mask is ignored; otherwise it replaces the mask held (one count taken).
    void SetShapeMask(ilSmartImage* mask);
    ilSmartImage* GetShapeMask() const { return m_mask.get(); }
    bool IsMaskDirty() const { return m_maskDirty; }
    void SetMaskDirty(bool dirty) { m_maskDirty = dirty; }
    bool IsParmsDirty() const { return m_parmsDirty; }
    void SetParmsDirty(bool dirty) { m_parmsDirty = dirty; }

    // Sets every pixel of the mask's bounds outside bound to 0 (uncovered, also in an inverse
    // mask, whose fill value is 255), shrinking the bounds before and after. Nothing without a
    // mask.
    void CropMaskToBound(ilTile bound);
    // Paints texture through mask into painter's target over the mask's bounds: the texture is
    // laid from the mask's corner (its pixel (0, 0) at the bounds' origin), multiplied by the
    // mask's coverage, turned into luminance for a one-channel target, and composited with
    // (one, one minus source alpha). The painter is left blending (one, zero). Nothing unless all
    // three are given.
    static void ApplyMaskToImage(ilSmartImage* mask, ilSIDImage* texture, PaintOps* painter);
    // A new one-channel in-memory image (one count, the caller's) of image's size holding the
    // luminance of its pixels; its fill value is the luminance of a four-channel image's fill
    // value, else 0. Null for null.
    static ilSPMemoryImg* ConvertRGBToLuminance(ilSPMemoryImg* image);

protected:
    // A new empty one-channel paged mask, fill 0, replaces the mask held.
    void startEmptyMask();

    bool m_parmsDirty = false;
    bool m_maskDirty = false;
    aw::Reference<ilSmartImage> m_mask;
};
