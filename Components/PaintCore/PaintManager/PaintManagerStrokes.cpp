// How PaintCore paints: brush and stroke settings, the three calls of a brush stroke, the brush
// preview, the blur and sharpen brushes, lasso point smoothing, symmetry and pen-path replay.

#include "PaintManager.h"

#include "BrushProfile.h"
#include "ColorConversion.h"
#include "ConvolutionKernel.h"
#include "CurveInterpolate2D.h"
#include "FltInterpolate2D.h"
#include "GenericFunction.h"
#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"
#include "ProxyParameters.h"
#include "Smooth2D.h"
#include "SmoothInterpolate2D.h"
#include "Stamp.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "TimerStampStrokeImpl.h"
#include "ilConvolutionImg.h"
#include "ilSmartImage.h"
#include "agGeneric.h"
#include "agSpline.h"
#include "agSubStr.h"

#include <algorithm>
#include <cmath>

namespace {

// The update countdown of stroke points: the screen catches up at least every fifth point.
constexpr int kStrokeUpdateCountdown = 5;
// Counted down by addLayerStrokePoint and set back to five whenever that method redraws or asks
// the stack's timer.
int strokeUpdateCountdown = kStrokeUpdateCountdown;

// The positions SmoothPoints hands out, overwritten by each call.
constexpr int kSmoothedPointsMax = 16;
ilXYobj<ilXYstruct<float>, float> smoothedPoints[kSmoothedPointsMax];

// The steady-stroke filters every smoothed path uses.
constexpr float kSmoothA = SmoothInterpolate2D::kSteadyResponse;
constexpr float kSmoothB = SmoothInterpolate2D::kSteadyDamping;
constexpr int kSmoothN = SmoothInterpolate2D::kSteadySteps;

// max(value, least), with a NaN from the pen taken as least (std::max would keep the NaN).
float atLeast(float value, float least) { return value >= least ? value : least; }

// For these styles SetBrushParameters and BeginBrushStroke pass the smudge strength and blending
// to the painter. With other styles the painter keeps its old values unless a call is forced.
bool usesSmudgeSettings(StrokeParameters::EStampBlendStyle style)
{
    return style == StrokeParameters::eSmudge || style == StrokeParameters::eAcrylic ||
           style == StrokeParameters::eMarkerColorless;
}

// The current layer's offset on the canvas (layer-stack coordinates); 0, 0 without a layer.
void currentLayerOffset(LayerStack* stack, float& x, float& y)
{
    int ox = 0, oy = 0;
    if (Layer* layer = stack->GetLayerFromIndex(-2))
        layer->GetOffset(ox, oy);
    x = static_cast<float>(ox);
    y = static_cast<float>(oy);
}

bool sameProfile(const BrushParameters& a, const BrushParameters& b)
{
    // The radii belong to the comparison because MakeProfile is also given their mean: the same
    // curve at another size needs a new profile. The counts are compared before the coefficients.
    return a.profile.type == b.profile.type && a.profile.func.count == b.profile.func.count &&
           a.profile.func.kind == b.profile.func.kind && a.profile.func.SameCoeffs(b.profile.func) &&
           a.minRadius == b.minRadius && a.maxRadius == b.maxRadius;
}

} // namespace

void LayerStack::SetProcessedImage(ilSmartImage* image) { m_processedImage = image; }

// ---------------------------------------------------------------------------------------------
// Settings

void PaintManager::UpdateLowOrderBitsMode()
{
    const BrushParameters& b = m_brush;
    // The mode is for large, faint, plain dabs: radius 20 with minimum opacity 0.1 and no texture
    // or shape turns it on, while a radius of exactly 5 does not. BeginBrushStroke evaluates it
    // again, which picks up a blur or sharpen brush switched on since the last settings call.
    m_lowOrderBitsMode = b.maxRadius > 5.0f && b.minOpacity < 0.2f && !b.GetBrushTexture() && !b.GetBrushShape() &&
                         !m_strokeParameters.useMarkerBlend && !b.smear && !b.cloneFromLayer && !m_blurBrush &&
                         !m_sharpenBrush;
    Stamp::sSetLowOrderBitsMode(m_lowOrderBitsMode);
}

void PaintManager::SetBrushParameters(const BrushParameters& b, bool force)
{
    if (m_inBrushStroke)
        return;
    // Runs while m_brush still holds the old colour, because SetColor compares against it to
    // decide whether the stamp needs a new one.
    SetColor(PaintColor{b.color[0], b.color[1], b.color[2], b.color[3]}, force);
    LayerStack* stack = m_currentStack;
    PaintOps* painter = stack ? stack->GetCurrentLayerPainter() : nullptr;
    if (painter && (force || (m_strokeParameters.useMarkerBlend && b.markerWetness != m_brush.markerWetness)))
        painter->SetMarkerWetness(b.markerWetness);
    if (painter && (force || usesSmudgeSettings(m_strokeParameters.stampBlendStyle))) {
        painter->SetSmudgeStrength(b.smudgeStrength);
        painter->SetSmudgeBlending(b.smudgeBlending);
    }
    // An override profile is set again on each call. Otherwise a profile is built only when the
    // curve or a radius changed, for the mean radius: 2 and 10 give 6.
    if (force || m_overrideProfile || !sameProfile(b, m_brush)) {
        if (m_overrideProfile)
            m_stamp->set_profile(m_overrideProfile);
        else
            m_stamp->set_profile(MakeProfile(b.profile, (b.maxRadius + b.minRadius) * 0.5f));
    }
    // Both tests matter: the shape must differ from the stored brush's (or the call be forced) and
    // from the mask the stamp already has, or the painter would be given the same stamp again for
    // nothing.
    if ((force || b.GetBrushShape() != m_brush.GetBrushShape()) && m_stamp->get_stamp_mask() != b.GetBrushShape()) {
        m_stamp->set_stamp_mask(b.GetBrushShape());
        if (painter) {
            painter->set_stamp(nullptr, nullptr);
            // Small dabs (radius below 10) and almost transparent colours ask for the separate
            // path. BeginBrushStroke applies the same limits and adds the layer's channel lock.
            if (b.GetBrushShape())
                painter->forceSepIl(b.maxRadius < 10.0f || b.color[3] < 0.01f);
            m_stamp->setMaxRadius(m_brush.maxRadius + 1.0f);
            painter->set_stamp(m_stamp, nullptr);
        }
    }
    // Stored only now, since the tests above compare the new settings with the old ones. The
    // low-order mode reads m_brush, so it is updated after the copy.
    m_brush = b;
    UpdateLowOrderBitsMode();
}

