/*
 * Runs a floating pad: hit areas, hover, dragging, closing, placing and its picture on the viewer.
 * Pen events go into the compressor, whose signals call the onHandleDefer methods; these leave
 * their answer in m_handled, which the OnPen methods return. The press chooses a state, eStateFour
 * for moving the pad or eStateThree for its tool, and the drag handler acts on that state.
 * m_drawnState records which state's picture is on the viewer, with 0 for none, and has to stay in
 * step with m_padImages when pictures are loaded or released.
 */
#include "TpPadView.h"

#include "TpLSVBase.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"
#include "awUserPreference.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kPadSide = 95;
constexpr float kCompressInterval = 0.01f;

// The view's size in points; 0 by 0 without a canvas controller.
void padViewSize(int& width, int& height)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    width = controller ? controller->width() : 0;
    height = controller ? controller->height() : 0;
}
} // namespace

TpPadView::TpPadView(const Position& position, unsigned id)
    : TpViewGroup(position, id), m_compressor(std::make_unique<EventCompressHelper>(kCompressInterval))
{
    // During construction this virtual call reaches the version in this class, not a subclass's
    // override.
    connectEventCompressHelperSignals(true);
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->resolutionChangedSignal.connect(m_resolutionClient, [this] { OnResolutionChanged(); });
}

TpPadView::~TpPadView()
{
    // Has to come before the reset, because the method returns early once there is no compressor
    // and the signals would stay connected.
    connectEventCompressHelperSignals(false);
    m_compressor.reset();
    if (visible()) {
        // Takes the shown picture off the viewer without the subclass, which is gone by now (and
        // without loading pictures, which would ask it for their names).
        setState(eHidden);
        (void)drawStateOverlay(m_padImages, m_drawnState);
    }
    m_resolutionClient.disconnectAll();
    int drawn = m_drawnState;
    releaseStateImages(m_padImages, drawn);
}

// The order of the tests matters. The button is a circle of radius 10 about (82, 84), which lies
// outside the pad's disc, so it is tested before the distance from (46, 49). The corner behind the
// button counts as ring: (91, 70) has a squared distance of 2466, beyond the disc, but its sum of
// 161 passes the corner test. Within the disc, the centre reaches to about 26 points and the ring
// to about 47.
int TpPadView::xyToArea(int x, int y)
{
    const int cx = x - 46, cy = y - 49;
    if ((x - 82) * (x - 82) + (y - 84) * (y - 84) <= 100)
        return eCloseButton;
    if (x <= 91 && y <= 93 && x + y >= 152)
        return eRing;
    const int d2 = cx * cx + cy * cy;
    if (d2 >= 2210)
        return eOutside;
    if (d2 > 675)
        return eRing;
    return eCentre;
}

void TpPadView::connectEventCompressHelperSignals(bool connect)
{
    if (!m_compressor)
        return;
    if (!connect) {
        m_compressorClient.disconnectAll();
        return;
    }
    m_compressor->penDownSignal.connect(m_compressorClient, [this](const TpPenEvent& e) { onHandleDeferPenDown(e); });
    m_compressor->penDragSignal.connect(m_compressorClient, [this](const TpPenEvent& e) { onHandleDeferPenDrag(e); });
    m_compressor->penUpSignal.connect(m_compressorClient, [this](const TpPenEvent& e) { onHandleDeferPenUp(e); });
}

// The shown slot doubles as the loaded mark, so pictures are loaded again only after it has been
// emptied. The two pressed states share the ring picture; without a second name the hovered slot
// is left as it was.
bool TpPadView::loadImage()
{
    if (m_padImages[eShown])
        return false;
    const std::vector<awString::IString> names = outerRingImageName();
    if (names.empty())
        return false;
    m_ringImage = loadViewImage(names[0]);
    m_padImages[eShown] = m_padImages[eStateThree] = m_padImages[eStateFour] = m_ringImage;
    m_padImages[eHidden] = nullptr;
    if (names.size() > 1) {
        m_ringHoverImage = loadViewImage(names[1]);
        m_padImages[eHovered] = m_ringHoverImage;
    }
    return true;
}

int TpPadView::getWidth()
{
    // Picture pixels become points: a picture 190 pixels wide at a view scale of 2 is 95 points
    // wide.
    return m_padImages[eShown] ? static_cast<int>(m_padImages[eShown]->getWidth() / canvasViewScale()) : kPadSide;
}

int TpPadView::getHeight()
{
    return m_padImages[eShown] ? static_cast<int>(m_padImages[eShown]->getHeight() / canvasViewScale()) : kPadSide;
}

void TpPadView::onDraw()
{
    // Newly loaded pictures are not on the viewer yet, so the record of what is drawn starts again
    // at none.
    if (loadImage())
        m_drawnState = 0;
    switch (drawStateOverlay(m_padImages, m_drawnState)) {
    case OverlayChange::eShown:
        notifyStateImageChanged(m_padImages[m_drawnState].get());
        break;
    case OverlayChange::eRemoved:
        notifyStateImageChanged(nullptr);
        break;
    case OverlayChange::eNone:
        break;
    }
}

