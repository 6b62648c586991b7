/*
 * Keeps the warp quad's corners, answers hit tests against them and shows the quad as two viewer
 * overlays. New corners set a dirty flag; the next update has generate repaint the edges through
 * PaintCore into an image owned here, then places the outline overlay and after it the centre
 * marker, whose depth derives from the outline's. Corners are stored in layer-stack coordinates
 * and converted to screen pixels at each use. The painting borrows the shared PaintCore, so its
 * state is saved first and put back on the way out. remove undoes all of it, and a later update
 * can build it again.
 */
#include "RectBoundaryManipInfo.h"

#include "TpCoords.h"
#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "TpBrush.h"
#include "awBrushPreset.h"

#include "BrushParameters.h"
#include "LayerStack.h"
#include "PaintColor.h"
#include "PaintManager.h"
#include "StrokeParameters.h"
#include "awLinearTolerance.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The four edges in painting and hit-test order: id, first and second corner.
struct WarpEdge {
    int id, from, to;
};
// The ids do not run in corner order: 10, 13, 12, 11. hitTest returns the first match in this
// order, so near corner 0 the edge 0-1 wins over 3-0.
constexpr WarpEdge kWarpEdges[4] = {{RectBoundaryManipInfo::eEdge01, 0, 1},
                                    {RectBoundaryManipInfo::eEdge12, 1, 2},
                                    {RectBoundaryManipInfo::eEdge23, 2, 3},
                                    {RectBoundaryManipInfo::eEdge30, 3, 0}};
// An edge is hit within this many screen pixels of its line.
constexpr double kWarpEdgeReach = 10.0;
// The centre marker lies this far above the outline.
constexpr int kWarpCentreAbove = 17;

// Each axis is compared on its own, z included. A NaN coordinate never compares as equal, so such
// a corner always counts as changed.
bool warpSamePoint(const awLinear::PointFlt& a, const awLinear::PointFlt& b)
{
    return std::fabs(a.x - b.x) <= awLinear::epsilonTolFlt && std::fabs(a.y - b.y) <= awLinear::epsilonTolFlt &&
           std::fabs(a.z - b.z) <= awLinear::epsilonTolFlt;
}

// Gives an empty tile when there is no viewer, no overlay or the query fails; z is written only on
// success, so the caller's value survives a failure.
ilTile warpOutlineRegion(TpLSVBase* viewer, unsigned id, int* z = nullptr)
{
    ilSPMemoryImg* image = nullptr;
    int x = 0, y = 0, zz = 0;
    ilTile bounds(0, 0, 0, 0, 0, 0);
    float opacity = 0.0f;
    if (viewer == nullptr || id == 0 || !viewer->getManipOverlayInformation(id, &image, x, y, bounds, opacity, zz))
        return ilTile(0, 0, 0, 0, 0, 0);
    if (z != nullptr)
        *z = zz;
    return bounds;
}

bool warpViewSize(int& width, int& height)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    int x = 0, y = 0;
    width = height = 0;
    if (controller != nullptr)
        controller->getWindowRectangle(x, y, width, height);
    return width > 0 && height > 0;
}

// The light line beside a dark one lies this far right and down of it.
constexpr float kWarpLightShift = 1.5f;

// A box around every pixel an edge's strokes from a to b may touch, the light line's included:
// the dabs lie on the segments and reach at most the preset's radius plus a pixel of smoothing
// from them.
ilTile warpEdgeBox(const awLinear::PointFlt& a, const awLinear::PointFlt& b, const awBrushPreset& preset)
{
    // A negative radius counts as zero. Example: a radius of 2.5 rounds up to 3 and gives a reach
    // of 7.
    const float reach = std::ceil(std::max(preset.maxRadius, 0.0f)) + 4.0f;
    // Floor here and ceil below make the box grow outward. With reach 7, an edge from (10, 20) to
    // (50, 20) gives left 3, top 13, right 59 and bottom 29, so a tile 56 wide and 16 high.
    const float left = std::floor(std::min(a.x, b.x) - reach), top = std::floor(std::min(a.y, b.y) - reach);
    const float right = std::ceil(std::max(a.x, b.x) + kWarpLightShift + reach);
    const float bottom = std::ceil(std::max(a.y, b.y) + kWarpLightShift + reach);
    // Corners far off the view (or not finite) take a box over every pixel.
    constexpr float kLimit = 1 << 28;
    // Written as a negated test so that a NaN in one of the four sides also lands here. It must
    // come before the casts below, since converting such a float to int is undefined.
    if (!(left > -kLimit && top > -kLimit && right < kLimit && bottom < kLimit))
        return ilTile(-(1 << 28), -(1 << 28), 0, 1 << 29, 1 << 29, 1);
    return ilTile(int(left), int(top), 0, int(right - left), int(bottom - top), 1);
}

