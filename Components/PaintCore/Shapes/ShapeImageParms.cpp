/*
 * Keeps the drawing settings of one shape and turns its fill mask inside out when the shape is
 * inverted. Both constructors run Initialize, and the copying one then lays the source's values
 * over those defaults. SetBrush and SetImageBnd bypass the change template, so they raise the two
 * dirty flags themselves; ClearDirty lowers both along with the texture controllers' marks. A
 * renderer passes its finished mask to PostProcessShapeMask, which inverts through InvertImage
 * before it widens the bounds.
 */
#include "ShapeImageParms.h"

#include "LayerImagesImpl.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "ilSmartImage.h"

#include <cstdint>

namespace {

constexpr int kPage = ilSmartImage::kPageSide;

// Down and up to the page grid (also for negative coordinates).
std::int64_t pageFloor(std::int64_t v) { return v >= 0 ? v / kPage * kPage : -((-v + kPage - 1) / kPage) * kPage; }
// Rounding up is rounding the mirrored value down. With a page side of 64, 65 becomes -65,
// pageFloor gives -128, and the result is 128.
std::int64_t pageCeil(std::int64_t v) { return -pageFloor(-v); }

void shrinkForDebug(ilImage* image)
{
    if (PntHost::cellDebug() == ShapeImageParms::kShrinkDebugSelector)
        LayerImagesImpl::tryShrink(image, false);
}

} // namespace

// Initialize is virtual, but a call from a constructor runs this class's version, so an override
// in a derived class is not reached here.
ShapeImageParms::ShapeImageParms(Shape::ShapeType type) : m_shapeType(type) { Initialize(); }

ShapeImageParms::ShapeImageParms(ShapeImageParms* other)
{
    if (other)
        m_shapeType = other->m_shapeType;
    Initialize();
    if (!other)
        return;
    // The fields are assigned directly and the two dirty flags are left out, so they keep the true
    // that Initialize gave them and the copy gets rendered in full.
    m_fillOpacity = other->m_fillOpacity;
    m_warpGridSize = other->m_warpGridSize;
    m_showWarpGrid = other->m_showWarpGrid;
    m_strokeOpacity = other->m_strokeOpacity;
    m_strokeSquish = other->m_strokeSquish;
    m_strokeAngle = other->m_strokeAngle;
    m_strokeSpacing = other->m_strokeSpacing;
    m_brush = other->m_brush;
    m_fillOverStroke = other->m_fillOverStroke;
    m_fillOn = other->m_fillOn;
    m_strokeOn = other->m_strokeOn;
    m_useImageBound = other->m_useImageBound;
    m_imageBound = other->m_imageBound;
    m_inverse = other->m_inverse;
    m_fillTexture.Copy(&other->m_fillTexture);
    m_strokeTexture.Copy(&other->m_strokeTexture);
}

void ShapeImageParms::CopyTo(ShapeImageParms** out)
{
    if (out)
        *out = new ShapeImageParms(this);
}

void ShapeImageParms::Initialize()
{
    m_fillOpacity = 1.0f;
    m_warpGridSize = 40.0f;
    m_showWarpGrid = false;
    m_strokeOpacity = 1.0f;
    m_strokeSquish = 1.0f;
    m_strokeAngle = 0.0f;
    m_strokeSpacing = 1.0f;
    m_brush = BrushParameters();
    m_brush.profile.type = BrushProfile::eHardSolid;
    // Equal minimum and maximum leave the radius no range to vary over; the opacity below is
    // pinned the same way.
    m_brush.minRadius = m_brush.maxRadius = 4.0f;
    m_brush.minOpacity = m_brush.maxOpacity = 1.0f;
    m_fillOverStroke = false;
    m_fillOn = true;
    m_strokeOn = true;
    m_parmsDirty = true;
    m_maskDirty = true;
    (void)m_fillTexture.SetGeneratorType(kSolidGenerator);
    (void)m_strokeTexture.SetGeneratorType(kSolidGenerator);
}

void ShapeImageParms::SetBrush(const BrushParameters& brush)
{
    // There is no comparison as in change(), so even an equal brush causes the mask to be rebuilt.
    m_brush = brush;
    m_parmsDirty = true;
    m_maskDirty = true;
}

void ShapeImageParms::SetImageBnd(ilTile bound)
{
    if (bound.x == m_imageBound.x && bound.y == m_imageBound.y && bound.nx == m_imageBound.nx &&
        bound.ny == m_imageBound.ny)
        return;
    m_imageBound = bound;
    m_parmsDirty = true;
    m_maskDirty = true;
}

void ShapeImageParms::ClearDirty()
{
    m_parmsDirty = false;
    m_maskDirty = false;
    m_fillTexture.ClearChanged();
    m_strokeTexture.ClearChanged();
}

bool ShapeImageParms::IsParmsDirty() const
{
    // A changed texture counts here but not in IsMaskDirty, so it can be repainted through the
    // existing mask.
    return m_fillTexture.IsChanged() || m_strokeTexture.IsChanged() || m_parmsDirty;
}

void ShapeImageParms::InvertImage(ilSIDImage* image) const
{
    if (!image)
        return;
    shrinkForDebug(image);
    const ilTile b = image->getBounds();
    if (!b.empty()) {
        // Whole pages: a painter's blend works page by page anyway, and the area between the
        // bounds and the page edges holds the fill value, which inverts with the fill below.
        const std::int64_t x0 = pageFloor(b.x), y0 = pageFloor(b.y);
        // The sum is taken in 64 bits so that x + nx cannot overflow an int. With a page side of
        // 64, x = 10 and nx = 100 give the span 0 to 128.
        const std::int64_t x1 = pageCeil(std::int64_t(b.x) + b.nx), y1 = pageCeil(std::int64_t(b.y) + b.ny);
        aw::Reference<PaintOps> painter(new PaintOps(image, 1));
        // The white source is scaled by one minus the stored value and the old value is dropped,
        // so a coverage of 64 becomes 191.
        painter->blend_func(eBlendOneMinusDstAlpha, eBlendZero);
        std::uint32_t white = 0xFFFFFFFFu;
        painter->rect_fill(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                           static_cast<int>(y1 - y0), &white, nullptr);
    }
    const ilPixel& fill = image->getFill();
    // The fill is treated as two-valued: all zero bytes (or no data) turn into 255, anything else
    // into 0. Two inversions therefore cancel only for a fill of 0 or 255.
    bool zero = true;
    const auto* bytes = static_cast<const std::uint8_t*>(fill.getData());
    for (int c = 0; bytes && c < image->getNumChans(); ++c)
        zero = zero && bytes[c] == 0;
    const std::uint8_t value[4] = {std::uint8_t(zero ? 255 : 0), std::uint8_t(zero ? 255 : 0),
                                   std::uint8_t(zero ? 255 : 0), std::uint8_t(zero ? 255 : 0)};
    (void)image->setFill(ilPixel(ilUChar, image->getNumChans(), value));
    shrinkForDebug(image);
}

void ShapeImageParms::PostProcessShapeMask(ilSmartImage* mask, bool fill)
{
    if (!mask)
        return;
    shrinkForDebug(mask);
    // Stroke masks leave here uninverted. For an inverse fill the bounds grow below whenever the
    // image bound is not empty, whatever m_useImageBound says.
    if (!fill || !m_inverse)
        return;
    InvertImage(mask);
    // The outside of the shape now reads as the fill value; within the image bound it must be
    // inside the bounds too, since the texture is painted over the mask's bounds only.
    if (!m_imageBound.empty())
        mask->AddToBounds_(m_imageBound);
}