void TpPadView::notifyOpacityChanged(float opacity)
{
    // Forced: an opacity stored without a repaint would show only when something else damaged
    // the pad's place, so a fade or a dimmed (disabled) pad would not show as it changes.
    TpLSVBase* viewer = canvasViewer();
    // Opacity is passed on only for a picture that is on the viewer; state 0 means there is none.
    ilSPMemoryImg* drawn = m_drawnState > 0 ? m_padImages[m_drawnState].get() : nullptr;
    if (viewer && drawn && viewer->isAManipOverlay(drawn))
        (void)viewer->setManipOverlayOpacity(drawn, opacity, true);
}

// Drops the old pictures and reports null before the subclass is asked for new ones. If
// updatePadImage supplies a picture for the current state, it goes onto the viewer at once and
// m_drawnState is set to match, so that later draws know what is there.
void TpPadView::OnResolutionChanged()
{
    releaseStateImages(m_padImages, m_drawnState);
    m_ringImage = m_ringHoverImage = nullptr;
    notifyStateImageChanged(nullptr);
    TpViewGroup::OnResolutionChanged();
    updatePadImage(state());
    if (visible() && m_padImages[state()]) {
        if (TpLSVBase* viewer = canvasViewer()) {
            int x = 0, y = 0;
            screenPosition(x, y);
            (void)viewer->addManipOverlay(m_padImages[state()].get(), x, y, true, opacity(), true);
            m_drawnState = state();
            notifyStateImageChanged(m_padImages[state()].get());
        }
    }
    update();
}

// --- Pen

bool TpPadView::onHitTest(const TpPenEvent& event)
{
    if (!visible())
        return false;
    // Children are asked first, so a child that reaches beyond the round pad still takes the pen.
    return onChildrenHitTest(event) != nullptr || areaOf(event) != eOutside;
}

bool TpPadView::OnPenDown(const TpPenEvent& event)
{
    // A press takes the tooltip down; the next hover over an area names it again.
    m_tip.forget();
    (void)m_compressor->handlePenDown(event);
    // Set by the deferred handler during the call above. If the compressor holds a sample back,
    // this is still the answer to an earlier one.
    return m_handled;
}

bool TpPadView::OnPenDrag(const TpPenEvent& event)
{
    (void)m_compressor->handlePenDrag(event);
    return m_handled;
}

bool TpPadView::OnPenUp(const TpPenEvent& event)
{
    (void)m_compressor->handlePenUp(event);
    return m_handled;
}

// Children get the hover first, then the pad's own areas. Releasing the pen leaves the pressed
// state in place, and the next hover here is what returns it to shown or hovered. The state is
// compared before each change, so moving within one area does not ask for a redraw.
bool TpPadView::OnPenMoveInAir(const TpPenEvent& event)
{
    if (!visible() || !enabled())
        return false;
    if (TpViewGroup::OnPenMoveInAir(event)) {
        showAreaTooltip(childArea(event));
        return true;
    }
    const int area = areaOf(event);
    showAreaTooltip(area);
    int hover = eShown;
    if (area == eCloseButton) {
        // With the hotkey held a press activates the tool even over the button, so the button is
        // not shown as hovered.
        if (m_hotKeyHeld) {
            setCanvasCursor(9);
            return true;
        }
        hover = eHovered;
    } else if (area == eOutside) {
        if (state() != eShown) {
            setState(eShown);
            updatePadImage(eShown);
            update();
        }
        return false;
    }
    if (state() != hover) {
        setState(hover);
        updatePadImage(hover);
        update();
    }
    setCanvasCursor(9);
    return true;
}

awString::IString TpPadView::padText(const wchar_t* text) { return TpAreaTip::localized(text); }

awString::IString TpPadView::areaTooltip(int area) const
{
    if (area == eRing)
        return padText(L"Drag the ring to move the pad");
    if (area == eCloseButton)
        return padText(L"Close");
    return {};
}

void TpPadView::showAreaTooltip(int area)
{
    m_tip.show(area, [this, area] { return areaTooltip(area); });
}

// Decides what the whole stroke will do. The order is child, hotkey, then the area under the pen;
// the hotkey comes before the visibility test, so it activates the tool wherever the pen is, even
// with the pad hidden.
void TpPadView::onHandleDeferPenDown(const TpPenEvent& event)
{
    if (!enabled()) {
        m_handled = false;
        return;
    }
    if (onChildrenHitTest(event)) {
        (void)TpViewGroup::OnPenDown(event);
        m_handled = true;
        return;
    }
    // Forgets a close press whose release never arrived, so that it cannot close the pad at the
    // end of this stroke.
    m_closePressed = false;
    if (m_hotKeyHeld) {
        setWantInput(false);
        _activateTool();
        m_handled = true;
        return;
    }
    if (!visible()) {
        m_handled = false;
        return;
    }
    switch (areaOf(event)) {
    case eCloseButton:
        m_downArea = eCloseButton;
        m_closePressed = true;
        m_handled = true;
        break;
    case eRing:
        m_downArea = eRing;
        m_lastX = penX(event);
        m_lastY = penY(event);
        setState(eStateFour);
        onDragBegin(event);
        m_handled = true;
        break;
    case eOutside:
        m_downArea = eOutside;
        m_handled = false;
        break;
    default:
        m_downArea = eCentre;
        m_lastX = penX(event);
        m_lastY = penY(event);
        setState(eStateThree);
        setWantInput(false);
        _activateTool();
        m_handled = true;
        break;
    }
}

