// The ellipse guide's geometry: the default installed by the first init, snapping along the ray
// from the centre (and the centre itself), the polyline, the overlay image's size and place, the
// handle anchors, scaling and the recorded points.

#include "TpEllipseDefinition.h"

#include "PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>

class TpEllipseDefinitionTest : public testing::Test {
protected:
    void SetUp() override
    {
        definition.init();
        definition.getEllipseSize(w, h);
        definition.calculateEllipseOffset();
    }
    TpEllipseDefinition definition;
    int w = 0, h = 0;
};

TEST_F(TpEllipseDefinitionTest, TheDefaultGeometryAndItsImage)
{
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(definition.getEllipseOffset(), TpManipPoint(340, 380));
    EXPECT_EQ(definition.getEllipseImageName().asUTF8(), std::string("ellipse.png"));
    EXPECT_TRUE(definition.isValid());
    // A second init keeps what the user made of it.
    definition.setPA(TpGuidePoint(500.0f, 500.0f));
    definition.init();
    EXPECT_EQ(definition.getPA()->x, 500.0f);
}

TEST_F(TpEllipseDefinitionTest, PointsSnapWhereTheRayFromTheCentreMeetsTheEllipse)
{
    struct Row {
        float x, y, sx, sy;
    };
    const Row rows[] = {
        {1000.0f, 600.0f, 912.13f, 570.71f}, // phi = atan(3 * 100 / 300) = 45 degrees
        {100.0f, 500.0f, 400.0f, 500.0f},    // straight left: PA
        {700.0f, 900.0f, 700.0f, 600.0f},    // straight along +y: PB
        {700.0f, 500.0f, 400.0f, 500.0f},    // the centre: PA's end of the A axis
        {700.0f, 100.0f, 700.0f, 400.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x * 10000 + row.y);
        float x = row.x, y = row.y;
        definition.calculateSnapPoint(x, y, 0.0f);
        EXPECT_NEAR(x, row.sx, 0.01f);
        EXPECT_NEAR(y, row.sy, 0.01f);
    }
    // Turned, a point along the turned A axis snaps to its end.
    definition.setRotate(90.0f);
    definition.getEllipseSize(w, h);
    definition.calculateEllipseOffset();
    float x = 700.0f, y = 100.0f;
    definition.calculateSnapPoint(x, y, 0.0f);
    EXPECT_NEAR(std::hypot(x - 700.0f, y - 500.0f), 300.0f, 0.5f);
}

TEST_F(TpEllipseDefinitionTest, ThePolylineHas217PointsAndCloses)
{
    TpGuidePoints points(5);
    for (float rotation : {0.0f, 30.0f}) {
        definition.setRotate(rotation);
        definition.getDescriptionPoints(points, 0.0f);
        ASSERT_EQ(points.size(), 217u);
        EXPECT_NEAR(points.front().x, points.back().x, 1e-3f);
        EXPECT_NEAR(points.front().y, points.back().y, 1e-3f);
    }
    definition.setRotate(0.0f);
    definition.getDescriptionPoints(points, 0.0f);
    EXPECT_FLOAT_EQ(points.front().x, 360.0f + 300.0f);
    EXPECT_FLOAT_EQ(points.front().y, 120.0f);
}

TEST_F(TpEllipseDefinitionTest, HandleAnchorsScalingAndRecordedPoints)
{
    TpGuidePoint p1, p2, p3, p4;
    definition.getBounds(10, p1, p2, p3, p4);
    EXPECT_EQ(p1, TpGuidePoint(700.0f, 610.0f));
    EXPECT_EQ(p2, TpGuidePoint(390.0f, 500.0f));
    EXPECT_EQ(p3, TpGuidePoint(1010.0f, 500.0f));
    EXPECT_EQ(p4, TpGuidePoint(700.0f, 390.0f));

    definition.recordLastPointsInfo();
    definition.onScale(2.0f);
    EXPECT_EQ(definition.getPA()->x, 100.0f);
    EXPECT_EQ(definition.getPB()->y, 700.0f);
    definition.onNonProportionChange(0.5f);
    EXPECT_EQ(definition.getPB()->y, 550.0f);
    definition.recoverPointsInfo();
    EXPECT_EQ(definition.getPA()->x, 400.0f);
    EXPECT_EQ(definition.getPB()->y, 600.0f);

    // Flattened to under a pixel: invalid.
    definition.setPB(TpGuidePoint(700.0f, 500.4f));
    EXPECT_FALSE(definition.isValid());
}
