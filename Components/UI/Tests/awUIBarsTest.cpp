// The scroll bar's geometry, clicks, thumb drags, wheel and drawing, its inactive state, and
// the resize bar's limited drag.

#include "awUIColor.h"
#include "awUIEvent.h"
#include "awUIImageUtil.h"
#include "awUIRecordingFactory.h"
#include "awUIResizeBar.h"
#include "awUIScrollBar.h"
#include "awUIWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using awLinear::Point2;
using awUI::MouseEvent;

// The same point serves for all three position arguments, so the tests work in a single set of
// coordinates.
MouseEvent barPress(double x, double y)
{
    return MouseEvent(Point2(x, y), Point2(x, y), Point2(x, y), MouseEvent::eLeft, MouseEvent::eLeft, 1, 0);
}
MouseEvent barDrag(double x, double y)
{
    return MouseEvent(Point2(x, y), Point2(x, y), Point2(x, y), MouseEvent::eNone, MouseEvent::eLeft, 0, 0);
}
MouseEvent barRelease(double x, double y)
{
    return MouseEvent(Point2(x, y), Point2(x, y), Point2(x, y), MouseEvent::eLeft, 0, 1, 0);
}
MouseEvent barMove(double x, double y)
{
    return MouseEvent(Point2(x, y), Point2(x, y), Point2(x, y), MouseEvent::eNone, 0, 0, 0);
}

// Several signals share one slot: onBar counts a thumb press and a release alike, and onValue
// keeps the values of whichever signals a test connects.
struct Values : awRTB::SignalClient {
    void onValue(awUI::ScrollBar*, double v) { values.push_back(v); }
    void onBar(awUI::ScrollBar*) { ++presses; }
    std::vector<double> values;
    int presses = 0;
};

} // namespace

// A vertical bar 100 long over content 400, alone in a window's root.
struct awUIVerticalScrollBar : ::testing::Test {
    awUIVerticalScrollBar()
    {
        bar = new awUI::ScrollBar(&window, "bar", awUI::WindowLayout::eVertical);
        window.rootLayout()->addItem(bar);
        bar->setSize(100);
        bar->setContentSize(400);
        bar->update();
        window.rootLayout()->calcAndUpdateLayoutRect();
    }
    // Declared before the window, so it is built first and destroyed last; whatever fakes the
    // window holds can log until they are gone.
    awUI::RecordingFactory factory;
    awUI::PanelWindow window;
    awUI::ScrollBar* bar;
};

TEST_F(awUIVerticalScrollBar, ThumbTravelAndPages)
{
    // The thumb is to the bar as the bar is to the content: 100 * 100 / 400 = 25, which leaves 100
    // - 25 = 75 points of travel.
    EXPECT_EQ(bar->thumbLength(), 25);
    EXPECT_EQ(bar->greatestPosition(), 75);
    EXPECT_EQ(bar->pageStep(), 99); // the window less a line of 1
    bar->setValue(1);
    EXPECT_EQ(bar->position(), 75);
    // Values are held to the range 0 to 1: 7 becomes 1, and -1 stands at position 0.
    bar->setValue(7);
    EXPECT_EQ(bar->value(), 1.0);
    bar->setValue(-1);
    EXPECT_EQ(bar->position(), 0);
    bar->update();

    Values v;
    bar->scrollPageDownSignal.connect(&v, &Values::onValue);
    bar->scrollPageUpSignal.connect(&v, &Values::onValue);
    // The thumb is at the top (y 75..100); below it lies the next page.
    MouseEvent e = barPress(5, 10);
    EXPECT_TRUE(bar->onMouseEvent(e));
    // A page is 99 out of the 400 - 100 = 300 that can scroll; of the 75 points of travel that is
    // 24.75, hence position 25.
    EXPECT_EQ(bar->position(), 25);
    ASSERT_EQ(v.values.size(), 1u);
    EXPECT_DOUBLE_EQ(v.values[0], 99.0 / 300.0);
    bar->update();
    e = barPress(5, 95); // above the thumb (now 50..75): the previous page
    EXPECT_TRUE(bar->onMouseEvent(e));
    EXPECT_EQ(bar->position(), 0);
    EXPECT_EQ(v.values.back(), 0.0);
}