void PaintManager::SetStrokeParameters(const StrokeParameters& s)
{
    if (m_inBrushStroke)
        return;
    // Marker blending takes precedence over whatever style the parameters name. BeginBrushStroke
    // makes the same choice for the painter.
    if (m_currentStack)
        m_currentStack->setStampBlendStyle(s.useMarkerBlend ? StrokeParameters::eMarker : s.stampBlendStyle);
    m_strokeParameters = s;
    UpdateLowOrderBitsMode();
}

void PaintManager::SetColor(PaintColor c, bool force)
{
    if (m_inBrushStroke)
        return;
    // Two colours are kept apart: c is what m_brush stores, shown is what the stamp paints with.
    // They differ when marker blending scales the saturation and the call is not forced.
    PaintColor shown = c;
    if (m_strokeParameters.useMarkerBlend && m_strokeParameters.scaleSaturation) {
        RGB rgb{c.r, c.g, c.b};
        HSV hsv;
        RGBtoHSV(&rgb, &hsv);
        // Pure red (1, 0, 0) has saturation 1, which becomes 0.85, so the stamp gets (1, 0.15,
        // 0.15).
        hsv.s *= 0.85f;
        HSVtoRGB(&hsv, &rgb);
        shown = PaintColor{rgb.r, rgb.g, rgb.b, c.a};
        if (force) {
            c = shown;
            // Snaps channels that the trip through HSV left just short of the ends: 0.99995
            // becomes 1 and 0.00005 becomes 0.
            for (float* channel : {&c.r, &c.g, &c.b, &c.a}) {
                if (*channel < 0.0001f)
                    *channel = 0.0f;
                else if (*channel > 0.9999f)
                    *channel = 1.0f;
            }
            shown = c;
        }
    }
    const PaintColor stored{m_brush.color[0], m_brush.color[1], m_brush.color[2], m_brush.color[3]};
    if (force || c != stored) {
        // The stamp takes premultiplied colour, which fits the stroke's blend of one and one minus
        // source alpha: (1, 0.5, 0) at alpha 0.5 is passed as (0.5, 0.25, 0).
        float r = shown.r * shown.a, g = shown.g * shown.a, b = shown.b * shown.a;
        // Only the stamp's copy is swapped. m_brush keeps red and blue in their usual places, so
        // later comparisons are not affected.
        if (m_swapRedBlue)
            std::swap(r, b);
        m_stamp->set_color(r, g, b, shown.a);
    }
    m_brush.color[0] = c.r;
    m_brush.color[1] = c.g;
    m_brush.color[2] = c.b;
    m_brush.color[3] = c.a;
}

// ---------------------------------------------------------------------------------------------
// Strokes

int PaintManager::StrokeRedrawInterval() const
{
    const float r = m_strokeParameters.largestRadius;
    // Grows in a straight line from 10 at radius 5 to 100 at radius 96, and stays flat outside
    // that range: radius 50.5 is halfway and gives 55. The negated test also sends a NaN radius to
    // 10.
    const double v = !(r >= 5.0f) ? 10.0 : (std::min(r, 96.0f) - 5.0f) * 0.010989011f * 90.0f + 10.0f;
    const double n = std::round(v);
    // Limited before it is converted: the scale comes from presets.
    const double interval = n * static_cast<double>(m_strokeParameters.updateIntervalScale);
    // A zero, negative or NaN product gives 0. The upper limit below is needed because converting
    // a double too large for an int is undefined.
    if (!(interval > 0.0))
        return 0;
    return interval >= 2147483647.0 ? 2147483647 : static_cast<int>(interval);
}

int PaintManager::StrokeRedrawThreshold(float radius) const
{
    const float u = radius / 256.0f;
    if (!(u >= 0.0f)) // negative, or NaN
        return 128;
    // Runs from 128 at radius 0 to 512 at 256 and above: radius 64 gives 128 + 384 * 0.25 = 224.
    // Larger brushes may thus gather more damage before addLayerStrokePoint forces a redraw.
    return static_cast<int>(128.0f + 384.0f * std::min(u, 1.0f));
}

namespace {
// Every control point of the spline from the stack's screen (window) coordinates to its current
// layer's, in place; a homogeneous point (rat -1) through its real coordinates.
void convertGuideToLayer(ag_spline* spline, LayerStack* stack)
{
    if (!spline || !stack || spline->dim < 2)
        return;
    const int dim = spline->dim;
    for (ag_cnode* node = spline->node0; node; node = node->next) {
        double* p = node->Pw;
        if (!p)
            continue;
        // A homogeneous point stores x and y multiplied by its weight, which follows the
        // coordinates at index dim. With weight 2, (20, 40) means (10, 20); it is converted there
        // and multiplied by 2 again. A weight of 0 has no real position and is skipped.
        const double w = spline->rat < 0 ? p[dim] : 1.0;
        if (w == 0.0)
            continue;
        float x = static_cast<float>(p[0] / w), y = static_cast<float>(p[1] / w);
        stack->ScreenToCurrentLayerCoords(x, y, -2);
        p[0] = static_cast<double>(x) * w;
        p[1] = static_cast<double>(y) * w;
    }
    // The box and the derived data go with the old points.
    ag_boxdel(reinterpret_cast<ag_ob*>(spline));
    ag_sub_str_clr(&spline->sub_str);
}
} // namespace

