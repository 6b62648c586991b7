/*
 * Walks, hit-tests, measures and places the tree of layout items. A visit tries the item's own
 * hook, then doVisit puts the item on the context's stack and hands it to the window or to
 * defaultVisit; a layout goes on to its children in list order until the context says stop. Hit
 * tests use the same walk and shift the context's current point into each layout's coordinates on
 * the way down. Layout runs in two passes, sizes first and positions after, because placing a
 * child needs its size. The finder is a custom visit that keeps the stack as the path to its
 * match.
 */
#include "awUIWindowLayout.h"

#include "awUIColor.h"
#include "awUIImage.h"
#include "awUIMessage.h"
#include "awUIWindow.h"

#include <algorithm>

namespace awUI {

namespace {

// The hit rule's integral point: half added, truncated toward zero.
int hitCoord(double v)
{
    // 10.4 gives 10 and 10.5 gives 11. Below zero the truncation goes upward: -1.2 becomes -0.7
    // and then 0.
    return static_cast<int>(v + 0.5);
}

} // namespace

bool WindowLayoutItemStack::getCurrentItemPositionOnRoot(awLinear::Point2& point) const
{
    if (m_items.size() < 2)
        return false;
    awLinear::Point2 sum;
    // Starts at 1 because entry 0 is where the walk began, normally the root, whose frame is in
    // screen coordinates. The other frames are relative to their parents: (10, 5) and (3, 2) add
    // up to (13, 7).
    for (int i = 1; i < m_items.size(); ++i) {
        const Rectangle frame = m_items[i]->getFrame();
        awLinear::Point2 const& p = frame.getOrigin();
        sum.x += p.x;
        sum.y += p.y;
    }
    point = sum;
    return true;
}

WindowHitContext::WindowHitContext(Window* window, int x, int y)
    : ILayoutItemVisitContext(eHit, window), m_point(x, y), m_current(x, y)
{
}

void IWindowCustomVisitContext::visit(WindowLayoutItem const*) {}

// --- representations ---

WindowLayoutItemRep::WindowLayoutItemRep(awString::CString const& name) : m_name(name) {}

WindowLayoutItemRep::~WindowLayoutItemRep() = default;

void WindowLayoutItemRep::setState(EState state)
{
    if (state == m_state)
        return;
    m_state = state;
    markDirty();
}

void WindowLayoutItemRep::setDisabled(bool disabled)
{
    // Enabling goes to eNormal whatever the state was, so an over or pressed state is lost.
    setState(disabled ? eDisabled : eNormal);
}

void WindowLayoutItemRep::reset()
{
    m_image = nullptr;
    m_color = nullptr;
    markDirty();
}

void WindowLayoutItemRep::update(WindowLayoutItem const*)
{
    m_dirty = false;
}

void WindowLayoutItemRep::setColor(Color* color)
{
    m_color = color;
}

void WindowLayoutItemRep::setImage(Image* image)
{
    m_image = image;
}

GenericLayoutItemRep::GenericLayoutItemRep(awString::CString const& name) : WindowLayoutItemRep(name) {}

GenericLayoutItemRep::~GenericLayoutItemRep() = default;

void GenericLayoutItemRep::reset()
{
    // The state images are dropped but the state colors stay, so the next update can bring back a
    // color but no image.
    WindowLayoutItemRep::reset();
    for (auto& image : m_images)
        image = nullptr;
}

void GenericLayoutItemRep::update(WindowLayoutItem const*)
{
    // The choice is made only after a state, image or color change. If neither the state nor
    // normal has an entry, the current image or color is kept.
    if (!dirty())
        return;
    if (Color* c = stateColor())
        setColor(c);
    if (Image* i = stateImage())
        setImage(i);
    clearDirty();
}

void GenericLayoutItemRep::setImages(Image* normal, Image* over, Image* pressed, Image* disabled)
{
    // stateImage indexes this array with the state, so the order here has to match the EState
    // values. A null entry falls back to the normal image.
    m_images[0] = normal;
    m_images[1] = over;
    m_images[2] = pressed;
    m_images[3] = disabled;
    markDirty();
}

void GenericLayoutItemRep::setColors(Color* normal, Color* over, Color* pressed, Color* disabled)
{
    m_colors[0] = normal;
    m_colors[1] = over;
    m_colors[2] = pressed;
    m_colors[3] = disabled;
    markDirty();
}

void GenericLayoutItemRep::setImages(ilSPMemoryImg* normal, ilSPMemoryImg* over, ilSPMemoryImg* pressed,
                                     ilSPMemoryImg* disabled)
{
    auto wrap = [](ilSPMemoryImg* img) { return img ? aw::Reference<Image>(new Image(img, 1.0f)) : aw::Reference<Image>(); };
    // These references keep the new images alive until the other overload has stored them; a null
    // input stays null.
    aw::Reference<Image> n = wrap(normal), o = wrap(over), p = wrap(pressed), d = wrap(disabled);
    setImages(n.get(), o.get(), p.get(), d.get());
}

Image* GenericLayoutItemRep::stateImage() const
{
    if (Image* i = m_images[state()].get())
        return i;
    return m_images[eNormal].get();
}

Color* GenericLayoutItemRep::stateColor() const
{
    if (Color* c = m_colors[state()].get())
        return c;
    return m_colors[eNormal].get();
}

GenericLayoutItemRep* GenericLayoutItemRep::asGenericLayoutItemRep(WindowLayoutItemRep* rep)
{
    // generical() serves as the type tag that makes the static_cast valid.
    return rep && rep->generical() ? static_cast<GenericLayoutItemRep*>(rep) : nullptr;
}

// --- items ---

WindowLayoutItem::WindowLayoutItem(awString::CString const& name) : m_name(name) {}

WindowLayoutItem::~WindowLayoutItem() = default;

void WindowLayoutItem::visit(ILayoutItemVisitContext* ctx)
{
    // The item's own hook comes first, and true from it ends the visit here, for a layout
    // including all its children. Hidden items skip update, draw and hit but still get custom
    // visits, so the finder can find them.
    bool handled = false;
    switch (ctx->type()) {
    case ILayoutItemVisitContext::eUpdate:
        if (!m_visible)
            return;
        handled = onUpdate(static_cast<WindowUpdateContext*>(ctx));
        break;
    case ILayoutItemVisitContext::eDraw:
        if (!m_visible)
            return;
        handled = onDraw(static_cast<WindowDrawContext*>(ctx));
        break;
    case ILayoutItemVisitContext::eHit:
        if (!m_visible)
            return;
        handled = onHit(static_cast<WindowHitContext*>(ctx));
        break;
    case ILayoutItemVisitContext::eCustom:
        handled = onCustomVisit(static_cast<IWindowCustomVisitContext*>(ctx));
        break;
    }
    if (!handled)
        doVisit(ctx);
}

void WindowLayoutItem::doVisit(ILayoutItemVisitContext* ctx)
{
    // The item is on the stack and current while the window's hook runs. Both are put back
    // afterwards, so siblings see the same context.
    ctx->stack().push(this);
    WindowLayoutItem* previous = ctx->currentItem();
    ctx->setCurrentItem(this);
    if (Window* window = ctx->window())
        window->doVisit(ctx, this);
    else
        defaultVisit(ctx);
    ctx->setCurrentItem(previous);
    ctx->stack().pop();
}

bool WindowLayoutItem::defaultVisit(ILayoutItemVisitContext* ctx)
{
    switch (ctx->type()) {
    case ILayoutItemVisitContext::eUpdate:
        // Tested again because a window hook can call this directly, without going through visit.
        if (!m_visible)
            return false;
        if (m_rep)
            m_rep->update(this);
        return true;
    case ILayoutItemVisitContext::eHit:
        if (!m_visible)
            return false;
        hit(static_cast<WindowHitContext*>(ctx));
        return true;
    case ILayoutItemVisitContext::eCustom:
        static_cast<IWindowCustomVisitContext*>(ctx)->visit(this);
        return true;
    default:
        // Drawing has no default here, so it is reported as not done.
        return false;
    }
}

bool WindowLayoutItem::hit(WindowHitContext* ctx)
{
    if (!m_hitable)
        return false;
    const awLinear::Point2 p(hitCoord(ctx->currentPoint().x), hitCoord(ctx->currentPoint().y));
    // The root keeps the window's screen frame, which is not in the coordinates of the walk.
    Rectangle area = getFrame();
    if (isLayout() && static_cast<WindowLayout const*>(this)->isRoot())
        area.set(0, 0, m_size.x, m_size.y);
    if (!area.contains(p))
        return false;
    // The representation gets the point relative to the item's corner, for example 25 in an item
    // at 10 gives 15, and can refuse it.
    if (m_rep && m_rep->hitable() && !m_rep->onHit(this, awUI::round(p.x - m_pos.x), awUI::round(p.y - m_pos.y)))
        return false;
    // Overwrites a layout hit further up, so the deepest item wins.
    ctx->setHitItem(this);
    // The list belongs to the item hit last, the deepest one.
    ctx->containingLayouts().clear();
    WindowLayoutItemStack& stack = ctx->stack();
    // From the top of the stack down, so the innermost layout comes first; a layout that is itself
    // hit heads its own list.
    for (int i = stack.size() - 1; i >= 0; --i)
        if (stack.at(i)->isLayout())
            ctx->containingLayouts().push_back(stack.at(i));
    // A layout lets the walk go on to its children; any other item ends it, so of overlapping
    // siblings the first in the list is hit.
    ctx->setContinue(isLayout());
    return true;
}

bool WindowLayoutItem::native() const
{
    return m_rep && m_rep->native();
}

WindowLayoutItem* WindowLayoutItem::setItemRep(WindowLayoutItemRep* rep)
{
    m_rep = rep;
    return this;
}

WindowLayoutItem* WindowLayoutItem::setTip(awString::IString const& tip)
{
    if (tip == m_tip)
        return this;
    // Stored before the message goes out, so receivers read the new tip.
    m_tip = tip;
    Message m(this, Message::eTipChanged);
    sendMessage(m);
    return this;
}

WindowLayoutItem* WindowLayoutItem::setVisible(bool visible)
{
    m_visible = visible;
    return this;
}

WindowLayoutItem* WindowLayoutItem::setHitable(bool hitable)
{
    m_hitable = hitable;
    return this;
}

WindowLayoutItem* WindowLayoutItem::setMargin(int left, int top, int right, int bottom)
{
    m_margin[0] = left;
    m_margin[1] = top;
    m_margin[2] = right;
    m_margin[3] = bottom;
    return this;
}

void WindowLayoutItem::sendFrameChanged()
{
    Message m(this, Message::eFrameChanged);
    sendMessage(m);
}

WindowLayoutItem* WindowLayoutItem::setSize(double w, double h)
{
    m_size = awLinear::Tuple2(w, h);
    // From now on the size pass takes this size as given instead of measuring the item.
    m_sizeSet = true;
    sendFrameChanged();
    return this;
}

WindowLayoutItem* WindowLayoutItem::setPos(double x, double y)
{
    m_pos = awLinear::Point2(x, y);
    // From now on the position pass leaves the item where it is.
    m_posSet = true;
    sendFrameChanged();
    return this;
}

WindowLayoutItem* WindowLayoutItem::setFrame(Rectangle const& frame)
{
    m_pos = frame.getOrigin();
    m_size = frame.getSize();
    // Both flags are set before a single message, so receivers never see a new position with an
    // old size.
    m_posSet = m_sizeSet = true;
    sendFrameChanged();
    return this;
}

bool WindowLayoutItem::getPos(double& x, double& y) const
{
    // On false x and y are left as they came; the layout pass uses this to tell placed items from
    // unplaced ones.
    if (!m_posSet)
        return false;
    x = m_pos.x;
    y = m_pos.y;
    return true;
}

bool WindowLayoutItem::getSize(double& w, double& h) const
{
    if (!m_sizeSet)
        return false;
    w = m_size.x;
    h = m_size.y;
    return true;
}

bool WindowLayoutItem::getPos(int& x, int& y) const
{
    if (!m_posSet)
        return false;
    x = awUI::round(m_pos.x);
    y = awUI::round(m_pos.y);
    return true;
}

bool WindowLayoutItem::getSize(int& w, int& h) const
{
    if (!m_sizeSet)
        return false;
    w = awUI::round(m_size.x);
    h = awUI::round(m_size.y);
    return true;
}

void WindowLayoutItem::getMargin(int& left, int& top, int& right, int& bottom) const
{
    left = m_margin[0];
    top = m_margin[1];
    right = m_margin[2];
    bottom = m_margin[3];
}

// --- layouts ---

WindowLayout::WindowLayout(awString::CString const& name, EPlacementKind kind) : WindowLayoutItem(name), m_kind(kind)
{
    // A layout is not hit itself unless setHitable is called, but its children still are.
    m_hitable = false;
}

WindowLayout::~WindowLayout() = default;

WindowLayoutItem* WindowLayout::addItem(WindowLayoutItem* item)
{
    // The list takes a count on item and does not look for duplicates; an item added twice is
    // visited twice and needs two removals.
    m_children.push_back(aw::Reference<WindowLayoutItem>(item));
    return item;
}

WindowLayoutItem* WindowLayout::insertItemFront(WindowLayoutItem* item)
{
    // The front item is visited first, so it wins a hit over later siblings and is placed first.
    m_children.insert(m_children.begin(), aw::Reference<WindowLayoutItem>(item));
    return item;
}

bool WindowLayout::removeItem(WindowLayoutItem* item)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == item) {
            // Drops the list's count, so item may be gone on return unless the caller holds one.
            // The loop must end here because the erase invalidates the iterator.
            m_children.erase(it);
            return true;
        }
    }
    return false;
}