TEST_F(awUIVerticalScrollBar, ThumbDragDownAddsAndWheelGoesBack)
{
    // Position 25 puts the thumb's top 25 below the bar's, at y 75, since y grows upwards and
    // positions grow downwards.
    bar->setValue(25.0 / 75.0);
    bar->update();
    Values v;
    bar->sliderPressSignal.connect(&v, &Values::onBar);
    bar->sliderReleaseSignal.connect(&v, &Values::onBar);
    bar->sliderScrollSignal.connect(&v, &Values::onValue);
    bar->wheelScrollSignal.connect(&v, &Values::onValue);
    MouseEvent e = barPress(5, 60); // on the thumb, 50..75
    ASSERT_TRUE(bar->onMouseEvent(e));
    EXPECT_EQ(v.presses, 1);
    e = barDrag(30, 50); // dragging keeps the thumb even off the bar
    ASSERT_TRUE(bar->onMouseEvent(e));
    EXPECT_EQ(bar->position(), 35);
    e = barDrag(30, -500);
    bar->onMouseEvent(e);
    EXPECT_EQ(bar->position(), 75);
    // Ten below the press at y 60, so 25 + 10 = 35 once more: the drag is measured from the press
    // and not from the end where the last drag left the thumb.
    e = barDrag(5, 50);
    bar->onMouseEvent(e);
    bar->update();
    // A release at y 40 does not move the thumb; counted as a drag it would give 45, while the
    // wheel below goes on from 35.
    e = barRelease(5, 40);
    bar->onMouseEvent(e);
    EXPECT_EQ(v.presses, 2);

    awUI::WheelEvent wheel(1.0, true, Point2(5, 5), Point2(5, 5), Point2(5, 5), 0, 0);
    EXPECT_TRUE(bar->onWheelEvent(wheel));
    EXPECT_EQ(bar->position(), 34);
}

TEST_F(awUIVerticalScrollBar, HoverShowsPartsAndLeaveRestoresThem)
{
    bar->prevPage()->setItemRep(new awUI::WindowLayoutItemRep("pre"));
    bar->nextPage()->setItemRep(new awUI::WindowLayoutItemRep("next"));
    MouseEvent e = barMove(5, 10);
    EXPECT_TRUE(bar->onMouseEvent(e));
    EXPECT_EQ(bar->nextPage()->itemRep()->state(), awUI::WindowLayoutItemRep::eOver);
    // True when there was a hovered part to restore, so the second call, with none left, returns
    // false.
    EXPECT_TRUE(bar->onLeave());
    EXPECT_EQ(bar->nextPage()->itemRep()->state(), awUI::WindowLayoutItemRep::eNormal);
    EXPECT_FALSE(bar->onLeave());
    e = barMove(500, 500);
    EXPECT_FALSE(bar->onMouseEvent(e));
}

TEST_F(awUIVerticalScrollBar, ThumbIsNeverShorterThanFourteen)
{
    bar->setContentSize(100000);
    bar->update();
    // In proportion it would be 100 * 100 / 100000 = 0.1 points; the minimum of 14 applies and the
    // travel becomes 100 - 14 = 86.
    EXPECT_EQ(bar->thumbLength(), 14);
    EXPECT_EQ(bar->greatestPosition(), 86);
}

TEST_F(awUIVerticalScrollBar, SmallOrNoContentMakesTheBarInactive)
{
    bar->container()->setItemRep(new awUI::WindowLayoutItemRep("track"));
    // Content equal to the bar's 100 already counts as fitting; zero and negative sizes are
    // treated alike.
    for (int content : {100, 40, 0, -5}) {
        bar->setContentSize(content);
        bar->update();
        EXPECT_TRUE(bar->container()->itemRep()->disabled()) << content;
        EXPECT_FALSE(bar->slider()->isVisible());
        EXPECT_FALSE(bar->sliderMiddle()->isVisible());
    }
    // Content 0: page presses and the wheel scroll nothing.
    Values v;
    bar->scrollPageDownSignal.connect(&v, &Values::onValue);
    bar->setContentSize(0);
    bar->update();
    MouseEvent e = barPress(5, 10);
    bar->onMouseEvent(e);
    awUI::WheelEvent wheel(-3.0, true, Point2(5, 5), Point2(5, 5), Point2(5, 5), 0, 0);
    EXPECT_FALSE(bar->onWheelEvent(wheel));
    EXPECT_EQ(bar->position(), 0);
    EXPECT_TRUE(v.values.empty());
    // Being inactive does not stick: content longer than the bar brings the thumb back.
    bar->setContentSize(400);
    bar->update();
    EXPECT_FALSE(bar->container()->itemRep()->disabled());
    EXPECT_TRUE(bar->slider()->isVisible());
}

