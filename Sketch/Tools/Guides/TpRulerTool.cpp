/*
 * Keeps a ruler as two end points with a derived slope and centre, snaps points to its line, and
 * draws it as a line, two end dots and a turned picture strip. Handle drags change the ends, then
 * changed() moves the handles, rebuilds the overlay and the HUD and redraws. createRulerOverlay()
 * renders only the cells that the last or the new picture touches, so its cell records must match
 * what the images hold. The strip depends on the window and its turned bands on the slope, and
 * both are kept until those change. During a drag the strip is left out.
 */
#include "TpRulerTool.h"

#include "TpGuideManipulators.h"
#include "TpManipulatorCore.h"

#include "HDImageUtil.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "ImageBlender.h"
#include "PaintManager.h"
#include "awLinearLine.h"
#include "awLinearTolerance.h"
#include "awLog.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cmath>

namespace {
awString::IString rulerLocalized(const wchar_t* key)
{
    const awString::IString k(key);
    // Without a resource manager the key itself is the text shown.
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(k) : k;
}

// Without a controller this is an empty tile at the origin. transformRulerImage() compares it with
// m_stripWindow to notice a moved or resized window.
ilTile windowTile()
{
    int x = 0, y = 0, w = 0, h = 0;
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->getWindowRectangle(x, y, w, h);
    return ilTile(x, y, 0, w, h, 1);
}
} // namespace

TpRulerTool::TpRulerTool(TpSketchToolManager* manager) : TpSnapGuideFrame(manager, true) {}

bool TpRulerTool::sRegister()
{
    return TpSketchToolManager::sRegisterTool(eToolRuler, [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
        return new TpRulerTool(args.manager);
    });
}

TpRulerTool::~TpRulerTool()
{
    // Done here because once a base destructor runs, virtual calls no longer reach this class's
    // overrides.
    if (isActive())
        exit();
}

// Must follow every direct change of the ends, as snapping, handles and drawing read the derived
// values. Ends (10, 20) and (50, 100) give slope 80 / 40 = 2 and centre (30, 60).
void TpRulerTool::updateSlopeAndCentre()
{
    // A near-vertical ruler gets the fixed slope constant, which avoids a division by almost zero
    // and lets snapTo() test for it by exact comparison.
    if (std::fabs(m_bx - m_ax) < kVerticalTolerance)
        m_slope = kTpVerticalSlope;
    else
        m_slope = (m_by - m_ay) / (m_bx - m_ax);
    m_cx = std::min(m_ax, m_bx) + std::fabs(m_bx - m_ax) * 0.5f;
    m_cy = std::min(m_ay, m_by) + std::fabs(m_by - m_ay) * 0.5f;
}

void TpRulerTool::setEnds(float ax, float ay, float bx, float by)
{
    m_ax = ax, m_ay = ay, m_bx = bx, m_by = by;
    updateSlopeAndCentre();
}

// Moves a point to its perpendicular foot on the endless line through the ruler; the result is not
// held between the ends.
void TpRulerTool::snapTo(float& x, float& y) const
{
    const float s = m_slope;
    if (std::fabs(s) == kTpVerticalSlope) {
        x = m_ax;
        return;
    }
    // A level ruler is handled apart because the general case divides by the slope.
    if (std::fabs(s) < kVerticalTolerance) {
        y = m_ay;
        return;
    }
    // k is where the ruler's line meets x = 0, c where the perpendicular through the point does.
    // For a ruler through (0, 0) with slope 1 and the point (4, 0), k = 0 and c = 4, so x = 4 * 1
    // / 2 = 2 and y = 4 - 2 = 2.
    const float k = m_ay - m_ax * s;
    const float c = x / s + y;
    x = (c - k) * s / (s * s + 1.0f);
    y = c - x / s;
}

