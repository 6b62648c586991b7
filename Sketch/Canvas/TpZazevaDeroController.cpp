/*
 * Routes pen, wheel and scroll-bar input on the sketch canvas and keeps the view transform (scale,
 * rotation, pivot, offset) of the current slot. A pen sample is offered to the panels first, then
 * through claimSample to the tools that may take it alone; what remains goes out on the pen
 * signals. Navigation methods copy currentTransform, change the copy and write it back with
 * writeTransform, and most then refresh overlays, signals and scroll bars. m_layerStackBusy turns
 * most input away, while m_penIsDown, m_pressEnded and m_routingDepth follow a press from its down
 * to its real up. The constructor loads the preferences that createLagoon later turns into the
 * first brush and panel state.
 */
#include "TpZazevaDeroController.h"

#include "TpHotkeyLink.h"

#include "TpMultiTouch.h"
#include "TpHUD.h"

#include "TpBrushPresets.h"
#include "TpCanvasWindow.h"
#include "TpLSVBase.h"
#include "TpMemoryLayerStackView.h"
#include "TpPanZoomScale.h"
#include "TpPanelLink.h"
#include "TpSketchDocument.h"
#include "TpSnapTool.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "awActionFactory.h"
#include "awBusyCursor.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <cmath>
#include <numbers>

namespace {
// The controller constructed last. The static press functions work on it and treat null as no
// press.
TpZazevaDeroController* s_current = nullptr;
TpZazevaDeroController::Factory s_controllerFactory = nullptr;

// The constructor and OnToResetData must name a preference by the same key, so both use these
// constants.
const wchar_t* const kShowBrushCursor = L"Show Brush Cursor";
const wchar_t* const kUseScrollBar = L"UseScrollBar";
const wchar_t* const kDisplayLayerThumbnail = L"Display Layer Thumbnail";
const wchar_t* const kDisplayLayerTextName = L"Display Layer Text Name";
const wchar_t* const kInitialColor = L"Initial Color";
const wchar_t* const kInitialFerloId = L"InitialFerloID";
const wchar_t* const kInitialBrushId = L"InitialBrushID";
const wchar_t* const kInitialFerloGroupId = L"InitialFerloGroupID";
const wchar_t* const kAutoCollapse = L"AutoCollapse";
const wchar_t* const kPrefStartPage = L"PrefStartPage";
const wchar_t* const kIsFullScreen = L"IsFullScreen";
const wchar_t* const kIsNub = L"IsNub";

constexpr int kSlot = PaintManager::kCurrentSlot;

// The stack is looked up first, so without a current layer stack the answer is false and
// isTextLayer is not asked.
bool textLayerIsCurrent() { return PaintCore.GetLayerStack(PaintCore.GetCurrentLayerStack()) && PaintCore.isTextLayer(-2, kSlot); }

TpToolLink* tools() { return TpToolLink::sInstalled(); }
TpPenSignals& pens() { return TpToolLink::sPenSignals(); }

// False when no panels are installed, so callers go on as if the panels had declined the pen.
bool offer(TpPanelLink::PenTarget target, TpPanelLink::PenPhase phase, const TpPenEvent& event)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels && panels->offerPen(target, phase, event);
}

// While this holds, pen samples are swallowed: claimSample reports them as taken and onPenUp holds
// its signal back.
bool shapeToolOnOverTextLayer() { return tools() && tools()->lineShapeToolIsActive() && textLayerIsCurrent(); }

// Null both for a missing tool and for one that is off, so callers need a single test.
TpSymmetryRole* symmetryOn()
{
    TpSymmetryRole* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry);
    return symmetry && symmetry->isOn() ? symmetry : nullptr;
}

// Null unless a region is selected, since without one there is no overlay to reposition.
TpSelectRole* cropWithRegion()
{
    TpSelectRole* crop = TpToolLink::sTool<TpSelectRole>(eToolCrop);
    return crop && crop->isRegionSelected() ? crop : nullptr;
}

// Passes the number to the window. Callers write the transform themselves, before this call.
void setZoomLevel(float scale)
{
    if (TpCanvasWindow* window = TpCanvasWindow::sInstalled())
        window->setZoomLevel(scale);
}

// The display-filter override of a free transform, once per process.
bool s_displayFilterOverridden = false;

// The ruler is asked first and wins if both guides are on, the same order as in guideRefresh.
TpGuideRole* guideOn()
{
    for (int id : {eToolRuler, eToolEllipse})
        if (auto* guide = TpToolLink::sTool<TpGuideRole>(id); guide && guide->isOn())
            return guide;
    return nullptr;
}

