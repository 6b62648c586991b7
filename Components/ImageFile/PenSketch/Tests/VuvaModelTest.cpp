// The pen document model: binding rectangles as elements are added, copies on adding, point
// equality, and the shared pointer's counting.

#include "PenSketch/VuvaModel.h"

#include <gtest/gtest.h>

using Vuva::Point;

namespace {

// Compares all seven values one by one, because Point's own equality looks at the position alone
// and would miss a wrong pressure, tilt or time.
void expectPoint(const Point& p, double x, double y, double z, unsigned pressure, int tiltX, int tiltY, unsigned time)
{
    EXPECT_EQ(p.x.value, x);
    EXPECT_EQ(p.y.value, y);
    EXPECT_EQ(p.z.value, z);
    EXPECT_EQ(p.pressure.value, pressure);
    EXPECT_EQ(p.tiltX.value, tiltX);
    EXPECT_EQ(p.tiltY.value, tiltY);
    EXPECT_EQ(p.timestamp.value, time);
}

// Adds one to the caller's counter when destroyed, so a test can tell a missing delete from a
// double one. The counter is not owned and must outlive the object.
struct Counted {
    explicit Counted(int* deleted) : deleted(deleted) {}
    ~Counted() { ++*deleted; }
    int* deleted;
};

} // namespace

TEST(VuvaModelTest, StrokeCornersFollowItsPoints)
{
    Vuva::Stroke stroke;
    stroke.addElement(Point(10, 20, 3, 500, 4, 5, 66));
    // The first point is copied whole into both corners, pressure, tilt and time included.
    expectPoint(stroke.bindingRectangle.minCorner.value, 10, 20, 3, 500, 4, 5, 66);
    expectPoint(stroke.bindingRectangle.maxCorner.value, 10, 20, 3, 500, 4, 5, 66);
    stroke.addElement(Point(5, 15, 9, 700, 1, 1, 1));
    // Both coordinates are smaller, so the minimum corner moves and keeps only x and y, the rest
    // becoming 0. The maximum corner did not move and still holds all of the first point's values.
    expectPoint(stroke.bindingRectangle.minCorner.value, 5, 15, 0, 0, 0, 0, 0);
    expectPoint(stroke.bindingRectangle.maxCorner.value, 10, 20, 3, 500, 4, 5, 66);
    // One coordinate beyond is enough to move a corner; the other takes the larger value.
    stroke.addElement(Point(12, 1, 0, 0, 0, 0, 0));
    // The minimum keeps x = 5, as 12 is not below it, and takes y = 1; the maximum takes x = 12
    // and keeps y = 20. Both moved, so both lose their other values.
    expectPoint(stroke.bindingRectangle.minCorner.value, 5, 1, 0, 0, 0, 0, 0);
    expectPoint(stroke.bindingRectangle.maxCorner.value, 12, 20, 0, 0, 0, 0, 0);
    EXPECT_EQ(stroke.elements.size(), 3u);
    stroke.addElementAtHead(Point(-1, -1, 0, 0, 0, 0, 0));
    // Adding at the head changes the order of the points but widens the rectangle in the same way.
    EXPECT_EQ(stroke.elements.front().x.value, -1);
    expectPoint(stroke.bindingRectangle.minCorner.value, -1, -1, 0, 0, 0, 0, 0);
}

TEST(VuvaModelTest, PointsEqualByPositionAlone)
{
    EXPECT_EQ(Point(1, 2, 3, 4, 5, 6, 7), Point(1, 2, 3, 0, 0, 0, 0));
    EXPECT_FALSE(Point(1, 2, 3, 0, 0, 0, 0) == Point(1, 2, 4, 0, 0, 0, 0));
}

TEST(VuvaModelTest, LayerTakesItsFirstStrokesRectangleAndCopiesStrokes)
{
    Vuva::Layer layer;
    // A rectangle wider than the stroke is set beforehand: if the first stroke were merged into
    // it, the corners would stay at -50 and 50 instead of becoming the stroke's own.
    layer.bindingRectangle.minCorner.Set(Point(-50, -50, 0, 0, 0, 0, 0));
    layer.bindingRectangle.maxCorner.Set(Point(50, 50, 0, 0, 0, 0, 0));
    Vuva::Stroke stroke;
    stroke.addElement(Point(1, 2, 0, 0, 0, 0, 0));
    stroke.addElement(Point(3, 4, 0, 0, 0, 0, 0));
    layer.addElement(stroke);
    expectPoint(layer.bindingRectangle.minCorner.value, 1, 2, 0, 0, 0, 0, 0);
    expectPoint(layer.bindingRectangle.maxCorner.value, 3, 4, 0, 0, 0, 0, 0);
    stroke.addElement(Point(9, 9, 0, 0, 0, 0, 0));
    // The point (9, 9) went to the caller's stroke after the layer had taken its copy, which keeps
    // two points.
    EXPECT_EQ(layer.elements.front().elements.size(), 2u);

    Vuva::Stroke wider;
    wider.addElement(Point(0, 10, 0, 0, 0, 0, 0));
    layer.addElement(wider);
    // From the second stroke on the rectangles are merged: (0, 10) lowers x from 1 to 0 and raises
    // the largest y from 4 to 10, while y = 2 and x = 3 stay.
    expectPoint(layer.bindingRectangle.minCorner.value, 0, 2, 0, 0, 0, 0, 0);
    expectPoint(layer.bindingRectangle.maxCorner.value, 3, 10, 0, 0, 0, 0, 0);

    Vuva::Document document;
    EXPECT_FALSE(document.loaded.value);
    document.addElement(layer);
    expectPoint(document.bindingRectangle.maxCorner.value, 3, 10, 0, 0, 0, 0, 0);
}

TEST(VuvaModelTest, TheLastOfThreeSharedPointersDeletesOnce)
{
    int deleted = 0;
    {
        Vuva::SmartPointer<Counted> first(new Counted(&deleted));
        Vuva::SmartPointer<Counted> second(first);
        Vuva::SmartPointer<Counted> third = second;
        EXPECT_EQ(first.count(), 3);
        first.Release();
        EXPECT_FALSE(first);
        first.Release(); // an empty holder has nothing to give up
        EXPECT_EQ(second.count(), 2);
        second.Release();
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(third.count(), 1);
        third.Release();
        // The object goes with the last release, not at the end of the scope; the check after the
        // scope shows that the emptied holders do not delete it again.
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 1);
    {
        Vuva::SmartPointer<Counted> kept(new Counted(&deleted));
        Vuva::SmartPointer<Counted> other(new Counted(&deleted));
        other = kept;
        // Assigning over a holder gives up its old object, here the last reference to it, so the
        // count goes from 1 to 2. The object now shared is deleted once when both holders leave
        // the scope, making 3.
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(kept.count(), 2);
    }
    EXPECT_EQ(deleted, 3);
}