void TpRulerTool::centerRulerOnWindow()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    // Each end keeps its offset from the centre, so length and angle stay the same. An 800 by 600
    // window puts the centre at (400, 300).
    const float hw = static_cast<float>(w >> 1), hh = static_cast<float>(h >> 1);
    const float ax = hw - (m_cx - m_ax), ay = hh - (m_cy - m_ay);
    const float bx = hw - (m_cx - m_bx), by = hh - (m_cy - m_by);
    setEnds(ax, ay, bx, by);
}

std::unique_ptr<TpGuideHandles> TpRulerTool::makeHandles()
{
    // The order must match the eRulerObjects values, because the handles are looked up by them
    // here and in updateManipulatorsPosition().
    std::vector<IRulerManipulator*> made{new TpRulerMoveManipulator(this), new TpRulerRotateManipulator(this),
                                         new TpRulerRotateManipulator(this), new TpRulerCloseManipulator(this)};
    for (IRulerManipulator* handle : made)
        handle->create();
    const int m = HDImageUtil::currentZazevaDeroMode();
    // The shortest ruler on which a rotate and the move handle fit side by side. With both 40 wide
    // and m = 1 it is 40 + 40 + 16 = 96. The widths are read after create().
    m_minLength = made[eRotateA]->getWidth() + made[eMove]->getWidth() + 8 * m + 8;
    return std::make_unique<TpGuideHandlesOf<IRulerManipulator>>(made);
}

// The minimum length is known only once makeHandles() has run, so a ruler that is too short is
// stretched here.
void TpRulerTool::afterHandlesMade() { checkABPointsDistance(); }

void TpRulerTool::checkABPointsDistance()
{
    const float dx = m_bx - m_ax, dy = m_by - m_ay;
    const int length = static_cast<int>(std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy)));
    if (length >= m_minLength)
        return;
    // The slope's size gives an angle from 0 to 90 degrees, and the comparisons with the centre
    // below give each end its side. For a minimum of 100 and slope 0.75, half is 50 and the ends
    // go 40 across and 30 along y from the centre. Slope and centre do not change, so they are not
    // worked out again.
    const float theta = static_cast<float>(std::atan(std::fabs(static_cast<double>(m_slope))));
    const int half = m_minLength / 2;
    const float hc = static_cast<float>(std::cos(theta) * half), hs = static_cast<float>(std::sin(theta) * half);
    m_ax = m_ax < m_cx ? m_cx - hc : m_cx + hc;
    m_ay = m_ay < m_cy ? m_cy - hs : m_cy + hs;
    m_bx = m_bx < m_cx ? m_cx - hc : m_cx + hc;
    m_by = m_by < m_cy ? m_cy - hs : m_cy + hs;
    if (handles() != nullptr)
        updateManipulatorsPosition();
    createRulerOverlay();
    updateHUD();
}

void TpRulerTool::updateManipulatorsPosition()
{
    auto* set = static_cast<TpGuideHandlesOf<IRulerManipulator>*>(handles());
    if (set == nullptr)
        return;
    const int m = HDImageUtil::currentZazevaDeroMode();
    const float theta = static_cast<float>(std::atan(static_cast<double>(m_slope)));
    const float sn = std::sin(theta), cs = std::cos(theta);
    // Steps d pixels from a point at right angles to the ruler, along (sin, -cos). The angle comes
    // from atan, so its cosine is not negative and the handles stay on the same side when the two
    // ends swap places. A level ruler gives (0, -d).
    auto at = [&](float x, float y, int d) {
        const float fd = static_cast<float>(d);
        return TpManipPoint(static_cast<int>(static_cast<float>(static_cast<int>(x)) + sn * fd),
                            static_cast<int>(static_cast<float>(static_cast<int>(y)) - cs * fd));
    };
    // The close handle shares the move handle's foot but stands farther out: 85 against 40 pixels
    // for m = 0, 170 against 80 for m = 1.
    const int d = 40 * m + 40;
    set->at(eRotateA)->setPosition(at(m_ax, m_ay, d));
    set->at(eRotateB)->setPosition(at(m_bx, m_by, d));
    set->at(eMove)->setPosition(at(m_cx, m_cy, d));
    set->at(eClose)->setPosition(at(m_cx, m_cy, 85 * m + 85));
}

