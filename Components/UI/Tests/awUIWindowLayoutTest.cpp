// The layout tree: sizes and positions of rows and columns, item messages, representation
// states, hit tests through nested layouts and finding items by name.

#include "awUIWindowLayout.h"
#include "awUIColor.h"
#include "awUIImage.h"
#include "awUIImageUtil.h"
#include "awUIMessage.h"
#include "awUIRecordingFactory.h"
#include "awUIWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using awUI::Rectangle;
using awUI::WindowLayout;
using awUI::WindowLayoutItem;
using awUI::WindowLayoutItemRep;

// Records the numeric type of each message in order of arrival, so that a test can check both
// which setters send one and which stay silent.
struct Messages : awRTB::SignalClient {
    void listen(awUI::Entity& e) { e.messageSignal.connect(this, &Messages::on); }
    void on(awUI::Message& m) { types.push_back(m.type()); }
    std::vector<int> types;
};

// Returns a bare new item; the callers hand it straight to addItem and never delete it themselves.
WindowLayoutItem* sized(char const* name, double w, double h)
{
    auto* item = new WindowLayoutItem(name);
    item->setSize(w, h);
    return item;
}

awLinear::Point2 posOf(WindowLayoutItem* item)
{
    // getPos leaves its arguments alone when the item has no position, so an unplaced item shows
    // up as (-1, -1).
    double x = -1, y = -1;
    item->getPos(x, y);
    return awLinear::Point2(x, y);
}

// A window whose root holds the tree under test.
struct Tree {
    // Declared before the window so that the factory is there first and goes last.
    awUI::RecordingFactory factory;
    awUI::PanelWindow window;
    WindowLayout* root() { return window.rootLayout(); }
};

} // namespace

TEST(awUIWindowLayout, EmptyLayoutsAndRootMargins)
{
    aw::Reference<WindowLayout> row(new WindowLayout("row", WindowLayout::eHorizontal));
    row->setMargin(1, 2, 3, 4); // a non-root layout's margins are its parent's business
    EXPECT_EQ(row->calcAndUpdateLayoutSize(), awLinear::Tuple2(0, 0));
    Tree t;
    // Margins are given as left, top, right, bottom. An empty root is therefore 1 + 3 = 4 wide and
    // 2 + 4 = 6 high.
    t.root()->setMargin(1, 2, 3, 4);
    EXPECT_EQ(t.root()->calcAndUpdateLayoutSize(), awLinear::Tuple2(4, 6));
}

TEST(awUIWindowLayout, RowsAndColumnsCountMarginsAndSkipHiddenChildren)
{
    Tree t;
    WindowLayout* root = t.root();
    root->setMargin(2, 0, 0, 1);
    auto* column = static_cast<WindowLayout*>(root->addItem(new WindowLayout("column", WindowLayout::eVertical)));
    WindowLayoutItem* a = column->addItem(sized("A", 10, 5))->setMargin(1, 0, 0, 2);
    WindowLayoutItem* b = column->addItem(sized("B", 20, 7));
    WindowLayoutItem* hidden = column->addItem(sized("hidden", 100, 100))->setVisible(false);
    // An item without a size takes part in the layout but adds nothing to the column's width or
    // height.
    column->addItem(new WindowLayoutItem("unsized"));
    WindowLayoutItem* c = root->addItem(sized("C", 4, 30));
    root->calcAndUpdateLayoutRect();

    double w, h;
    ASSERT_TRUE(column->getSize(w, h));
    // The width is the larger of A with its left margin, 1 + 10 = 11, and B, 20. The height is the
    // sum (2 + 5) + 7 = 14; the hidden 100 x 100 item is left out.
    EXPECT_EQ(awLinear::Tuple2(w, h), awLinear::Tuple2(20, 14));
    ASSERT_TRUE(root->getSize(w, h));
    // The root is a row: the widths add up to 2 + 20 + 4 = 26, while the height is the tallest
    // child, 30, plus the bottom margin of 1.
    EXPECT_EQ(awLinear::Tuple2(w, h), awLinear::Tuple2(26, 31));
    // A column stacks bottom-up: A (added first) below B.
    EXPECT_EQ(posOf(column), awLinear::Point2(2, 1));
    EXPECT_EQ(posOf(a), awLinear::Point2(1, 2));
    // B starts where A ends: A's bottom margin 2 plus its height 5.
    EXPECT_EQ(posOf(b), awLinear::Point2(0, 7));
    EXPECT_FALSE(hidden->hasPos());
    // C follows the column, at left margin 2 + width 20 = 22, and sits on the root's bottom
    // margin.
    EXPECT_EQ(posOf(c), awLinear::Point2(22, 1));
    // The finder still finds the hidden child.
    awUI::WindowLayoutItemFinder finder;
    EXPECT_EQ(finder.find(root, "hidden"), hidden);
}