// Zooming by wheel and rotating the canvas are refused while this holds.
bool brushResizeIsCurrent() { return tools() && tools()->isToolActive(eToolBrushResize); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, preferences

TpZazevaDeroController::TpZazevaDeroController()
{
    using Int = awTypedUserPreference<std::int32_t>;
    using Bool = awTypedUserPreference<bool>;
    m_showBrushCursor = Int::sCreate(kShowBrushCursor, 1);
    m_useScrollBar = Bool::sCreate(kUseScrollBar, false);
    m_displayLayerThumbnail = Bool::sCreate(kDisplayLayerThumbnail, true);
    m_displayLayerTextName = Bool::sCreate(kDisplayLayerTextName, true);
    m_initialColor = awTypedUserPreference<PaintColor>::sCreate(kInitialColor, PaintColor{0.0f, 0.0f, 0.0f, 1.0f});
    m_initialFerloId = Int::sCreate(kInitialFerloId, -1);
    m_initialBrushId = Int::sCreate(kInitialBrushId, 0);
    m_initialFerloGroupId = Int::sCreate(kInitialFerloGroupId, 0);
    m_autoCollapse = Bool::sCreate(kAutoCollapse, false);
    m_prefStartPage = Int::sCreate(kPrefStartPage, 0);
    m_isFullScreen = Bool::sCreate(kIsFullScreen, false);
    m_isNub = Bool::sCreate(kIsNub, false);
    // A stored brush the library no longer holds starts as brush 0. An empty library has not
    // been read yet, so the stored choice is kept for when it is.
    TpBrushPresets* brushes = TpBrushPresets::theOne();
    if (brushes->getGroupCount() > 0 && !brushes->isValid(static_cast<std::uint32_t>(*m_initialBrushId)))
        *m_initialBrushId = 0;
    // Paired with the revoke in the destructor, so that no reset call reaches a destroyed
    // controller.
    awPersistentData::registerResetHandler(this);
    s_current = this;
    TpCanvasLink::sInstall(this);
}

TpZazevaDeroController::~TpZazevaDeroController()
{
    // Undoes the constructor's registrations. The two comparisons matter when another controller
    // was constructed before this one goes: the newer one then stays current and installed.
    awPersistentData::revokeResetHandler(this);
    if (s_current == this)
        s_current = nullptr;
    if (TpCanvasLink::sInstalled() == this)
        TpCanvasLink::sInstall(nullptr);
}

// Null until sInstallFactory has supplied a factory, so installing must come first.
TpZazevaDeroController* TpZazevaDeroController::create() { return s_controllerFactory ? s_controllerFactory() : nullptr; }

void TpZazevaDeroController::sInstallFactory(Factory factory) { s_controllerFactory = factory; }

TpZazevaDeroController* TpZazevaDeroController::currentZazevaDeroController() { return s_current; }

// The argument is a bit mask, so 9 resets both groups. The initial colour, brush and start page
// are not reset here.
void TpZazevaDeroController::OnToResetData(awPersistentData::PrefResetType kinds)
{
    if (kinds & 1u) {
        awUserPreference::reset(kShowBrushCursor);
        awUserPreference::reset(kAutoCollapse);
    }
    if (kinds & 8u) {
        awUserPreference::reset(kIsFullScreen);
        awUserPreference::reset(kIsNub);
        awUserPreference::reset(kUseScrollBar);
        awUserPreference::reset(kDisplayLayerThumbnail);
        awUserPreference::reset(kDisplayLayerTextName);
    }
}

// Works on a reference into the preference, so the repair is kept and not just returned. Channels
// are snapped only when alpha was not 1: (0.99995, 0.5, 0.00005, 0.5) becomes (1, 0.5, 0, 1).
PaintColor TpZazevaDeroController::initialColor()
{
    PaintColor& c = *m_initialColor;
    if (c.a != 1.0f) {
        c.a = 1.0f;
        for (float* channel : {&c.r, &c.g, &c.b}) {
            if (*channel < 0.0001f)
                *channel = 0.0f;
            else if (*channel > 0.9999f)
                *channel = 1.0f;
        }
    }
    // Opaque white is replaced by black. Testing after the snap also catches a nearly white colour
    // that came with another alpha.
    if (c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f)
        c = PaintColor{0.0f, 0.0f, 0.0f, 1.0f};
    return c;
}

// Stores the colour as given; the repairs happen when initialColor reads it.
void TpZazevaDeroController::setInitialColor(const PaintColor& colour) { *m_initialColor = colour; }

void TpZazevaDeroController::setInitialFerloId(int groupId, int ferloId)
{
    *m_initialFerloId = ferloId;
    *m_initialFerloGroupId = groupId;
}

// Stored signed and cast back to unsigned where it is read, so large ids survive the round trip.
void TpZazevaDeroController::setInitialBrushId(unsigned id) { *m_initialBrushId = static_cast<std::int32_t>(id); }

// Builds a 20 by 20 tile of four 10 by 10 squares, grey at (0,0) and (10,10) and white at the
// other two, so copies laid side by side continue the pattern. The three colour bytes of each
// value are equal, so their order does not matter.
aw::Reference<ilSPMemoryImg> TpZazevaDeroController::CreateCheckerImage()
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(20, 20, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t grey = 0xFFCCCCCCu, white = 0xFFFFFFFFu;
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx)
            (void)image->fillTile3D(cx * 10, cy * 10, 0, 10, 10, 1, cx == cy ? &grey : &white);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Pen routing

namespace {
// Counts a pen handler running for as long as it runs.
class RoutingScope {
public:
    // A counter and not a flag, because handlers nest: onPenDown may reach onRightMouseDown
    // through claimSample, taking the depth from 1 to 2 and back to 1 while the outer handler
    // still runs.
    explicit RoutingScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~RoutingScope() { --m_depth; }
    // A copy would count down a second time for one count up.
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;

private:
    int& m_depth;
};
} // namespace

void TpZazevaDeroController::onPenDown(const TpPenEvent& event)
{
    // Leaves before touching any state, so a down that comes while busy does not start a press.
    if (m_layerStackBusy)
        return;
    const RoutingScope routing(m_routingDepth);
    // Clears the mark endHeldPress may have left. If the real up never came, the drags of this new
    // press would otherwise be dropped.
    m_pressEnded = false;
    // Kept because endHeldPress has no event of its own and releases the pen at the last sample
    // seen.
    m_pressSample = event;
    m_penIsDown = true;
    // Fingers resting on the surface while the pen draws move nothing.
    TpMultiTouchMgr::theOne().suspend();
    // The brush pane folds its library away before the lagoon and the tools see the pen.
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->hideBrushLibrary();
    // The order is fixed by the short circuit: when the lagoon takes the pen, claimSample does not
    // run and no tool sees the sample.
    if (offer(TpPanelLink::eLagoon, TpPanelLink::ePenDown, event) || claimSample(event, true))
        return;
    pens().penDownSignal.send(event);
}

// Offers the sample to an executing eyedropper, the marking menu (downs only), the active guide,
// symmetry and the shape tools, in that order. True means the caller must not send the pen signal.
bool TpZazevaDeroController::claimSample(const TpPenEvent& event, bool down)
{
    if (auto* eyedropper = TpToolLink::sTool<TpEyedropperRole>(eToolEyedropper); eyedropper && eyedropper->isToolExecuting()) {
        down ? eyedropper->OnPenDown(event) : eyedropper->OnPenDrag(event);
        return true;
    }
    // Counts as claimed even if onRightMouseDown declines to open a menu, so the press does not go
    // on to the pen signal.
    if (down && m_showMMOnDown) {
        onRightMouseDown(event);
        return true;
    }
    // Symmetry is asked only if the guide declined, and the shape tools only if both did.
    bool taken = false;
    if (TpSnapTool* guide = TpSnapTool::activeTool())
        taken = down ? guide->OnPenDown(event) : guide->OnPenDrag(event);
    if (!taken)
        if (TpSymmetryRole* symmetry = symmetryOn())
            taken = down ? symmetry->OnPenDown(event) : symmetry->OnPenDrag(event);
    if (taken || (down ? shapeToolHandlePenDown(event) : shapeToolHandlePenDrag(event)))
        return true;
    // Nobody took the sample, but a line or shape tool over a text layer must not let it through
    // to the pen signal either.
    return shapeToolOnOverTextLayer();
}

// True only when a shape tool received the sample. If a pad takes it the result is false: no shape
// is started under the pad, and the pen signal still goes out.
bool TpZazevaDeroController::shapeToolHandlePenDown(const TpPenEvent& event)
{
    if (m_showMMOnDown || textLayerIsCurrent() || (tools() && tools()->isMomentaryToolActive(eToolBrushResize)))
        return false;
    // The resize pad is skipped while flood fill is active; the colour pad below is offered the
    // pen either way.
    if (!(tools() && tools()->isFloodFillActive()) && offer(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenDown, event))
        return false;
    if (offer(TpPanelLink::eColorPadTarget, TpPanelLink::ePenDown, event))
        return false;
    // Relies on the ids from eToolLine to eToolPolyline being consecutive and all naming shape
    // tools, since each is looked up as a TpShapeToolRole. The first one that is on gets the
    // sample.
    for (int id = eToolLine; id <= eToolPolyline; ++id)
        if (auto* shape = TpToolLink::sTool<TpShapeToolRole>(id); shape && shape->isOn()) {
            shape->OnPenDown(event);
            return true;
        }
    return false;
}

// Asks the pads and shape tools in the same order as the down, so a drag reaches the same taker as
// long as their state has not changed. The marking menu and momentary resize tests apply to the
// down alone.
bool TpZazevaDeroController::shapeToolHandlePenDrag(const TpPenEvent& event)
{
    if (textLayerIsCurrent())
        return false;
    if (!(tools() && tools()->isFloodFillActive()) && offer(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenDrag, event))
        return false;
    if (offer(TpPanelLink::eColorPadTarget, TpPanelLink::ePenDrag, event))
        return false;
    for (int id = eToolLine; id <= eToolPolyline; ++id)
        if (auto* shape = TpToolLink::sTool<TpShapeToolRole>(id); shape && shape->isOn()) {
            shape->OnPenDrag(event);
            return true;
        }
    return false;
}

void TpZazevaDeroController::onPenDrag(const TpPenEvent& event)
{
    // After endHeldPress the pen may still be on the surface; its drags are dropped until the real
    // up clears m_pressEnded.
    if (m_layerStackBusy || m_pressEnded)
        return;
    const RoutingScope routing(m_routingDepth);
    m_pressSample = event;
    if (offer(TpPanelLink::eLagoon, TpPanelLink::ePenDrag, event) || claimSample(event, false))
        return;
    pens().penDragSignal.send(event);
}

void TpZazevaDeroController::onPenMoveInAir(const TpPenEvent& event)
{
    if (m_layerStackBusy)
        return;
    if (offer(TpPanelLink::eLagoon, TpPanelLink::ePenMoveInAir, event))
        return;
    // Over other layers an active polyline gets hover moves as drags, although no pen is down, and
    // the signal below is still sent.
    const bool textLayer = textLayerIsCurrent();
    if (!textLayer)
        if (auto* polyline = TpToolLink::sTool<TpShapeToolRole>(eToolPolyline); polyline && polyline->isOn())
            polyline->OnPenDrag(event);
    // Over a text layer the shape tool only changes the cursor, and the hover signal is held back.
    if (tools() && tools()->lineShapeToolIsActive() && textLayer) {
        setCurrentCursor(13);
        return;
    }
    pens().penMoveInAirSignal.send(event);
}

void TpZazevaDeroController::onPenUp(const TpPenEvent& event)
{
    // Touch comes back with the pen's lift, also when the canvas turned busy meanwhile.
    TpMultiTouchMgr::theOne().resume();
    // This press has been through endHeldPress already, so its real up just resets the flags.
    // Routing it as well would give the tools two ups for one down.
    if (m_pressEnded) {
        // The press was let go already, where the command came.
        m_pressEnded = false;
        m_penIsDown = false;
        return;
    }
    const RoutingScope routing(m_routingDepth);
    if (m_layerStackBusy) {
        // A stroke that began before the canvas turned busy still ends here, or the pen would
        // stay down (and the cursor frozen) for good; nothing is routed while busy.
        m_penIsDown = false;
        return;
    }
    // Cleared before routing, so a receiver that calls setCurrentCursor with the current id is no
    // longer turned away.
    m_penIsDown = false;
    m_showMMOnDown = false;
    // A lagoon that takes the up keeps it from the pads and from the pen signal.
    if (!offer(TpPanelLink::eLagoon, TpPanelLink::ePenUp, event)) {
        bool padTook = false;
        // Unlike the lagoon, a pad that takes the up does not stop the pen signal. The flood fill
        // test mirrors the one made for downs and drags.
        if (!(tools() && tools()->isFloodFillActive()))
            padTook = offer(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenUp, event);
        if (!padTook)
            (void)offer(TpPanelLink::eColorPadTarget, TpPanelLink::ePenUp, event);
        // The down and drags of such a press were swallowed by claimSample, so their up is held
        // back to match.
        if (!shapeToolOnOverTextLayer())
            pens().penUpSignal.send(event);
    }
    // Applies the cursor again, since setCurrentCursor skips repeated ids while the pen is down.
    setCursor();
}

bool TpZazevaDeroController::shouldHandleRightMouseDown()
{
    if (PaintCore.InBrushStroke())
        return false;
    TpToolLink* link = tools();
    // With no tools installed there is nothing a menu could interrupt.
    if (!link)
        return true;
    if (link->isMomentaryToolActive() || link->isToolActive(eToolTransformLayer) || link->isToolActive(eToolPanZoom))
        return false;
    // A selection tool blocks the menu only once its selection is ready to transform; merely being
    // active does not.
    for (int id : {eToolRectSelect, eToolLassoSelect, eToolCrop})
        if (link->isToolActive(id))
            if (auto* select = TpToolLink::sTool<TpSelectRole>(id); select && select->isReadyToTransform())
                return false;
    return true;
}

// Lets go of a pen that is still down, so that a command can run outside the press. It refuses
// while a pen handler runs, because a command from inside one, such as a marking menu's, belongs
// to that press. Returns whether a press was ended.
bool TpZazevaDeroController::endHeldPress()
{
    if (!m_penIsDown || m_pressEnded || m_routingDepth > 0)
        return false;
    // A copy, because a handler reached by the release could replace m_pressSample while the event
    // is still in use.
    const TpPenEvent last = m_pressSample;
    // m_pressEnded is still false here, which is what makes onPenUp route the release instead of
    // leaving by its early exit.
    onPenUp(last);
    // Set after the release was routed: until the real one, the press's samples go nowhere.
    m_pressEnded = true;
    // A hotkey held over the press (v's layer transform) ends too, as a fresh key ends it: what
    // it commits is a step of this drawing before the command, never of the next one.
    (void)TpHotkeyLink::sStopHotkey();
    return true;
}

bool TpZazevaDeroController::sEndHeldPress()
{
    TpZazevaDeroController* current = currentZazevaDeroController();
    return current != nullptr && current->endHeldPress();
}

// Stays true after endHeldPress until the real up arrives: m_penIsDown is false by then, but
// m_pressEnded still marks the press.
bool TpZazevaDeroController::sPressUnderWay()
{
    const TpZazevaDeroController* current = currentZazevaDeroController();
    return current != nullptr && (current->m_penIsDown || current->m_pressEnded);
}

void TpZazevaDeroController::onRightMouseDown(const TpPenEvent& event)
{
    if (!shouldHandleRightMouseDown())
        return;
    // A marking menu's commands run inside its own press.
    const RoutingScope routing(m_routingDepth);
    if (offer(TpPanelLink::eLagoon, TpPanelLink::ePenDown, event))
        return;
    // Copies, since the conversion to menu coordinates changes them in place and the event is
    // constant.
    float x = event.x, y = event.y;
    convertViewportToMenuPoint(x, y);
    auto* mm = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu);
    void* menu = mm ? mm->getMM(m_mmIndex) : nullptr;
    if (!menu)
        return;
    mm->checkMMState(menu);
    // A result of 0 means nothing was chosen. Otherwise the command runs here, still inside the
    // routing scope.
    if (const int command = mm->popUp(menu, x, y); command != 0)
        mm->OnMMCmd(command);
    m_showMMOnDown = false;
}