// The common last step after the ends change. The redraw comes last so that it shows the new
// handles, overlay and HUD.
void TpRulerTool::changed()
{
    updateManipulatorsPosition();
    createRulerOverlay();
    updateHUD();
    endProxyAndRedraw();
}

void TpRulerTool::onManipulateBegin()
{
    m_manipulating = true;
    // The origin is the ruler point that the pressed handle drives, not the handle's own place.
    // onMove() and onRotate() add the pen's travel to it, so the ruler does not jump to the pen
    // when a drag starts.
    const int pressed = pressedHandle();
    if (pressed == eRotateB)
        m_dragOrigin = TpManipPoint(static_cast<int>(m_bx), static_cast<int>(m_by));
    else if (pressed == eRotateA)
        m_dragOrigin = TpManipPoint(static_cast<int>(m_ax), static_cast<int>(m_ay));
    else if (pressed == eMove)
        m_dragOrigin = TpManipPoint(static_cast<int>(m_cx), static_cast<int>(m_cy));
    PaintCore.ClearBrushPreview();
    beginDisplayOverride();
}

void TpRulerTool::onManipulateEnd()
{
    // Cleared before changed(), so that the rebuilt overlay has the graphic again.
    m_manipulating = false;
    changed();
    endDisplayOverride();
}

void TpRulerTool::onMove(const TpManipPoint& p)
{
    // The target is measured from the start of the drag and the current centre taken off, so steps
    // do not add up errors. With origin 100, start pen 90 and centre 100, pen 97 gives a target of
    // 107 and a step of 7; pen 99 then gives 109 - 107 = 2. Both ends move by the same whole
    // pixels.
    const int dx = static_cast<int>(static_cast<float>(p.x + m_dragOrigin.x - m_dragPen.x) - m_cx);
    const int dy = static_cast<int>(static_cast<float>(p.y + m_dragOrigin.y - m_dragPen.y) - m_cy);
    setEnds(m_ax + static_cast<float>(dx), m_ay + static_cast<float>(dy), m_bx + static_cast<float>(dx),
            m_by + static_cast<float>(dy));
    changed();
}

void TpRulerTool::onRotate(const TpManipPoint& p)
{
    const float qx = static_cast<float>(p.x + m_dragOrigin.x - m_dragPen.x);
    const float qy = static_cast<float>(p.y + m_dragOrigin.y - m_dragPen.y);
    const float oldA[2] = {m_ax, m_ay}, oldB[2] = {m_bx, m_by};
    const int pressed = pressedHandle();
    if (pressed == eRotateB)
        m_bx = qx, m_by = qy;
    else if (pressed == eRotateA)
        m_ax = qx, m_ay = qy;
    const float dx = m_bx - m_ax, dy = m_by - m_ay;
    // A drag that would make the ruler too short is dropped and the old ends put back. Slope and
    // centre have not been touched yet, so they still fit those ends.
    if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) < m_minLength) {
        m_ax = oldA[0], m_ay = oldA[1], m_bx = oldB[0], m_by = oldB[1];
        return;
    }
    updateSlopeAndCentre();
    changed();
}

