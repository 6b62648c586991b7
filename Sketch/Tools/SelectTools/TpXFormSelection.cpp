/*
 * Turns pen movement into a move, scale, rotation or resize of the tool's selection. The
 * constructor reads the tool's matrix pair, and each gesture composes its change with that pair,
 * not with the result of the last drag. Scale, rotate and resize also reshape a fresh copy of the
 * starting outline by the total change since pen down, while a move shifts the live outline step
 * by step. Where the selection floats, all but resize preview the pixels during the drag.
 * generateUndoCommand commits the values left by the last OnDrag, so OnDown must come first; it
 * needs no start state and can follow OnUp.
 */
#include "TpXFormSelection.h"

#include "TpCoords.h"
#include "TpCanvasWindow.h"
#include "TpSelect.h"
#include "TpSelectState.h"

#include "TpXFormSelectionCommand.h"

#include "LayerStackTransform.h"
#include "PaintManager.h"

#include <string>
#include <string_view>

#include <algorithm>
#include <cmath>

TpXFormSelection::TpXFormSelection(TpSelect* tool, int action) : m_tool(tool), m_action(action)
{
    // Both matrices are read once, because they are the fixed base for the previews and for the
    // old side of the undo command.
    if (m_tool != nullptr)
        m_tool->getXForm(m_startXForm, m_startInverse);
}

TpXFormSelection::~TpXFormSelection() = default;

void TpXFormSelection::setPivot()
{
    if (m_tool == nullptr)
        return;
    // The state handed out by the tool is owned here from now on. Its bounds are calculated before
    // getRegion is read, since the pivot and the size limits of scaling rest on them.
    m_startState.reset(m_tool->getSelectState());
    m_startState->calculateBoundingRegion();
    const ilTile& r = m_startState->getRegion();
    const float x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    const float w = static_cast<float>(r.nx), h = static_cast<float>(r.ny);
    m_regionWidth = w;
    m_regionHeight = h;
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // A pivot already set on the tool is moved to the centre of the bounds, axis by axis. With x =
    // 100 and w = 50, the centre 125 replaces any other value. An axis without extent keeps the
    // old coordinate, since x < cx fails when w is 0. The tool is written to only if something
    // changed.
    if (m_tool->pivotSet()) {
        m_pivotX = m_tool->pivotX();
        m_pivotY = m_tool->pivotY();
        bool changed = false;
        if (cx != m_pivotX && x < cx && cx < x + w) {
            m_pivotX = cx;
            changed = true;
        }
        if (cy != m_pivotY && y < cy && cy < y + h) {
            m_pivotY = cy;
            changed = true;
        }
        if (changed)
            m_tool->setPivotPoint(m_pivotX, m_pivotY);
    } else {
        m_pivotX = cx;
        m_pivotY = cy;
        m_tool->setPivotPoint(m_pivotX, m_pivotY);
    }
}

void TpXFormSelection::showTextBox(bool show)
{
    const awString::IString text = show ? textBoxText() : awString::IString();
    // Empty text hides the box, so a gesture without text shows none even when show is true.
    if (text.length() == 0) {
        m_textBox.hide();
        return;
    }
    m_textBox.show(textBoxSample(), text);
}

void TpXFormSelection::showPivotPoint(bool show)
{
    if (show)
        m_pivotMarker.show(m_pivotX, m_pivotY);
    else
        m_pivotMarker.hide();
}

// Commits a finished gesture. With a group, a command holding the old and new pairs is run at
// once, so undo can return to the starting pair. Without one, the tool gets the new pair directly,
// and the preview is refreshed if the selection floats.
void TpXFormSelection::applyPair(awUndo::Group* group, const char* name, const TpXFormMatrix& xform,
                                 const TpXFormMatrix& inverse)
{
    const bool floating = m_tool->floatAfterSelect();
    if (group != nullptr) {
        auto* command = new TpXFormSelectionCommand(group, name, m_startXForm, m_startInverse, xform, inverse, m_tool,
                                                    floating);
        (void)command->commandDoIt();
        return;
    }
    TpXFormMatrix x(xform), i(inverse);
    m_tool->setXForm(x, i);
    if (floating)
        m_tool->updateProxyImage(x);
}

