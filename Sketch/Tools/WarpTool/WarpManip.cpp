/*
 * Runs one warp from finding the layer's content to its commit or cancel. init() lays outline,
 * grips and buttons over the content's bounds and makes the engine. A press, drag and release then
 * go through onManipDown(), onManipDrag() and onManipUp(), which move the engine's corners,
 * render, and set the grips from the engine again. exit() bakes the layer or gives it its images
 * back and removes the overlays. m_pending says that a render waits to be baked, m_changed that
 * the present drag rendered something, and m_live holds the undo steps until the warp ends.
 */
#include "WarpManip.h"

#include "TpCoords.h"
#include "TpLSVBase.h"
#include "TpPaintCoreCommand.h"
#include "TpPuck.h"
#include "TpSketchToolManager.h"
#include "TpWarpCommand.h"
#include "TpWarpCommandState.h"
#include "TpZazevaDeroController.h"
#include "WarpEngine.h"

#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"
#include "awLinearTolerance.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using awLinear::PointFlt;

namespace {

constexpr int kWarpGripIds[] = {0, 1, 2, 3, 4};
constexpr int kWarpHandleIds[] = {0, 1, 2, 3, 4, 6, 7};
// Hit-test order: the buttons above the bias grip above the corners.
constexpr int kWarpHitOrder[] = {7, 6, 4, 3, 2, 1, 0};

// The grips at the ends of an edge.
bool warpEdgeGrips(int edge, int& a, int& b)
{
    // The order of a and b matters to warp_updatePos(): a is moved first and put back if b is
    // refused.
    switch (edge) {
    case WarpManip::eEdge01: a = 1, b = 0; return true;
    case WarpManip::eEdge31: a = 3, b = 1; return true;
    case WarpManip::eEdge23: a = 2, b = 3; return true;
    case WarpManip::eEdge02: a = 0, b = 2; return true;
    default: return false;
    }
}

bool warpIsEdge(int id) { return id >= WarpManip::eEdge01 && id <= WarpManip::eEdge02; }
bool warpIsHandle(int id) { return (id >= 0 && id <= 4) || id == WarpManip::eOK || id == WarpManip::eCancel; }

bool warpManipSamePoint(const PointFlt& a, const PointFlt& b)
{
    return awLinear::equivalent(a, b, awLinear::epsilonTolFlt);
}

// The quad's bounding box fits a layer the engine can make.
bool warpQuadSizeValid(const PointFlt* p)
{
    // A span from 10.2 to 30.5 is 20.3 wide and counts as 21. The limit of 1e9 is tested before
    // the cast, because casting a float beyond int's range is undefined. The lower bound of 1 lets
    // a quad squeezed to a line be judged as one pixel wide.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    }
    const float w = std::ceil(x1 - x0), h = std::ceil(y1 - y0);
    if (!std::isfinite(w) || !std::isfinite(h) || w > 1e9f || h > 1e9f)
        return false;
    return PaintCore.isValidSize(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
}

// Keeps the viewer's redraw blocked for a scope, then restores what it was.
class WarpRedrawBlock {
public:
    explicit WarpRedrawBlock(TpLSVBase* viewer) : m_viewer(viewer)
    {
        if (m_viewer != nullptr) {
            // Keeping the former state lets blocks nest: an inner scope puts back true, the outer
            // one whatever it found. With a null viewer the object does nothing.
            m_was = m_viewer->IsRedrawBlocked();
            m_viewer->BlockRedraw(true);
        }
    }
    ~WarpRedrawBlock()
    {
        if (m_viewer != nullptr)
            m_viewer->BlockRedraw(m_was);
    }
    WarpRedrawBlock(const WarpRedrawBlock&) = delete;
    WarpRedrawBlock& operator=(const WarpRedrawBlock&) = delete;

private:
    TpLSVBase* m_viewer;
    bool m_was = false;
};

void warpRedrawAll()
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAll();
}

} // namespace

WarpManip::WarpManip(TpTool* tool, TpSketchToolManager* manager) : m_tool(tool), m_manager(manager) {}

WarpManip::~WarpManip()
{
    // A warp still ready at this point is dropped, not committed.
    if (m_ready)
        exit(false);
    m_signalClient.disconnectAll();
}

void WarpManip::fetchViewer()
{
    // The viewer is kept for the length of one warp; exit() clears it, so the next warp asks the
    // controller again.
    if (m_viewer == nullptr)
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            m_viewer = controller->getLayerStackViewer();
}

awUndo::Group* WarpManip::openGroup() const { return m_live.get(); }

void WarpManip::releaseStates()
{
    m_before = nullptr;
    m_after = nullptr;
}