Interpolate2D* PaintManager::makeInterpolator(LayerStack* stack)
{
    ag_spline* guide = m_strokeParameters.guideCurve;
    // Each path returns a new interpolator and none returns null, so BeginBrushStroke can pass the
    // result on unchecked.
    switch (m_strokeParameters.interpolation) {
    case 0:
        return new FltInterpolate2D(true);
    case 1:
        return new SmoothInterpolate2D(kSmoothA, kSmoothB, kSmoothN);
    case 2:
        // The guide's curve comes in window pixels (the brush's stroke points come on the canvas,
        // the other tools' in window pixels): its control points become the current layer's, in
        // place, and the stroke's kernel curve takes the spline.
        // The parameters let go of it, so no later stroke or saved copy reaches a freed spline.
        if (guide) {
            // Converted here, at the start of the stroke, because the view and the layer's offset
            // must be the ones the stroke paints with. The spline is changed in place, so it must
            // not be converted twice.
            convertGuideToLayer(guide, stack);
            m_strokeParameters.guideCurve = nullptr;
            return new CurveInterpolate2D(guide);
        }
        // Reached by kind 2 without a guide, which includes a further stroke after the guide was
        // handed over by an earlier one.
        return new SmoothInterpolate2D(kSmoothA, kSmoothB, kSmoothN);
    case 3:
        // The guide is only tested for presence here: it is neither converted nor released, and it
        // stays in the parameters.
        if (guide)
            return new SmoothInterpolate2D(kSmoothA, kSmoothB, kSmoothN);
        break;
    default:
        break;
    }
    // Kind 3 without a guide and unknown kinds would leave the stroke without positions: paint
    // straight segments instead.
    return new FltInterpolate2D(true);
}

bool PaintManager::useProcessedImageSource(LayerStack* stack)
{
    if (!stack || !stack->GetProcessedImage())
        return false;
    // The copy is rebuilt when a stroke or preview needs it, not at the moment it goes stale. The
    // image is fetched again below, since the rebuild may have replaced it.
    if (m_processedImageStale) {
        CreateProcessedLayerImage();
        m_processedImageStale = false;
    }
    if (ilSmartImage* processed = stack->GetProcessedImage()) {
        m_stamp->set_source(processedSource(processed));
        m_stamp->set_method(eSrcToStampCanvas);
        // The zero offset makes a dab take the processed pixels from its own position, so blurring
        // or sharpening does not shift the picture.
        m_stamp->set_source_offset(0, 0);
        return true;
    }
    return false;
}

ImagePaintObj* PaintManager::processedSource(ilSmartImage* processed)
{
    // The reductions of the copy are made once, with the copy: its pixels do not change until it
    // is made again. The material kept holds its image, so another copy cannot take its address.
    if (!m_processedSource || m_processedSource->getLevel(0) != processed) {
        auto* made = new ImagePaintObj(processed);
        // The manager holds this count until a different copy arrives. Callers get a borrowed
        // pointer and must not drop a count for it.
        made->ref();
        Resource::unref(m_processedSource);
        m_processedSource = made;
    }
    return m_processedSource;
}

