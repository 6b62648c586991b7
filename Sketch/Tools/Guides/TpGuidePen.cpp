/*
 * Draws guide lines and dots by feeding points to the shared paint engine as brush strokes, and
 * keeps the off-screen stacks they land in. A TpGuidePenSession has to be alive around the
 * drawing: it saves the engine's global state, holds the pen that each stroke loads into the
 * engine, and restores the state when it ends. Strokes go to whichever layer stack is current, so
 * a stack is made current after the session opens and before the first pass. Paint is then brought
 * into the target image by rendering the whole stack or only the tiles that TpOverlayCells
 * reports.
 */
#include "TpGuidePen.h"

#include "HDImageUtil.h"
#include "TpBrush.h"

#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "awBrushPreset.h"

#include <algorithm>
#include <cmath>

// Works from y = s * x + e and finds where the line meets x = 0 and x = w, moving to the bottom or
// top edge when that height lies outside 0 to h. For a 100 x 50 window, point (50, 25) and slope
// 1, e is -25, so the start is (25, 0); m is 75, so the end is (75, 50).
void TpWindowSegment(float px, float py, float s, int w, int h, TpGuidePoint& start, TpGuidePoint& end)
{
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Callers must pass the constant itself, as the test is exact. In the general formula px * s
    // would overflow to infinity for a px beyond about 1.
    if (s == kTpVerticalSlope) {
        start = TpGuidePoint(px, 0.0f);
        end = TpGuidePoint(px + 1.0f, fh);
        return;
    }
    // Handled apart because the edge crossings below divide by s.
    if (s == 0.0f) {
        start = TpGuidePoint(0.0f, py);
        end = TpGuidePoint(fw, py + 1.0f);
        return;
    }
    const float e = py - px * s;
    if (e < 0.0f)
        start = TpGuidePoint(-e / s, 0.0f);
    else if (e > fh)
        start = TpGuidePoint((fh - e) / s, fh);
    else
        start = TpGuidePoint(0.0f, e);
    const float m = fw * s + e;
    if (m > fh)
        end = TpGuidePoint((fh - e) / s, fh);
    else if (m < 0.0f)
        end = TpGuidePoint((0.0f - e) / s, 0.0f);
    else
        end = TpGuidePoint(fw, m);
}

TpGuidePenSession::TpGuidePenSession(int interp)
{
    // Ended before anything is read, so the values saved below are those in force without the
    // proxy.
    if (PaintCore.InProxy(PaintManager::kCurrentSlot))
        PaintCore.EndProxy(PaintManager::kCurrentSlot);
    m_savedStack = PaintCore.GetCurrentLayerStack();
    m_savedUndo = PaintCore.SuspendUndo(true);
    // Copied by value, since each pass overwrites the engine's own parameters.
    m_savedBrush = *PaintCore.GetBrushParameters();
    m_savedStroke = *PaintCore.GetStrokeParameters();
    m_savedBlur = PaintCore.m_blurBrush;
    m_savedSharpen = PaintCore.m_sharpenBrush;
    m_savedXSymmetry = PaintCore.m_xSymmetry;
    m_savedYSymmetry = PaintCore.m_ySymmetry;
    PaintCore.SetBlurBrush(false, false);
    PaintCore.SetSharpenBrush(false, false);
    PaintCore.m_xSymmetry = false;
    PaintCore.m_ySymmetry = false;

    const awBrushPreset preset = awBrushPreset::penSmall;
    m_brush = BrushParameters();
    m_stroke = StrokeParameters();
    TpBrush::GetParmsFromPreset(preset, m_brush, m_stroke);
    m_stroke.interpolation = interp;
    m_stroke.guideCurve = nullptr;
    // Mode 0 keeps the preset's radius and mode 1 doubles it: 1.4 becomes 2.8.
    m_radius = preset.maxRadius * static_cast<float>(HDImageUtil::currentZazevaDeroMode() + 1);
    m_opacity = preset.maxOpacity;
    m_squish = preset.squish;
    m_angle = preset.angle;
}