bool WarpManip::init()
{
    m_imagesLoaded = false;
    // Set before the bounds are known: a layer without content makes init() return false with the
    // manipulator ready but without engine or handles, and exit() then has neither a bake nor
    // overlays to deal with.
    m_ready = true;
    m_changed = m_pending = false;
    loadRes();
    releaseStates();
    m_live.forget();
    fetchViewer();
    m_current = -1;

    ilTile tile;
    if (!WarpEngine::getInitWarpImageBounds(tile) || tile.nx <= 0 || tile.ny <= 0)
        return false;
    m_engine = std::make_unique<WarpEngine>();
    // After the content is found, which moves the layer's offset into its own pixels (the offset
    // is the layer's, not the images'): the images from before the warp hold the offset the
    // layer has from here on, as does every record made before them.
    m_engine->beginLayerRecord();
    m_engine->setSampleTile(tile);

    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (!m_connected) {
        if (controller != nullptr) {
            controller->viewChangedSignal.connect(this, &WarpManip::onViewChanged, m_signalClient);
            controller->resolutionChangedSignal.connect(this, &WarpManip::OnResolutionChanged, m_signalClient);
        }
        if (m_manager != nullptr)
            m_manager->m_resizedSignal.connect(this, &WarpManip::onResize, m_signalClient);
        m_connected = true;
    }

    const float x = static_cast<float>(tile.x), y = static_cast<float>(tile.y);
    const float w = static_cast<float>(tile.nx), h = static_cast<float>(tile.ny);
    m_outline.outlineOverlayId = m_outline.centreOverlayId = 0;
    m_outline.viewer = m_viewer;
    m_outline.centreImage = m_images[ButtonManipInfo::eRowCentre][0];
    // The points go round the quad. Content at (10, 20), 100 wide and 40 high, gives (10, 60),
    // (10, 20), (110, 20), (110, 60), which are grips 1, 0, 2, 3. The calls to setPoints() and
    // setBoundaryPoints() in this class keep that order.
    m_outline.setPoints(PointFlt(x, y + h, 0.0f), PointFlt(x, y, 0.0f), PointFlt(x + w, y, 0.0f),
                        PointFlt(x + w, y + h, 0.0f));
    m_outline.update(false);
    // The buttons are placed from the outline's box, so the outline must have its points by now.
    _updateButtonPosition(false);

    placeHandle(getButtonManipInfo(0), x, y);
    placeHandle(getButtonManipInfo(1), x, y + h);
    placeHandle(getButtonManipInfo(3), x + w, y + h);
    placeHandle(getButtonManipInfo(2), x + w, y);
    placeHandle(getButtonManipInfo(4), x + 0.5f * w, y + 0.5f * h);

    // Texture coordinate (0.5, 0.5) is the middle of the content, where the bias grip was just
    // placed.
    m_biasU = m_biasV = 0.5f;
    warpRedrawAll();
    return true;
}

void WarpManip::exit(bool bake)
{
    if (!m_ready)
        return;
    // A drag still held is ended first, so that its last change becomes a step before the steps
    // are merged. On cancel it is simply abandoned.
    if (bake)
        finishDrag();
    m_dragging = false;
    fetchViewer();
    {
        // The block spans the bake and the removal of the overlays, so the viewer does not redraw
        // with half of them gone. It ends before the full redraw below.
        WarpRedrawBlock block(m_viewer);
        // A rendered warp goes through warp_bake() for both outcomes, since that settles the undo
        // group as well as the pixels.
        if (m_pending) {
            (void)warp_bake(0, bake, false, false);
            m_pending = false;
        } else if (m_engine) {
            // Nothing was rendered: the layer gets its own images back.
            (void)m_engine->bakeWarp(false);
        }
        m_engine.reset();
        m_signalClient.disconnectAll();
        m_connected = false;
        if (!m_handles.empty()) {
            m_outline.remove(true);
            for (auto& [id, handle] : m_handles)
                if (handle.overlayId != 0 && m_viewer != nullptr)
                    (void)m_viewer->removeManipOverlay(handle.overlayId, true, true);
            // An empty map also switches off the methods that ask for at least five handles.
            m_handles.clear();
        }
        // A cancelled or never changed warp leaves no step behind.
        if (bake)
            m_live.forget();
        else
            m_live.end();
        releaseStates();
        m_changed = m_ready = false;
        m_current = -1;
    }
    warpRedrawAll();
    m_viewer = nullptr;
}

void WarpManip::setCentreShown(bool show)
{
    m_outline.centreShown = show;
    m_outline.update(false);
}

void WarpManip::setButtonsVisible(bool show)
{
    for (int id : {int(eOK), int(eCancel)}) {
        ButtonManipInfo& button = getButtonManipInfo(id);
        button.visible = show;
        button.dirty = true;
        button.update(false);
    }
}

void WarpManip::showAllPointManips(bool show, bool force)
{
    for (int id : kWarpGripIds) {
        ButtonManipInfo& grip = getButtonManipInfo(id);
        grip.visible = show;
        grip.dirty = true;
        grip.update(force);
    }
}

void WarpManip::pause()
{
    if (!isOpen())
        return;
    // Just the overlays are hidden. The engine, the cached states and m_pending stay, so the warp
    // can still be resumed, baked or dropped.
    setCentreShown(false);
    showAllPointManips(false, false);
    setButtonsVisible(false);
    m_outline.visible = false;
    m_outline.update(true);
    invalidateDirty();
}