void TpZazevaDeroController::onPenFlip()
{
    if (m_layerStackBusy)
        return;
    // Set before the signal, so a receiver that asks the controller sees the new state.
    m_penFlipped = true;
    pens().penFlipSignal.send();
}

void TpZazevaDeroController::onPenUnflip()
{
    if (m_layerStackBusy)
        return;
    m_penFlipped = false;
    pens().penUnflipSignal.send();
}

void TpZazevaDeroController::onScrollBar(const TpScrollBarMessage& message)
{
    if (!m_layerStackBusy)
        pens().scrollBarSignal.send(message);
}

// During a press a repeated id is ignored to avoid setting the same cursor for sample after
// sample. With the pen up the same id is applied again.
void TpZazevaDeroController::setCurrentCursor(int id)
{
    if (m_penIsDown && id == m_currentCursor)
        return;
    m_currentCursor = id;
    setCursor();
}

// An index outside 0 to 6 is ignored and the previous menu stays selected.
void TpZazevaDeroController::setMMIndex(int index)
{
    if (index >= 0 && index <= 6)
        m_mmIndex = index;
}

// ---------------------------------------------------------------------------------------------
// Document binding and busy state

bool TpZazevaDeroController::setDocument(TpSketchDocument* document, bool deferRedraw, bool populate)
{
    // A null document only detaches the old one: image, redraw state and dirty mark stay as they
    // are.
    m_document = document;
    if (!document)
        return true;
    // If the caller had already blocked redrawing, the block is left in place and drawing is up to
    // that caller.
    const bool wasBlocked = isRedrawBlocked();
    if (!wasBlocked)
        blockRedraw(true);
    aw::Reference<ilSPMemoryImg> image;
    if (populate) {
        image = document->populateLayerStack(layerStackHandle(), 0, 0);
        if (image) {
            setCanvasImage(image.get());
        } else {
            // The document gave no image, so a new one of the view's size is installed unless the
            // canvas has that size already. In that case image stays null, which the steps below
            // take into account.
            int cw = 0, ch = 0, vw = 0, vh = 0;
            getCanvasSize(cw, ch);
            getViewSizeNoScrollBars(vw, vh);
            if (cw != vw || ch != vh) {
                image = new ilSPMemoryImg(ilSize(vw, vh, 1, 4), ilUChar, ilInterleaved);
                setCanvasImage(image.get());
            }
        }
    } else {
        image = getCanvasImage();
    }
    awBusyCursor busy;
    // Deferring needs an image: without one the full redraw runs even when deferRedraw is set.
    if (image && deferRedraw) {
        if (!wasBlocked) {
            // Busy is lifted while the block ends. The old value is then assigned directly, as
            // going through setLayerStackBusy could update the undo status a second time.
            const bool busyBefore = setLayerStackBusy(false);
            blockRedraw(false);
            m_layerStackBusy = busyBefore;
        }
    } else if (!wasBlocked) {
        const bool busyBefore = setLayerStackBusy(false);
        blockRedraw(false);
        redrawAllNoDamage();
        m_layerStackBusy = busyBefore;
    }
    if (image)
        document->setSizeOptionForiOSCompatibleFile(image->getWidth(), image->getHeight());
    // The queue is flushed before isDirty is read, so the mark shown reflects the state after the
    // flush.
    document->FlushUndoQueue();
    setDocumentIsDirty(document->isDirty());
    return true;
}

