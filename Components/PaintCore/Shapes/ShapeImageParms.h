#pragma once
// How a shape is drawn: fill and stroke on or off, their opacities, the stroke's brush (its
// largest radius and profile type), squish, angle and spacing, which of the two lies on top, the
// fill inversion, the warp grid, the image bound the masks may be cropped to, and the two texture
// controllers. Two dirty flags tell the renderers what to redo: parameters dirty (repaint the
// textures) and mask dirty (rebuild the masks); every setter that changes a value sets both, and
// the shape clears them after a render.
//
// Reference-counted as a Resource: a shape holds one count. Main thread only.

#include "BrushParameters.h"
#include "ImageGntrController.h"
#include "Resource.h"
#include "Shape.h"
#include "ilTile.h"

class ilSIDImage;
class ilSmartImage;

class ShapeImageParms : public Resource {
public:
    static constexpr const char* kSolidGenerator = "ImageGeneratorSolid";
    // The host's debug selector that shrinks mask bounds around inversions.
    static constexpr int kShrinkDebugSelector = 8220;

    // The defaults (Initialize) for a shape of type.
    explicit ShapeImageParms(Shape::ShapeType type = Shape::ePaintShape);
    // other's values (the defaults for null) with both dirty flags set; the texture controllers
    // copy other's (ImageGntrController::Copy).
    explicit ShapeImageParms(ShapeImageParms* other);
    ~ShapeImageParms() override = default;

    // A new copy of this record (count 0) in *out.
    void CopyTo(ShapeImageParms** out);
    // The defaults: fill and stroke on, opacities 1, squish 1, angle 0, spacing 1, a "hardSolid"
    // brush of radius 4 and opacity 1, warp grid size 40 (not shown), fill under the stroke,
    // both dirty flags set, generator "ImageGeneratorSolid" on both controllers. The shape type,
    // inversion and image bound are left as they are.
    virtual void Initialize();

    // --- Values (a change sets both dirty flags)
    float GetFillOpacity() const { return m_fillOpacity; }
    void SetFillOpacity(float opacity) { change(m_fillOpacity, opacity); }
    float GetWarpGridSize() const { return m_warpGridSize; }
    void SetWarpGridSize(float size) { change(m_warpGridSize, size); }
    bool GetShowWarpGrid() const { return m_showWarpGrid; }
    void SetShowWarpGrid(bool on) { change(m_showWarpGrid, on); }
    float GetStrokeOpacity() const { return m_strokeOpacity; }
    void SetStrokeOpacity(float opacity) { change(m_strokeOpacity, opacity); }
    float GetStrokeSquish() const { return m_strokeSquish; }
    void SetStrokeSquish(float squish) { change(m_strokeSquish, squish); }
    float GetStrokeAngle() const { return m_strokeAngle; }
    void SetStrokeAngle(float angle) { change(m_strokeAngle, angle); }
    float GetStrokeSpacing() const { return m_strokeSpacing; }
    void SetStrokeSpacing(float spacing) { change(m_strokeSpacing, spacing); }
    const BrushParameters& GetBrush() const { return m_brush; }
    void SetBrush(const BrushParameters& brush);
    bool GetFillOverStroke() const { return m_fillOverStroke; }
    void SetFillOverStroke(bool on) { change(m_fillOverStroke, on); }
    bool GetFillOn() const { return m_fillOn; }
    void SetFillOn(bool on) { change(m_fillOn, on); }
    bool GetStrokeOn() const { return m_strokeOn; }
    void SetStrokeOn(bool on) { change(m_strokeOn, on); }
    Shape::ShapeType GetShapeType() const { return m_shapeType; }
    bool GetInverse() const { return m_inverse; }
    void SetInverse(bool on) { change(m_inverse, on); }
    bool GetUseImageBnd() const { return m_useImageBound; }
    void SetUseImageBnd(bool on) { change(m_useImageBound, on); }
    const ilTile& GetImageBnd() const { return m_imageBound; }
    // A bound that differs in x, y, width or height is stored whole and sets both dirty flags
    // (z and depth alone are not compared).
    void SetImageBnd(ilTile bound);

    // --- Dirty flags
    // True when either texture controller changed or the parameters-dirty flag is set.
    bool IsParmsDirty() const;
    bool GetParmsDirtyFlag() const { return m_parmsDirty; }
    void SetParmsDirty(bool dirty) { m_parmsDirty = dirty; }
    bool IsMaskDirty() const { return m_maskDirty; }
    void SetMaskDirty(bool dirty) { m_maskDirty = dirty; }
    // After a render: both flags and the texture controllers' change marks are cleared, so an
    // unchanged shape reports no change (a texture that is never asked for, such as the stroke's
    // of a shape without a stroke, would otherwise count as changed for ever).
    void ClearDirty();

    // --- Textures
    ImageGntrController& FillTexture() { return m_fillTexture; }
    ImageGntrController& StrokeTexture() { return m_strokeTexture; }
    ilSIDImage* GetFillTexture(int width, int height) { return m_fillTexture.GetImage(width, height); }
    ilSIDImage* GetStrokeTexture(int width, int height) { return m_strokeTexture.GetImage(width, height); }

    // --- Masks
    // Every pixel v of image becomes 255 - v: the written pages through a painter, the rest by
    // swapping the fill value between 0 and all 255. Inverting twice gives back the mask and its
    // fill value.
    void InvertImage(ilSIDImage* image) const;
    // For a fill mask of an inverse shape: inverts the mask and grows its bounds over the image
    // bound, so the outside of the shape is painted there. Nothing else without a mask.
    void PostProcessShapeMask(ilSmartImage* mask, bool fill);

private:
    template <class T>
    void change(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        m_parmsDirty = true;
        m_maskDirty = true;
    }

    float m_fillOpacity = 1.0f;
    float m_warpGridSize = 40.0f;
    bool m_showWarpGrid = false;
    float m_strokeOpacity = 1.0f;
    float m_strokeSquish = 1.0f;
    float m_strokeAngle = 0.0f;
    float m_strokeSpacing = 1.0f;
    BrushParameters m_brush;
    bool m_fillOverStroke = false;
    bool m_fillOn = true;
    bool m_strokeOn = true;
    bool m_useImageBound = false;
    ilTile m_imageBound{0, 0, 0, 0, 0, 1};
    bool m_parmsDirty = true;
    bool m_maskDirty = true;
    Shape::ShapeType m_shapeType = Shape::ePaintShape;
    bool m_inverse = false;
    ImageGntrController m_fillTexture;
    ImageGntrController m_strokeTexture;
};