void WarpManip::resume()
{
    if (!isOpen())
        return;
    // The centre mark stays hidden, as it belongs to drags that move or turn the whole quad.
    setCentreShown(false);
    showAllPointManips(true, false);
    setButtonsVisible(true);
    m_outline.visible = true;
    m_outline.update(true);
    invalidateDirty();
}

ButtonManipInfo& WarpManip::getButtonManipInfo(int id)
{
    // Handles are made on first request, so asking for an id also creates it. The position of -1
    // is a placeholder until the handle is placed.
    auto it = m_handles.find(id);
    if (it != m_handles.end())
        return it->second;
    ButtonManipInfo& handle = m_handles[id];
    handle.viewer = m_viewer;
    const int row = id == eOK ? ButtonManipInfo::eRowOK : id == eCancel ? ButtonManipInfo::eRowCancel : ButtonManipInfo::eRowGrip;
    handle.images = m_images[row];
    handle.x = handle.y = handle.z = -1.0f;
    // Higher ids lie higher: the buttons over the bias grip, that over the corners, and all of
    // them over the outline. kWarpHitOrder follows the same order, so the handle seen on top is
    // the one hit.
    handle.zPosition = m_outline.outlineZPosition + id + 1;
    return handle;
}

void WarpManip::placeHandle(ButtonManipInfo& handle, float x, float y)
{
    handle.x = x, handle.y = y, handle.z = 0.0f;
    handle.dirty = handle.moved = true;
    handle.update(false);
}

PointFlt WarpManip::position(int id)
{
    const ButtonManipInfo& handle = getButtonManipInfo(id);
    return PointFlt(handle.x, handle.y, 0.0f);
}

bool WarpManip::hitTest(float x, float y, int& id)
{
    for (int handleId : kWarpHitOrder) {
        auto it = m_handles.find(handleId);
        // A handle not yet shown, or without its picture, cannot be hit.
        if (it == m_handles.end() || !it->second.shownImage || !it->second.visible)
            continue;
        const ButtonManipInfo& handle = it->second;
        // Handles are kept in layer coordinates and the pen comes in screen coordinates, so the
        // handle is converted. A picture 21 wide centred at 100 has a half width of 10 and accepts
        // x from 88 to 114.
        int cx = static_cast<int>(std::trunc(handle.x)), cy = static_cast<int>(std::trunc(handle.y));
        TpCoords::convertToScreenCoords(cx, cy);
        const int hw = handle.shownImage->getWidth() >> 1, hh = handle.shownImage->getHeight() >> 1;
        if (x >= float(cx - hw - 2) && x <= float(cx + hw + 4) && y >= float(cy - hh - 2) && y <= float(cy + hh + 4)) {
            id = handleId;
            return true;
        }
    }
    // Edges come after the handles, so a corner grip wins over the two edges that meet in it.
    if (m_handles.size() >= 5 && m_outline.hitTest(x, y, id))
        return true;
    // A miss still names a zone in id. onManipDown() ignores the result and uses that id to move
    // or turn the quad.
    id = m_outline.inside(x, y) ? eInside : eOutside;
    return false;
}

void WarpManip::updateManip(int id, EState state)
{
    // The handle or edge left behind goes back to normal before the new one is lit, so one at a
    // time is highlighted. The inside and outside zones have no picture; for them just m_current
    // changes.
    if (m_current != id && m_current >= 0) {
        if (warpIsHandle(m_current)) {
            ButtonManipInfo& handle = getButtonManipInfo(m_current);
            handle.state = eNormal;
            handle.update(true);
        } else if (warpIsEdge(m_current)) {
            m_outline.edgeStates[m_current - eEdge01] = eNormal;
            m_outline.dirty = true;
            updateBoundaryManips(true);
        }
    }
    m_current = id;
    if (id < 0)
        return;
    if (warpIsHandle(id)) {
        ButtonManipInfo& handle = getButtonManipInfo(id);
        handle.state = state;
        handle.update(true);
    } else if (warpIsEdge(id)) {
        m_outline.edgeStates[id - eEdge01] = state;
        m_outline.dirty = true;
        updateBoundaryManips(true);
    }
}

ilTile WarpManip::calcDirtyRect() const
{
    ilTile dirty = m_engine ? m_engine->getBoundTile() : ilTile(0, 0, 0, 0, 0, 0);
    dirty = ilTileUnion(dirty, m_outline.dirtyRegion);
    for (int id : kWarpHandleIds)
        if (auto it = m_handles.find(id); it != m_handles.end())
            dirty = ilTileUnion(dirty, it->second.dirtyRegion);
    return dirty;
}

void WarpManip::invalidateDirty()
{
    // An empty region is turned away before it is grown, or it would become a tile of 10 by 10. A
    // tile starting at 10 and 20 wide goes out starting at 5 and 30 wide.
    ilTile tile = calcDirtyRect();
    if (m_viewer == nullptr || tile.nx <= 0 || tile.ny <= 0)
        return;
    tile.x -= 5, tile.y -= 5;
    tile.nx += 10, tile.ny += 10;
    m_viewer->invalidateTile(tile, true);
}