void PaintManager::BeginBrushStroke()
{
    LayerStack* stack = m_currentStack;
    // Each early return leaves m_inBrushStroke false, so the calls that add points do nothing and
    // EndBrushStroke has no stroke to close. A caller need not know whether the stroke really
    // began.
    if (!stack || m_inBrushStroke)
        return;
    const int index = stack->GetCurrentLayer();
    if (stack->isLayerLocked(index) || !stack->isLayerActive(index))
        return;
    // Ends a brush preview still standing on the layer. This must come before the painter is
    // fetched, or the stroke could go into the proxy and vanish with it.
    EndCurrentProxy();
    if (sm_thumbnailTimer != -1) {
        PntHost::stopTimer(sm_thumbnailTimer);
        sm_thumbnailTimer = -1;
    }
    m_symmetryRangePending = true;
    // The target is chosen before the painter is fetched and while m_inBrushStroke is still false,
    // because the stack ignores a change of target during a stroke.
    stack->TargetStencil(sPaintsStencil(m_applicationMethod));
    PaintOps* painter = stack->GetCurrentLayerPainter();
    UpdateLowOrderBitsMode();
    if (!painter)
        return;
    Layer* layer = stack->GetCurrentLayerPtr();
    // The painter lets go of the stamp while its largest size changes, then takes it again. The
    // extra pixel gives room beyond the brush radius: 20 is set as 21.
    painter->set_stamp(nullptr, nullptr);
    if (m_brush.GetBrushShape())
        painter->forceSepIl(m_brush.maxRadius < 10.0f || m_brush.color[3] < 0.01f ||
                            stack->GetChannelLock(index) != 0);
    m_stamp->setMaxRadius(m_brush.maxRadius + 1.0f);
    painter->set_stamp(m_stamp, nullptr);

    if (IsUndoAllowed() && layer) {
        // Making the undo record can swap the layer's images and with them the painter's state.
        // The low-order image is therefore held by a reference across that step and given to
        // whichever painter the layer has afterwards.
        ilSmartImage* lowOrder = m_lowOrderBitsMode ? painter->GetLowOrderBitImage() : nullptr;
        aw::Reference<ilSmartImage> heldLowOrder(lowOrder);
        auto* record = new PntUndoStroke(this, m_currentSlot, index, stack, layer, layer->GetImage(),
                                         layer->GetStencilImage(), "SidStroke");
        record->ref();
        // A record left by an earlier stroke was never handed to the undo list, so its count is
        // dropped here, and it is deleted if that was the last one.
        if (m_pendingStrokeRecord && m_pendingStrokeRecord->unref())
            delete m_pendingStrokeRecord;
        m_pendingStrokeRecord = record;
        if (heldLowOrder)
            if (PaintOps* current = stack->GetCurrentLayerPainter())
                current->SetLowOrderBitImage(heldLowOrder.get());
    }
    // Fetched again because the painter from before the undo record may no longer be the layer's.
    // The channel lock goes to this one.
    painter = stack->GetCurrentLayerPainter();
    if (!painter)
        return;
    painter->SetChannelLock(stack->GetChannelLock(index));

    // The dab's source.
    StampStrokeImpl::StampStrokeSmear_ = 0;
    // The first match wins: smearing, then cloning from a layer, then the blurred or sharpened
    // copy, then a texture or plain colour. Smearing takes its source from the very image it
    // paints on.
    if (m_brush.smear) {
        m_stamp->set_source(new ImagePaintObj(painter->target_img()));
        m_stamp->set_method(eSrcToStampCanvas);
        m_stamp->set_source_offset(0, 0);
        StampStrokeImpl::StampStrokeSmear_ = 1;
    } else if (m_brush.cloneFromLayer) {
        ilImage* source = nullptr;
        void* handle = Layer::sHandleFromId(m_brush.sourceLayer);
        if (layer && handle == layer->GetLayerHandle()) {
            source = painter->target_img();
        } else {
            int slot = kCurrentSlot;
            // The source layer may belong to another canvas, so the stack holding the handle is
            // looked up. If no layer is found the source stays null.
            LayerStack* holder = Layer::sIdFromHandle(handle) == -2 ? stack : stackHoldingHandle(handle, slot);
            if (Layer* sourceLayer = holder ? holder->GetLayerFromHandle(handle) : nullptr)
                source = sourceLayer->GetImage();
        }
        m_stamp->set_source(source ? new ImagePaintObj(source) : nullptr);
        m_stamp->set_method(eSrcToStampCanvas);
        m_stamp->set_source_offset(static_cast<int>(m_brush.sourceOffsetX + 0.5f),
                                   static_cast<int>(m_brush.sourceOffsetY + 0.5f));
    } else if (!useProcessedImageSource(stack)) {
        if (ImagePaintObj* texture = m_brush.GetBrushTexture()) {
            m_stamp->set_source(texture);
        } else {
            m_stamp->set_source(nullptr);
            // Forced, because SetColor leaves the stamp alone when the colour equals the stored
            // one, and the stamp has just lost its source and must paint with its own colour.
            SetColor(PaintColor{m_brush.color[0], m_brush.color[1], m_brush.color[2], m_brush.color[3]}, true);
        }
        m_stamp->set_source_offset(0, 0);
        m_stamp->set_method(eSrcToStampOwn);
        // Repeated at the start of the stroke, since the style may have been chosen after
        // SetBrushParameters last ran and skipped these values.
        if (usesSmudgeSettings(m_strokeParameters.stampBlendStyle)) {
            painter->SetSmudgeStrength(m_brush.smudgeStrength);
            painter->SetSmudgeBlending(m_brush.smudgeBlending);
        }
    }

    Interpolate2D* interpolator = makeInterpolator(stack);
    m_stamp->set_opacity(m_strokeParameters.largestOpacity);
    painter->reset_tile_modified();
    painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    m_stroke = new Stroke();
    m_stroke->setOmitted(false, false, false, false);
    // Keeps a bias of 0 from giving dabs no distance between them. The raised value is stored in
    // m_strokeParameters, not only used for this stroke.
    m_strokeParameters.spacingBias = std::max(m_strokeParameters.spacingBias, 0.1f);
    SetStrokeImplParms(m_strokeParameters.spacingNoise, m_strokeParameters.rotationJitter,
                       m_strokeParameters.opacityJitter, m_strokeParameters.radiusJitter,
                       m_strokeParameters.rotateToStroke);
    double factor = 1.0;
    // Small marker brushes place their dabs closer together. The factor is 0.3 below radius 8,
    // 0.55 at 14, 0.8 at 20, 0.9 at 30 and 1 from 40 up; the pieces meet at 8 and 20, so the
    // spacing does not jump as the radius changes.
    if (painter->IsMarkerBlend() && m_brush.maxRadius <= 40.0f) {
        const double r = m_brush.maxRadius;
        if (r >= 20.0)
            factor = 0.8 + 0.2 * (r - 20.0) / 20.0;
        else if (r >= 8.0)
            factor = 0.3 + 0.5 * (r - 8.0) / 12.0;
        else
            factor = 0.3;
    }
    const double spacing = static_cast<double>(m_strokeParameters.spacingBias) * factor;
    if (m_strokeParameters.useStrokeTimer) {
        auto* impl = new TimerStampStrokeImpl(m_stroke, painter, m_stamp, interpolator, spacing);
        (void)impl->setBleedInterval(m_strokeParameters.bleedInterval);
        m_strokeImpl = impl;
    } else {
        m_strokeImpl = new StampStrokeImpl(m_stroke, painter, m_stamp, interpolator, spacing);
    }
    // Held for the length of the stroke; EndBrushStroke gives it back with keep_read_valid(0).
    painter->keep_read_valid(1);
    if (painter->is_read_valid())
        (void)m_strokeImpl->update();
    m_stroke->BeginStroke();
    painter->BeginStroke();
    // Opens the timed redraws that addLayerStrokePoint polls. EndBrushStroke closes them with
    // EndTimerBasedUpdate.
    stack->BeginTimerBasedUpdate(StrokeRedrawInterval());
    stack->CheckTimerBasedUpdate();
    painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter->SetStampBlendStyle(m_strokeParameters.useMarkerBlend ? StrokeParameters::eMarker
                                                                  : m_strokeParameters.stampBlendStyle);
    // Set last: the forced SetColor above returns at once while it is set, and the methods that
    // add points must not run before the stroke objects exist.
    m_inBrushStroke = true;
}

void PaintManager::AddStrokePoint(float x, float y, float radius, float opacity, float squish, float angle, bool,
                                  bool)
{
    LayerStack* stack = m_currentStack;
    if (!m_inBrushStroke || !m_stroke || !m_strokeImpl || !stack)
        return;
    // The canvas point only picks a symmetric stroke's half, at its first point.
    float cx = x, cy = y;
    // Converted only when it will be read. On later points cx and cy keep their screen values, and
    // nothing uses them.
    if ((m_xSymmetry || m_ySymmetry) && m_symmetryRangePending)
        stack->ScreenToLayerStackCoords(cx, cy);
    stack->ScreenToCurrentLayerCoords(x, y, -2);
    addLayerStrokePoint(stack, x, y, cx, cy, radius, opacity, squish, angle);
}