TEST_F(awUIVerticalScrollBar, UpdatePassDrawsTheThumbAtItsPlace)
{
    auto blue = awUI::Color::fromRGBA(0, 0, 255, 255);
    auto* middle = new awUI::GenericLayoutItemRep("middle");
    middle->setColors(blue.get(), nullptr, nullptr, nullptr);
    bar->sliderMiddle()->setItemRep(middle);
    // The image draws into this buffer, which must therefore outlive it; a pixel is found at row *
    // 16 + column.
    std::vector<std::uint32_t> pixels(16 * 100, 0);
    aw::Reference<awUI::Image> image = awUI::awUIImageUtil::create(16, 100, reinterpret_cast<unsigned char*>(pixels.data()));
    aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&window, image.get()));
    window.visit(ctx.get());
    const std::uint32_t painted = awUI::awUIImageUtil::packedPixel(*blue);
    // The thumb lies at y 75..100 and x 1..15; its middle between the 5-point caps.
    EXPECT_EQ(pixels[90 * 16 + 5], painted);
    EXPECT_EQ(pixels[77 * 16 + 5], 0u);
    EXPECT_EQ(pixels[50 * 16 + 5], 0u);
}

TEST(awUIScrollBar, HorizontalThumbFollowsThePointer)
{
    awUI::RecordingFactory factory;
    awUI::PanelWindow window;
    auto* bar = new awUI::ScrollBar(&window, "bar", awUI::WindowLayout::eHorizontal);
    window.rootLayout()->addItem(bar);
    bar->setSize(200);
    bar->setContentSize(800);
    bar->setValue(0.5);
    bar->update();
    window.rootLayout()->calcAndUpdateLayoutRect();
    // 200 * 200 / 800 = 50, and half of the remaining 150 points of travel is 75.
    EXPECT_EQ(bar->thumbLength(), 50);
    EXPECT_EQ(bar->position(), 75);
    EXPECT_EQ(bar->slider()->getFrame(), awUI::Rectangle(75, 1, 50, 16));
    EXPECT_EQ(bar->prevPage()->getFrame(), awUI::Rectangle(0, 1, 75, 14));
    EXPECT_EQ(bar->nextPage()->getFrame(), awUI::Rectangle(125, 1, 75, 14));
    // The cap's frame counts from the thumb and not from the bar: 45 plus its width of 5 is the
    // thumb's length.
    EXPECT_EQ(bar->sliderEnd()->getFrame(), awUI::Rectangle(45, 0, 5, 14));
    MouseEvent e = barPress(100, 8);
    ASSERT_TRUE(bar->onMouseEvent(e));
    // Moving 10.7 right of the press takes 75 to 85.7; the 30 in y lies off the bar and does not
    // matter.
    e = barDrag(110.7, 30);
    bar->onMouseEvent(e);
    // The value follows the pointer to the fraction; the thumb stands at the nearest point.
    EXPECT_EQ(bar->position(), 86);
    EXPECT_DOUBLE_EQ(bar->value(), 85.7 / 150.0);
}

TEST(awUIResizeBar, ReportsSizesWithinTheLimitsOnlyWhenTheyChange)
{
    awUI::RecordingFactory factory;
    aw::Reference<awUI::WindowLayout> layout(new awUI::WindowLayout("pane", awUI::WindowLayout::eVertical));
    aw::Reference<awUI::ResizeBar> bar(new awUI::ResizeBar(nullptr, layout.get(), awUI::ResizeBar::eBottom, 4));
    layout->setSize(120, 200);
    EXPECT_EQ(bar->getFrame().getSize(), awLinear::Tuple2(120, 4));
    layout->setSize(150, 200);
    EXPECT_EQ(bar->getFrame().getSize(), awLinear::Tuple2(120, 4)); // taken once
    bar->setLimitation(100, 300);

    std::vector<int> sizes;
    int starts = 0, stops = 0;
    awRTB::SignalClient client;
    bar->resizeSignal.connect(client, [&](int s) { sizes.push_back(s); });
    bar->startResizeSignal.connect(client, [&]() { ++starts; });
    bar->stopResizeSignal.connect(client, [&]() { ++stops; });
    MouseEvent e = barDrag(0, 510);
    EXPECT_FALSE(bar->onMouseEvent(e)); // not dragging
    // Sizes are 200 plus the movement since y 500: 240, then 240.6 cut to 240 and not reported
    // again, 350 and 360 held to 300, 0 and 0.5 held to 100. Each event is copied because the
    // elements of a braced list are const.
    for (MouseEvent ev : {barPress(0, 500), barDrag(0, 540), barDrag(0, 540.6), barDrag(0, 650), barDrag(0, 660), barDrag(0, 300),
                          barDrag(0, 300.5), barRelease(0, 300)})
        EXPECT_TRUE(bar->onMouseEvent(ev));
    EXPECT_EQ(sizes, (std::vector<int>{240, 300, 100}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(bar->dragging());
}