TpGuidePenSession::~TpGuidePenSession()
{
    // A negative index means there was no current stack to return to, here and for the display
    // update below.
    if (m_savedStack >= 0)
        PaintCore.SetCurrentLayerStack(m_savedStack);
    PaintCore.SetStrokeParameters(m_savedStroke);
    PaintCore.SetBrushParameters(m_savedBrush, false);
    PaintCore.SetBlurBrush(m_savedBlur, false);
    PaintCore.SetSharpenBrush(m_savedSharpen, false);
    // Comes after the stack and the parameters are back, so that those changes still run with undo
    // suspended.
    PaintCore.SuspendUndo(m_savedUndo);
    if (m_savedStack >= 0)
        PaintCore.SetDisplayUpdate(m_savedStack, true, true);
    PaintCore.m_xSymmetry = m_savedXSymmetry;
    PaintCore.m_ySymmetry = m_savedYSymmetry;
}

// Lays one stroke as an engine operation of its own. The constructor only prepares the pen; the
// engine receives it here, and the spacing set here stays in force for later dots.
void TpGuidePenSession::pass(const TpGuidePoints& points, const TpGuidePoint* closing, float r, float g, float b,
                             float spacing, bool checked)
{
    m_brush.color[0] = r, m_brush.color[1] = g, m_brush.color[2] = b, m_brush.color[3] = 1.0f;
    m_stroke.spacingBias = spacing;
    PaintCore.SetBrushParameters(m_brush, false);
    PaintCore.SetStrokeParameters(m_stroke);
    PaintCore.BeginOperation();
    PaintCore.BeginBrushStroke();
    // A refused point is dropped without breaking the stroke: its neighbours simply become
    // consecutive points.
    auto add = [&](const TpGuidePoint& p) {
        if (!checked || PaintCore.isValidPoint(p.x, p.y))
            PaintCore.AddStrokePoint(p.x, p.y, m_radius, m_opacity, m_squish, m_angle, true, false);
    };
    for (const TpGuidePoint& p : points)
        add(p);
    if (closing != nullptr)
        add(*closing);
    PaintCore.EndBrushStroke();
    PaintCore.EndOperation(true);
}

void TpGuidePenSession::drawPasses(const TpGuidePoints& first, const TpGuidePoints& second, bool closed, bool checked)
{
    // Both passes close on the first point of first, even when second starts elsewhere, so the two
    // loops end at the same place. The empty check is needed because front() on an empty vector is
    // undefined.
    const TpGuidePoint* closing = closed && !first.empty() ? &first.front() : nullptr;
    pass(first, closing, 1.0f, 1.0f, 1.0f, 1.5f, checked);
    // The black pass has to come second, or the dense white would be painted over the dots.
    pass(second, closing, 0.0f, 0.0f, 0.0f, 6.5f, checked);
}

// Changes only the colour and sends only the brush, so the stroke parameters are those of the last
// pass, or the engine's earlier ones if no pass has run in this session.
void TpGuidePenSession::dot(const TpGuidePoint& p, float radius, float r, float g, float b)
{
    m_brush.color[0] = r, m_brush.color[1] = g, m_brush.color[2] = b, m_brush.color[3] = 1.0f;
    PaintCore.SetBrushParameters(m_brush, false);
    PaintCore.BeginOperation();
    PaintCore.BeginBrushStroke();
    PaintCore.AddStrokePoint(p.x, p.y, radius, 1.0f, m_squish, m_angle, true, false);
    // The tiny offset gives the stroke a length and a direction while the dot stays in place to
    // the eye.
    PaintCore.AddStrokePoint(p.x + 0.1f, p.y + 0.1f, radius, 1.0f, m_squish, m_angle, true, false);
    PaintCore.EndBrushStroke();
    PaintCore.EndOperation(true);
}

// Works on the current stack, so it must run before the session ends or another stack is selected.
void TpGuidePenSession::renderStack(int w, int h)
{
    PaintCore.DamageRegion(ilTile(0, 0, 0, w, h, 1), PaintManager::kCurrentSlot);
    PaintCore.UpdateImagePlaneBits(true, true);
}