void PaintManager::AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish, float angle)
{
    LayerStack* stack = m_currentStack;
    if (!m_inBrushStroke || !m_stroke || !m_strokeImpl || !stack)
        return;
    float ox = 0.0f, oy = 0.0f;
    currentLayerOffset(stack, ox, oy);
    // Canvas to layer is a plain subtraction, without the view's zoom or rotation: canvas x 100 on
    // a layer offset by 30 is layer x 70.
    addLayerStrokePoint(stack, x - ox, y - oy, x, y, radius, opacity, squish, angle);
}

void PaintManager::addLayerStrokePoint(LayerStack* stack, float layerX, float layerY, float canvasX, float canvasY,
                                       float radius, float opacity, float squish, float angle)
{
    radius = atLeast(radius, 0.01f);
    // Keeps radius times squish at 1 or more, so a flat dab does not get thinner than a pixel:
    // radius 4 with squish 0.1 is raised to 0.25.
    if (squish < 1.0f)
        squish = std::max(squish, 1.0f / radius);
    m_stamp->set_opacity(opacity);
    (void)m_stroke->add_point(Stroke::Point(layerX, layerY), radius, opacity, squish, angle);
    (void)m_strokeImpl->update();
    --strokeUpdateCountdown;
    // Read after the update above, so it includes the damage of the dabs this point has just
    // drawn.
    const ilTile region = *stack->GetUpdateRegion();
    int threshold = 0;
    if (m_xSymmetry || m_ySymmetry) {
        int bx = 0, by = 0, w = 0, h = 0;
        GetCanvasBounds(bx, by, w, h, kCurrentSlot);
        // Mirrored dabs can lie at opposite ends of the canvas, so the region grows large at once.
        // The limit is the canvas's longer side; the radius-based one would force a redraw at
        // nearly every point.
        threshold = std::max(w, h);
        if (m_symmetryRangePending) {
            int sx = 0, sy = 0;
            stack->GetLayerStackOffset(sx, sy);
            if (m_xSymmetry) {
                // Chooses the half of the canvas in which the stroke began, in layer-stack
                // coordinates. With h 200, sy 20 and canvasY 70, 100 is above 90, so the range is
                // -20 to 80. X symmetry limits y, and y symmetry limits x.
                if (static_cast<float>(h / 2) > static_cast<float>(sy) + canvasY) {
                    m_xSymmetryRange[0] = 0 - sy;
                    m_xSymmetryRange[1] = h / 2 - sy;
                } else {
                    m_xSymmetryRange[0] = h / 2 - sy;
                    m_xSymmetryRange[1] = h - sy;
                }
            }
            if (m_ySymmetry) {
                if (static_cast<float>(w / 2) > static_cast<float>(sx) + canvasX) {
                    m_ySymmetryRange[0] = 0 - sx;
                    m_ySymmetryRange[1] = w / 2 - sx;
                } else {
                    m_ySymmetryRange[0] = w / 2 - sx;
                    m_ySymmetryRange[1] = w - sx;
                }
            }
            // The half is fixed for the rest of the stroke, so a pen that crosses the centre does
            // not switch sides.
            m_symmetryRangePending = false;
        }
    } else {
        threshold = StrokeRedrawThreshold(radius);
    }
    // A large region is redrawn at once. Otherwise the stack's timer is asked after every fifth
    // point, so small dabs do not each cost a redraw.
    if (region.nx > threshold || region.ny > threshold) {
        stack->ForceUpdate();
        strokeUpdateCountdown = kStrokeUpdateCountdown;
    } else if (strokeUpdateCountdown <= 0) {
        stack->CheckTimerBasedUpdate();
        strokeUpdateCountdown = kStrokeUpdateCountdown;
    }
}

bool PaintManager::StrokeInkEnd(float& x, float& y)
{
    LayerStack* stack = m_currentStack;
    const auto* impl = dynamic_cast<const StampStrokeImpl*>(m_strokeImpl);
    StampStrokeImpl::Point dab;
    // On false, x and y are left as the caller passed them. The point reported is the last dab
    // drawn, which can lie behind the last pen point, as dabs are placed by spacing and
    // interpolation.
    if (!m_inBrushStroke || !stack || !impl || !impl->lastDab(dab))
        return false;
    x = dab.x;
    y = dab.y;
    stack->CurrentLayerToScreenCoords(x, y, -2);
    return true;
}

void PaintManager::AddStrokePoints(const float* xy, int count, float radius, float opacity, float squish, float angle,
                                   bool, bool)
{
    LayerStack* stack = m_currentStack;
    if (!m_inBrushStroke || !m_stroke || !m_strokeImpl || !stack || !xy)
        return;
    // The floor is 1 here, not the 0.01 used for single points, so 1 / radius cannot exceed 1.
    radius = atLeast(radius, 1.0f);
    if (squish < 1.0f)
        squish = std::max(squish, 1.0f / radius);
    m_stamp->set_opacity(opacity);
    for (int i = 0; i < count; ++i) {
        // Positions come as x, y pairs in screen coordinates, so a count of 3 reads six floats.
        // The whole batch shares one radius and opacity, one update and one forced redraw.
        float x = xy[2 * i], y = xy[2 * i + 1];
        stack->ScreenToCurrentLayerCoords(x, y, -2);
        (void)m_stroke->add_point(Stroke::Point(x, y), radius, opacity, squish, angle);
    }
    (void)m_strokeImpl->update();
    stack->ForceUpdate();
}