// ---------------------------------------------------------------------------------------------
// Move

void TpXFormMoveSelection::OnDown(float x, float y)
{
    // The points stay unconverted, because OnDrag takes out the view's rotation and scale itself.
    // For a move they hold the last pen position, not the place where the drag began.
    m_penStartX = x;
    m_penStartY = y;
    m_translationX = m_translationY = 0.0f;
}

bool TpXFormMoveSelection::OnDrag(float x, float y)
{
    const LayerStackTransform* view = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    const float rotation = view ? view->rotation : 0.0f;
    TpCoords::Point previous(m_penStartX, m_penStartY), next(x, y);
    // Both points are turned about the origin by the view's rotation, so their difference is the
    // pen step along the unrotated axes.
    TpCoords::rotatePoint(previous, rotation, TpCoords::Point(0.0f, 0.0f));
    TpCoords::rotatePoint(next, rotation, TpCoords::Point(0.0f, 0.0f));
    float dx = next.x - previous.x, dy = next.y - previous.y;
    // The pen position moves on before any early return or clipping. A part of a step cut off at
    // the canvas edge is therefore not made up later, and the selection follows at once when the
    // pen turns back.
    m_penStartX = x;
    m_penStartY = y;
    if (dx == 0.0f && dy == 0.0f)
        return false;
    if (view != nullptr) {
        // Screen distance becomes canvas distance: 10 pixels at view scale 2 are 5 units. A zero
        // scale leaves the step as it is instead of dividing by zero.
        dx *= view->scaleX != 0.0f ? 1.0f / view->scaleX : 1.0f;
        dy *= view->scaleY != 0.0f ? 1.0f / view->scaleY : 1.0f;
    }
    // Clipping precedes the summing, so the total translation and the outline get the same step.
    clipDeltas(dx, dy);
    if (dx == 0.0f && dy == 0.0f)
        return false;
    if (m_tool->floatAfterSelect()) {
        // The translation is multiplied to the right of the start matrix, so the step is first
        // taken back through the start inverse. With a start scale of 2, a step of 10 is summed as
        // 5, which the start matrix turns into 10 again.
        float ux = dx, uy = dy;
        m_startInverse.xFormVector(ux, uy);
        m_translationX += ux;
        m_translationY += uy;
        TpXFormMatrix moved;
        moved.set(m_startXForm * TpXFormMatrix::translateMatrix(m_translationX, m_translationY));
        m_tool->updateProxyImage(moved);
    }
    // The outline takes the step itself, not the total, since it already holds the earlier steps.
    m_tool->OffsetSelectionPoints(dx, dy);
    return true;
}

// Shortens a step so that the selection's bounds do not leave the canvas completely; touching its
// edge is the limit. On a canvas 1000 wide, a left edge at 950 cuts dx 80 to 50. With the left
// edge at -150 and a width of 200, the right edge is at 50, so dx -100 becomes -50.
void TpXFormMoveSelection::clipDeltas(float& dx, float& dy)
{
    std::unique_ptr<TpSelectState> state(m_tool->getSelectState());
    const ilTile& r = state->getRegion();
    const int slot = PaintManager::kCurrentSlot;
    int cx = 0, cy = 0, width = 0, height = 0, ox = 0, oy = 0;
    PaintCore.GetCanvasBounds(cx, cy, width, height, slot);
    PaintCore.GetLayerStackOffset(ox, oy, slot);
    const float left = static_cast<float>(r.x + ox), top = static_cast<float>(r.y + oy);
    if (left + dx > static_cast<float>(width))
        dx = static_cast<float>(width) - left;
    if (left + static_cast<float>(r.nx) + dx < 0.0f)
        dx = -(left + static_cast<float>(r.nx));
    if (top + dy > static_cast<float>(height))
        dy = static_cast<float>(height) - top;
    if (top + static_cast<float>(r.ny) + dy < 0.0f)
        dy = -(top + static_cast<float>(r.ny));
}