// Paints one straight stroke with the brush and colour current in PaintCore, so warpUseBrush has
// to run first. Both ends get the same radius and opacity, which keeps the line even.
void warpStroke(float x0, float y0, float x1, float y1, const awBrushPreset& preset)
{
    PaintCore.BeginOperation();
    PaintCore.BeginBrushStroke();
    PaintCore.AddStrokePoint(x0, y0, preset.maxRadius, preset.maxOpacity, preset.squish, preset.angle, true, false);
    PaintCore.AddStrokePoint(x1, y1, preset.maxRadius, preset.maxOpacity, preset.squish, preset.angle, true, false);
    PaintCore.EndBrushStroke();
    PaintCore.EndOperation(true);
}

// Overwrites settings of the shared PaintCore, not of a local brush; generate saves the user's
// brush and stroke before the first call.
void warpUseBrush(const BrushParameters& brush, const StrokeParameters& stroke, const PaintColor& colour)
{
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.SetStrokeParameters(stroke);
    PaintCore.SetColor(colour, true);
}
} // namespace

void RectBoundaryManipInfo::setPoints(const awLinear::PointFlt& p0, const awLinear::PointFlt& p1,
                                      const awLinear::PointFlt& p2, const awLinear::PointFlt& p3)
{
    const awLinear::PointFlt next[4] = {p0, p1, p2, p3};
    bool same = true;
    // The comparison is with the corners last accepted, not last offered, so a slow drift of tiny
    // steps is noticed once it adds up to more than the tolerance.
    for (int i = 0; i < 4; ++i)
        same = same && warpSamePoint(points[i], next[i]);
    // dirty is left alone here: a repaint already pending from an earlier change stays pending.
    if (same)
        return;
    for (int i = 0; i < 4; ++i)
        points[i] = next[i];
    dirty = true;
}

awLinear::PointFlt RectBoundaryManipInfo::screenPoint(int i) const
{
    // The conversion works in place, so it is done on a copy and the stored corner keeps its
    // layer-stack coordinates. i must be 0 to 3; it is not checked.
    awLinear::PointFlt p = points[i];
    TpCoords::convertToScreenCoords(p.x, p.y);
    return p;
}

ilTile RectBoundaryManipInfo::boundary(bool screen) const
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const awLinear::PointFlt p = screen ? screenPoint(i) : points[i];
        minX = i == 0 ? p.x : std::min(minX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    const int x = static_cast<int>(std::trunc(minX + 0.5f));
    const int y = static_cast<int>(std::trunc(minY + 0.5f));
    // The width is measured from the rounded x, not from minX, so the right side lands on the
    // rounded maxX. Example: 10.6 to 20.2 gives x 11 and width 9, ending at 20.
    const int w = static_cast<int>(std::trunc(maxX - static_cast<float>(x) + 0.5f));
    const int h = static_cast<int>(std::trunc(maxY - static_cast<float>(y) + 0.5f));
    return ilTile(x, y, 0, w, h, 1);
}

// edge is written only on a hit; on false it keeps whatever the caller had in it.
bool RectBoundaryManipInfo::hitTest(float x, float y, int& edge) const
{
    awLinear::PointFlt s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = screenPoint(i);
    for (const WarpEdge& e : kWarpEdges) {
        const awLinear::PointFlt& a = s[e.from];
        const awLinear::PointFlt& b = s[e.to];
        // Coincident corners would make length2 zero, and both divisions below need it positive.
        if (warpSamePoint(a, b))
            continue;
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        const double length2 = dx * dx + dy * dy;
        const double px = static_cast<double>(x) - a.x, py = static_cast<double>(y) - a.y;
        // t is the point's place along the edge, 0 at a and 1 at b; distance is measured square to
        // the line. For an edge from (0, 0) to (100, 0), the point (30, 8) has t 0.3 and distance
        // 8, a hit, while (105, 0) has t 1.05 and misses although it lies on the line.
        const double t = (px * dx + py * dy) / length2;
        const double distance = std::fabs(px * dy - py * dx) / std::sqrt(length2);
        if (distance <= kWarpEdgeReach && t > 0.0 && t < 1.0) {
            edge = e.id;
            return true;
        }
    }
    return false;
}