TEST(awUIWindowLayout, PresetPositionsSurviveALayout)
{
    Tree t;
    auto* inner = static_cast<WindowLayout*>(t.root()->addItem(new WindowLayout("inner", WindowLayout::eHorizontal)));
    WindowLayoutItem* x = inner->addItem(sized("x", 5, 5));
    // Positions set before the layout runs are kept, both for an item inside a nested layout and
    // for the nested layout itself.
    x->setPos(40, 3);
    inner->setPos(7, 9);
    WindowLayoutItem* after = t.root()->addItem(sized("after", 2, 2));
    t.root()->calcAndUpdateLayoutRect();
    EXPECT_EQ(posOf(inner), awLinear::Point2(7, 9));
    EXPECT_EQ(posOf(x), awLinear::Point2(40, 3));
    // The running point went past the preset child.
    double iw, ih;
    inner->getSize(iw, ih);
    // The next sibling starts at the preset x of 7 plus the width that the layout computed for
    // inner, not at inner's width alone.
    EXPECT_EQ(posOf(after).x, 7 + iw);
}

TEST(awUIWindowLayoutItem, MessagesAndGeometryFlags)
{
    aw::Reference<WindowLayoutItem> item(new WindowLayoutItem("i"));
    Messages m;
    m.listen(*item);
    item->setTip(L"tip");
    // Setting the same tip again sends no message, so only one of type 3 is recorded.
    item->setTip(L"tip");
    EXPECT_EQ(m.types, std::vector<int>{3});
    item->setSize(4, 5);
    item->setSize(4, 5);
    item->setVisible(false)->setHitable(false)->setMargin(1, 1, 1, 1);
    // The five setter calls since the tip add just two messages, both of type 8.
    EXPECT_EQ(m.types, (std::vector<int>{3, 8, 8}));
    item->setPos(2.5, -2.5);
    int x, y;
    // The integer overload rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    ASSERT_TRUE(item->getPos(x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -3);
    // This only marks the position as unset. getPos then returns false and leaves its arguments at
    // 99, but the old coordinates remain stored and getFrame() still reports them.
    item->setPosUninited();
    double dx = 99, dy = 99;
    EXPECT_FALSE(item->getPos(dx, dy));
    EXPECT_EQ(dx, 99);
    EXPECT_EQ(item->getFrame(), Rectangle(2.5, -2.5, 4, 5));
}

TEST(awUIWindowLayoutItemRep, StatesAndGenericUpdate)
{
    aw::Reference<WindowLayoutItemRep> rep(new WindowLayoutItemRep("rep"));
    rep->update(nullptr);
    rep->setState(WindowLayoutItemRep::ePressed);
    EXPECT_TRUE(rep->dirty());
    // Clearing the disabled flag puts the state back to normal even if it was pressed and never
    // disabled.
    rep->setDisabled(false);
    EXPECT_EQ(rep->state(), WindowLayoutItemRep::eNormal);

    aw::Reference<awUI::GenericLayoutItemRep> g(new awUI::GenericLayoutItemRep("g"));
    // Two images without content are enough here, since the checks compare pointers only.
    aw::Reference<awUI::Image> normal(new awUI::Image(nullptr, 1.0f)), pressed(new awUI::Image(nullptr, 1.0f));
    auto red = awUI::Color::fromRGBA(255, 0, 0, 255);
    g->setColors(red.get(), nullptr, nullptr, nullptr);
    g->setImages(normal.get(), nullptr, pressed.get(), nullptr);
    g->setState(WindowLayoutItemRep::eOver);
    g->update(nullptr);
    EXPECT_EQ(g->image(), normal.get()); // no over image: the normal one
    EXPECT_EQ(g->color(), red.get());
    g->setState(WindowLayoutItemRep::ePressed);
    g->update(nullptr);
    EXPECT_EQ(g->image(), pressed.get());
    // Reset drops the state images as well as the current one: the update that follows finds no
    // image to show, even for the pressed state.
    g->reset();
    EXPECT_EQ(g->image(), nullptr);
    g->update(nullptr);
    EXPECT_EQ(g->image(), nullptr);
    EXPECT_EQ(g->color(), red.get()); // state colours stay
    // The cast helper answers null for a plain representation instead of converting it.
    EXPECT_EQ(awUI::GenericLayoutItemRep::asGenericLayoutItemRep(rep.get()), nullptr);

    // Memory images are wrapped at scale 1; a missing one stays missing.
    aw::Reference<awUI::Image> source = awUI::awUIImageUtil::create(2, 2, nullptr);
    g->setImages(source->memImg(), nullptr, nullptr, nullptr);
    g->setState(WindowLayoutItemRep::eNormal);
    // stateImage() looks up the image for the current state directly; no update() has run since
    // the images were set.
    ASSERT_NE(g->stateImage(), nullptr);
    EXPECT_EQ(g->stateImage()->memImg(), source->memImg());
    EXPECT_EQ(g->stateImage()->scaleFactor(), 1.0f);
}