void TpXFormMoveSelection::generateUndoCommand(awUndo::Group* group)
{
    TpXFormMatrix xform, inverse;
    // The totals grow only for a floating selection; otherwise they are still 0 and the new pair
    // equals the starting one. The inverse takes the opposite translation in reverse order, so
    // that the two matrices cancel out.
    xform.set(m_startXForm * TpXFormMatrix::translateMatrix(m_translationX, m_translationY));
    inverse.set(TpXFormMatrix::translateMatrix(-m_translationX, -m_translationY) * m_startInverse);
    applyPair(group, "XFormSelectionMove", xform, inverse);
}

// ---------------------------------------------------------------------------------------------
// Scale

namespace {
void xfsStackOffset(float& ox, float& oy)
{
    int x = 0, y = 0;
    PaintCore.GetLayerStackOffset(x, y, PaintManager::kCurrentSlot);
    ox = static_cast<float>(x);
    oy = static_cast<float>(y);
}

float xfsViewRotation()
{
    const LayerStackTransform* view = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    return view ? view->rotation : 0.0f;
}

// The start state copy reshaped by reshape and handed to the tool.
template <class Reshape>
void xfsReshape(TpSelect* tool, const TpSelectState* start, Reshape reshape)
{
    if (start == nullptr)
        return;
    // Each call starts from an untouched clone, so rounding does not build up over a long drag.
    // The clone is freed on return, so the tool must not keep this pointer.
    std::unique_ptr<TpSelectState> copy(start->clone());
    reshape(*copy);
    tool->setSelectState(copy.get());
}

// The printf conversions of a format, in order ("%5d", "%%", ...).
std::wstring xfsConversions(const awString::IString& format)
{
    // Gathers each conversion from its percent sign through flags, width and length to the final
    // letter, closed by a bar. " Width: %5d  Height: %5d" gives "%5d|%5d|", so two formats can be
    // compared while their words differ.
    const std::wstring text(format.asWChar());
    std::wstring found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        std::size_t j = i + 1;
        while (j < text.size() && std::wstring_view(L"0123456789.-+ #'hlLqjzt").find(text[j]) != std::wstring_view::npos)
            ++j;
        // A percent sign at the very end is safe: append takes only the characters that exist.
        // Continuing from j skips the second sign of "%%", which would otherwise start a
        // conversion of its own.
        found.append(text, i, j + 1 - i).push_back(L'|');
        i = j;
    }
    return found;
}

int xfsTrunc(double v)
{
    // NaN would pass through the clamp unchanged, and casting it to int is undefined.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}
} // namespace

TpXFormMatrix& TpXFormScaleSelection::sLastPreview()
{
    // One matrix is shared by all scale gestures. It holds the last preview drawn, so OnDrag can
    // skip an equal one; OnDown and OnUp reset it so that no gesture compares against an older
    // one.
    static TpXFormMatrix last;
    return last;
}

void TpXFormScaleSelection::OnDown(float x, float y)
{
    // setPivot also supplies the start state and the region size that clipScale needs, so it runs
    // before any drag.
    setPivot();
    m_scaleX = m_scaleY = 1.0f;
    m_penStartX = x;
    m_penStartY = y;
    // Axis 0 means undecided, 1 horizontal and 2 vertical.
    m_axis = 0;
    showTextBox(true);
    sLastPreview().identity();
}

void TpXFormScaleSelection::OnUp(float, float)
{
    // Only the start state is dropped. The factors and the pivot stay for generateUndoCommand.
    m_startState.reset();
    showTextBox(false);
    sLastPreview().identity();
}