bool RectBoundaryManipInfo::inside(float x, float y) const
{
    const ilTile box = boundary(true);
    const float x0 = static_cast<float>(box.x), y0 = static_cast<float>(box.y);
    // A cheap rejection before the crossing count. The comparisons are strict, so a box without
    // width or height holds no point.
    if (!(x0 < x && x < x0 + static_cast<float>(box.nx) && y0 < y && y < y0 + static_cast<float>(box.ny)))
        return false;
    awLinear::PointFlt s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = screenPoint(i);
    // Crossings of a ray toward +x, each edge counted over the half-open span of its y: a ray
    // through a corner counts that corner once. (A slanted ray tested for closed crossings
    // counts a corner on its way twice, and the middle of a square then lies "outside".)
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const awLinear::PointFlt& a = s[i];
        const awLinear::PointFlt& b = s[(i + 1) % 4];
        // Skips edges whose ends lie on the same side of the ray. Horizontal edges go with them,
        // so the divisor below is never zero.
        if ((a.y > y) == (b.y > y))
            continue;
        // Finds where the edge meets the ray's height. An edge from (100, 0) to (100, 50) at y 20
        // gives t 0.4 and x 100, which counts for a point at x 60 but not for one at x 120.
        const double t = (static_cast<double>(y) - a.y) / (static_cast<double>(b.y) - a.y);
        if (static_cast<double>(a.x) + t * (static_cast<double>(b.x) - a.x) > x)
            ++crossings;
    }
    // An odd count means inside. This holds for concave quads too, and both lobes of a quad that
    // crosses itself count as inside.
    return (crossings % 2) == 1;
}

void RectBoundaryManipInfo::update(bool force)
{
    // Only setPoints raises dirty here. A change to edgeStates, visible or centreShown, or to the
    // view's mapping to the screen, shows up only if the caller forces the update or dirty is
    // already set.
    if (!dirty && !force && outlineImage)
        return;
    // Leaves dirty set, so the repaint still happens once a viewer is there.
    if (viewer == nullptr)
        return;
    if (visible)
        generate();
    if (outlineOverlayId != 0) {
        const ilTile box = boundary(true);
        if (box.nx > 0 && box.ny > 0) {
            // The overlay's old bounds must be read before the next call replaces them; the union
            // covers both where the outline was and where it is now.
            dirtyRegion = ilTileUnion(box, warpOutlineRegion(viewer, outlineOverlayId));
            (void)viewer->setManipOverlayOverrideBounds(outlineOverlayId, box, force);
        }
    } else if (outlineImage) {
        // The image is as large as the view, so it sits at offset 0, 0 and the edges are painted
        // at their screen positions.
        outlineOverlayId = viewer->addManipOverlay(outlineImage.get(), 0, 0, force, 1.0f, true);
        // The depth is taken from the viewer once and kept through remove, so an outline added
        // again returns to the same depth.
        if (!zPositionTaken) {
            (void)warpOutlineRegion(viewer, outlineOverlayId, &outlineZPosition);
            centreZPosition = outlineZPosition + kWarpCentreAbove;
            zPositionTaken = true;
        }
        (void)viewer->setManipOverlayZPosition(outlineOverlayId, outlineZPosition, force);
        dirtyRegion = ilTile(0, 0, 0, 0, 0, 0);
    }
    // Hiding sets the opacity to zero and keeps the overlay, so its id and depth are still valid
    // when it is shown again.
    if (outlineOverlayId != 0)
        (void)viewer->setManipOverlayOpacity(outlineOverlayId, visible ? 1.0f : 0.0f, force);
    int width = 0, height = 0;
    if (centreImage && warpViewSize(width, height)) {
        // Rounds the middle of the view, then steps back half the image. A view 641 wide with an
        // image 21 wide gives 321 - 10 = 311.
        const int cx = static_cast<int>(std::trunc(0.5 * width + 0.5)) - centreImage->getWidth() / 2;
        const int cy = static_cast<int>(std::trunc(0.5 * height + 0.5)) - centreImage->getHeight() / 2;
        if (centreOverlayId != 0) {
            (void)viewer->setManipOverlayOffset(centreOverlayId, cx, cy, force);
        } else {
            // centreZPosition is set when the outline overlay is first added, which is why the
            // outline is handled before the marker.
            centreOverlayId = viewer->addManipOverlay(centreImage.get(), cx, cy, force, 1.0f, true);
            (void)viewer->setManipOverlayZPosition(centreOverlayId, centreZPosition, force);
        }
        (void)viewer->setManipOverlayOpacity(centreOverlayId, centreShown ? 1.0f : 0.0f, force);
    }
    // If generate could not make an image, outlineImage is still null and the test at the top lets
    // the next update try again.
    dirty = false;
}