void TpGuidePenSession::renderTiles(const std::vector<ilTile>& tiles)
{
    LayerStack* stack = PaintCore.GetLayerStack(PaintManager::kCurrentSlot);
    if (stack == nullptr)
        return;
    // The strokes' own damage covers their whole box (across the window for a slanted line).
    stack->ResetUpdateRegion();
    // Each tile is damaged, updated and reset by itself, so distant tiles never share one update
    // region that could take in the area between them.
    for (const ilTile& tile : tiles) {
        stack->DamageRegion(tile);
        stack->ForceUpdate();
        stack->ResetUpdateRegion();
    }
}

// The divisions round up so that a partly filled last square counts: a width of 100 gives 4
// columns, the last covering 4 pixels. Negative sizes become 0.
TpOverlayCells::TpOverlayCells(int w, int h, bool all)
    : m_w(std::max(w, 0)), m_h(std::max(h, 0)), m_columns((m_w + kSide - 1) / kSide), m_rows((m_h + kSide - 1) / kSide),
      m_marked(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), all ? 1 : 0)
{
}

void TpOverlayCells::markColumns(int row, double x0, double x1)
{
    // Spans wholly beside the window must be turned away here, because the clamping below would
    // move them onto an edge column. The negated comparison also rejects NaN.
    if (row < 0 || row >= m_rows || !(x0 <= x1) || x1 < 0.0 || x0 >= static_cast<double>(m_w))
        return;
    const double last = static_cast<double>(m_columns - 1);
    // Clamped while still double, since converting a value outside the range of int is undefined.
    // In a window 200 wide, 40 to 100 marks columns 1 to 3.
    const int first = static_cast<int>(std::clamp(std::floor(x0 / kSide), 0.0, last));
    const int end = static_cast<int>(std::clamp(std::floor(x1 / kSide), 0.0, last));
    std::fill_n(m_marked.begin() + static_cast<std::ptrdiff_t>(row) * m_columns + first, end - first + 1, 1);
}

void TpOverlayCells::markRect(int x, int y, int w, int h)
{
    // The last pixel row, inclusive, summed in long long so that y + h cannot overflow. With y =
    // 20 and h = 20 it is 39, which marks rows 0 and 1.
    const int top = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h - 1, m_h - 1));
    if (w <= 0 || h <= 0 || top < 0 || y >= m_h)
        return;
    for (int row = std::max(y, 0) / kSide; row <= top / kSide; ++row)
        markColumns(row, x, static_cast<double>(x) + w - 1);
}

// Walks the rows of squares the padded segment can reach and marks in each the columns its part
// there covers. From (0, 0) to (64, 64) with pad 2, row 0 takes heights 0 to 34, hence x from -2
// to 36 and columns 0 and 1.
void TpOverlayCells::markSegment(const TpGuidePoint& a, const TpGuidePoint& b, float pad)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, p = pad;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || m_rows == 0)
        return;
    const double low = std::min(ay, by), high = std::max(ay, by);
    const int firstRow = static_cast<int>(std::clamp(std::floor((low - p) / kSide), 0.0, m_rows - 1.0));
    const int lastRow = static_cast<int>(std::clamp(std::floor((high + p) / kSide), 0.0, m_rows - 1.0));
    for (int row = firstRow; row <= lastRow; ++row) {
        // The segment's part within pad of the row of squares, widened by pad.
        const double from = std::max(low, row * double(kSide) - p), to = std::min(high, (row + 1) * double(kSide) + p);
        // The row limits were clamped to the window, so a segment wholly above or below it still
        // reaches an edge row and is dropped here.
        if (from > to)
            continue;
        double x0 = std::min(ax, bx), x1 = std::max(ax, bx);
        // For a level segment the whole x range stands, as the interpolation would divide by a
        // height of nearly zero.
        if (high - low > 1e-9) {
            x0 = ax + (from - ay) / (by - ay) * (bx - ax);
            x1 = ax + (to - ay) / (by - ay) * (bx - ax);
            if (x0 > x1)
                std::swap(x0, x1);
        }
        markColumns(row, x0 - p, x1 + p);
    }
}

// Merges nothing when the two grids differ in their number of squares.
TpOverlayCells& TpOverlayCells::operator|=(const TpOverlayCells& other)
{
    if (other.m_marked.size() == m_marked.size())
        for (std::size_t i = 0; i < m_marked.size(); ++i)
            m_marked[i] |= other.m_marked[i];
    return *this;
}