void TpXFormScaleSelection::calcNewScale(float x, float y)
{
    const float r = xfsViewRotation();
    TpCoords::Point start(m_penStartX, m_penStartY), now(x, y);
    TpCoords::rotatePoint(start, r, TpCoords::Point(0.0f, 0.0f));
    TpCoords::rotatePoint(now, r, TpCoords::Point(0.0f, 0.0f));
    const float dx = now.x - start.x, dy = now.y - start.y;
    // The axis is chosen once per gesture, after more than 10 pixels of travel for eScale and 2
    // otherwise, and then holds until the next pen down. With dx = 6 and dy = -5 the travel is 11
    // and axis 1 wins; a tie also goes to the horizontal.
    if (m_axis == 0) {
        const double travel = std::fabs(static_cast<double>(dx)) + std::fabs(static_cast<double>(dy));
        if (travel > (m_action == eScale ? 10.0 : 2.0))
            m_axis = std::fabs(dx) >= std::fabs(dy) ? 1 : 2;
    }
    const float v = m_axis == 1 ? dx : m_axis == 2 ? dy : dx + dy;
    // The power makes equal pen steps multiply the size equally: 100 pixels give about 1.65, -100
    // about 0.61, and going back to the start gives 1. The factor does not turn negative, however
    // far the pen goes.
    const float f = static_cast<float>(std::pow(static_cast<double>(1.005f), static_cast<double>(v)));
    if (m_action == eScale) {
        m_scaleX = m_scaleY = f;
    } else {
        // Until an axis is chosen both factors stay at 1, so the shape does not change yet.
        m_scaleX = m_axis == 1 ? f : 1.0f;
        m_scaleY = m_axis == 2 ? f : 1.0f;
    }
    clipScale();
}

void TpXFormScaleSelection::clipScale()
{
    const LayerStackTransform& m = m_startXForm.asLayerStackTransform();
    const float mx = m.scaleX, my = m.scaleY;
    const float w = m_regionWidth, h = m_regionHeight;
    // The largest factor that keeps both sides within 6400: a region of 1600 by 800 gives min(4,
    // 8) = 4. A side without extent uses 6400 as the factor limit and avoids a division by zero.
    const float s = std::min(w > 0.0f ? 6400.0f / w : 6400.0f, h > 0.0f ? 6400.0f / h : 6400.0f);
    if (m_action == eScale) {
        if (m_scaleX > s || m_scaleY > s)
            m_scaleX = m_scaleY = s;
        // The limits of 10 and 400 percent apply to the total scale, including what the selection
        // had before the gesture. A start scale of 2 with a factor of 3 gives 600 percent, so the
        // factor is cut by 400 / 600 to 2. Both factors shrink alike, which keeps the proportions.
        const float p = (mx * m_scaleX + my * m_scaleY) * 0.5f * 100.0f;
        if (p > 400.0f) {
            m_scaleX *= 400.0f / p;
            m_scaleY *= 400.0f / p;
        } else if (p < 10.0f && p > 0.0f) {
            m_scaleX *= 10.0f / p;
            m_scaleY *= 10.0f / p;
        }
    } else if (m_axis != 0) {
        // Only the factor of the chosen axis is corrected; the other one stays at 1.
        float& locked = m_axis == 1 ? m_scaleX : m_scaleY;
        if (m_scaleX > s || m_scaleY > s)
            locked = s;
        const float p = (m_axis == 1 ? mx * m_scaleX : my * m_scaleY) * 100.0f;
        if (p > 400.0f)
            locked *= 400.0f / p;
        else if (p < 10.0f && p > 0.0f)
            locked *= 10.0f / p;
    }
    m_scaleX = std::max(m_scaleX, 0.0f);
    m_scaleY = std::max(m_scaleY, 0.0f);
}

awString::IString TpXFormScaleSelection::textBoxText() const
{
    awString::IString text;
    (void)text.format(L"%d%%", percentage());
    return text;
}

int TpXFormScaleSelection::percentage() const
{
    const LayerStackTransform& m = m_startXForm.asLayerStackTransform();
    // Uniform scaling shows the average of both axes, rounded; a single axis is cut off instead. A
    // total of 1.256 reads 126 in the first case and 125 in the second.
    if (m_action == eScale)
        return xfsTrunc((m.scaleX * m_scaleX + m.scaleY * m_scaleY) * 0.5 * 100.0 + 0.5);
    return xfsTrunc((m_axis == 1 ? m.scaleX * m_scaleX : m.scaleY * m_scaleY) * 100.0);
}