void RectBoundaryManipInfo::generate()
{
    int width = 0, height = 0;
    // Returns before any PaintCore state is changed, so nothing needs restoring here.
    if (!warpViewSize(width, height))
        return;
    awLinear::PointFlt s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = screenPoint(i);

    const int savedStack = PaintCore.GetCurrentLayerStack();
    const bool undoWasSuspended = PaintCore.SuspendUndo(true);
    // The values are copied, not the pointers kept, because PaintCore's parameters are overwritten
    // further down.
    const BrushParameters savedBrush = *PaintCore.GetBrushParameters();
    const StrokeParameters savedStroke = *PaintCore.GetStrokeParameters();
    const std::uint16_t processed = PaintCore.SuspendProcessedImageBrushes();
    const bool xSymmetry = PaintCore.m_xSymmetry, ySymmetry = PaintCore.m_ySymmetry;
    // With symmetry off, each edge is painted just once, where its corners say.
    PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
    // Every exit from here on must call this, as the early return and the end of the method do;
    // otherwise the user's next stroke would run with the outline's settings.
    const auto restore = [&] {
        if (savedStack >= 0)
            PaintCore.SetCurrentLayerStack(savedStack);
        PaintCore.SetBrushParameters(savedBrush, true);
        PaintCore.SetStrokeParameters(savedStroke);
        PaintCore.RestoreProcessedImageBrushes(processed);
        PaintCore.m_xSymmetry = xSymmetry;
        PaintCore.m_ySymmetry = ySymmetry;
        // Puts back the earlier state instead of plainly switching undo on, so a caller that had
        // already suspended undo keeps it suspended.
        PaintCore.SuspendUndo(undoWasSuspended);
        if (savedStack >= 0)
            PaintCore.SetDisplayUpdate(savedStack, true, false);
    };

    // A repaint composites only around the last strokes and this paint's: the rest of the image
    // stays transparent as it was. A new image is composited whole.
    bool whole = false;
    // The image takes the view's size when it is made and is reused as it is until remove drops
    // it.
    if (outlineImage && offscreenStack >= 0) {
        PaintCore.SetCurrentLayerStack(offscreenStack);
        PaintCore.SetDisplayUpdate(offscreenStack, false, false);
    } else {
        whole = true;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
        // Has to be set before AddLayerStack, which gets its target image through these
        // parameters.
        viewerParms.viewerImage = image;
        if (offscreenStack < 0)
            offscreenStack = PaintCore.AddLayerStack(viewerParms);
        // Every slot taken: no outline, rather than painting into the user's drawing.
        if (offscreenStack < 0) {
            viewerParms.viewerImage = nullptr;
            restore();
            return;
        }
        // Assigned only once a stack is held, so after a failure update finds no image and adds no
        // overlay.
        outlineImage = image;
        PaintCore.SetCurrentLayerStack(offscreenStack);
        (void)PaintCore.AddLayer(nullptr, nullptr, false, true, false, offscreenStack, false, 0, 0, -2, true, false, true);
        // A fully transparent background lets the drawing show through wherever no edge is
        // painted.
        PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, offscreenStack, true);
    }
    PaintCore.ClearCurrentLayerImage(offscreenStack);
    // Holds compositing back until all strokes are down; the matching resume comes after the last
    // light line.
    PaintCore.SuspendLayerStackComposites(offscreenStack);

    const awBrushPreset& pencil = awBrushPreset::pencilHB;
    BrushParameters plain, highlight;
    StrokeParameters plainStroke, highlightStroke;
    TpBrush::GetParmsFromPreset(pencil, plain, plainStroke);
    TpBrush::GetParmsFromPreset(pencil, highlight, highlightStroke);
    // Straight strokes from end to end, as the shape tools paint.
    plainStroke.interpolation = 0;
    highlightStroke.interpolation = 0;
    // Both brushes come from the same preset; this spacing and the colour are all that set normal
    // edges apart from highlighted ones.
    plainStroke.spacingBias = 8.0f;
    const PaintColor dark{0.1f, 0.1f, 0.1f, 1.0f};
    const PaintColor over{0.4f, 0.6f, 0.6f, 1.0f};
    const PaintColor pressed{0.5f, 0.7f, 0.7f, 1.0f};
    const PaintColor light{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<ilTile> boxes;
    for (const WarpEdge& e : kWarpEdges) {
        const int state = edgeState(e.id);
        if (state != 0)
            warpUseBrush(highlight, highlightStroke, state == 1 ? over : pressed);
        else
            warpUseBrush(plain, plainStroke, dark);
        warpStroke(s[e.from].x, s[e.from].y, s[e.to].x, s[e.to].y, pencil);
        // Pushed in kWarpEdges order, so entry k here and entry k of strokeBoxes belong to the
        // same edge. The box allows for the light line even when the edge is highlighted, so it
        // also fits when the edge changes state.
        boxes.push_back(ilTile(warpEdgeBox(s[e.from], s[e.to], pencil), ilTile(0, 0, 0, width, height, 1)));
    }
    // A light line beside each dark one.
    warpUseBrush(plain, plainStroke, light);
    // Runs after all the dark strokes, so the light lines lie on top of them. Rolled-over and
    // pressed edges get none.
    for (const WarpEdge& e : kWarpEdges)
        if (edgeState(e.id) == 0)
            warpStroke(s[e.from].x + kWarpLightShift, s[e.from].y + kWarpLightShift, s[e.to].x + kWarpLightShift,
                       s[e.to].y + kWarpLightShift, pencil);
    LayerStack* stack = PaintCore.GetLayerStack(offscreenStack);
    PaintCore.ResumeLayerStackComposites(offscreenStack);
    if (whole || !stack) {
        PaintCore.DamageRegion(ilTile(0, 0, 0, width, height, 1), offscreenStack);
        PaintCore.UpdateImagePlaneBits(true, true);
    } else {
        // The resume made the composites below and above the layer afresh and damaged the whole
        // view: instead each edge's box, old and new together, is composited on its own (a
        // stack's damage is one rectangle, and the union of an outline's edges is its whole
        // box). Compositing is idempotent, so boxes may overlap.
        stack->ResetUpdateRegion();
        // The old box is needed as well as the new one: it is where the edge's former pixels must
        // give way to transparency. The size check covers a strokeBoxes with fewer entries.
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            PaintCore.DamageRegion(k < strokeBoxes.size() ? ilTileUnion(boxes[k], strokeBoxes[k]) : boxes[k],
                                   offscreenStack);
            PaintCore.ForceUpdate();
        }
    }
    // Replaced only now, because the loop above still needs the previous paint's boxes.
    strokeBoxes = std::move(boxes);
    ++paintCount;
    restore();
}