// Joins runs within a row only, never across rows. In a window 100 wide, marked columns 1 to 3
// give x = 32 and a width of 68, as the right edge is cut from 128 to 100.
std::vector<ilTile> TpOverlayCells::tiles() const
{
    std::vector<ilTile> tiles;
    for (int row = 0; row < m_rows; ++row) {
        const unsigned char* marks = m_marked.data() + static_cast<std::ptrdiff_t>(row) * m_columns;
        for (int c = 0; c < m_columns;) {
            if (marks[c] == 0) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < m_columns && marks[c] != 0)
                ++c;
            const int x = first * kSide, y = row * kSide;
            tiles.emplace_back(x, y, 0, std::min(c * kSide, m_w) - x, std::min(y + kSide, m_h) - y, 1);
        }
    }
    return tiles;
}

// The kept stack is reused without looking at w and h, so the owner has to call drop() when the
// window size changes.
bool TpGuideOverlayStack::begin(int w, int h)
{
    if (m_image.get() != nullptr && m_stack >= 0) {
        PaintCore.SetCurrentLayerStack(m_stack);
        PaintCore.SetDisplayUpdate(m_stack, false, true);
    } else {
        // An earlier failed attempt can leave an image without a stack; this clears it before both
        // are made anew.
        drop();
        m_image = TpGuidePen::generateMemoryImage(w, h);
        m_parms.viewerImage = m_image;
        m_stack = PaintCore.AddLayerStack(m_parms);
        if (m_stack < 0)
            return false;
        PaintCore.AddLayer(nullptr, nullptr, false, true, true, PaintManager::kCurrentSlot, false, 0, 0,
                           PaintManager::kCurrentSlot, true, false, true);
        PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, PaintManager::kCurrentSlot, true);
        PaintCore.SetDisplayUpdate(m_stack, false, true);
    }
    PaintCore.ClearCurrentLayerImage(PaintManager::kCurrentSlot);
    return true;
}

void TpGuideOverlayStack::drop()
{
    m_image = nullptr;
    m_parms.viewerImage = nullptr;
    if (m_stack < 0)
        return;
    const bool undo = PaintCore.SuspendUndo(true);
    // Read before the deletion, so that another stack that was current can be selected again
    // afterwards.
    const int current = PaintCore.GetCurrentLayerStack();
    PaintCore.DeleteLayerStack(m_stack);
    if (current != m_stack && current >= 0)
        PaintCore.SetCurrentLayerStack(current);
    PaintCore.SuspendUndo(undo);
    // Makes a repeated call, such as the destructor's, return early.
    m_stack = -1;
}

aw::Reference<ilSPMemoryImg> TpGuidePen::generateMemoryImage(int w, int h)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    (void)image->fillTile3D_(0, 0, w, h, nullptr);
    return image;
}

void TpGuidePen::drawPoints(const aw::Reference<ilSPMemoryImg>& target, const TpGuidePoints& first,
                            const TpGuidePoints& second, bool closed, int interp)
{
    if (target.get() == nullptr)
        return;
    // Its destructor also runs on the early return below, so the engine state is restored when no
    // stack could be added.
    TpGuidePenSession session(interp);
    ViewerParms parms;
    parms.viewerImage = target;
    const int slot = PaintCore.AddLayerStack(parms);
    if (slot < 0)
        return;
    PaintCore.AddLayer(nullptr, nullptr, false, true, true, PaintManager::kCurrentSlot, false, 0, 0,
                       PaintManager::kCurrentSlot, true, false, true);
    PaintCore.SetDisplayUpdate(slot, false, true);
    PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, PaintManager::kCurrentSlot, true);
    PaintCore.ClearCurrentLayerImage(PaintManager::kCurrentSlot);
    // Held back while both passes go down and resumed before rendering, so the stack is composited
    // with white and black together.
    PaintCore.SuspendLayerStackComposites(PaintManager::kCurrentSlot);
    session.drawPasses(first, second, closed);
    PaintCore.ResumeLayerStackComposites(PaintManager::kCurrentSlot);
    TpGuidePenSession::renderStack(target->getWidth(), target->getHeight());
    // Deleting the current stack records undo unless undo is still suspended: it goes first.
    PaintCore.DeleteLayerStack(slot);
}
