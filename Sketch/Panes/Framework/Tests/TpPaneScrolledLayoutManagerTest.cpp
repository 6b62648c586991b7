// The register of scrolled layouts: registering resizes only to a smaller visible part,
// resizes and scrolls run only for a changed rectangle, and the full size resets the view.

#include "TpPaneScrolledLayoutManager.h"
#include "awUIMessage.h"
#include "awUIWindowLayout.h"

#include <gtest/gtest.h>

namespace {

using awUI::Rectangle;

// The layout's own size messages count the algorithm runs (each sets its size once).
struct Layout : awRTB::SignalClient {
    // The sizes and the row are set before the signal is connected, so this set-up isn't counted
    // and runs starts at 0. Connecting first would shift every count below.
    Layout()
    {
        layout->setSize(200, 1000);
        row->setPos(0, 0)->setSize(200, 20);
        layout->addItem(row);
        layout->messageSignal.connect(this, &Layout::on);
    }
    // Counts every message of the layout, whatever its kind. Any further message sent by the
    // layout would raise the counts too.
    void on(awUI::Message&) { ++runs; }
    aw::Reference<awUI::WindowLayout> layout{new awUI::WindowLayout("list", awUI::WindowLayout::eVertical)};
    awUI::WindowLayoutItem* row = new awUI::WindowLayoutItem("row");
    int runs = 0;
};

} // namespace

// The first layout's visible part equals its full size, so nothing runs. The second shows 300 of
// 1000, so it is resized once on registering and its own height becomes 300. The list of layouts
// keeps the order of registering.
TEST(TpPaneScrolledLayoutManager, RegisteringResizesOnlyToAnotherPart)
{
    Layout whole, part;
    aw::Reference<TpPaneScrolledLayoutManager> m(new TpPaneScrolledLayoutManager);
    m->addInfo(whole.layout.get(), 200, 1000, Rectangle(0, 0, 200, 1000));
    EXPECT_EQ(whole.runs, 0);
    m->addInfo(part.layout.get(), 200, 1000, Rectangle(0, 0, 200, 300));
    EXPECT_EQ(part.runs, 1);
    Rectangle r;
    ASSERT_TRUE(m->getVisibleRect(part.layout.get(), r));
    EXPECT_EQ(r, Rectangle(0, 0, 200, 300));
    double w, h;
    part.layout->getSize(w, h);
    EXPECT_EQ(h, 300);
    aw::vector<awUI::WindowLayout*> all;
    m->getAllScrolledLayout(all);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], whole.layout.get());
}

TEST(TpPaneScrolledLayoutManager, UnchangedOrUnknownAnswersFalse)
{
    Layout l, stranger;
    aw::Reference<TpPaneScrolledLayoutManager> m(new TpPaneScrolledLayoutManager);
    m->addInfo(l.layout.get(), 200, 1000, Rectangle(0, 0, 200, 300));
    // Registering with a smaller part has already run the algorithm, so the count is taken here
    // and compared, not expected to be 0.
    const int runs = l.runs;
    EXPECT_FALSE(m->scrollLayout(l.layout.get(), Rectangle(0, 0, 200, 300)));
    EXPECT_FALSE(m->resizeLayout(l.layout.get(), Rectangle(0, 0, 200, 300)));
    EXPECT_EQ(l.runs, runs);
    // Values that no layout here uses, so that any write to the rectangle by a failed lookup would
    // be noticed.
    Rectangle r(1, 2, 3, 4);
    EXPECT_FALSE(m->getVisibleRect(stranger.layout.get(), r));
    EXPECT_EQ(r, Rectangle(1, 2, 3, 4));
    // This rectangle is new to the manager, so the false answer comes from the layout being
    // unknown and not from an unchanged view.
    EXPECT_FALSE(m->scrollLayout(stranger.layout.get(), Rectangle(0, 5, 200, 300)));
    EXPECT_FALSE(m->updateFullSize(stranger.layout.get(), 1, 1));
    EXPECT_EQ(stranger.runs, 0);
}

TEST(TpPaneScrolledLayoutManager, ScrollMovesTheRowsAndFullSizeResetsTheView)
{
    Layout l;
    aw::Reference<TpPaneScrolledLayoutManager> m(new TpPaneScrolledLayoutManager);
    m->addInfo(l.layout.get(), 200, 1000, Rectangle(0, 0, 200, 300));
    double x, y;
    l.row->getPos(x, y);
    // Moving the view down by 40 moves the row up by 40 in the layout. The position is read before
    // and after because only the difference matters, not where the layout first put the row.
    EXPECT_TRUE(m->scrollLayout(l.layout.get(), Rectangle(0, 40, 200, 300)));
    double x2, y2;
    l.row->getPos(x2, y2);
    EXPECT_EQ(y2, y - 40);
    // The new full size replaces the whole view: the offset of 40 and the height of 300 are both
    // dropped, leaving the rectangle at the origin with 200 by 1200.
    EXPECT_TRUE(m->updateFullSize(l.layout.get(), 200, 1200));
    Rectangle r;
    ASSERT_TRUE(m->getVisibleRect(l.layout.get(), r));
    EXPECT_EQ(r, Rectangle(0, 0, 200, 1200));
}