void TpXFormScaleSelection::mappedPivot(float& x, float& y) const
{
    // Moves the pivot by the stack offset and then back through the start transform. The scale
    // matrix stands to the right of the start matrix, so it needs its fixed point in the
    // coordinates before that transform.
    float ox = 0.0f, oy = 0.0f;
    xfsStackOffset(ox, oy);
    x = ox + m_pivotX;
    y = oy + m_pivotY;
    m_startInverse.xFormPoint(x, y);
}

bool TpXFormScaleSelection::OnDrag(float x, float y)
{
    calcNewScale(x, y);
    if (m_tool->floatAfterSelect()) {
        float px = 0.0f, py = 0.0f;
        mappedPivot(px, py);
        TpXFormMatrix m;
        m.set(m_startXForm * TpXFormMatrix::scaleMatrix(px, py, m_scaleX, m_scaleY));
        if (!m.equals(sLastPreview())) {
            m_tool->updateProxyImage(m);
            sLastPreview().set(m);
        }
    }
    // The outline's points do not include the stack offset, so their pivot is mapped without it.
    float qx = m_pivotX, qy = m_pivotY;
    m_startInverse.xFormPoint(qx, qy);
    xfsReshape(m_tool, m_startState.get(), [&](TpSelectState& s) {
        // The start transform is undone, the scale applied and the transform put back. A selection
        // already turned by 30 degrees is thus stretched along its own axes, just as the pixels
        // are.
        s.applyMatrix(m_startInverse);
        s.scalePoints(qx, qy, m_scaleX, m_scaleY);
        s.applyMatrix(m_startXForm);
    });
    showTextBox(true);
    return true;
}

void TpXFormScaleSelection::generateUndoCommand(awUndo::Group* group)
{
    float px = 0.0f, py = 0.0f;
    mappedPivot(px, py);
    TpXFormMatrix xform, inverse;
    xform.set(m_startXForm * TpXFormMatrix::scaleMatrix(px, py, m_scaleX, m_scaleY));
    // The inverse reverses both the order and the factors about the same pivot. It divides by the
    // factors, so neither may be 0.
    inverse.set(TpXFormMatrix::scaleMatrix(px, py, 1.0f / m_scaleX, 1.0f / m_scaleY) * m_startInverse);
    applyPair(group, "XFormSelectionScale", xform, inverse);
}

// ---------------------------------------------------------------------------------------------
// Rotate

void TpXFormRotateSelection::OnDown(float x, float y)
{
    setPivot();
    m_startAngle = m_startXForm.asLayerStackTransform().rotation;
    // Converts x and y in place, so the pen position is in the same coordinates as the pivot it is
    // measured against.
    TpCoords::convertToLayerStackCoords(x, y);
    m_penStartX = m_downX = x;
    m_penStartY = m_downY = y;
    m_angle = 0.0f;
    showTextBox(true);
    showPivotPoint(true);
}

void TpXFormRotateSelection::OnUp(float, float)
{
    m_startState.reset();
    showPivotPoint(false);
    showTextBox(false);
}

float TpXFormRotateSelection::bearing(float x, float y) const
{
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    const double z = window ? window->zoomLevel() : 1.0;
    const double dx = static_cast<double>(x) - m_pivotX, dy = static_cast<double>(y) - m_pivotY;
    // Close to the pivot a tiny movement would swing the angle wildly, so within 5 screen pixels
    // the bearing counts as 0. The distance is scaled by the zoom: 2 units at zoom 2 are 4 pixels
    // and still too close.
    if (z * std::sqrt(dx * dx + dy * dy) < 5.0)
        return 0.0f;
    // With dx as the first argument the angle is measured from the positive y axis: (0, 10) gives
    // 0 degrees and (10, 0) gives 90.
    return static_cast<float>(std::atan2(dx, dy) * 57.29577951308232);
}