// Makes the ruler exactly upright or level through the end named by which. It does not rebuild the
// overlay; onResetRotate() calls changed() for that.
void TpRulerTool::snapRulerSlope(eRulerObjects which)
{
    const float px = which == eRotateA ? m_ax : m_bx, py = which == eRotateA ? m_ay : m_by;
    const int M = m_minLength;
    // Lengthwise, the ends keep their range unless it is shorter than the minimum, which is then
    // centred on the range's middle.
    auto spread = [M](float a, float b, float& lowEnd, float& highEnd) {
        const int lo = static_cast<int>(std::min(a, b)), hi = static_cast<int>(std::max(a, b));
        const int n = hi - lo;
        if (n < M) {
            // With a minimum of 100, a range of 40 to 60 becomes 40 + 10 - 50 = 0 to 40 + 10 + 50
            // = 100.
            lowEnd = static_cast<float>(lo + n / 2 - M / 2);
            highEnd = static_cast<float>(lo + n / 2 + M / 2);
        } else {
            lowEnd = static_cast<float>(lo);
            highEnd = static_cast<float>(hi);
        }
    };
    // The limit is a slope, not half of a right angle: anything steeper than about 26.6 degrees
    // becomes upright.
    if (std::fabs(m_slope) > 0.5f) {
        m_ax = m_bx = px;
        // The inputs are passed by value, so the same fields can take the results. A always gets
        // the lower end, which can swap the ends lengthwise.
        spread(m_ay, m_by, m_ay, m_by);
        m_slope = kTpVerticalSlope;
    } else {
        m_ay = m_by = py;
        spread(m_ax, m_bx, m_ax, m_bx);
        m_slope = 0.0f;
    }
    m_cx = std::min(m_ax, m_bx) + std::fabs(m_bx - m_ax) * 0.5f;
    m_cy = std::min(m_ay, m_by) + std::fabs(m_by - m_ay) * 0.5f;
    updateManipulatorsPosition();
}

void TpRulerTool::onResetRotate()
{
    const int pressed = pressedHandle();
    if (pressed == eRotateA || pressed == eRotateB)
        snapRulerSlope(static_cast<eRulerObjects>(pressed));
    changed();
}

void TpRulerTool::onResetPosition()
{
    centerRulerOnWindow();
    changed();
}

void TpRulerTool::dropOverlay()
{
    // m_fullCells may stay as it is: with no overlay image the next rebuild counts as fresh and
    // makes new cells.
    m_overlay.drop();
    m_plain = nullptr;
}

void TpRulerTool::releaseAngleImages()
{
    // With no strip, transformRulerImage() loads and turns it again when next asked.
    m_strip = nullptr;
    m_graphic.clear();
    m_graphicMade = false;
}