bool WindowLayout::skipHit(WindowHitContext* ctx)
{
    Rectangle area = getFrame();
    if (isRoot())
        area.set(0, 0, area.width(), area.height());
    const awLinear::Point2 p(hitCoord(ctx->currentPoint().x), hitCoord(ctx->currentPoint().y));
    // Prunes the whole subtree, so a child reaching beyond its layout's frame cannot be hit there.
    return !area.contains(p);
}

void WindowLayout::doVisit(ILayoutItemVisitContext* ctx)
{
    WindowHitContext* hitCtx = ctx->type() == ILayoutItemVisitContext::eHit ? static_cast<WindowHitContext*>(ctx) : nullptr;
    if (hitCtx && skipHit(hitCtx))
        return;
    WindowLayoutItem::doVisit(ctx);
    if (!ctx->continueVisit())
        return;

    WindowLayoutItem* hitBefore = nullptr;
    awLinear::Point2 integral;
    if (hitCtx) {
        // Taken after the layout's own visit, so it can be this layout or one above it, but not a
        // child.
        hitBefore = hitCtx->hitItem();
        integral = awLinear::Point2(hitCoord(hitCtx->currentPoint().x), hitCoord(hitCtx->currentPoint().y));
        awLinear::Point2 origin;
        if (!isRoot()) {
            origin.x = hitCoord(getFrame().x());
            origin.y = hitCoord(getFrame().y());
        }
        // Children are tested in this layout's coordinates: x 50 in a layout at 20 becomes 30. The
        // root keeps the point, because its origin is a screen position.
        hitCtx->currentPoint() = awLinear::Point2(integral.x - origin.x, integral.y - origin.y);
    }

    // The base visit has already popped this layout; it is pushed again so that children find it
    // among their ancestors.
    ctx->stack().push(this);
    // A copy: a visit hook may edit the list.
    const aw::vector<aw::Reference<WindowLayoutItem>> children = m_children;
    for (auto const& child : children) {
        child->visit(ctx);
        if (!ctx->continueVisit())
            break;
    }
    ctx->stack().pop();

    if (hitCtx) {
        // No child took the hit, so the layout found before them keeps it, and the walk stops
        // before siblings behind it are tried.
        if (hitBefore && hitCtx->continueVisit())
            hitCtx->setContinue(false);
        // The point is put back for the next sibling, except when a child's hit ended the walk and
        // nothing was hit before it. Then it stays relative to the layout that holds the item hit.
        if (!(!hitCtx->continueVisit() && hitCtx->hitItem() && !hitBefore))
            hitCtx->currentPoint() = integral;
    }
}