TEST(awUIWindowLayout, HitsReachTheDeepestItemOrTheHitableLayout)
{
    Tree t;
    WindowLayout* root = t.root();
    auto* panel = static_cast<WindowLayout*>(root->addItem(new WindowLayout("panel", WindowLayout::eHorizontal)));
    panel->setHitable(true);
    panel->setFrame(Rectangle(10, 10, 50, 50));
    WindowLayoutItem* child = panel->addItem(new WindowLayoutItem("child"));
    // Child frames are relative to their layout: with the panel at (10, 10) this child covers 15
    // to 25 in window coordinates on both axes, so (16, 16) lands in it.
    child->setFrame(Rectangle(5, 5, 10, 10));
    WindowLayoutItem* plain = root->addItem(new WindowLayoutItem("plain"));
    plain->setFrame(Rectangle(70, 0, 10, 10));
    // The root keeps the window's screen frame; hits are in the window's own coordinates.
    t.window.setFrame(Rectangle(500, 300, 100, 100));

    EXPECT_EQ(t.window.hit(awLinear::Point2(16, 16)), child);
    // Inside the panel but beside its child: the panel answers for itself because it was made
    // hitable.
    EXPECT_EQ(t.window.hit(awLinear::Point2(40, 40)), panel);
    EXPECT_EQ(t.window.hit(awLinear::Point2(72, 2)), plain);
    // Inside the root but on no child. The root was not made hitable, so nothing is hit.
    EXPECT_EQ(t.window.hit(awLinear::Point2(95, 95)), nullptr);
    EXPECT_EQ(t.window.hit(awLinear::Point2(150, 5)), nullptr); // outside the root

    aw::Reference<awUI::WindowHitContext> ctx(new awUI::WindowHitContext(&t.window, 16, 16));
    t.window.hit(ctx.get());
    // The context also collects the layouts around the hit item, from the innermost outwards.
    ASSERT_EQ(ctx->containingLayouts().size(), 2);
    EXPECT_EQ(ctx->containingLayouts()[0], panel);
    EXPECT_EQ(ctx->containingLayouts()[1], root);

    // A hidden child no longer takes the hit, which falls through to the hitable panel around it.
    child->setVisible(false);
    EXPECT_EQ(t.window.hit(awLinear::Point2(16, 16)), panel);
}

TEST(awUIWindowLayoutItemFinder, FindsByNameAndGivesRegions)
{
    Tree t;
    WindowLayout* root = t.root();
    auto* inner = static_cast<WindowLayout*>(root->addItem(new WindowLayout("inner", WindowLayout::eHorizontal)));
    inner->setFrame(Rectangle(10, 20, 50, 50));
    WindowLayoutItem* leaf = inner->addItem(new WindowLayoutItem("leaf"));
    leaf->setFrame(Rectangle(1, 2, 3, 4));

    awUI::WindowLayoutItemFinder finder;
    EXPECT_EQ(finder.find(root, "leaf"), leaf);
    Rectangle r;
    ASSERT_TRUE(finder.itemRegion(r));
    // The region is given in the coordinates of the layout the search started from: inner's origin
    // (10, 20) plus the leaf's (1, 2).
    EXPECT_EQ(r, Rectangle(11, 22, 3, 4));
    EXPECT_TRUE(finder.find(inner, leaf));
    // The search only goes downwards, so the root is not found from inner. A failed search also
    // clears the item found before.
    EXPECT_FALSE(finder.find(inner, root));
    EXPECT_EQ(finder.item(), nullptr);
    // The starting layout itself is a candidate, but itemRegion() then returns false even though
    // an item was found.
    EXPECT_EQ(finder.find(inner, "inner"), inner);
    EXPECT_FALSE(finder.itemRegion(r));
    EXPECT_EQ(finder.find(root, "nothing"), nullptr);
    EXPECT_TRUE(inner->removeItem(leaf));
    EXPECT_FALSE(inner->removeItem(leaf));
}

TEST(awUIWindowLayout, UpdateWalkUpdatesVisibleRepresentations)
{
    Tree t;
    WindowLayoutItem* shown = t.root()->addItem(new WindowLayoutItem("shown"));
    WindowLayoutItem* hidden = t.root()->addItem(new WindowLayoutItem("hidden"));
    shown->setItemRep(new WindowLayoutItemRep("shownRep"));
    hidden->setItemRep(new WindowLayoutItemRep("hiddenRep"))->setVisible(false);
    aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&t.window, nullptr));
    // The walk clears the dirty flag by updating a representation. It passes over hidden items, so
    // theirs stays dirty until they are shown and visited.
    t.window.visit(ctx.get());
    EXPECT_FALSE(shown->itemRep()->dirty());
    EXPECT_TRUE(hidden->itemRep()->dirty());
}