bool WarpManip::onManipDown(float x, float y, bool hitAnew)
{
    if (!isOpen())
        return false;
    // A live press takes the handle the hover made current and hit-tests just when there is none;
    // a replay asks for a new test.
    int id = m_current;
    if (hitAnew || m_current < 0)
        (void)hitTest(x, y, id);
    // While the whole quad turns or moves, the grips and buttons are hidden and the centre mark is
    // shown. A drag of a grip or an edge leaves them as they are. onManipUp() brings the normal
    // look back in both cases.
    if (id == eOutside) {
        showAllPointManips(false, false);
        setButtonsVisible(false);
        setCentreShown(true);
    } else if (id == eInside) {
        setCentreShown(true);
        setButtonsVisible(false);
        showAllPointManips(false, true);
    }
    invalidateDirty();
    // Each press chooses its axis afresh, and its point is the base from which the first drag
    // measures its distance.
    m_axisLock = 0;
    m_lastX = x, m_lastY = y;
    updateManip(id, ePressed);
    // The buttons start no drag: a press on OK or cancel must not begin a render or replace the
    // cached before state.
    if (id != eOK && id != eCancel) {
        m_dragging = true;
        (void)warp_start(id);
    }
    return true;
}

bool WarpManip::onManipDrag(float x, float y)
{
    if (m_current < 0 || !isOpen())
        return false;
    if (m_current != eOK && m_current != eCancel) {
        (void)warp_interact(m_current, x, y);
        // The point moves on even when the step was refused, so the next step is measured from
        // where the pen is now.
        m_lastX = x, m_lastY = y;
    }
    return true;
}

bool WarpManip::onManipUp(float x, float y)
{
    if (!isOpen())
        return false;
    showAllPointManips(true, false);
    setCentreShown(false);
    setButtonsVisible(true);
    invalidateDirty();
    // Kept in a local because finishDrag() sets m_current to -1.
    const int pressed = m_current;
    updateManip(pressed, eRolledOver);
    int hit = -1;
    (void)hitTest(x, y, hit);
    // A button acts on release, and just when the pen is still over it: pressing OK, sliding off
    // and lifting does nothing. The end is asked for as deferred because this method is still
    // running.
    if (pressed != eOK && pressed != eCancel) {
        if (m_dragging)
            finishDrag();
    } else if (hit == pressed && terminateHandler) {
        terminateHandler(pressed == eOK, true);
    }
    return true;
}

void WarpManip::finishDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the step is recorded, so a call that comes back here during warp_end()
    // returns at once.
    m_dragging = false;
    (void)warp_end();
    m_axisLock = 0;
    placeBiasGrip();
    // Ended before its release (a save, another step): what is left of it is not the warp's.
    m_current = -1;
}

void WarpManip::endLiveStep()
{
    // Being interrupted commits the warp, as OK would.
    if (m_ready)
        exit(true);
}

// The warp stays open and the drag held at that moment becomes a finished step. The rest of its
// movement is ignored, because onManipDrag() needs a current handle.
void WarpManip::liveStepSaved() { finishDrag(); }

void WarpManip::placeBiasGrip()
{
    awLinear::Point2Flt point;
    // The bias is kept as a texture coordinate, not as a point, so the grip is looked up again
    // whenever the quad has changed shape.
    if (m_engine && m_handles.size() >= 5 && m_engine->getPointFromUV(m_biasU, m_biasV, point, true)) {
        ButtonManipInfo& bias = getButtonManipInfo(eBias);
        if (!warpManipSamePoint(PointFlt(point.x, point.y, 0.0f), PointFlt(bias.x, bias.y, 0.0f)))
            placeHandle(bias, point.x, point.y);
    }
}

bool WarpManip::seedBoundary()
{
    PointFlt p01, p00, p10, p11;
    // Corners the engine already has are kept; the grips supply them just when it has none.
    if (m_engine->getBoundaryPoints(p01, p00, p10, p11))
        return true;
    m_engine->setBoundaryPoints(position(1), position(0), position(2), position(3));
    return true;
}

bool WarpManip::setCorner(int id, const PointFlt& point)
{
    PointFlt p[4];
    if (!m_engine->getBoundaryPoints(p[0], p[1], p[2], p[3]))
        return false;
    // Boundary order: corners (0, 1), (0, 0), (1, 0), (1, 1); grips 0 to 3 are (0, 0), (0, 1),
    // (1, 0), (1, 1).
    static constexpr int kSlot[4] = {1, 0, 2, 3};
    // Grip 1 goes to slot 0 and grip 0 to slot 1, while 2 and 3 keep their numbers.
    p[kSlot[id]] = point;
    // std::min and std::max pass over a NaN given as second argument, so the box test would miss
    // one in slots 1 to 3; the new point is therefore tested by itself. p is a local copy, so a
    // refusal leaves the engine's corners as they were.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !warpQuadSizeValid(p))
        return false;
    m_engine->setBoundaryPoints(p[0], p[1], p[2], p[3]);
    return true;
}