// Rebuilds the overlay in a fixed order: draw line and dots, render the cells, copy the plain
// picture, then blend the graphic under it. Copying later would put the graphic into m_plain.
void TpRulerTool::createRulerOverlay()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    TpGuidePoint start, end;
    TpWindowSegment(m_ax, m_ay, m_slope, w, h, start, end);
    TpGuidePenSession session(0);
    // A new overlay image is clear; a kept one holds the last picture within m_fullCells.
    const bool fresh = m_overlay.image() == nullptr;
    // begin() can make the image, so fresh had to be read before it.
    if (!m_overlay.begin(w, h))
        return;
    ilSPMemoryImg* full = m_overlay.image();
    const int W = full->getWidth(), H = full->getHeight();
    // After a size change, a kept image has unknown contents, so all its cells are marked as
    // painted and get rendered again.
    if (fresh || m_fullCells.width() != W || m_fullCells.height() != H)
        m_fullCells = TpOverlayCells(W, H, !fresh);
    const TpGuidePoints line{start, end};
    const TpGuidePoint tips[2] = {TpGuidePoint(m_ax, m_ay), TpGuidePoint(m_bx, m_by)};
    // Compositing is held until all strokes are in; no return may come between this and the
    // resume.
    PaintCore.SuspendLayerStackComposites(PaintManager::kCurrentSlot);
    session.drawPasses(line, line, false, false);
    for (const TpGuidePoint& tip : tips) {
        session.dot(tip, 4.0f, 1.0f, 1.0f, 1.0f);
        // The smaller dark dot goes on second and leaves a light ring of the first.
        session.dot(tip, 3.0f, 0.0f, 0.0f, 0.0f);
    }
    PaintCore.ResumeLayerStackComposites(PaintManager::kCurrentSlot);

    // Where the pen's paint may lie: its dabs' soft edges stay well within these margins.
    TpOverlayCells drawn(W, H, false);
    // A pen radius of 3.2 gives a margin of 2 * 4 + 4 = 12 pixels, the same as for the dots below.
    drawn.markSegment(start, end, 2.0f * std::ceil(session.radius()) + 4.0f);
    for (const TpGuidePoint& tip : tips)
        drawn.markSegment(tip, tip, 12.0f);
    int gx = 0, gy = 0;
    TpOverlayCells graphic(W, H, false);
    if (!m_manipulating) {
        transformRulerImage();
        int ox = 0, oy = 0;
        getRulerImageOffset(ox, oy);
        // Centres the turned box in the image, then shifts it to the ruler. For W = 800, a box 600
        // wide and ox = 10, gx is 110.
        gx = (W - m_graphicW) / 2 + ox;
        gy = (H - m_graphicH) / 2 + oy;
        for (const GraphicBand& band : m_graphic)
            graphic.markRect(gx + band.x, gy + band.y, band.image->getWidth(), band.image->getHeight());
    }
    // The stack renders the line and dots, and clears what the last picture left elsewhere.
    if (fresh) {
        TpGuidePenSession::renderStack(w, h);
    } else {
        // The cells of the last picture are included to wipe its line and graphic. The new
        // graphic's cells must be clean too, or the blend would mix with the old one.
        TpOverlayCells rendered = m_fullCells;
        rendered |= drawn;
        rendered |= graphic;
        TpGuidePenSession::renderTiles(rendered.tiles());
    }
    // Recorded before the return, since during a drag the image holds only line and dots; the
    // graphic's cells are added at the end otherwise.
    m_fullCells = drawn;
    if (m_manipulating)
        return;

    // The plain copy keeps its pixels' memory from one rebuild to the next at one window size.
    if (m_plain.get() == nullptr || m_plain->getWidth() != W || m_plain->getHeight() != H ||
        m_plainCells.width() != W || m_plainCells.height() != H) {
        m_plain = TpGuidePen::generateMemoryImage(W, H);
        m_plainCells = TpOverlayCells(W, H, false);
    }
    // m_plainCells still names the cells of the last copy. Copying them together with the new ones
    // overwrites the old line in m_plain.
    m_plainCells |= drawn;
    for (const ilTile& t : m_plainCells.tiles())
        (void)m_plain->copyTile3D(t.x, t.y, 0, t.nx, t.ny, 1, full, t.x, t.y, 0, nullptr, 1);
    m_plainCells = drawn;

    // The graphic under the line; its bands do not overlap, so each pixel is blended once.
    ImageBlender blender(full);
    blender.SetBlendFunc(ImageBlender::eUnder);
    for (const GraphicBand& band : m_graphic)
        (void)blender.copyTile(gx + band.x, gy + band.y, band.image->getWidth(), band.image->getHeight(),
                               band.image.get(), 0, 0, nullptr);
    m_fullCells |= graphic;
}

void TpRulerTool::reloadRulerImage()
{
    // Noted before anything can fail, so the window comparison in transformRulerImage() holds even
    // when no strip is made.
    m_stripWindow = windowTile();
    m_strip = nullptr;
    m_graphic.clear();
    m_graphicMade = false;
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    aw::Reference<ilSPMemoryImg> slice = awResourceManager::_theOne->loadImage(awString::IString(L"ruler_slice.png"));
    if (slice.get() == nullptr) {
        // The ruler still works as a line with its end dots.
        static bool logged = false;
        // A missing picture is looked for on every full rebuild, so the flag keeps the log to one
        // entry.
        if (!logged)
            awLog::log("ZazevaDero", "ruler: no picture ruler_slice.png, the ruler is drawn without its graphic");
        logged = true;
        return;
    }
    const int sw = slice->getWidth(), sh = slice->getHeight();
    const int w = m_stripWindow.nx, h = m_stripWindow.ny;
    if (sw <= 0 || sh <= 0)
        return;
    // The strip must reach across the window at any angle, so it is at least as long as the
    // diagonal. For 800 by 600 and a slice 64 wide, n = 1000 / 64 = 15, and the n + 1 = 16 copies
    // make 1024 pixels.
    const int n = static_cast<int>(std::sqrt(static_cast<float>(w * w + h * h)) + 0.5f) / sw;
    m_strip = new ilSPMemoryImg(ilSize((n + 1) * sw, sh, 1, 4), ilUChar, ilInterleaved);
    ImageBlender blender(m_strip.get());
    unsigned clear = 0;
    (void)blender.fillTile(0, 0, (n + 1) * sw, sh, &clear);
    blender.SetBlendFunc(ImageBlender::eOver);
    for (int i = 0; i <= n; ++i)
        (void)blender.copyTile(i * sw, 0, sw, sh, slice.get(), 0, 0, nullptr);
}