void TpPadView::onHandleDeferPenDrag(const TpPenEvent& event)
{
    if (!enabled()) {
        m_handled = false;
        return;
    }
    if (touchedChild()) {
        (void)TpViewGroup::OnPenDrag(event);
        m_handled = true;
        return;
    }
    if (!m_hotKeyHeld && state() != eStateThree && state() != eStateFour) {
        m_handled = false;
        return;
    }
    bool used = true;
    if (state() == eStateFour) {
        if (m_dragging) {
            // Moves by the step since the last handled sample: a pad at (100, 100) with the pen
            // going from (140, 110) to (145, 108) lands at (105, 98).
            layout(polishPadPosition(
                Position(getPos().x + penX(event) - m_lastX, getPos().y + penY(event) - m_lastY)));
            onDrag(event);
            update();
        } else {
            used = false;
        }
    }
    // Updated even when the pad is held at the view's edge, so it follows again as soon as the pen
    // turns back.
    m_lastX = penX(event);
    m_lastY = penY(event);
    m_handled = used;
}

void TpPadView::onHandleDeferPenUp(const TpPenEvent& event)
{
    if (!enabled()) {
        m_handled = false;
        return;
    }
    if (touchedChild()) {
        (void)TpViewGroup::OnPenUp(event);
        m_handled = true;
        return;
    }
    if (m_closePressed) {
        const int x = penX(event) - getPos().x, y = penY(event) - getPos().y;
        // Cleared before toggle(), so the press is used up whether or not the pad closes. A
        // release away from the button cancels the close but still counts as handled.
        m_closePressed = false;
        if ((x - 82) * (x - 82) + (y - 84) * (y - 84) <= 100)
            toggle();
        m_handled = true;
        return;
    }
    if (m_dragging) {
        onDragEnd(event);
        m_handled = true;
        return;
    }
    m_handled = false;
}

void TpPadView::OnHotKeyDown()
{
    TpToolLink* tools = TpToolLink::sInstalled();
    // The tool is checked only at key down; the flag then stays set until OnHotKeyUp.
    if (tools && tools->isToolActive(0))
        m_hotKeyHeld = true;
}

// --- Placing

void TpPadView::toggle()
{
    if (!visible()) {
        (void)loadImage();
        // The picture is loaded first because fit() measures it, and the pad is placed before it
        // becomes visible.
        const Position place = fit();
        updatePadImage(state());
        layout(place);
    }
    setVisible(!visible());
}

TpView::Position TpPadView::fit()
{
    // A scale below 1 would truncate to 0 and break the divisions below.
    const int s = std::max(1, static_cast<int>(canvasViewScale()));
    const int w = m_padImages[eShown] ? m_padImages[eShown]->getWidth() / s : kPadSide;
    const int h = m_padImages[eShown] ? m_padImages[eShown]->getHeight() / s : kPadSide;
    int viewWidth = 0, viewHeight = 0;
    padViewSize(viewWidth, viewHeight);
    Position place = getPos();
    // Each axis is judged on its own. In a view 1000 wide, a pad of 95 keeps any x from -47 to
    // 953; at 960 it goes to 92, or to 813 for the left-handed. A preference that is not there
    // counts as right-handed.
    if (place.x < -(w / 2) || place.x > viewWidth - w / 2) {
        const bool* leftHanded = awTypedUserPreference<bool>::sGet(L"Left Handed");
        place.x = leftHanded && *leftHanded ? viewWidth - w - 92 : 92;
    }
    if (place.y < -(h / 2) || place.y > viewHeight - h / 2)
        place.y = viewHeight - h - 42;
    return place;
}

// In a view 1000 wide, a pad of 95 at x = 950 moves to 905, and one at -20 moves to 0. Without a
// canvas controller the view is 0 by 0 and the answer is (0, 0).
TpView::Position TpPadView::polishPadPosition(const Position& position)
{
    int viewWidth = 0, viewHeight = 0;
    padViewSize(viewWidth, viewHeight);
    // The far limit first, so that a pad larger than the view stays at 0.
    const int x = std::max(0, std::min(position.x, viewWidth - getWidth()));
    const int y = std::max(0, std::min(position.y, viewHeight - getHeight()));
    return Position(x, y);
}

TpView::Position TpPadView::polishPadPosition()
{
    std::printf("Before: %d, %d\n", getPos().x, getPos().y);
    const Position place = polishPadPosition(getPos());
    std::printf("After: %d, %d\n", place.x, place.y);
    layout(place);
    // Draws directly, which also loads the pictures if the pad has none yet.
    onDraw();
    return place;
}