bool WarpManip::warp_updatePos(int id, const PointFlt* point)
{
    if (!m_engine || m_handles.size() < 5)
        return false;
    seedBoundary();
    if (id == eBias) {
        // Without a point the bias grip's own position is used, which sets the bias again on the
        // grid now in force.
        const PointFlt p = point != nullptr ? *point : position(eBias);
        float u = 0.0f, v = 0.0f;
        if (!m_engine->setBias(p, u, v, true))
            return false;
        m_biasU = u, m_biasV = v;
        return true;
    }
    if (id >= 0 && id <= 3 && point != nullptr)
        return setCorner(id, *point);
    // No point means that the grips are right as they stand: all four corners are written from
    // them, whichever corner, edge or zone the id names.
    if (point == nullptr) {
        PointFlt p[4] = {position(1), position(0), position(2), position(3)};
        if (!warpQuadSizeValid(p))
            return false;
        m_engine->setBoundaryPoints(p[0], p[1], p[2], p[3]);
    }
    return true;
}

bool WarpManip::warp_updatePos(const awLinear::AffineMatrix& matrix)
{
    if (!m_engine || m_handles.size() < 5)
        return false;
    seedBoundary();
    // Each corner starts from its grip, which still has the position from before this step; the
    // grips follow the engine after the render. A shift by (5, 0) asks for (15, 20) from a grip at
    // (10, 20).
    for (int id = 0; id < 4; ++id) {
        const ButtonManipInfo& grip = getButtonManipInfo(id);
        const awLinear::Point moved = awLinear::Point(grip.x, grip.y, 0.0) * matrix;
        const PointFlt p(static_cast<float>(moved.x), static_cast<float>(moved.y), 0.0f);
        if (!warp_updatePos(id, &p))
            return false;
    }
    placeBiasGrip();
    return true;
}

bool WarpManip::warp_updatePos(int id, float dx, float dy)
{
    if (id < 0)
        return false;
    if (id <= 4) {
        const ButtonManipInfo& grip = getButtonManipInfo(id);
        const PointFlt p(grip.x + dx, grip.y + dy, 0.0f);
        return warp_updatePos(id, &p);
    }
    int a = 0, b = 0;
    if (warpEdgeGrips(id, a, b)) {
        // Both ends or neither: a refused second end puts the first back.
        const PointFlt oldA = position(a);
        const PointFlt pa(oldA.x + dx, oldA.y + dy, 0.0f);
        const PointFlt pb(position(b).x + dx, position(b).y + dy, 0.0f);
        if (!warp_updatePos(a, &pa))
            return false;
        if (!warp_updatePos(b, &pb)) {
            (void)warp_updatePos(a, &oldA);
            return false;
        }
    }
    return true;
}

bool WarpManip::warp_interact(int id, float x, float y)
{
    if (!m_engine)
        return false;
    // Both pen points are converted before they are subtracted, so the step is in layer units
    // whatever the zoom of the view.
    float px = x, py = y, qx = m_lastX, qy = m_lastY;
    TpCoords::convertToLayerStackCoords(px, py);
    TpCoords::convertToLayerStackCoords(qx, qy);
    bool ok = false;
    if (id == eInside) {
        awLinear::AffineMatrix matrix;
        matrix.translate(double(px) - double(qx), double(py) - double(qy), 0.0);
        ok = warp_updatePos(matrix);
    } else if (id == eOutside) {
        awLinear::AffineMatrix matrix;
        int wx = 0, wy = 0, ww = 0, wh = 0;
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->getWindowRectangle(wx, wy, ww, wh);
        // The pivot is the centre of the window, not of the quad.
        float mx = 0.5f * float(ww), my = 0.5f * float(wh);
        TpCoords::convertToLayerStackCoords(mx, my);
        const PointFlt m(mx, my, 0.0f), p(px, py, 0.0f), q(qx, qy, 0.0f);
        // A pen point on the pivot gives a vector of no length and so no angle, and two equal
        // points give no turn. In these cases the matrix stays as constructed.
        if (!warpManipSamePoint(m, p) && !warpManipSamePoint(m, q) && !warpManipSamePoint(p, q)) {
            const awLinear::Normal n2(double(px) - mx, double(py) - my, 0.0);
            const awLinear::Normal n1(double(qx) - mx, double(qy) - my, 0.0);
            double angle = 0.0;
            if (awLinear::angle(n2, n1, angle) && std::fabs(angle) >= awLinear::epsilonTol) {
                // The angle between the two vectors has no sign, so the quadrant of the new vector
                // n2 decides it. From n1 (10, 0) to n2 (10, 5) the first test holds and the angle
                // stays positive; the way back, from (10, 5) to (10, 0), meets none of the four
                // and is negated.
                const bool positive = (n2.x >= 0 && n2.y >= 0 && n2.y > n1.y && n1.x >= 0) ||
                                      (n2.y >= 0 && n2.x <= 0 && n1.x > n2.x && n1.y >= 0) ||
                                      (n2.x <= 0 && n2.y <= 0 && n1.y > n2.y && n1.x <= 0) ||
                                      (n2.x >= 0 && n2.y <= 0 && n2.x > n1.x && n1.y <= 0);
                if (!positive)
                    angle = -angle;
                matrix.identity();
                // The rotation stands between a shift by the pivot and one by its negative, so the
                // quad turns about the window's centre instead of the layer's origin.
                matrix.translate(mx, my, 0.0);
                matrix.rotate(angle, awLinear::Normal(0.0, 0.0, 1.0));
                matrix.translate(-double(mx), -double(my), 0.0);
            }
        }
        ok = warp_updatePos(matrix);
    } else {
        ok = warp_updatePos(id, px - qx, py - qy);
    }
    if (!ok)
        return false;
    {
        WarpRedrawBlock block(m_viewer);
        ilTile rendered;
        if (m_engine->doWarp(rendered)) {
            // The drag's step is open from its first change, so the mark shows and anything else
            // using the history meets it; without a history the change still marks the drawing.
            (void)openLiveStep();
            m_changed = m_pending = true;
        }
        (void)updateManipFromWarpEngine(m_current, false);
        // Lifted before the scope ends so that the invalidation below reaches an unblocked viewer.
        // The block's destructor then puts back the state it found.
        if (m_viewer != nullptr)
            m_viewer->BlockRedraw(false);
        invalidateDirty();
    }
    return true;
}

