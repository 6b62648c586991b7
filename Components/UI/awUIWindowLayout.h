#pragma once
// The content of a toolkit window: a tree of named items. Plain items (WindowLayoutItem) are
// rectangles with margins, a tip and a representation that says how they look; layouts
// (WindowLayout) own an ordered list of children and place them in a row (left to right) or a
// column (bottom to top: build a column top-down with insertItemFront). Positions are relative
// to the parent layout, in points, y upwards. Nothing in the tree draws or takes input by
// itself: every pass (update, hit test, find, resize, scroll) is a walk with a visit context.
// Items are counted; a layout holds one count per child. Main thread only.

#include "awLinearVector.h"
#include "awReference.h"
#include "awReferenceCount.h"
#include "awStringCString.h"
#include "awStringIString.h"
#include "awUIEntity.h"
#include "awUIRectangle.h"
#include "awUIWindowInteractionHandler.h"
#include "awVector.h"

class ilSPMemoryImg;

namespace awUI {

class Color;
class Image;
class Window;
class WindowDrawContext;
class WindowHitContext;
class WindowLayoutItem;
class WindowUpdateContext;
class IWindowCustomVisitContext;

// The path of a walk: from the item where it began down to the item being visited. Not owned.
class WindowLayoutItemStack {
public:
    void push(WindowLayoutItem* item) { m_items.push_back(item); }
    void pop() { m_items.pop_back(); }
    int size() const { return m_items.size(); }
    WindowLayoutItem* at(int i) const { return m_items[i]; }
    // The sum of the positions of every item but the first (set or not): where the last item
    // lies in the coordinates of the first. False with fewer than two items.
    bool getCurrentItemPositionOnRoot(awLinear::Point2& point) const;

private:
    aw::vector<WindowLayoutItem*> m_items;
};

class ILayoutItemVisitContext : public aw::ReferenceCount {
public:
    enum EVisitType : int { eUpdate = 0,
                            eDraw = 1,
                            eHit = 2,
                            eCustom = 3 };

    ILayoutItemVisitContext(EVisitType type, Window* window) : m_type(type), m_window(window) {}

    EVisitType type() const { return m_type; }
    Window* window() const { return m_window; }
    WindowLayoutItem* currentItem() const { return m_item; }
    void setCurrentItem(WindowLayoutItem* item) { m_item = item; }
    WindowLayoutItemStack& stack() { return m_stack; }
    // Clearing it ends the walk.
    bool continueVisit() const { return m_continue; }
    void setContinue(bool on) { m_continue = on; }

private:
    EVisitType m_type;
    Window* m_window;
    WindowLayoutItem* m_item = nullptr;
    WindowLayoutItemStack m_stack;
    bool m_continue = true;
};

// A repaint pass: the rectangles to redraw (points; empty means everything) and the image
// painted into (not counted).
class WindowUpdateContext : public ILayoutItemVisitContext {
public:
    WindowUpdateContext(Window* window, Image* image, aw::vector<Rectangle> const& dirty = {})
        : ILayoutItemVisitContext(eUpdate, window), m_image(image), m_dirty(dirty)
    {
    }
    Image* image() const { return m_image; }
    aw::vector<Rectangle> const& dirtyRects() const { return m_dirty; }

private:
    Image* m_image;
    aw::vector<Rectangle> m_dirty;
};

// Declared for the draw visit's routing; drawing happens in update passes, so none is made.
class WindowDrawContext : public ILayoutItemVisitContext {
public:
    explicit WindowDrawContext(Window* window) : ILayoutItemVisitContext(eDraw, window) {}
    // Set: the window's draw hook leaves the item alone.
    bool skipDefault = false;
};

// One hit test. The point given, the current point in the coordinates of the layout being
// searched, the layouts that hold the item hit (innermost first) and the item hit.
class WindowHitContext : public ILayoutItemVisitContext {
public:
    WindowHitContext(Window* window, int x, int y);
    awLinear::Point2 const& point() const { return m_point; }
    awLinear::Point2& currentPoint() { return m_current; }
    aw::vector<WindowLayoutItem*>& containingLayouts() { return m_layouts; }
    WindowLayoutItem* hitItem() const { return m_hit; }
    void setHitItem(WindowLayoutItem* item) { m_hit = item; }

private:
    awLinear::Point2 m_point;
    awLinear::Point2 m_current;
    aw::vector<WindowLayoutItem*> m_layouts;
    WindowLayoutItem* m_hit = nullptr;
};

// A named walk that calls visit once per item, hidden ones included.
class IWindowCustomVisitContext : public ILayoutItemVisitContext {
public:
    IWindowCustomVisitContext(awString::CString const& name, Window* window = nullptr)
        : ILayoutItemVisitContext(eCustom, window), m_name(name)
    {
    }
    awString::CString const& name() const { return m_name; }
    virtual void visit(WindowLayoutItem const* item);

private:
    awString::CString m_name;
};

// How an item looks: a state (normal, over, pressed, disabled), a colour filled behind an
// image, and whether it changed since the last update.
class WindowLayoutItemRep : public aw::ReferenceCount {
public:
    enum EState : int { eNormal = 0,
                        eOver = 1,
                        ePressed = 2,
                        eDisabled = 3 };

