// Rounding and the rectangle rules: far edges outside, emptiness by both sides.

#include "awUIRectangle.h"

#include <gtest/gtest.h>

// Ties go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Truncation would fail on
// 2.5, and floor(v + 0.5) would turn -2.5 into -2.
TEST(awUIRound, HalfAwayFromZero)
{
    const struct {
        double v;
        int expected;
    } cases[] = {{-0.5, -1}, {0.49, 0}, {2.5, 3}, {-2.5, -3}, {0.5, 1}, {-0.49, 0}, {7.0, 7}, {-1.7, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(awUI::round(c.v), c.expected);
    }
}

TEST(awUIRectangle, ContainsItsOriginButNotItsFarEdges)
{
    const awUI::Rectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(awLinear::Point2(0, 0)));
    EXPECT_TRUE(r.contains(awLinear::Point2(9.999, 5)));
    EXPECT_FALSE(r.contains(awLinear::Point2(10, 5)));
    EXPECT_FALSE(r.contains(awLinear::Point2(5, 10)));
    EXPECT_FALSE(r.contains(awLinear::Point2(-0.001, 5)));
    // A rectangle does not contain itself, because its far corner (10, 10) lies on the excluded
    // edges. The inner one ends at (9, 9) and passes.
    EXPECT_FALSE(r.contains(r));
    EXPECT_TRUE(r.contains(awUI::Rectangle(1, 1, 8, 8)));
}

TEST(awUIRectangle, Intersection)
{
    const awUI::Rectangle r(0, 0, 10, 10);
    awUI::Rectangle out(1, 2, 3, 4);
    // The two only share the edge x = 10, which counts as no intersection.
    EXPECT_FALSE(r.intersect(awUI::Rectangle(10, 0, 5, 5), out));
    EXPECT_EQ(out, awUI::Rectangle(1, 2, 3, 4)); // untouched
    EXPECT_TRUE(r.intersect(awUI::Rectangle(5, 5, 10, 10), out));
    EXPECT_EQ(out, awUI::Rectangle(5, 5, 5, 5));

    // A line is not empty, and meets what covers it.
    const awUI::Rectangle line(2, 0, 0, 5);
    EXPECT_FALSE(line.isEmpty());
    EXPECT_TRUE(line.intersect(r, out));
    EXPECT_EQ(out, awUI::Rectangle(2, 0, 0, 5));
    // Emptiness has a tolerance and ignores the sign of a tiny side.
    EXPECT_TRUE(awUI::Rectangle(3, 3, 1e-13, -1e-13).isEmpty());
}

TEST(awUIRectangle, UnionKeepsEmptyRectangles)
{
    awUI::Rectangle out;
    // An empty rectangle still counts by its position, so the union stretches to the point (20,
    // 30).
    EXPECT_TRUE(awUI::Rectangle(0, 0, 10, 10).unionRect(awUI::Rectangle(20, 30, 0, 0), out));
    EXPECT_EQ(out, awUI::Rectangle(0, 0, 20, 30));
    // Two empty rectangles at the same point span nothing, hence false.
    EXPECT_FALSE(awUI::Rectangle(4, 4, 0, 0).unionRect(awUI::Rectangle(4, 4, 0, 0), out));
}