bool WarpManip::updateManipFromWarpEngine(int id, bool force)
{
    PointFlt corner[4];
    if (id < 0 || !m_engine || !m_engine->getBoundaryPoints(corner[1], corner[0], corner[2], corner[3]))
        return false;
    // corner[] now holds grips 0 (0, 0), 1 (0, 1), 2 (1, 0), 3 (1, 1).
    for (int grip = 0; grip < 4; ++grip) {
        ButtonManipInfo& handle = getButtonManipInfo(grip);
        if (!warpManipSamePoint(corner[grip], PointFlt(handle.x, handle.y, 0.0f))) {
            handle.dirtyRegion = ilTile(0, 0, 0, 0, 0, 0);
            handle.dirty = handle.moved = true;
            handle.x = corner[grip].x, handle.y = corner[grip].y;
        }
        handle.update(force);
    }
    // The corner grips must be up to date by now, because updateBoundaryManips() builds the
    // outline from their positions.
    placeBiasGrip();
    updateBoundaryManips(force);
    return true;
}

void WarpManip::updateBoundaryManips(bool force)
{
    if (m_handles.size() < 5)
        return;
    m_outline.setPoints(position(1), position(0), position(2), position(3));
    m_outline.update(force);
    _updateButtonPosition(force);
}

void WarpManip::_updateButtonPosition(bool force)
{
    const ilTile box = m_outline.boundary(true);
    const float bx = float(box.x), by = float(box.y), bw = float(box.nx), bh = float(box.ny);
    // The distance of 60 is added before the conversion to layer coordinates, so it looks the same
    // at every zoom. A box at (100, 50), 200 wide and 80 high, puts OK at (360, 90) and cancel at
    // (40, 90).
    const float places[2][2] = {{bx + bw + 60.0f, by + 0.5f * bh}, {bx - 60.0f, by + 0.5f * bh}};
    const int ids[2] = {eOK, eCancel};
    for (int i = 0; i < 2; ++i) {
        float x = places[i][0], y = places[i][1];
        TpCoords::convertToLayerStackCoords(x, y);
        ButtonManipInfo& button = getButtonManipInfo(ids[i]);
        if (!warpManipSamePoint(PointFlt(x, y, 0.0f), PointFlt(button.x, button.y, 0.0f))) {
            button.x = x, button.y = y;
            button.dirty = button.moved = true;
        }
        button.update(force);
    }
}

void WarpManip::updateMousePosition(bool constrain, float& x, float& y)
{
    if (!constrain)
        return;
    // Turning the quad and pressing a button are left alone, since neither follows an axis.
    if (!((m_current >= 0 && m_current <= 4) || warpIsEdge(m_current) || m_current == eInside))
        return;
    if (m_axisLock == 0) {
        // Distances are cut to whole pixels, and the choice waits until one of them reaches 1.
        // From (100, 100) to (103, 101) dx is 3 and dy is 1, so the lock becomes 1 and y stays
        // 100; a tie also picks 1.
        const float dx = float(std::abs(static_cast<int>(x - m_lastX)));
        const float dy = float(std::abs(static_cast<int>(y - m_lastY)));
        if (dx < awLinear::epsilonTolFlt && std::fabs(dx - dy) < awLinear::epsilonTolFlt)
            return;
        m_axisLock = dy > dx ? 2 : 1;
    }
    // onManipDrag() stores the constrained point as the last one, so the held coordinate stays the
    // same through the drag.
    if (m_axisLock == 2)
        x = m_lastX;
    else
        y = m_lastY;
}