void PaintManager::EndBrushStroke()
{
    LayerStack* stack = m_currentStack;
    if (m_inBrushStroke && m_stroke) {
        // The stroke ends before the last update, so that the update can still draw whatever the
        // end of the path releases.
        m_stroke->EndStroke();
        PaintOps* painter = stack ? stack->GetCurrentLayerPainter() : nullptr;
        if (painter) {
            if (painter->is_read_valid() && m_strokeImpl)
                (void)m_strokeImpl->update();
            painter->EndOperation();
            stack->CheckTimerBasedUpdate();
            // Deleted while the painter's stroke is still open, since it was built on that
            // painter. The null stops the second delete below from freeing it again; that one
            // serves the case without a painter.
            delete m_strokeImpl;
            m_strokeImpl = nullptr;
            painter->EndStroke();
            painter->keep_read_valid(0);
            // Back to plain replacement, with no channel lock, so that later operations on this
            // painter do not inherit the stroke's blending.
            painter->blend_func(eBlendOne, eBlendZero);
            painter->SetChannelLock(0);
        }
        delete m_strokeImpl;
        m_strokeImpl = nullptr;
        if (stack) {
            stack->EndTimerBasedUpdate();
            stack->ForceUpdate();
            // The layer's pixels changed: runs of the blend cache that hold it are stale whether
            // or not an undo record swapped its images.
            stack->NotifyLayerChanged(stack->GetCurrentLayerPtr());
        }
        if (m_pendingStrokeRecord) {
            // The engine's count moves into the reference handed to the list.
            aw::Reference<PntUndoOper> record(m_pendingStrokeRecord);
            (void)m_pendingStrokeRecord->unref();
            m_pendingStrokeRecord = nullptr;
            // If undo has been switched off meanwhile, the record is not added, and the local
            // reference gives up its count at the end of the block.
            if (IsUndoAllowed())
                if (PntUndoDatabase* list = PntUndoDB())
                    (void)list->AddUndoOperation(record);
        }
        // Freed after the stroke implementation, which was constructed with a pointer to it.
        delete m_stroke;
        m_stroke = nullptr;
        // The stack ignores a change of target while a stroke runs: the stroke ends first, so
        // that a stencil stroke does not leave the next operation painting into the stencil.
        m_inBrushStroke = false;
        if (stack)
            stack->TargetStencil(false);
        // Must follow the clearing of m_inBrushStroke, or the method would return without arming
        // the timer.
        StartThumbnailUpdateTimer();
    }
    m_dabsDrawn = false;
}

// ---------------------------------------------------------------------------------------------
// Brush preview

void PaintManager::BrushPreviewPoint(float x, float y, float radius, float opacity, float squish, float angle)
{
    LayerStack* stack = m_currentStack;
    // A smearing brush paints with the pixels under it and has no dab of its own to show.
    if (!stack || m_brush.smear)
        return;
    const int index = stack->GetCurrentLayer();
    if (stack->isLayerLocked(index) || !stack->isLayerActive(index))
        return;
    // There is no return between here and the end of the method; one would leave this flag set and
    // the stencil still targeted.
    m_drawingBrushPreview = true;
    radius = atLeast(radius, 1.0f);
    if (squish < 1.0f)
        squish = std::max(squish, 1.0f / radius);
    // Ends the proxy of the previous preview, so dabs do not pile up as the pointer moves. The
    // pending flag belonged to that proxy and is cleared with it.
    EndCurrentProxy();
    stack->TargetStencil(sPaintsStencil(m_applicationMethod));
    m_previewProxyPending = false;
    // The dab goes into a light proxy of the current layer, whose working image reads through to
    // the layer's pixels: ending the proxy takes the dab away again.
    ProxyParameters preview(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer);
    int proxied = index;
    stack->BeginProxy(preview, 1, &proxied);
    // Fetched after BeginProxy, so the dab is drawn into the proxy and not into the layer's own
    // pixels.
    if (PaintOps* painter = stack->GetCurrentLayerPainter()) {
        if (LayerStack* other = stackAt(1)) {
            other->SetDisplayUpdate(true);
            other->SetResetDamagedTile(true);
        }
        stack->ScreenToCurrentLayerCoords(x, y, -2);
        painter->set_stamp(nullptr, nullptr);
        m_stamp->set_profile(m_overrideProfile
                                 ? m_overrideProfile
                                 : MakeProfile(m_brush.profile, (m_brush.minRadius + m_brush.maxRadius) * 0.5f));
        if (!useProcessedImageSource(stack)) {
            ImagePaintObj* texture = m_brush.GetBrushTexture();
            // Skipped only when the stamp already holds this brush's texture. Without a texture
            // the source is cleared and the colour forced each time, because a stroke or a
            // processed copy may have left another source behind.
            if (!m_stamp->get_source() || m_stamp->get_source() != texture) {
                if (texture) {
                    m_stamp->set_source(texture);
                } else {
                    m_stamp->set_source(nullptr);
                    SetColor(PaintColor{m_brush.color[0], m_brush.color[1], m_brush.color[2], m_brush.color[3]},
                             true);
                }
                m_stamp->set_source_offset(0, 0);
                m_stamp->set_method(eSrcToStampOwn);
            }
        }
        StampStrokeImpl::StampStrokeSmear_ = 0;
        m_stamp->set_opacity(opacity);
        m_stamp->set_radius(radius);
        m_stamp->set_squish(squish);
        m_stamp->set_angle(angle);
        // Emptied before drawing, so that the region read afterwards is the area of this dab
        // alone.
        stack->ResetUpdateRegion();
        m_stamp->setMaxRadius(m_brush.maxRadius + 1.0f);
        painter->set_stamp(m_stamp, nullptr);
        painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        const PaintOps::Point dab(x, y);
        (void)painter->draw_stamps(&dab, 1, nullptr);
        ilTile touched = *stack->GetUpdateRegion();
        // The dab touched nothing, for example outside the canvas. The old preview's area becomes
        // the update region, so the previous dab is still erased.
        if (touched.nx < 0 || touched.ny < 0 || touched.nz <= 0) {
            stack->SetUpdateRegion(stack->GetBrushPreviewRegion());
        } else {
            touched.nx += 1;
            touched.ny += 1;
            // The old area is damaged before its record is overwritten; in the other order the
            // previous dab would stay on the screen. The new area is then damaged to show this
            // one.
            stack->DamageBrushPreviewRegion();
            stack->SetBrushPreviewRegion(touched);
            stack->DamageRegion(touched);
        }
    }
    // A waiting thumbnail notice is put off again while the preview moves. If none was waiting,
    // none is started, since a preview does not change the layer.
    if (sm_thumbnailTimer != -1) {
        PntHost::stopTimer(sm_thumbnailTimer);
        sm_thumbnailTimer = -1;
        if (!m_inBrushStroke)
            sm_thumbnailTimer = PntHost::startTimer(kPreviewThumbnailDelay, &PaintManagerEndStrokeIdleHandler, nullptr);
    }
    stack->ForceUpdate();
    m_previewProxySlot = kCurrentSlot;
    // Set after ForceUpdate, so an EndScreenUpdate reached from within it leaves the new proxy
    // alone; a later one ends it.
    m_previewProxyPending = true;
    stack->TargetStencil(false);
    m_drawingBrushPreview = false;
}

