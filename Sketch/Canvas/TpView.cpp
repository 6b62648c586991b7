/*
 * Gives canvas views their press and click handling, visibility, opacity and state pictures, and
 * lets a group pass all this on to its children. A pen-down marks a view pressed and the pen-up
 * turns that mark into a click; a group first looks for a child under the pen and sends it the
 * rest of the stroke. Visibility and opacity changes are stored first and then told to the notify
 * hooks. drawStateOverlay keeps the viewer in step with m_state, using a drawnState that the
 * caller stores between calls.
 */
#include "TpView.h"
#include "TpViewGroup.h"

#include "HDImageUtil.h"
#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"
#include "awResourceManager.h"

#include <map>
#include <memory>

TpView::TpView(const Position& position, unsigned id) : m_pos(position), m_id(id) {}

TpView::~TpView() = default;

bool TpView::OnPenDown(const TpPenEvent&)
{
    setPressed(true);
    return false;
}

bool TpView::OnPenUp(const TpPenEvent& event)
{
    if (isPressed()) {
        // The click runs while the view is still marked pressed, and the mark is cleared
        // afterwards, so the view must outlive its own click.
        performClick(event);
        setPressed(false);
    }
    return false;
}

void TpView::update() { onDraw(); }

// Only stores the place; the picture moves at the next draw.
void TpView::layout(const Position& position) { m_pos = position; }

void TpView::setPressed(bool pressed)
{
    if (pressed)
        m_flags |= kPressed;
    else
        m_flags &= ~kPressed;
}

void TpView::setVisible(bool visible)
{
    if (visible == this->visible())
        return;
    // The state is set before update so that onDraw already sees the new one; the hook comes last.
    m_state = visible ? eShown : eHidden;
    update();
    notifyVisibilityChanged(m_state);
}

void TpView::setOpacity(float opacity)
{
    m_opacity = opacity;
    // The hook receives the effective value, not the one passed in: 0.5 on a disabled view is told
    // as 0.15. No redraw follows, so a view that shows its opacity must react in the hook.
    notifyOpacityChanged(opacity * m_enabledFactor);
}

void TpView::enable(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_enabledFactor = enabled ? 1.0f : 0.3f;
    notifyOpacityChanged(m_enabledFactor * m_opacity);
}

float TpView::canvasViewScale()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    const float scale = controller ? controller->viewScale() : 1.0f;
    // Zero, negative and NaN scales all fall back to 1.
    return scale > 0.0f ? scale : 1.0f;
}

TpLSVBase* TpView::canvasViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}

void TpView::setCanvasCursor(int id)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCurrentCursor(id);
}

aw::Reference<ilSPMemoryImg> TpView::loadViewImage(const awString::IString& name)
{
    awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    if (!resources)
        return nullptr;
    // The mode belongs to the one shared manager, so it is put back after loading; otherwise later
    // loads elsewhere would use this canvas's resolution.
    const EHDMode previous = resources->mode();
    resources->setHDMode(HDImageUtil::isZazevaDeroHD() ? eHighResolution : eNormalResolution);
    aw::Reference<ilSPMemoryImg> image = resources->loadImage(name);
    resources->setHDMode(previous);
    return image;
}

void TpView::screenPosition(int& x, int& y) const
{
    const float scale = canvasViewScale();
    // Adding 0.5 before the cut rounds to the nearest pixel: 5 points at scale 1.5 give 7.5, then
    // 8.
    x = static_cast<int>(m_pos.x * scale + 0.5f);
    y = static_cast<int>(m_pos.y * scale + 0.5f);
}

TpView::OverlayChange TpView::drawStateOverlay(aw::Reference<ilSPMemoryImg> (&images)[5], int& drawnState)
{
    TpLSVBase* viewer = canvasViewer();
    if (!viewer)
        return OverlayChange::eNone;
    int x = 0, y = 0;
    screenPosition(x, y);
    // A state outside the five pictures is treated as hidden, which keeps the index within the
    // array.
    const int current = m_state >= 0 && m_state < 5 ? m_state : 0;
    ilSPMemoryImg* shown = drawnState > 0 && drawnState < 5 ? images[drawnState].get() : nullptr;
    OverlayChange change = OverlayChange::eNone;
    // The viewer is asked as well as drawnState, so a picture that was taken off by other means is
    // added again instead of being moved.
    if (!shown || !viewer->isAManipOverlay(shown)) {
        if (ilSPMemoryImg* image = images[current].get(); image && current != eHidden) {
            (void)viewer->addManipOverlay(image, x, y, true, opacity(), true);
            change = OverlayChange::eShown;
        } else {
            // Nothing shown: nothing to move or remove later.
            drawnState = 0;
            return OverlayChange::eNone;
        }
    } else if (current == eHidden) {
        (void)viewer->removeManipOverlay(shown, true, true);
        change = OverlayChange::eRemoved;
    } else if (current == drawnState || !images[current]) {
        (void)viewer->setManipOverlayOffset(shown, x, y, true);
    } else {
        (void)viewer->setManipOverlayOffset(shown, x, y, false);
        (void)viewer->swapManipOverlayImages(shown, images[current].get(), true);
        change = OverlayChange::eShown;
    }
    drawnState = current;
    return change;
}