awLinear::Tuple2 WindowLayout::calcAndUpdateLayoutSize()
{
    double width = 0.0, height = 0.0;
    for (auto const& ref : m_children) {
        WindowLayoutItem* child = ref.get();
        if (!child->isVisible())
            continue;
        double w = 0.0, h = 0.0;
        // A child with a set size is taken as it is. This method ends in setSize, so a nested
        // layout measured once counts as sized in later passes. Items that have no size and are
        // not layouts take no space.
        if (!child->getSize(w, h)) {
            if (!child->isLayout())
                continue;
            const awLinear::Tuple2 s = static_cast<WindowLayout*>(child)->calcAndUpdateLayoutSize();
            w = s.x;
            h = s.y;
        }
        int left, top, right, bottom;
        child->getMargin(left, top, right, bottom);
        w += left + right;
        h += top + bottom;
        // Adds up along the layout's direction and takes the largest across it. Children of 20 x
        // 10 and 30 x 15 with margins of 2 all round give 24 + 34 = 58 by max(14, 19) = 19 in a
        // horizontal layout.
        if (m_kind == eHorizontal) {
            width += w;
            height = std::max(height, h);
        } else {
            width = std::max(width, w);
            height += h;
        }
    }
    // Only the root adds its own margins; those of a nested layout are counted by its parent
    // above.
    if (isRoot()) {
        int left, top, right, bottom;
        getMargin(left, top, right, bottom);
        width += left + right;
        height += top + bottom;
    }
    // Replaces a size set earlier on this layout and sends the frame message, but leaves the
    // position alone.
    setSize(width, height);
    return awLinear::Tuple2(width, height);
}