// Returns the previous value so a caller can restore it. Undo and redo status is refreshed on
// every call that passes false with a document set, not just on a change.
bool TpZazevaDeroController::setLayerStackBusy(bool busy)
{
    const bool previous = m_layerStackBusy;
    m_layerStackBusy = busy;
    if (!busy && m_document)
        TpSketchDocument::updateUndoRedoStatus();
    return previous;
}

void TpZazevaDeroController::validateCanvasTextures()
{
    if (m_renewCanvasTextures)
        if (TpLSVBase* viewer = getLayerStackViewer())
            viewer->renewCanvasTextures();
    // The request is used up here, so later calls do nothing until the flag is set again.
    m_renewCanvasTextures = false;
}

void TpZazevaDeroController::setLagoonState(bool nub, bool fullScreen, bool leftHanded)
{
    if (TpCanvasWindow* window = TpCanvasWindow::sInstalled())
        (void)window->setFullScreen(fullScreen);
    // The hand first: the nub of the new side is the one to show.
    if (TpPanelLink* panels = TpPanelLink::sInstalled()) {
        panels->setLagoonHandedness(leftHanded);
        panels->setLagoonNub(nub);
    }
}

// The cast is unchecked: a viewer in the current slot must be a TpLSVBase. Null when the slot has
// none, which callers have to test for.
TpLSVBase* TpZazevaDeroController::getLayerStackViewer()
{
    return static_cast<TpLSVBase*>(PaintCore.GetViewer(kSlot));
}

// The caller gets its own reference to the composite and calls RestoreCanvasImage when done.
// Without a viewer nothing is parked: PaintCore supplies the composite and the restore does
// nothing.
aw::Reference<ilSPMemoryImg> TpZazevaDeroController::CacheCanvasImage()
{
    TpLSVBase* viewer = getLayerStackViewer();
    if (!viewer)
        return PaintCore.GetCompositeImage(layerStackHandle());
    PaintCore.UpdateImagePlaneBits(true, true);
    // The composite stays alive through this reference while the viewer parks its copy.
    aw::Reference<ilSPMemoryImg> composite(viewer->GetCanvasImage());
    viewer->CacheCanvasImage();
    return composite;
}

void TpZazevaDeroController::RestoreCanvasImage()
{
    if (TpLSVBase* viewer = getLayerStackViewer())
        viewer->RestoreCanvasImage();
}

void TpZazevaDeroController::ShrinkCanvasImage()
{
    if (TpLSVBase* viewer = getLayerStackViewer())
        viewer->ShrinkCanvasImage();
}

ilTile TpZazevaDeroController::GetVFBBounds()
{
    TpLSVBase* viewer = getLayerStackViewer();
    return viewer ? viewer->GetVFBBounds() : ilTile();
}