bool WarpManip::warp_start(int id)
{
    if (!warp_updatePos(id, nullptr))
        return false;
    // The drag renders with the interaction grid and the nearest filter; warp_bake() renders once
    // more with its own settings for the final pixels.
    m_engine->setInInteraction(true);
    m_engine->setResampleFilter(eNearest, 4, 4);
    (void)m_engine->beginWarp();
    // Runs before the cached pair is replaced, since a change not yet recorded would lose its
    // states. After a normal release m_changed is already false and nothing happens.
    _tryTxn();
    m_changed = false;
    // Cached after the grips were written to the engine, so undoing this drag leads back to the
    // quad as it was at the press.
    aw::Reference<TpWarpCommandState> before(new TpWarpCommandState);
    (void)before->cache(m_engine.get());
    m_before = before;
    m_after = nullptr;
    return true;
}

bool WarpManip::warp_end()
{
    if (!m_engine)
        return false;
    (void)m_engine->endWarp();
    // A press that rendered no change leaves no command behind.
    if (m_changed) {
        aw::Reference<TpWarpCommandState> after(new TpWarpCommandState);
        (void)after->cache(m_engine.get());
        m_after = after;
        _tryTxn();
        m_changed = false;
    }
    return true;
}

awUndo::Group* WarpManip::openLiveStep()
{
    // No undo history, or none kept: the warp runs without steps. A live step: until OK the
    // redo list and the saved state stay as they were, so cancel takes nothing from them.
    const bool opened = m_live.get() != nullptr;
    awUndo::Group* group = m_live.changed();
    // Set once, when the group is first opened: while the warp is open, undo goes back drag by
    // drag.
    if (group != nullptr && !opened)
        group->setCommandUndoRedoStep(1);
    return group;
}

void WarpManip::_tryTxn()
{
    if (!m_before || !m_after || !m_changed)
        return;
    if (awUndo::Group* group = openLiveStep())
        (void)new TpWarpCommand(group, nullptr, m_before, m_after);
}

void WarpManip::_commitTxn()
{
    // Fetched before forget() lets go of the group.
    awUndo::Group* group = openGroup();
    m_live.forget();
    if (group == nullptr)
        return;
    group->setAsPreview(false);
    // Several drags become one command, from the first one's before state to the after state of
    // the command the group stands at. With A to B, B to C and C to D and a current index of 1,
    // the result is A to C. An index out of range falls back to the last command, and a single
    // command needs no merging.
    const int count = group->getNumCommands();
    if (count < 2)
        return;
    auto* first = dynamic_cast<TpWarpCommand*>(group->getCommand(0));
    const int current = group->getCurrentCommandIndex();
    auto* last = dynamic_cast<TpWarpCommand*>(group->getCommand(current >= 0 && current < count ? current : count - 1));
    if (first == nullptr || last == nullptr)
        return;
    aw::Reference<TpWarpCommandState> before(first->before()), after(last->after());
    (void)new TpWarpCommand(group, nullptr, before, after);
    // The count is read after the merged command has joined the group, so the older ones go and
    // the merged one, at the end, remains.
    group->removeCommands(0, group->getNumCommands() - 1);
}

void WarpManip::recordLayer(awUndo::Group* group)
{
    // Taken from the engine before the tests, so it does not stay there when it cannot be
    // recorded.
    const aw::Reference<PntUndoStroke> record = m_engine->takeLayerRecord();
    PntUndoDatabase* list = PntUndoDB();
    if (!record || group == nullptr || !list || !PaintCore.IsUndoAllowed())
        return;
    // The paint history is pointed at this group for one operation and released straight after,
    // added or not, so later paint operations do not land in the warp's step.
    TpPaintCoreCommand::setUndoGroupNoUpdate(group);
    const bool added = list->AddUndoOperation(aw::Reference<PntUndoOper>(record.get()));
    TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
    if (!added)
        return;
    // After _commitTxn() command 0 is the warp as a whole. Its mark makes update() leave the
    // pixels to the paint record on undo and redo.
    if (auto* command = dynamic_cast<TpWarpCommand*>(group->getCommand(0)))
        command->setLayerRecorded();
    // The preview stepped command by command; the warp and its record are one step.
    group->setCommandUndoRedoStep(-1);
}

bool WarpManip::warp_bake(int id, bool bake, bool skipUpdate, bool noTransaction)
{
    if (!m_engine)
        return false;
    // Called with id 0 and no point, this writes all four grips to the engine. update() skips it,
    // because there the corners come from the restored state.
    if (!skipUpdate && !warp_updatePos(id, nullptr))
        return false;
    if (bake) {
        // The drag's render is not what gets baked: the warp is rendered again here with the
        // interaction off and the Lanczos filter, and that result goes to the layer.
        m_engine->setInInteraction(false);
        m_engine->setResampleFilter(eLanczos, 4, 4);
        (void)m_engine->beginWarp();
        ilTile rendered;
        (void)m_engine->doWarp(rendered);
        (void)m_engine->endWarp();
        (void)m_engine->bakeWarp(true);
        if (!noTransaction) {
            _tryTxn();
            // Held in a local because _commitTxn() makes m_live forget the group, which
            // recordLayer() still needs.
            awUndo::Group* group = openGroup();
            _commitTxn();
            recordLayer(group);
        }
    } else {
        (void)m_engine->bakeWarp(false);
        if (!noTransaction) {
            m_live.end();
        }
    }
    releaseStates();
    return true;
}