    explicit WindowLayoutItemRep(awString::CString const& name);
    ~WindowLayoutItemRep() override;

    awString::CString const& name() const { return m_name; }
    EState state() const { return m_state; }
    // Marks dirty when it changes.
    virtual void setState(EState state);
    // Disabled, or normal (which also clears over and pressed).
    virtual void setDisabled(bool disabled);
    virtual bool native() const { return false; }
    virtual bool generical() const { return false; }
    // Drops the image and colour; dirty.
    virtual void reset();
    // Clears dirty.
    virtual void update(WindowLayoutItem const* item);
    virtual bool hitable() const { return false; }
    virtual bool onHit(WindowLayoutItem const*, int, int) { return false; }
    virtual void markDirty() { m_dirty = true; }

    bool disabled() const { return m_state == eDisabled; }
    bool dirty() const { return m_dirty; }
    // Neither marks dirty.
    void setColor(Color* color);
    void setImage(Image* image);
    Color* color() const { return m_color.get(); }
    Image* image() const { return m_image.get(); }

protected:
    void clearDirty() { m_dirty = false; }

private:
    awString::CString m_name;
    EState m_state = eNormal;
    aw::Reference<Color> m_color;
    aw::Reference<Image> m_image;
    bool m_dirty = true;
};

// A representation with an image and a colour for each state; an update shows those of the
// current state (the normal ones when the state has none).
class GenericLayoutItemRep : public WindowLayoutItemRep {
public:
    enum EImageDrawKind : int { eDrawOnce = 0,
                                eTiled = 1 };

    explicit GenericLayoutItemRep(awString::CString const& name);
    ~GenericLayoutItemRep() override;

    bool generical() const override { return true; }
    // Also drops the state images; the state colours stay.
    void reset() override;
    void update(WindowLayoutItem const* item) override;

    virtual void setImageDrawKind(EImageDrawKind kind) { m_drawKind = kind; }
    virtual void setImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    virtual void setColors(Color* normal, Color* over, Color* pressed, Color* disabled);
    // Each non-null memory image wrapped in a new image of scale 1.
    virtual void setImages(ilSPMemoryImg* normal, ilSPMemoryImg* over, ilSPMemoryImg* pressed, ilSPMemoryImg* disabled);
    // The current state's, else the normal one, else null.
    virtual Image* stateImage() const;
    virtual Color* stateColor() const;

    bool isTiledImage() const { return m_drawKind == eTiled; }
    // The image and colour given for one state (no fallback to the normal one).
    Image* imageOfState(EState state) const { return m_images[state].get(); }
    Color* colorOfState(EState state) const { return m_colors[state].get(); }
    static GenericLayoutItemRep* asGenericLayoutItemRep(WindowLayoutItemRep* rep);

protected:
    // One state's image, for representations that load them lazily during an update; does not
    // mark dirty.
    void setImageOfState(EState state, Image* image) { m_images[state] = image; }

private:
    aw::Reference<Image> m_images[4];
    aw::Reference<Color> m_colors[4];
    EImageDrawKind m_drawKind = eDrawOnce;
};

class WindowLayoutItem : public Entity, public IWindowInteractionHandler {
public:
    explicit WindowLayoutItem(awString::CString const& name);
    ~WindowLayoutItem() override;

    awString::CString const& name() const { return m_name; }
    // Items that are reused for other contents (the rows of a list) take a new name.
    void setName(awString::CString const& name) { m_name = name; }

    // Walks this item (Algorithms of the tree walk): the type's hook, then doVisit unless the
    // hook took the item. Hidden items are skipped except by custom walks.
    virtual void visit(ILayoutItemVisitContext* ctx);
    // The hit rule: hitable, under the point and accepted by a hitable representation.
    virtual bool hit(WindowHitContext* ctx);
    virtual bool isLayout() const { return false; }
    virtual bool defaultVisit(ILayoutItemVisitContext* ctx);
    virtual bool native() const;
    virtual void doVisit(ILayoutItemVisitContext* ctx);
    virtual bool onDraw(WindowDrawContext*) { return false; }
    virtual bool onUpdate(WindowUpdateContext*) { return false; }
    virtual bool onHit(WindowHitContext*) { return false; }
    virtual bool onCustomVisit(IWindowCustomVisitContext*) { return false; }