// Pixels per point: 1600 pixels over a width of 800 gives 2. A view of no width gives 1 instead of
// dividing by zero.
float TpZazevaDeroController::viewScale()
{
    const int w = width();
    return w > 0 ? static_cast<float>(widthInPixel()) / static_cast<float>(w) : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Navigation

LayerStackTransform TpZazevaDeroController::currentTransform()
{
    const LayerStackTransform* t = PaintCore.GetLayerStackTransform(kSlot);
    return t ? *t : LayerStackTransform::sIdentity();
}

void TpZazevaDeroController::writeTransform(const LayerStackTransform& t) { PaintCore.SetLayerStackTransform(t, kSlot); }

void TpZazevaDeroController::scrollBarRefresh()
{
    if (*m_useScrollBar)
        updateScrollBars();
    else
        setScrollBars(0, 0, 0, 0);
}

// Call this after writeTransform, since the overlays are placed by the transform in force.
// Symmetry goes before crop, and just one of the two is refreshed.
void TpZazevaDeroController::guideRefresh()
{
    auto* ruler = TpToolLink::sTool<TpGuideRole>(eToolRuler);
    auto* ellipse = TpToolLink::sTool<TpGuideRole>(eToolEllipse);
    if (ruler && ruler->isOn())
        ruler->updateHUD();
    else if (ellipse && ellipse->isOn())
        ellipse->updateHUD();
    if (TpSymmetryRole* symmetry = symmetryOn()) {
        symmetry->updateSymmetry(true);
        symmetry->showSymmetryOverlays(true);
    } else if (TpSelectRole* crop = cropWithRegion()) {
        crop->updateOverlayPosition();
    }
}

// Turns display updates off while receivers react, so they do not each cause drawing; the callers
// redraw once afterwards. The earlier setting is put back, not simply switched on.
void TpZazevaDeroController::quietSignal()
{
    const bool display = PaintCore.GetDisplayUpdate(kSlot);
    PaintCore.SetDisplayUpdate(kSlot, false, true);
    emitViewChanged();
    PaintCore.SetDisplayUpdate(kSlot, display, true);
}

void TpZazevaDeroController::emitViewChanged()
{
    pens().canvasViewChangedSignal.send();
    viewChangedSignal.send();
}

void TpZazevaDeroController::onResized(int w, int h)
{
    if (m_layerStackBusy)
        return;
    const bool wasBlocked = blockRedraw(true);
    // With no earlier size the new one stands in for it, and the formula below then leaves the
    // offset unchanged.
    if (m_lastWidth == 0 || m_lastHeight == 0) {
        m_lastWidth = w;
        m_lastHeight = h;
    }
    // A view of no size (a window folded away) keeps the offset: there is nothing to keep it
    // relative to, and dividing by the old size would leave it infinite.
    if (m_lastWidth > 0 && m_lastHeight > 0) {
        int cw = 0, ch = 0;
        getCanvasSize(cw, ch);
        LayerStackTransform t = currentTransform();
        const float cx = t.scaleX * cw * 0.5f;
        const float cy = t.scaleY * ch * 0.5f;
        // Keeps the canvas centre at the same fraction of the view. With a scaled canvas 1000
        // wide, offset 100 and a view going from 800 to 400, the centre lies at 500 - 100 = 400;
        // the new offset is 500 - 400 * 400 / 800 = 300, which puts it at 200, again the middle.
        t.offsetX = cx - w * (cx - t.offsetX) / m_lastWidth;
        t.offsetY = cy - h * (cy - t.offsetY) / m_lastHeight;
        writeTransform(t);
    }
    m_lastWidth = w;
    m_lastHeight = h;
    // A resize that comes while updateScrollBars is setting the bars must not ask for another
    // update.
    if (!m_updatingScrollBars)
        pens().updateScrollBarSignal.send();
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->onCanvasViewResized();
    pens().resizedSignal.send();
    // A negative m_lastViewScale means none was recorded yet, so the first resize just stores the
    // scale. A later change, say from 1 to 2, also sends the resolution signal.
    const float scale = viewScale();
    if (m_lastViewScale < 0.0f) {
        m_lastViewScale = scale;
    } else if (scale != m_lastViewScale) {
        resolutionChangedSignal.send();
        m_lastViewScale = scale;
    }
    blockRedraw(wasBlocked);
    redrawAllNoDamage();
}

void TpZazevaDeroController::zoomByFactor(float factor, int x, int y)
{
    // A factor this close to 1 would change nothing visible, so the write, signals and redraw are
    // skipped.
    if (std::fabs(factor - 1.0f) <= 0.0001f)
        return;
    zoomToScale(factor * currentTransform().scaleX, x, y);
}

// Zooms so that the canvas point under (x, y) stays there. The point is first turned back by the
// rotation about the pivot, because offsets are measured along the unturned canvas axes.
void TpZazevaDeroController::zoomToScale(float scale, int x, int y)
{
    LayerStackTransform t = currentTransform();
    // Clamped in place before the ratio is formed, so the offsets match the scale really applied.
    TpPanZoomScale::clampScale(scale);
    const double a = t.rotation * (-std::numbers::pi / 180.0);
    const double px = t.centerX, py = t.centerY;
    const int X = static_cast<int>(px + ((x - px) * std::cos(a) - (y - py) * std::sin(a)));
    const int Y = static_cast<int>(py + ((x - px) * std::sin(a) + (y - py) * std::cos(a)));
    const float r = scale / t.scaleX;
    // With offset 0, X = 100 and scale 1 to 2, r is 2 and the new offset is 100: the point now
    // lies at 200 - 100 = 100, where it was. Truncation keeps offsets at whole pixels.
    t.offsetX = -std::trunc(X - (t.offsetX + X) * r);
    t.offsetY = -std::trunc(Y - (t.offsetY + Y) * r);
    t.scaleX = t.scaleY = scale;
    // The matrix depends on scale, rotation and pivot, so it is rebuilt before the write. Methods
    // that change just the offset leave it out.
    t.RegenMatrix();
    writeTransform(t);
    setZoomLevel(scale);
    guideRefresh();
    quietSignal();
    redrawAllNoDamage();
    scrollBarRefresh();
}

void TpZazevaDeroController::zoomByMouseWheel(int x, int y, int steps)
{
    // Steps multiply: 5 give about 1.104 and -5 about 0.906, so equal steps in and out cancel
    // unless the scale is clamped.
    const double factor = std::pow(1.02, steps);
    emitViewChanged();
    zoomByFactor(static_cast<float>(factor), x, y);
}

void TpZazevaDeroController::doZoom(float steps, int x, int y)
{
    // Zooming this way also needs visible scroll bars, a condition the wheel handlers do not have.
    if (m_layerStackBusy || !isScrollBarVisible() || PaintCore.InBrushStroke() || brushResizeIsCurrent())
        return;
    pens().canvasViewChangedSignal.send();
    // The fraction of a step is dropped: 0.9 becomes 0 steps, a factor of 1, which zoomByFactor
    // ignores.
    zoomByMouseWheel(x, y, static_cast<int>(steps));
}

void TpZazevaDeroController::doPan(float dx, float dy)
{
    if (m_layerStackBusy)
        return;
    LayerStackTransform t = currentTransform();
    // The movement is turned into the canvas's own axes before it is added. At a rotation of 90
    // degrees, dx = 10 leaves offsetX alone and takes 10 from offsetY.
    const double a = t.rotation * std::numbers::pi / 180.0;
    t.offsetX += static_cast<float>(dx * std::cos(a) + dy * std::sin(a));
    t.offsetY += static_cast<float>(dy * std::cos(a) - dx * std::sin(a));
    writeTransform(t);
    if (TpSelectRole* crop = cropWithRegion())
        crop->updateOverlayPosition();
    emitViewChanged();
    redrawAllNoDamage();
    scrollBarRefresh();
}

void TpZazevaDeroController::toggleXSymmetry() { PaintCore.m_xSymmetry = !PaintCore.m_xSymmetry; }

void TpZazevaDeroController::toggleYSymmetry() { PaintCore.m_ySymmetry = !PaintCore.m_ySymmetry; }

namespace {
TpZazevaDeroController::LagoonMaker s_lagoonMaker = nullptr;

// Records and performs the registered action; nothing when nobody registered it.
void recordAction(const char* name, awDictionary* properties)
{
    // The caller's reference to the dictionary is given up here, even if no action comes back, so
    // the caller must not use it afterwards.
    awAction* action = awActionFactory::instance()->createAction(name, properties, {});
    properties->release();
    if (action)
        awPlaybackManager::instance()->addAction(action, true);
}
} // namespace

TpZazevaDeroController::OwnedLagoon::~OwnedLagoon() = default;

void TpZazevaDeroController::sInstallLagoonMaker(LagoonMaker maker) { s_lagoonMaker = maker; }

void TpZazevaDeroController::createLagoon()
{
    // Made at most once while m_lagoon holds one. Without an installed maker there is no lagoon,
    // but both actions below are still recorded.
    if (!m_lagoon && s_lagoonMaker)
        m_lagoon.reset(s_lagoonMaker(this));
    const auto brushId = static_cast<std::uint32_t>(*m_initialBrushId);
    const awBrushPreset& preset = TpBrushPresets::theOne()->getPresetById(brushId);
    // Starting with an eraser or a smear brush would leave the first stroke invisible.
    const bool invisibleStart = preset.paintOpacity == 0.0f || preset.smear;
    auto* brush = new awDictionary();
    // Just the action gets brush 0 in place of an unsuitable one; the stored choice is not
    // rewritten here.
    brush->setValueForKey(L"brushType", new awNumberValue(invisibleStart ? 0u : brushId));
    recordAction("ChangeBrush", brush);

    auto* nub = new awDictionary();
    nub->setValueForKey(L"isNub", new awNumberValue(*m_isNub));
    nub->setValueForKey(L"isFullScreen", new awNumberValue(*m_isFullScreen));
    // Handedness is not among the preferences the constructor creates, so it is looked up by its
    // key.
    nub->setValueForKey(L"isLeftHanded", new awNumberValue(*awTypedUserPreference<bool>::sGet(L"Left Handed")));
    recordAction("Nub", nub);
}

void TpZazevaDeroController::onMouseWheel(int x, int y, int delta, bool zoom)
{
    if (PaintCore.InBrushStroke() || brushResizeIsCurrent())
        return;
    // Without zoom the wheel does nothing here. The delta is taken directly as a number of 2
    // percent steps.
    if (zoom)
        zoomByMouseWheel(x, y, delta);
}

void TpZazevaDeroController::onWheelNotches(int x, int y, int notches)
{
    if (notches == 0 || PaintCore.InBrushStroke() || brushResizeIsCurrent())
        return;
    // Takes the next scale from TpPanZoomScale's steps instead of multiplying by a fixed factor as
    // zoomByMouseWheel does.
    const float scale = TpPanZoomScale::steppedScale(currentTransform().scaleX, notches);
    emitViewChanged();
    zoomToScale(scale, x, y);
}

// Writes the offset and nothing else: redraw, signals and overlays are left to the caller, and
// unlike in doPan the movement is not turned by the rotation.
void TpZazevaDeroController::moveCanvas(float dx, float dy)
{
    LayerStackTransform t = currentTransform();
    t.offsetX += dx;
    t.offsetY += dy;
    writeTransform(t);
}

void TpZazevaDeroController::canvasRotate(bool clockwise, float degrees)
{
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    // The window's consent is asked only if one is installed; without a window, rotation is
    // allowed.
    if ((window && !window->rotateCanvasInForce()) || PaintCore.InBrushStroke() || brushResizeIsCurrent())
        return;
    const bool wasBlocked = blockRedraw(true);
    LayerStackTransform t = currentTransform();
    t.rotation = clockwise ? t.rotation + degrees : t.rotation - degrees;
    // A turned canvas pivots on the middle of the view, so 1920 pixels give centerX 960. Back at
    // exactly 0 the pivot is cleared, matching the state the reset and fit methods leave.
    if (t.rotation != 0.0f) {
        t.centerX = static_cast<float>(widthInPixel() / 2);
        t.centerY = static_cast<float>(heightInPixel() / 2);
    } else {
        t.centerX = t.centerY = 0.0f;
    }
    t.RegenMatrix();
    writeTransform(t);
    if (TpSymmetryRole* symmetry = symmetryOn())
        symmetry->updateSymmetry(true);
    if (TpSelectRole* crop = cropWithRegion())
        crop->updateOverlayPosition();
    emitViewChanged();
    blockRedraw(wasBlocked);
    redrawAllNoDamage();
}

// Resets the whole view, scale and offset included, not just the rotation.
void TpZazevaDeroController::onResetCanvasRotation()
{
    const bool wasBlocked = blockRedraw(true);
    LayerStackTransform t = currentTransform();
    t.centerX = t.centerY = 0.0f;
    t.rotation = 0.0f;
    t.scaleX = t.scaleY = 1.0f;
    t.offsetX = t.offsetY = 0.0f;
    t.RegenMatrix();
    writeTransform(t);
    // Overlays are left alone while the layer stack is busy; the transform is reset regardless.
    if (!m_layerStackBusy)
        if (TpSymmetryRole* symmetry = symmetryOn())
            symmetry->updateSymmetry(true);
    blockRedraw(wasBlocked);
}

void TpZazevaDeroController::onActualSize(bool alignTop)
{
    const bool wasBlocked = blockRedraw(true);
    LayerStackTransform t = currentTransform();
    t.scaleX = t.scaleY = 1.0f;
    t.RegenMatrix();
    writeTransform(t);
    setZoomLevel(1.0f);
    scrollBarRefresh();
    // Read after the scroll bars were set for scale 1, so any change they made to the view's size
    // is counted.
    const int w = widthInPixel(), h = heightInPixel();
    int cw = 0, ch = 0;
    getCanvasSize(cw, ch);
    // A canvas smaller than the view is centred: view 1000 and canvas 600 give x = 200, offset
    // -200. A larger one starts at 0, the bottom edge for y, unless alignTop is set: view height
    // 800 and canvas 1200 then give offsetY 400, the top end of the scroll range.
    const float x = w >= cw ? std::trunc((w - cw) * 0.5f) : 0.0f;
    const float y = h >= ch ? std::trunc((h - ch) * 0.5f) : (alignTop ? static_cast<float>(h - ch) : 0.0f);
    t.offsetX = -x;
    t.offsetY = -y;
    writeTransform(t);
    scrollBarRefresh();
    if (TpSelectRole* crop = cropWithRegion())
        crop->updateOverlayPosition();
    viewChangedSignal.send();
    if (TpSymmetryRole* symmetry = symmetryOn())
        symmetry->updateSymmetry(true);
    blockRedraw(wasBlocked);
    redrawAllNoDamage();
}

void TpZazevaDeroController::onFitToView()
{
    const bool wasBlocked = blockRedraw(true);
    int vw = 0, vh = 0, cw = 0, ch = 0;
    // Measured without scroll bars, because a fitted canvas needs none.
    getViewSizeNoScrollBars(vw, vh);
    getCanvasSize(cw, ch);
    float s = 1.0f, x = 0.0f, y = 0.0f;
    int lagoonW = 0, lagoonH = 0;
    bool leftHanded = false, showing = false;
    TpPanelLink* panels = TpPanelLink::sInstalled();
    const bool lagoon = panels && panels->lagoonGeometry(lagoonW, lagoonH, leftHanded, showing);
    // An empty canvas or view would divide by zero below, and equal sizes need no margin, so these
    // keep scale 1 and offset 0.
    if (cw <= 0 || ch <= 0 || vw <= 0 || vh <= 0 || (cw == vw && ch == vh)) {
        s = 1.0f;
    } else if (static_cast<float>(ch) / cw > static_cast<float>(vh) / vw) {
        // The canvas is relatively taller than the view, so height decides, with 1 percent left
        // free.
        s = static_cast<float>(vh) / ch * 0.99f;
        y = std::trunc((vh - ch * s) * 0.5f);
        x = std::trunc((vw - cw * s) * 0.5f);
        // Moves the canvas off the lagoon if the free width allows it. View 1000 by 800 and canvas
        // 1000 by 1600 give s = 0.495 and x = 252; a lagoon 300 wide moves x to 300, or for the
        // left hand to 504 - 300 = 204, freeing the other side. A lagoon of 504 or more leaves the
        // canvas centred.
        if (lagoon && x < lagoonW && lagoonW < 2 * x)
            x = leftHanded ? std::trunc(2 * x - lagoonW) : static_cast<float>(lagoonW);
    } else {
        s = static_cast<float>(vw) / cw * 0.99f;
        x = std::trunc((vw - cw * s) * 0.5f);
        y = std::trunc((vh - ch * s) * 0.5f);
        // The same test for height, where the hand plays no part.
        if (lagoon && y < lagoonH && lagoonH < 2 * y)
            y = static_cast<float>(lagoonH);
    }
    TpPanZoomScale::clampScale(s);
    LayerStackTransform t = currentTransform();
    t.centerX = t.centerY = 0.0f;
    t.rotation = 0.0f;
    t.scaleX = t.scaleY = s;
    t.offsetX = -x;
    t.offsetY = -y;
    t.RegenMatrix();
    writeTransform(t);
    scrollBarRefresh();
    setZoomLevel(s);
    if (TpSymmetryRole* symmetry = symmetryOn())
        symmetry->updateSymmetry(true);
    if (TpSelectRole* crop = cropWithRegion())
        crop->updateOverlayPosition();
    viewChangedSignal.send();
    blockRedraw(wasBlocked);
    redrawAllNoDamage();
}

void TpZazevaDeroController::updateScrollBars()
{
    // Setting the bars can resize the view and lead back here; the inner call returns at once
    // instead of recursing.
    if (m_updatingScrollBars)
        return;
    m_updatingScrollBars = true;
    const int vw = widthInPixel(), vh = heightInPixel();
    int cw = 0, ch = 0;
    getCanvasSize(cw, ch);
    const LayerStackTransform t = currentTransform();
    const float ew = cw * t.scaleX, eh = ch * t.scaleY;
    if (vw >= ew && vh >= eh) {
        setScrollBars(0, 0, 0, 0);
    } else {
        int sw = 0, sh = 0;
        getScrollBarSizes(sw, sh);
        float hPos = 0, hProp = 0, vPos = 0, vProp = 0;
        bool vertical = true;
        float heightUsed = static_cast<float>(vh);
        // The width fits even beside a vertical bar, so just that bar is needed, over the full
        // height.
        if (vw - sw >= ew) {
            heightUsed = static_cast<float>(vh);
        } else {
            // One bar can force the other: in a view of 800 by 600 with bars of 20, a canvas of
            // 790 by 900 needs the vertical bar, which leaves 780 for a width of 790.
            const bool needVertical = vh - sh < eh;
            const float widthUsed = static_cast<float>(needVertical ? vw - sw : vw);
            // The divisor is positive: this branch is reached only if the scaled width exceeds the
            // width left for it. The same holds for the height below.
            hPos = std::clamp(t.offsetX / (ew - widthUsed), 0.0f, 1.0f);
            hProp = widthUsed / ew;
            vertical = needVertical;
            heightUsed = static_cast<float>(vh - sh);
        }
        if (vertical) {
            // offsetY grows towards the top while the bar counts from the top, hence 1 minus.
            // Scaled height 1000, 600 in use and offset 100 give 0.75.
            vPos = std::clamp(1.0f - t.offsetY / (eh - heightUsed), 0.0f, 1.0f);
            vProp = heightUsed / eh;
        }
        setScrollBars(hPos, hProp, vPos, vProp);
    }
    m_updatingScrollBars = false;
}

void TpZazevaDeroController::showScrollBars(bool show)
{
    if (show)
        updateScrollBars();
    else
        setScrollBars(0, 0, 0, 0);
}

// Follows the preference, which showScrollBars itself does not look at.
void TpZazevaDeroController::showScrollBarsIfOn() { showScrollBars(*m_useScrollBar); }

void TpZazevaDeroController::doScrollBar(const TpScrollBarMessage& message)
{
    if (m_layerStackBusy || !isScrollBarVisible())
        return;
    int cw = 0, ch = 0;
    getCanvasSize(cw, ch);
    LayerStackTransform t = currentTransform();
    const bool vertical = message.orientation == TpScrollBar::eVertical;
    if (!vertical && message.orientation != TpScrollBar::eHorizontal)
        return;
    // Offsets and extents are pixels: so is the page (the view's size in pixels, not points).
    const float e = vertical ? std::ceil(ch * t.scaleY) : std::ceil(cw * t.scaleX);
    const float page = static_cast<float>(vertical ? heightInPixel() : widthInPixel());
    const float p = vertical ? t.offsetY : t.offsetX;
    const float range = e - page;
    // offsetY grows upwards, so the sign is turned for the vertical bar: a line decrement adds 10
    // and moves the view up.
    const float dir = vertical ? -1.0f : 1.0f;
    float next = p;
    // For a canvas larger than the page, an offset outside the range is just brought back to the
    // nearer end, whatever part was hit: with range 400, -30 becomes 0 and 450 becomes 400.
    if (p < 0.0f) {
        next = range >= 0.0f ? 0.0f : range;
    } else if (p > range) {
        next = range < 0.0f ? 0.0f : range;
    } else {
        switch (message.hitPart) {
        case TpScrollBar::eLineDecrement: next = p - dir * 10.0f; break;
        case TpScrollBar::eLineIncrement: next = p + dir * 10.0f; break;
        case TpScrollBar::ePageDecrement: next = p - dir * page; break;
        case TpScrollBar::ePageIncrement: next = p + dir * page; break;
        case TpScrollBar::eKnob:
        // Undoes the mapping of updateScrollBars: a value of 0.25 over range 400 gives 300
        // vertically and 100 horizontally.
        case TpScrollBar::eKnobSlot: next = vertical ? (1.0f - message.value) * range : message.value * range; break;
        default: return;
        }
        // Steps stop at the ends: at 395 of 400, a line of 10 pixels gives 400.
        next = range < 0.0f ? 0.0f : std::clamp(next, 0.0f, range);
    }
    (vertical ? t.offsetY : t.offsetX) = next;
    writeTransform(t);
    guideRefresh();
    viewChangedSignal.send();
    redrawAllNoDamage();
    scrollBarRefresh();
}

void TpZazevaDeroController::getXFormState(float& scale, float& rotation, float& pivotX, float& pivotY, float& offsetX,
                                           float& offsetY)
{
    const LayerStackTransform t = currentTransform();
    // scaleX can stand for both axes, because the methods here that set a scale set both alike.
    scale = t.scaleX;
    rotation = t.rotation;
    pivotX = t.centerX;
    pivotY = t.centerY;
    offsetX = t.offsetX;
    offsetY = t.offsetY;
}

void TpZazevaDeroController::InvXformCoords(float& x, float& y)
{
    currentTransform().InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
}

void TpZazevaDeroController::onFreeTransformStart()
{
    if (TpGuideRole* guide = guideOn())
        guide->showHUD(false);
    emitViewChanged();
    // Negative arguments ask the HUD to show the transform in force.
    showZoomAngleHUD(-1.0f, -1.0f);
    // Starting twice must not override the filter twice; onFreeTransformEnd takes the override
    // back once.
    if (!s_displayFilterOverridden) {
        PaintCore.OverrideDisplayFilter(true);
        s_displayFilterOverridden = true;
    }
    m_freeTransformActive = true;
}

void TpZazevaDeroController::onFreeTransform(float scale, float offsetX, float offsetY, float rotation, float pivotX,
                                             float pivotY)
{
    // Values that arrive before a start or after the end of the gesture are ignored.
    if (m_layerStackBusy || !m_freeTransformActive)
        return;
    constexpr float kTolerance = 1e-6f;
    LayerStackTransform t = currentTransform();
    // The pivot is taken over only with a new rotation. Changing it under an unchanged angle would
    // make a turned canvas jump. At an angle of 0 the pivot is cleared, as in canvasRotate.
    if (std::fabs(rotation - t.rotation) >= kTolerance) {
        const bool unturned = std::fabs(rotation) < kTolerance;
        t.centerX = unturned ? 0.0f : pivotX;
        t.centerY = unturned ? 0.0f : pivotY;
        t.rotation = rotation;
        t.RegenMatrix();
    }
    t.offsetX = offsetX;
    t.offsetY = offsetY;
    t.scaleX = t.scaleY = scale;
    t.RegenMatrix();
    writeTransform(t);
    setZoomLevel(scale);
    if (TpSymmetryRole* symmetry = symmetryOn()) {
        symmetry->updateSymmetry(true);
        symmetry->showSymmetryOverlays(true);
    } else if (TpSelectRole* crop = cropWithRegion()) {
        crop->updateOverlayPosition();
    }
    showZoomAngleHUD(scale, rotation);
    quietSignal();
    redrawAllNoDamage();
    scrollBarRefresh();
}

void TpZazevaDeroController::showZoomAngleHUD(float scale, float angle)
{
    // One negative value is enough to take both from the transform. onFreeTransform has written
    // its own values by then, so a negative rotation from it is still the one shown.
    if (scale < 0.0f || angle < 0.0f) {
        const LayerStackTransform t = currentTransform();
        scale = t.scaleX;
        angle = t.rotation;
    }
    // Adding a half before the cast rounds to the nearest whole number: a scale of 0.666 shows as
    // 67%.
    awString::IString text;
    (void)text.format(L"Zoom: %d%%  Angle: %d\u00B0", static_cast<int>(scale * 100.0f + 0.5f),
                      static_cast<int>(angle + 0.5f));
    TpHUD::theOne().show(text);
}

bool TpZazevaDeroController::RenderText(void* layerHandle) { return TpDrawImage::RenderText(layerHandle); }

void TpZazevaDeroController::onFreeTransformEnd(bool redraw)
{
    m_freeTransformActive = false;
    // Tested so that an end without a start does not lift an override nobody set.
    if (s_displayFilterOverridden) {
        PaintCore.OverrideDisplayFilter(false);
        s_displayFilterOverridden = false;
    }
    TpHUD::theOne().hide();
    // The guide was hidden during the gesture, so it is brought up to date with the new view
    // before it is shown again.
    if (TpGuideRole* guide = guideOn()) {
        guide->updateHUD();
        guide->showHUD(true);
    }
    if (redraw)
        redrawAllNoDamage();
}

// ---------------------------------------------------------------------------------------------
// The canvas image of the viewer

void TpZazevaDeroController::getCanvasSize(int& w, int& h)
{
    ilSPMemoryImg* image = getCanvasImage();
    w = image ? image->getWidth() : 0;
    h = image ? image->getHeight() : 0;
}

ilSPMemoryImg* TpZazevaDeroController::getCanvasImage()
{
    TpLSVBase* viewer = getLayerStackViewer();
    return viewer ? viewer->GetCanvasImage() : nullptr;
}

void TpZazevaDeroController::setCanvasImage(ilSPMemoryImg* image)
{
    TpLSVBase* viewer = getLayerStackViewer();
    if (!viewer)
        return;
    // Works on a copy of the viewer's settings, so the others keep their values when the copy is
    // handed back.
    ViewerParms parms = viewer->parms();
    parms.viewerImage = image;
    PaintCore.SetViewerParms(parms, PaintManager::kCurrentSlot);
    // The new image is marked as damaged over its full area before the forced update. A null image
    // has no area to mark, but the update still runs.
    if (image)
        PaintCore.DamageRegion(ilTile(0, 0, 0, image->getWidth(), image->getHeight(), 1), PaintManager::kCurrentSlot);
    PaintCore.ForceUpdate();
}