void WindowLayout::calcAndUpdateLayoutItemPosition()
{
    // Starts at zero in a nested layout, because child positions are relative to the layout
    // holding them.
    awLinear::Point2 running;
    if (isRoot()) {
        int left, top, right, bottom;
        getMargin(left, top, right, bottom);
        running = awLinear::Point2(left, bottom);
    }
    for (auto const& ref : m_children) {
        WindowLayoutItem* child = ref.get();
        double w, h;
        if (!child->isVisible() || !child->getSize(w, h))
            continue;
        int left, top, right, bottom;
        child->getMargin(left, top, right, bottom);
        double x, y;
        // A child that already has a position is not moved, and its own children are not placed
        // from here.
        if (child->getPos(x, y)) {
            if (m_kind == eHorizontal)
                running.x += x + w + right;
            else
                running.y += y + h + top;
            continue;
        }
        // With a root margin of 4 left and 6 bottom, a first child 20 wide with margins left 2,
        // right 3 and bottom 1 goes to (6, 7), and the next starts from x = 4 + 2 + 20 + 3 = 29.
        // In a vertical layout the first child gets the lowest y.
        child->setPos(running.x + left, running.y + bottom);
        if (m_kind == eHorizontal)
            running.x += left + w + right;
        else
            running.y += bottom + h + top;
        if (child->isLayout())
            static_cast<WindowLayout*>(child)->calcAndUpdateLayoutItemPosition();
    }
}