void WarpManip::update(TpWarpCommandState& state, bool layerRecorded)
{
    fetchViewer();
    if (layerRecorded) {
        // A finished warp: its paint record gives the pixels back as they were, where a render of
        // the state would resample them. An open warp is another one and keeps its own state.
        if (!isOpen())
            (void)PaintCore.SetCurrentLayer(state.layer(), PaintManager::kCurrentSlot, true, false);
        warpRedrawAll();
        return;
    }
    {
        WarpRedrawBlock block(m_viewer);
        const bool open = isOpen() && m_engine != nullptr;
        // Without an open warp the state is restored into an engine made for this call and baked
        // at once. No grips are read, and no transaction is made, since an undo or redo must not
        // add steps of its own.
        if (!open) {
            // The state holds the bias as the point the drag's (coarse) grid showed it at: it is
            // found again on that grid, which gives back the very texture coordinate, where the
            // baked grid's cells would give one a little off and bake another warp.
            m_engine = std::make_unique<WarpEngine>();
            m_engine->setInInteraction(true);
        }
        (void)state.restore(m_engine.get());
        if (open) {
            const PointFlt& p01 = state.boundaryPoint(0);
            const PointFlt& p00 = state.boundaryPoint(1);
            const PointFlt& p10 = state.boundaryPoint(2);
            const PointFlt& p11 = state.boundaryPoint(3);
            // The state gives its corners in boundary order, (0, 1), (0, 0), (1, 0), (1, 1), so
            // grip 0 takes point 1 and grip 1 takes point 0.
            placeHandle(getButtonManipInfo(0), p00.x, p00.y);
            placeHandle(getButtonManipInfo(1), p01.x, p01.y);
            placeHandle(getButtonManipInfo(3), p11.x, p11.y);
            placeHandle(getButtonManipInfo(2), p10.x, p10.y);
            placeHandle(getButtonManipInfo(4), state.biasPosition().x, state.biasPosition().y);
            m_biasU = m_engine->biasU(), m_biasV = m_engine->biasV();
            m_outline.setPoints(p01, p00, p10, p11);
            m_outline.update(false);
            _updateButtonPosition(false);
            // The open warp is rendered as in a drag. m_pending makes a later exit() bake this
            // result, while m_changed is left alone, so no new command comes of it.
            m_engine->setInInteraction(true);
            m_engine->setResampleFilter(eNearest, 4, 4);
            (void)m_engine->beginWarp();
            ilTile rendered;
            if (m_engine->doWarp(rendered))
                m_pending = true;
            (void)m_engine->endWarp();
        } else {
            (void)warp_bake(0, true, true, true);
            m_engine.reset();
        }
    }
    warpRedrawAll();
}

void WarpManip::forceUpdate()
{
    if (!isOpen())
        return;
    // Screen-bound parts such as the buttons and hit boxes depend on the view, so everything is
    // updated by force even though no corner moved.
    WarpRedrawBlock block(m_viewer);
    updateBoundaryManips(true);
    for (int id : kWarpGripIds)
        getButtonManipInfo(id).update(true);
}

void WarpManip::onViewChanged() { forceUpdate(); }

void WarpManip::onResize()
{
    if (!isOpen())
        return;
    // The outline is taken off first and laid down again by the forced update.
    m_outline.remove(false);
    forceUpdate();
}

void WarpManip::OnResolutionChanged()
{
    if (!isOpen())
        return;
    m_outline.remove(false);
    // With the flag still set loadRes() would return at once. The outline holds its own reference
    // to the centre picture and has to be given the new one.
    m_imagesLoaded = false;
    loadRes();
    m_outline.centreImage = m_images[ButtonManipInfo::eRowCentre][0];
    forceUpdate();
}

void WarpManip::loadRes()
{
    if (m_imagesLoaded)
        return;
    m_imagesLoaded = true;
    const char* names[ButtonManipInfo::eRowCount * 3];
    aw::Reference<ilSPMemoryImg>* images[ButtonManipInfo::eRowCount * 3];
    for (int row = 0; row < ButtonManipInfo::eRowCount; ++row)
        for (int state = 0; state < 3; ++state) {
            const char* name = ButtonManipInfo::sImageName(row, state);
            // Rows and states are flattened into one list, three states to a row: row 2, state 1
            // goes to slot 7. A name without characters is passed as null.
            names[row * 3 + state] = name[0] != '\0' ? name : nullptr;
            images[row * 3 + state] = &m_images[row][state];
        }
    TpPuck::loadPictures(names, images, ButtonManipInfo::eRowCount * 3);
}