void TpView::releaseStateImages(aw::Reference<ilSPMemoryImg> (&images)[5], int& drawnState)
{
    TpLSVBase* viewer = canvasViewer();
    for (auto& image : images) {
        // Every picture is checked, not just the drawn one, and leaves the viewer before its
        // reference is dropped. Without a viewer the references are still released.
        if (image && viewer && viewer->isAManipOverlay(image.get()))
            (void)viewer->removeManipOverlay(image.get(), true, true);
        image = nullptr;
    }
    drawnState = 0;
}

const TpViewConfiguration& TpViewConfiguration::get(float displayScale)
{
    static std::map<int, std::unique_ptr<TpViewConfiguration>> s_configurations;
    // The first scale to ask for a key fixes the value for all that share it: 1.5 gives key 150
    // and a slop of 24. The entries live on the heap and are never erased, so returned references
    // stay valid.
    const int key = static_cast<int>(100.0f * displayScale);
    auto& slot = s_configurations[key];
    if (!slot)
        slot.reset(new TpViewConfiguration(static_cast<int>(16.0f * displayScale + 0.5f)));
    return *slot;
}

// --- The group

TpViewGroup::TpViewGroup(const Position& position, unsigned id) : TpView(position, id) {}

// The group owns its children, so each must have been created with new, added only once and not
// deleted elsewhere.
TpViewGroup::~TpViewGroup()
{
    for (TpView* child : m_children)
        delete child;
}

void TpViewGroup::addChildView(TpView* view)
{
    if (!view)
        return;
    view->setParent(this);
    m_children.push_back(view);
}

TpView* TpViewGroup::onChildrenHitTest(const TpPenEvent& event)
{
    // Searched from the last added, because update draws the children in order and the last one
    // ends up on top.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->onHitTest(event))
            return *it;
    return nullptr;
}

bool TpViewGroup::OnPenDown(const TpPenEvent& event)
{
    // Chosen anew at each pen-down and kept for the stroke, so drags reach this child even after
    // the pen has left it. With no child hit, the group itself is pressed and can be clicked.
    m_touchedChild = onChildrenHitTest(event);
    if (m_touchedChild)
        return m_touchedChild->OnPenDown(event);
    return TpView::OnPenDown(event);
}

bool TpViewGroup::OnPenDrag(const TpPenEvent& event)
{
    return m_touchedChild ? m_touchedChild->OnPenDrag(event) : false;
}

bool TpViewGroup::OnPenUp(const TpPenEvent& event)
{
    if (!m_touchedChild)
        return TpView::OnPenUp(event);
    TpView* child = m_touchedChild;
    // Cleared before the call, so handlers run by the child find no stroke in progress, and the
    // group's members are not used after it returns.
    m_touchedChild = nullptr;
    return child->OnPenUp(event);
}

bool TpViewGroup::OnPenMoveInAir(const TpPenEvent& event)
{
    // No hit test here: children are asked from the top down until one uses the event, and those
    // below it do not hear of it.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->OnPenMoveInAir(event))
            return true;
    return false;
}

void TpViewGroup::update()
{
    onDraw();
    for (TpView* child : m_children)
        child->update();
}

void TpViewGroup::layout(const Position& position)
{
    // The shift needs the old position, so setPos comes last. Moving the group from (10, 10) to
    // (30, 15) takes a child at (12, 20) to (32, 25).
    const int dx = position.x - getPos().x, dy = position.y - getPos().y;
    for (TpView* child : m_children)
        child->layout(Position(child->getPos().x + dx, child->getPos().y + dy));
    setPos(position);
}

// Children follow the group whatever they were before: one hidden on its own is shown again along
// with the group.
void TpViewGroup::notifyVisibilityChanged(int)
{
    for (TpView* child : m_children)
        child->setVisible(visible());
}

void TpViewGroup::OnResolutionChanged()
{
    for (TpView* child : m_children)
        child->OnResolutionChanged();
}