void TpXFormRotateSelection::calcNewAngle(float x, float y)
{
    // The turn is the bearing at pen down minus the present one, brought into the range above 0 up
    // to 360. From bearing 0 to bearing 90 this gives -90, which becomes 270.
    m_angle = bearing(m_downX, m_downY) - bearing(x, y);
    while (m_angle >= 360.0f)
        m_angle -= 360.0f;
    while (m_angle <= 0.0f)
        m_angle += 360.0f;
    // Angles less than one degree from a quarter turn snap to it: 89.4 and 90.7 both become 90,
    // while 88.9 stays.
    for (float k : {0.0f, 90.0f, 180.0f, 270.0f, 360.0f}) {
        if (xfsTrunc(m_angle - k) == 0) {
            m_angle = k;
            break;
        }
    }
    // The start angle plus the turn is kept within 360 degrees either way by changing the turn
    // itself. A start of 200 and a turn of 270 make 470, so the turn becomes -90 and the total
    // 110.
    float total = m_startAngle + m_angle;
    while (total < -360.0f) {
        total += 360.0f;
        m_angle += 360.0f;
    }
    while (total > 360.0f) {
        total -= 360.0f;
        m_angle -= 360.0f;
    }
}

awString::IString TpXFormRotateSelection::textBoxText() const
{
    awString::IString text;
    (void)text.format(L"%d\u00B0", shownAngle());
    return text;
}

int TpXFormRotateSelection::shownAngle() const
{
    // The shown angle runs against the stored one and lies between -180 and 180. A total of 270
    // shows 360 - 270 = 90; a total of 110 gives 250 and shows -110.
    int v = 360 - xfsTrunc(m_startAngle + m_angle + 0.5f);
    while (v > 180)
        v -= 360;
    while (v < -180)
        v += 360;
    return v;
}

bool TpXFormRotateSelection::OnDrag(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    calcNewAngle(x, y);
    float ox = 0.0f, oy = 0.0f;
    xfsStackOffset(ox, oy);
    if (m_tool->floatAfterSelect()) {
        TpXFormMatrix m;
        // The rotation stands to the left of the start matrix and so acts after it. Its centre is
        // the pivot plus the stack offset, with no mapping through the start inverse as scaling
        // needs.
        m.set(TpXFormMatrix::rotateMatrix(ox + m_pivotX, oy + m_pivotY, m_angle) * m_startXForm);
        m_tool->updateProxyImage(m);
    }
    xfsReshape(m_tool, m_startState.get(), [&](TpSelectState& s) { s.rotatePoints(m_pivotX, m_pivotY, m_angle); });
    showTextBox(true);
    return true;
}

void TpXFormRotateSelection::generateUndoCommand(awUndo::Group* group)
{
    float ox = 0.0f, oy = 0.0f;
    xfsStackOffset(ox, oy);
    TpXFormMatrix xform, inverse;
    xform.set(TpXFormMatrix::rotateMatrix(ox + m_pivotX, oy + m_pivotY, m_angle) * m_startXForm);
    // The opposite turn about the same centre goes on the other side of the start inverse, which
    // keeps the pair inverse to each other.
    inverse.set(m_startInverse * TpXFormMatrix::rotateMatrix(ox + m_pivotX, oy + m_pivotY, -m_angle));
    applyPair(group, "XFormSelectionRotate", xform, inverse);
}

// ---------------------------------------------------------------------------------------------
// Resize

void TpXFormResizeSelection::OnDown(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    m_penStartX = x;
    m_penStartY = y;
    m_translationX = m_translationY = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    showTextBox(true);
}

void TpXFormResizeSelection::OnUp(float, float) { showTextBox(false); }