void TpRulerTool::transformRulerImage()
{
    // A reload also resets m_graphicMade, so the slope test below cannot keep bands cut from the
    // old strip.
    if (!(windowTile() == m_stripWindow) || m_strip.get() == nullptr)
        reloadRulerImage();
    if (m_strip.get() == nullptr)
        return;
    // The turned graphic depends on the slope alone: a ruler moved without turning keeps it.
    if (m_graphicMade && m_graphicSlope == m_slope)
        return;
    m_graphic.clear();
    // Set before the size checks, so an empty result is remembered too and not worked out again
    // for the same slope.
    m_graphicMade = true;
    m_graphicSlope = m_slope;
    const double a = awLinear::toDegrees(std::atan(static_cast<double>(m_slope)));
    const int sw = m_strip->getWidth(), sh = m_strip->getHeight();
    m_strip->setMinFilter(eFilterBilinear);
    m_strip->setMagFilter(eFilterBilinear);
    m_strip->SetScaleAndRotation(1.0f, 1.0f, static_cast<float>(a), static_cast<float>(sw) * 0.5f,
                                 static_cast<float>(sh) * 0.5f);
    int tw = 0, th = 0, ox = 0, oy = 0;
    m_strip->getTargetSizeAndOffset(0, 0, sw, sh, tw, th, ox, oy);
    m_graphicW = std::max(tw, 0);
    m_graphicH = std::max(th, 0);
    if (tw <= 0 || th <= 0)
        return;
    // The strip's corners turned about its middle, in the box's pixels: the turned read samples
    // box pixel (i, j) at the box's corner plus (i + 1, j + 1) times the box's extent over its
    // pixel count.
    const double t = a * 0.017453292519943295, c = std::cos(t), s = std::sin(t);
    const double px = sw * 0.5, py = sh * 0.5;
    double cx[4], cy[4];
    const double sx[4] = {0.0, 0.0, double(sw), double(sw)}, sy[4] = {0.0, double(sh), double(sh), 0.0};
    for (int k = 0; k < 4; ++k) {
        cx[k] = px + c * (sx[k] - px) - s * (sy[k] - py);
        cy[k] = py + s * (sx[k] - px) + c * (sy[k] - py);
    }
    const double minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
    const double minY = *std::min_element(cy, cy + 4), maxY = *std::max_element(cy, cy + 4);
    // Box pixels per unit of the turned extent; a flat extent falls back to 1 to avoid dividing by
    // zero.
    const double perX = maxX > minX ? tw / (maxX - minX) : 1.0, perY = maxY > minY ? th / (maxY - minY) : 1.0;
    for (int k = 0; k < 4; ++k) {
        // Solves the sampling rule for the pixel index. With an extent of 100 over 101 pixels, the
        // lowest corner lands at -1 and the highest at 100.
        cx[k] = (cx[k] - minX) * perX - 1.0;
        cy[k] = (cy[k] - minY) * perY - 1.0;
    }
    // Each band of rows cut to the strip's extent across it, widened for the bilinear
    // neighbours and rounding; what lies outside a band is clear in the turned read.
    constexpr int kBandRows = 32;
    constexpr double kMargin = 3.0;
    // A slanted strip fills little of its box, so narrow bands hold far fewer clear pixels than
    // one image would. A box 70 rows high gives rows 0 to 32, 32 to 64 and 64 to 70.
    for (int j0 = 0; j0 < th; j0 += kBandRows) {
        const int j1 = std::min(th, j0 + kBandRows);
        const double low = j0 - kMargin, high = j1 + kMargin;
        // Starts as an inverted range; if no corner or edge falls in the band it stays inverted
        // and the band is skipped.
        double x0 = 1e300, x1 = -1e300;
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            // The strip's outline is convex, so its widest reach within the band lies at a corner
            // inside it or where an edge crosses a bound.
            if (cy[k] >= low && cy[k] <= high) {
                x0 = std::min(x0, cx[k]);
                x1 = std::max(x1, cx[k]);
            }
            // Where the edge from corner k to corner n crosses the band's two bounds.
            for (const double bound : {low, high})
                if ((cy[k] - bound) * (cy[n] - bound) < 0.0) {
                    // The strict sign test above rules out level edges, so this does not divide by
                    // zero. From (10, 0) to (50, 80), the bound 20 is met at x = 10 + 20 / 80 * 40
                    // = 20.
                    const double x = cx[k] + (bound - cy[k]) / (cy[n] - cy[k]) * (cx[n] - cx[k]);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
        }
        if (x0 > x1)
            continue;
        // Held to the box, as the margin can reach past its sides.
        const int i0 = std::max(0, static_cast<int>(std::floor(x0 - kMargin)));
        const int i1 = std::min(tw, static_cast<int>(std::ceil(x1 + kMargin)) + 1);
        if (i0 >= i1)
            continue;
        GraphicBand band;
        band.x = i0;
        band.y = j0;
        // The negative offsets in the read below make the band's first pixel box pixel (i0, j0),
        // so the bands fit together without seams.
        band.image = TpGuidePen::generateMemoryImage(i1 - i0, j1 - j0);
        (void)m_strip->getScaleTile(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh),
                                    band.image->getDataPtr(), -i0, -j0, i1 - i0, j1 - j0);
        m_graphic.push_back(std::move(band));
    }
}