// May be called repeatedly: the ids go to zero and the stack to -1, so a second call finds nothing
// to delete. centreImage and the depths are kept, and the null outlineImage makes the next update
// paint afresh.
void RectBoundaryManipInfo::remove(bool redraw)
{
    if (viewer != nullptr) {
        if (outlineOverlayId != 0)
            (void)viewer->removeManipOverlay(outlineOverlayId, redraw, true);
        if (centreOverlayId != 0)
            (void)viewer->removeManipOverlay(centreOverlayId, redraw, true);
    }
    outlineOverlayId = centreOverlayId = 0;
    outlineImage = nullptr;
    // The parameters hold a second reference to the image, which has to go too before the image
    // can be freed.
    viewerParms.viewerImage = nullptr;
    strokeBoxes.clear();
    if (offscreenStack >= 0) {
        const int current = PaintCore.GetCurrentLayerStack();
        // Undo is suspended so that deleting this private stack does not become a step in the
        // user's history.
        const bool undoWasSuspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(offscreenStack);
        PaintCore.SuspendUndo(undoWasSuspended);
        // Goes back to the stack that was current, unless that was the one just deleted.
        if (current >= 0 && current != offscreenStack)
            PaintCore.SetCurrentLayerStack(current);
        offscreenStack = -1;
    }
}