void PaintManager::ClearBrushPreview()
{
    // The proxy goes first, so the composite made below reads the layer without the dab.
    EndCurrentProxy();
    LayerStack* stack = m_currentStack;
    if (!stack)
        return;
    (void)stack->GetCurrentLayerPainter();
    // Damaged before it is reset, because the reset forgets where the dab was.
    stack->DamageBrushPreviewRegion();
    stack->ResetBrushPreviewRegion();
    // Composited at once also on a stack that defers its updates (since a fill): left to the
    // host's next paint, the dab stays on the screen when no paint follows (the pointer left
    // the canvas) or when the region is reset before it comes.
    stack->forceUpdateBeforeReset();
}

// ---------------------------------------------------------------------------------------------
// The blur and sharpen brushes

void PaintManager::switchProcessedBrush(bool blur, bool on, bool apply)
{
    LayerStack* stack = stackAt(m_currentSlot);
    const bool current = blur ? m_blurBrush : m_sharpenBrush;
    // Nothing to do when the switch already stands as asked, unless the brush is on and its copy
    // is missing. Switching blur off while sharpening is active also returns here, so it does not
    // disturb the sharpen brush.
    if (on == current && (!stack || !on || stack->GetProcessedImage()))
        return;
    // Turning one brush on turns the other off, so both are never set together.
    m_blurBrush = blur && on;
    m_sharpenBrush = !blur && on;
    // Without apply only the flags change. With it, switching off drops the old copy, and
    // CreateProcessedLayerImage then returns at once because neither flag is set.
    if (apply) {
        releaseProcessedImage();
        CreateProcessedLayerImage();
    }
}

void PaintManager::SetBlurBrush(bool on, bool apply) { switchProcessedBrush(true, on, apply); }

void PaintManager::SetSharpenBrush(bool on, bool apply) { switchProcessedBrush(false, on, apply); }

void PaintManager::SetBlurEnabled(int slot, bool on)
{
    if (LayerStack* stack = stackAt(slot))
        stack->SetBlurAllowed(on);
}

void PaintManager::SetSharpenEnabled(int slot, bool on)
{
    if (LayerStack* stack = stackAt(slot))
        stack->SetSharpenAllowed(on);
}

void PaintManager::rebuildProcessedBrush(bool blur)
{
    // When the brush is off only the new setting is kept; the next copy made for it will use it.
    if (!(blur ? m_blurBrush : m_sharpenBrush))
        return;
    m_blurBrush = m_sharpenBrush = false;
    releaseProcessedImage();
    CreateProcessedLayerImage();
    LayerStack* stack = stackAt(m_currentSlot);
    if ((blur ? m_blurBrush : m_sharpenBrush) && stack && stack->GetProcessedImage())
        return;
    m_blurBrush = blur;
    m_sharpenBrush = !blur;
    releaseProcessedImage();
    CreateProcessedLayerImage();
}

void PaintManager::SetBlurRadius(float r)
{
    // An unchanged value returns early, since a rebuild convolves the whole layer. The other two
    // setters do the same.
    if (r == m_blurRadius)
        return;
    m_blurRadius = r;
    rebuildProcessedBrush(true);
}

void PaintManager::SetSharpenRadius(float r)
{
    if (r == m_sharpenRadius)
        return;
    m_sharpenRadius = r;
    rebuildProcessedBrush(false);
}

void PaintManager::SetSharpness(float s)
{
    if (s == m_sharpness)
        return;
    m_sharpness = s;
    rebuildProcessedBrush(false);
}

void PaintManager::CreateProcessedLayerImage()
{
    LayerStack* stack = stackAt(m_currentSlot);
    if (!stack)
        return;
    bool blur = false;
    // A brush needs its flag and the stack's permission. If neither kind qualifies, the method
    // leaves without touching the stack or the stamp.
    if (m_blurBrush && stack->IsBlurAllowed())
        blur = true;
    else if (!(m_sharpenBrush && stack->IsSharpenAllowed()))
        return;
    Layer* layer = stack->GetCurrentLayerPtr();
    auto* image = layer ? smartAsPaged(layer->GetImage()) : nullptr;
    if (!image)
        return;
    // The returns all lie above this line, so a busy cursor switched on here is switched off at
    // the end.
    PaintCoreHost::busyCursor(true);
    image->ForceShrinkAttempt(false);
    // Given the layer's fill, so that the area outside the copied tile matches the layer. For an
    // empty layer this fill is the whole copy.
    aw::Reference<ilSmartImage> processed(new ilSmartImage(image->getFill()));
    const ConvolutionKernel kernel = blur ? ConvolutionKernel(-1.0f, m_blurRadius, 1.0f / 3.0f)
                                          : ConvolutionKernel(m_sharpness, m_sharpenRadius, 1.0f / 3.0f);
    // Half the kernel's side, the margin each pixel needs for its neighbours: side 7 gives 3, and
    // a layer of 100 by 50 is worked on as 106 by 56.
    const int d = kernel.GetSide() / 2;
    const ilTile b = image->getBounds();
    if (b.x >= 0 && b.y >= 0 && b.nx > 0 && b.ny > 0 && b.nz > 0) {
        aw::Reference<ilConvolutionImg> work(
            new ilConvolutionImg(ilSize(b.nx + 2 * d, b.ny + 2 * d, b.nz, image->getNumChans()), ilUChar, ilInterleaved));
        (void)work->copyTile3D(0, 0, 0, b.nx + 2 * d, b.ny + 2 * d, 1, image, b.x - d, b.y - d, 0);
        (void)work->Convolve(kernel);
        // Blurring spreads colour up to d pixels past the layer's edge, so the margin is copied
        // back too. Sharpening keeps the layer's bounds and leaves the margin out by reading from
        // (d, d).
        if (blur)
            (void)processed->copyTile3D(b.x - d, b.y - d, 0, b.nx + 2 * d, b.ny + 2 * d, 1, work.get(), 0, 0, 0);
        else
            (void)processed->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, work.get(), d, d, 0);
    }
    stack->SetProcessedImage(processed.get());
    m_stamp->set_source(processedSource(processed.get()));
    m_stamp->set_method(eSrcToStampCanvas);
    PaintCoreHost::busyCursor(false);
}