awString::IString TpXFormResizeSelection::textBoxText() const
{
    // A translation whose conversions differ from the original's would read the wrong
    // arguments: the original is used then.
    static const char* const kFormat = " Width: %5d  Height: %5d";
    const awString::IString original(kFormat, awString::eUTF8);
    awString::IString format = TpSelect::sLocalized(kFormat);
    if (xfsConversions(format) != xfsConversions(original))
        format = original;
    // OnDrag reshapes the outline before it shows the box, so this region already has the dragged
    // size.
    const ilTile region = m_tool != nullptr ? m_tool->getRegion() : ilTile();
    awString::IString text;
    // A negative result means that formatting failed; the original text is then used.
    if (text.format(&format, region.nx, region.ny) < 0)
        (void)text.format(&original, region.nx, region.ny);
    return text;
}

void TpXFormResizeSelection::clipScale()
{
    if (!m_startState)
        return;
    const ilTile& r = m_startState->getRegion();
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const float w = static_cast<float>(r.nx), h = static_cast<float>(r.ny);
    const float tx = m_translationX, ty = m_translationY;
    // Both factors are reset, so the axis across the drag stays at 1 and an action outside the
    // four edges changes nothing.
    m_scaleX = m_scaleY = 1.0f;
    switch (m_action) {
    case eResizeTop:
        // m_edgeX and m_edgeY name the point that stays in place, on the side opposite the dragged
        // one. Here y0 is fixed and the edge at y0 + h follows the pen: h = 200 and ty = 50 give a
        // factor of 1.25, which puts that edge at y0 + 250.
        m_edgeX = x0 + w * 0.5f, m_edgeY = y0;
        m_scaleY = (h + ty) / h;
        break;
    case eResizeBottom:
        m_edgeX = x0 + w * 0.5f, m_edgeY = y0 + h;
        // The sign is reversed because y0 + h is fixed here: with h = 200, ty = 50 gives 0.75 and
        // moves the edge at y0 to y0 + 50. Dragging past the fixed edge makes the factor negative
        // and flips the outline.
        m_scaleY = (h - ty) / h;
        break;
    case eResizeLeft:
        m_edgeX = x0 + w, m_edgeY = y0 + h * 0.5f;
        m_scaleX = (w - tx) / w;
        break;
    case eResizeRight:
        m_edgeX = x0, m_edgeY = y0 + h * 0.5f;
        m_scaleX = (w + tx) / w;
        break;
    default: break;
    }
}

bool TpXFormResizeSelection::OnDrag(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    // Unlike in a move, this is the whole distance since pen down, which suits the reshaping from
    // the start state.
    m_translationX = x - m_penStartX;
    m_translationY = y - m_penStartY;
    clipScale();
    xfsReshape(m_tool, m_startState.get(), [&](TpSelectState& s) { s.scalePoints(m_edgeX, m_edgeY, m_scaleX, m_scaleY); });
    showTextBox(true);
    return true;
}

void TpXFormResizeSelection::generateUndoCommand(awUndo::Group* group)
{
    // An edge dragged onto the opposite one has no inverse: the old pair stays (the outline
    // still undoes through the tool's "Select" command).
    if (!(m_scaleX != 0.0f && m_scaleY != 0.0f && std::isfinite(m_scaleX) && std::isfinite(m_scaleY)))
        return;
    float ox = 0.0f, oy = 0.0f;
    xfsStackOffset(ox, oy);
    // The fixed edge is taken into the coordinates before the start transform, as mappedPivot does
    // for the scale pivot.
    float px = ox + m_edgeX, py = oy + m_edgeY;
    m_startInverse.xFormPoint(px, py);
    TpXFormMatrix xform, inverse;
    xform.set(m_startXForm * TpXFormMatrix::scaleMatrix(px, py, m_scaleX, m_scaleY));
    inverse.set(TpXFormMatrix::scaleMatrix(px, py, 1.0f / m_scaleX, 1.0f / m_scaleY) * m_startInverse);
    // applyPair is not used: the command gets false for its last argument, and the direct path
    // sets the pair without refreshing the preview, whatever floatAfterSelect says.
    if (group != nullptr) {
        auto* command = new TpXFormSelectionCommand(group, "XFormSelectionResize", m_startXForm, m_startInverse, xform,
                                                    inverse, m_tool, false);
        (void)command->commandDoIt();
    } else {
        m_tool->setXForm(xform, inverse);
    }
}