    WindowLayoutItem* setItemRep(WindowLayoutItemRep* rep);
    WindowLayoutItemRep* itemRep() const { return m_rep.get(); }
    // Message 3 when the text changes.
    WindowLayoutItem* setTip(awString::IString const& tip);
    awString::IString const& tip() const { return m_tip; }
    WindowLayoutItem* setVisible(bool visible);
    WindowLayoutItem* setHitable(bool hitable);
    WindowLayoutItem* setMargin(int left, int top, int right, int bottom);
    // Each sends message 8, equal values included.
    WindowLayoutItem* setSize(int w, int h) { return setSize(static_cast<double>(w), static_cast<double>(h)); }
    WindowLayoutItem* setSize(double w, double h);
    WindowLayoutItem* setPos(int x, int y) { return setPos(static_cast<double>(x), static_cast<double>(y)); }
    WindowLayoutItem* setPos(double x, double y);
    WindowLayoutItem* setFrame(Rectangle const& frame);
    void setPosUninited() { m_posSet = false; }
    void setSizeUninited() { m_sizeSet = false; }
    // False, outputs untouched, when unset; the int forms round half away from zero.
    bool getPos(double& x, double& y) const;
    bool getSize(double& w, double& h) const;
    bool getPos(int& x, int& y) const;
    bool getSize(int& w, int& h) const;
    void getMargin(int& left, int& top, int& right, int& bottom) const;
    // Position and size, set or not.
    Rectangle getFrame() const { return Rectangle(m_pos, m_size); }
    bool isVisible() const { return m_visible; }
    bool isHitable() const { return m_hitable; }
    bool hasPos() const { return m_posSet; }
    bool hasSize() const { return m_sizeSet; }

private:
    void sendFrameChanged();

    awString::CString m_name;
    awLinear::Point2 m_pos;
    awLinear::Tuple2 m_size;
    aw::Reference<WindowLayoutItemRep> m_rep;
    int m_margin[4] = {0, 0, 0, 0}; // left, top, right, bottom
    awString::IString m_tip;
    bool m_visible = true;
    bool m_posSet = false;
    bool m_sizeSet = false;

protected:
    bool m_hitable = true;
};

class WindowLayout : public WindowLayoutItem {
public:
    enum EPlacementKind : int { eHorizontal = 0,
                                eVertical = 1 };

    WindowLayout(awString::CString const& name, EPlacementKind kind);
    ~WindowLayout() override;

    bool isLayout() const override { return true; }
    void doVisit(ILayoutItemVisitContext* ctx) override;
    virtual bool isRoot() const { return false; }
    // True when the hit point lies outside this layout (the root tests its own size only).
    virtual bool skipHit(WindowHitContext* ctx);

    EPlacementKind placementKind() const { return m_kind; }
    void setPlacementKind(EPlacementKind kind) { m_kind = kind; }
    // Take a count; the item.
    WindowLayoutItem* addItem(WindowLayoutItem* item);
    WindowLayoutItem* insertItemFront(WindowLayoutItem* item);
    // False when item is not a child.
    bool removeItem(WindowLayoutItem* item);
    int numItems() const { return m_children.size(); }
    WindowLayoutItem* itemAt(int i) const { return m_children[i].get(); }

    // The size from the visible children's sizes and margins (unsized child layouts first);
    // stored with setSize.
    awLinear::Tuple2 calcAndUpdateLayoutSize();
    // Places the visible sized children without a position, and their children.
    void calcAndUpdateLayoutItemPosition();
    void calcAndUpdateLayoutRect();

private:
    aw::vector<aw::Reference<WindowLayoutItem>> m_children;
    EPlacementKind m_kind;
};

// Finds items of a subtree by name or identity, hidden ones included.
class ItemFindContext : public IWindowCustomVisitContext {
public:
    ItemFindContext(WindowLayoutItem const* wanted, awString::CString const& name);
    void visit(WindowLayoutItem const* item) override;
    bool found() const { return m_found; }
    WindowLayoutItem* foundItem() const { return m_foundItem; }
    WindowLayoutItemStack const& path() const { return m_path; }

private:
    WindowLayoutItem const* m_wanted;
    awString::CString m_wantedName;
    bool m_found = false;
    WindowLayoutItem* m_foundItem = nullptr;
    WindowLayoutItemStack m_path;
};

class WindowLayoutItemFinder {
public:
    // The first item of layout's subtree (layout included) named name, or null.
    WindowLayoutItem* find(WindowLayout* layout, awString::CString const& name);
    // Whether item lies in layout's subtree (layout included).
    bool find(WindowLayout* layout, WindowLayoutItem const* item);
    // After a search that succeeded: the item, and its rectangle in the coordinates of the
    // layout searched (false when that layout found itself or the item has no size).
    WindowLayoutItem* item() const;
    bool itemRegion(Rectangle& region) const;

private:
    bool run(WindowLayout* layout, ItemFindContext* ctx);
    aw::Reference<ItemFindContext> m_last;
};

} // namespace awUI