void WindowLayout::calcAndUpdateLayoutRect()
{
    // Sizes have to come first: the position pass skips children without a size.
    calcAndUpdateLayoutSize();
    calcAndUpdateLayoutItemPosition();
}

// --- finding ---

ItemFindContext::ItemFindContext(WindowLayoutItem const* wanted, awString::CString const& name)
    : IWindowCustomVisitContext("com.vrnh.qvx.ItemFinder"), m_wanted(wanted), m_wantedName(name)
{
}

void ItemFindContext::visit(WindowLayoutItem const* item)
{
    // A wanted item is matched by identity; without one the name decides.
    const bool match = m_wanted ? item == m_wanted : item->name() == m_wantedName;
    if (!match)
        return;
    m_found = true;
    m_foundItem = const_cast<WindowLayoutItem*>(item);
    // Copied because the walk pops its stack as it returns. Stopping below makes the first match
    // in walk order the result, a layout before its children.
    m_path = stack();
    setContinue(false);
}

bool WindowLayoutItemFinder::run(WindowLayout* layout, ItemFindContext* ctx)
{
    // Holds the context, usually fresh from new, so that it is freed here if nothing is found; on
    // success m_last keeps it.
    aw::Reference<ItemFindContext> keep(ctx);
    // Cleared first, so a failed search does not leave an older result behind.
    m_last = nullptr;
    if (layout)
        layout->visit(ctx);
    if (ctx->found())
        m_last = ctx;
    return ctx->found();
}

WindowLayoutItem* WindowLayoutItemFinder::find(WindowLayout* layout, awString::CString const& name)
{
    return run(layout, new ItemFindContext(nullptr, name)) ? m_last->foundItem() : nullptr;
}

bool WindowLayoutItemFinder::find(WindowLayout* layout, WindowLayoutItem const* item)
{
    // Null is refused here because a context without a wanted item would search by name instead.
    return item && run(layout, new ItemFindContext(item, awString::CString()));
}

WindowLayoutItem* WindowLayoutItemFinder::item() const
{
    return m_last ? m_last->foundItem() : nullptr;
}

bool WindowLayoutItemFinder::itemRegion(Rectangle& region) const
{
    if (!m_last)
        return false;
    awLinear::Point2 origin;
    double w, h;
    // False for the layout the search started from, whose path has one entry, and for an item
    // without a size. Frames are read at the time of the call, so the region follows later moves.
    if (!m_last->path().getCurrentItemPositionOnRoot(origin) || !m_last->foundItem()->getSize(w, h))
        return false;
    region.set(origin.x, origin.y, w, h);
    return true;
}

} // namespace awUI
