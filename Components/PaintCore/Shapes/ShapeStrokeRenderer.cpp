/*
 * Makes a stroke's coverage mask by running a brush stamp along the shape's path, then paints the
 * stroke texture through it. RenderShapeMask sets up one stamp and one painter on a new mask and
 * passes each spline piece to strokePiece, which turns it into points and lays the dabs.
 * RenderShape uses the bounds of the resulting mask to request a texture of that size. Each step
 * clears its own dirty flag once it has run.
 */
#include "ShapeStrokeRenderer.h"

#include "BrushProfile.h"
#include "FltInterpolate2D.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "Shape.h"
#include "ShapeHost.h"
#include "ShapeImageParms.h"
#include "Stamp.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "agSpline.h"

#include <memory>

namespace {

// Where a stroke may lay dabs when the masks are not cropped to an image bound.
constexpr ilTile kUnclippedStroke(-4096, -4096, 0, 8192, 8192, 1);

// One B-spline piece of the path as one dab stroke through painter.
void strokePiece(ag_spline* piece, PaintOps* painter, Stamp* stamp, float spacing)
{
    // The array holds x and y in turn, so a count of 3 means six floats; the unique_ptr frees it
    // on every return.
    int count = 0;
    std::unique_ptr<float[]> points(ShapeHost::splineToPoints(piece, count));
    if (!points || count <= 0)
        return;
    SetStrokeImplParms(0, 0, 0, 0, false);
    Stroke stroke;
    // Every dab takes the stamp's own radius, opacity, squish and angle.
    stroke.setOmitted(true, true, true, true);
    aw::Reference<Interpolate2D> interpolator(new FltInterpolate2D(true));
    // Declared after the stroke and the interpolator it is given pointers to, so it is destroyed
    // before them.
    StampStrokeImpl impl(&stroke, painter, stamp, interpolator.get(), spacing);
    stroke.BeginStroke();
    painter->BeginStroke();
    for (int i = 0; i < count; ++i)
        (void)stroke.add_point(Stroke::Point(points[2 * i], points[2 * i + 1]), 0.0f, 0.0f, 0.0f, 0.0f);
    (void)impl.update();
    painter->EndStroke();
    stroke.EndStroke();
}

} // namespace

void ShapeStrokeRenderer::RenderShapeMask(Shape* shape)
{
    // Without a path the dirty flag stays set and the old mask is kept, so a later render tries
    // again.
    if (!m_maskDirty || !shape || !shape->GetPathCurve())
        return;
    // Done even when the stroke is off: the empty mask replaces the old stroke, and
    // ApplyMaskToImage paints nothing for empty bounds.
    startEmptyMask();
    ShapeImageParms* parms = shape->GetShapeParms();
    if (parms && parms->GetStrokeOn()) {
        const BrushParameters& brush = parms->GetBrush();
        const float radius = brush.maxRadius;
        aw::Reference<Stamp> stamp(new Stamp);
        stamp->set_opacity(parms->GetStrokeOpacity());
        stamp->set_radius(radius);
        stamp->set_squish(parms->GetStrokeSquish());
        stamp->set_angle(parms->GetStrokeAngle());
        // Opaque white makes the dabs write pure coverage; the visible colour comes from the
        // texture later.
        stamp->set_color(1.0f, 1.0f, 1.0f, 1.0f);
        // The paint manager's override profile, when it has one, shapes every stroke's dabs.
        stamp->set_profile(PaintCore.m_overrideProfile ? PaintCore.m_overrideProfile
                                                       : MakeProfile(brush.profile.type, radius));

        aw::Reference<PaintOps> painter(new PaintOps(m_mask.get(), 1));
        painter->set_stamp(nullptr, nullptr);
        painter->set_stamp(stamp.get(), nullptr);
        painter->reset_tile_modified();
        // Overlapping dabs build up without passing full coverage: 128 over 128 gives about 192.
        painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        painter->keep_read_valid(1);
        // Without an image bound, dabs are limited to coordinates from -4096 to 4095 on both axes.
        painter->SetBrushClippingRect(parms->GetUseImageBnd() ? parms->GetImageBnd() : kUnclippedStroke);

        const ag_curve* path = shape->GetPathCurve();
        ag_spline* piece = path->bs0;
        // The loop stops at the stated number of pieces or at the end of the chain, whichever
        // comes first. Every piece is a stroke of its own.
        for (int i = 0; piece && i < path->nbs; ++i, piece = piece->next)
            strokePiece(piece, painter.get(), stamp.get(), parms->GetStrokeSpacing());

        painter->keep_read_valid(0);
        // The painter is let go before the mask is post-processed and its bounds are shrunk.
        painter = nullptr;
        stamp = nullptr;
        parms->PostProcessShapeMask(m_mask.get(), false);
        m_mask->ForceShrinkAttempt(false);
    }
    m_maskDirty = false;
}

void ShapeStrokeRenderer::RenderShape(PaintOps* painter, Shape* shape)
{
    if (!shape)
        return;
    if (m_mask) {
        const ilTile b = m_mask->getBounds();
        ShapeImageParms* parms = shape->GetShapeParms();
        // Without parameters the texture is null, which ApplyMaskToImage ignores; the dirty flag
        // is cleared all the same.
        ilSIDImage* texture = parms ? parms->GetStrokeTexture(b.nx, b.ny) : nullptr;
        ApplyMaskToImage(m_mask.get(), texture, painter);
    }
    m_parmsDirty = false;
}

ilTile ShapeStrokeRenderer::GetCrvBounds(Shape* shape)
{
    const ilTile none(0, 0, 0, 0, 0, 0);
    if (!shape)
        return none;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!ShapeHost::curveBox(shape->GetPathCurve(), x0, y0, x1, y1))
        return none;
    ShapeImageParms* parms = shape->GetShapeParms();
    // Adding 1 and cutting off the fraction gives at least the radius in whole pixels: 4 and 4.5
    // both give 5. The first two arguments then drop by 7 and the last two rise by 14.
    const float r = static_cast<float>(static_cast<int>((parms ? parms->GetBrush().maxRadius : 0.0f) + 1.0f));
    return ShapeHost::grownBox(static_cast<float>(x0) - 2.0f - r, static_cast<float>(y0) - 2.0f - r,
                               static_cast<float>(x1) + 4.0f + 2.0f * r, static_cast<float>(y1) + 4.0f + 2.0f * r);
}