// Gives the shift from the image's centre that puts the graphic's middle 100 pixels from the
// ruler's line, on the handles' side. For a level ruler at y = 350 in an 800 by 600 image, p is
// (400, 400) and q is (400, 350), so the shift is (0, -50) and the middle lies at y = 250.
void TpRulerTool::getRulerImageOffset(int& ox, int& oy) const
{
    ilSPMemoryImg* full = m_overlay.image();
    const double W = full != nullptr ? full->getWidth() : 0, H = full != nullptr ? full->getHeight() : 0;
    const double theta = std::atan(static_cast<double>(m_slope));
    const awLinear::Point2 p(W * 0.5 - std::sin(theta) * 100.0, H * 0.5 + std::cos(theta) * 100.0);
    const awLinear::ParamLine2 line(awLinear::Point2(m_ax, m_ay), awLinear::Point2(m_bx, m_by));
    double t = 0.0;
    const awLinear::Point2 q = awLinear::project(p, line, t);
    ox = static_cast<int>(q.x - p.x);
    oy = static_cast<int>(q.y - p.y);
}

awString::IString TpRulerTool::hudTemplate() const
{
    // Has the same pieces as hudText() with fixed digits, so a change to one text's layout belongs
    // in the other as well.
    return awString::IString(L"x, y = (+1234, +1234). ") + rulerLocalized(L"Angle") + awString::IString(L"= 999\u00B0");
}

awString::IString TpRulerTool::hudText() const
{
    float x = m_cx, y = m_cy;
    // Converts x and y in place, which is why copies of the centre are passed.
    PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
    // The last factor is 1 / pi. Slope 1 gives 45 and slope -1 gives -45, whichever end is which,
    // as atan stays between -90 and 90 degrees.
    const float angle = static_cast<float>(std::atan(static_cast<double>(m_slope)) * 180.0 * 0.3183098861837907);
    awString::IString coords, degrees;
    coords.format(L"x, y = (%5i, %5i). ", static_cast<int>(x), static_cast<int>(y));
    degrees.format(L" = %2.0f\u00B0", static_cast<double>(angle));
    return coords + rulerLocalized(L"Angle") + degrees;
}