// ---------------------------------------------------------------------------------------------
// Dab source, caches, smoothing, symmetry

void PaintManager::SetStampSourceImage(aw::Reference<ilSPMemoryImg> image, int slot)
{
    // Without a stack or painter the image is not kept: the reference passed by value lets go of
    // it on return.
    if (LayerStack* stack = stackAt(slot))
        if (PaintOps* painter = stack->GetCurrentLayerPainter())
            painter->SetStampSourceImage(std::move(image));
}

aw::Reference<ilSPMemoryImg> PaintManager::GetStampSourceImage(int slot)
{
    LayerStack* stack = stackAt(slot);
    PaintOps* painter = stack ? stack->GetCurrentLayerPainter() : nullptr;
    return painter ? painter->GetStampSourceImage() : nullptr;
}

void PaintManager::CleanStampSourceImage(int slot)
{
    if (LayerStack* stack = stackAt(slot))
        if (PaintOps* painter = stack->GetCurrentLayerPainter())
            painter->CleanStampSourceImage();
}

void PaintManager::ResetStampCache() { ILStampImpl::reset_cache(); }

void PaintManager::ResetPointSmoother()
{
    // A new smoother forgets earlier points, so a new path is not pulled towards the last one.
    // Needed before the first SmoothPoints, which returns null without a smoother.
    delete m_pointSmoother;
    m_pointSmoother = new Smooth2D(kSmoothA, kSmoothB, kSmoothN);
}

const ilXYobj<ilXYstruct<float>, float>* PaintManager::SmoothPoints(const ilXYobj<ilXYstruct<float>, float>& p,
                                                                    int& count)
{
    count = 0;
    if (!m_pointSmoother)
        return nullptr;
    (void)m_pointSmoother->add_point(p);
    Interpolate2D::Point out;
    // The loop runs on after the array is full, so that surplus positions do not come out with the
    // next point. Those beyond the sixteenth are dropped. The caller must go by count, as the
    // array is returned even when nothing was added.
    while (m_pointSmoother->interpolate(out)) {
        if (count < kSmoothedPointsMax)
            smoothedPoints[count++] = out;
    }
    return smoothedPoints;
}

// The ranges are the canvas's (layer-stack coordinates), as the stroke's first point chose them:
// the dab's layer position goes onto the canvas by the layer's offset, not through the view.
bool PaintManager::isValidPointForXSymmetry(float x, float y)
{
    LayerStack* stack = m_currentStack;
    // True means the dab may be drawn, so without symmetry, or when it may cross the centre, each
    // point passes.
    if (!m_xSymmetry || !m_symmetryStopsAtCentre || !stack)
        return true;
    (void)x;
    float ox = 0.0f, oy = 0.0f;
    currentLayerOffset(stack, ox, oy);
    y += oy;
    // Both ends are included: layer y 70 with offset 30 is canvas y 100, which passes in a range
    // of 0 to 100.
    return !(y < static_cast<float>(m_xSymmetryRange[0]) || y > static_cast<float>(m_xSymmetryRange[1]));
}

bool PaintManager::isValidPointForYSymmetry(float x, float y)
{
    LayerStack* stack = m_currentStack;
    if (!m_ySymmetry || !m_symmetryStopsAtCentre || !stack)
        return true;
    (void)y;
    // The mirror case of isValidPointForXSymmetry: only x counts, tested against the left or right
    // half picked by the first point.
    float ox = 0.0f, oy = 0.0f;
    currentLayerOffset(stack, ox, oy);
    x += ox;
    return !(x < static_cast<float>(m_ySymmetryRange[0]) || x > static_cast<float>(m_ySymmetryRange[1]));
}

// ---------------------------------------------------------------------------------------------
// Pen-path replay

void PaintManager::drawPaintCorePath(const aw::vector<StrokePointData>& points, float squish, float angle)
{
    const BrushParameters brush = m_brush;
    const float r0 = brush.minRadius, r1 = brush.maxRadius;
    const float o0 = brush.minOpacity, o1 = brush.maxOpacity;
    const StrokeParameters kept = m_strokeParameters;
    // SetStrokeParameters refuses changes during a stroke, so a path replayed inside a running one
    // keeps that stroke's interpolation. Otherwise kind 0 draws straight segments between the
    // recorded points.
    if (!m_inBrushStroke) {
        StrokeParameters straight = kept;
        straight.interpolation = 0;
        SetStrokeParameters(straight);
    }
    // Held back over the whole replay, so the stack composites once it is resumed and not for each
    // point.
    SuspendLayerStackComposites(kCurrentSlot);
    m_inOperation = true;
    BeginBrushStroke();
    for (const StrokePointData& point : points) {
        // Pressure is limited to 0 to 1 and then mixes the brush's least and greatest values:
        // pressure 0.5 with radii 2 and 10 gives 6.
        const float g = point.pressure < 0.0f ? 0.0f : std::min(point.pressure, 1.0f);
        AddStrokePoint(point.x, point.y, r0 + g * (r1 - r0), o0 + g * (o1 - o0), squish, angle, false, false);
    }
    // Ends the stroke before composites resume. If a stroke was already running, the points were
    // added to that one and it is ended here as well.
    EndBrushStroke();
    m_inOperation = false;
    if (m_currentStack)
        m_currentStack->ResumeComposites();
    // Puts back the caller's interpolation, and also the spacing bias, which BeginBrushStroke may
    // have raised.
    if (!m_inBrushStroke)
        SetStrokeParameters(kept);
}
