// The colour palette: the ring's hue table both ways, picks on the ring and in the diamond, the
// diamond's edge, the fade a tick at a time, and the composed picture.

#include "ColorTestSupport.h"

#include "TpColorPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979323846f;
} // namespace

// Counts reports instead of acting on them, so a test can tell one pick from two and see that
// nothing was reported before pen-up.
class RecordingPaletteListener final : public IColorPaletteListener {
public:
    void onColorChanged(const PaintColor& c) override { picks.push_back(c); }
    void onClose() override { ++closes; }
    std::vector<PaintColor> picks;
    int closes = 0;
};

// Each test starts with a visible palette set to black, with no picks or closes recorded yet.
// Black has no hue or saturation of its own, so whatever a ring press yields comes from the press.
class TpColorPaletteTest : public ColorCanvasFixture {
protected:
    void SetUp() override
    {
        ColorCanvasFixture::SetUp();
        palette = std::make_unique<TpColorPalette>(TpView::Position(100, 100), 2);
        palette->setColorPaletteListener(&listener);
        palette->update();
        palette->setColor(PaintColor{0.0f, 0.0f, 0.0f, 1.0f});
        palette->setVisible(true);
    }
    void TearDown() override
    {
        // The palette was given a pointer to listener, and listener is declared after it, so
        // member destruction would end the listener first. Resetting here ends the palette while
        // its listener is still alive.
        palette.reset();
        ColorCanvasFixture::TearDown();
    }
    // A pen event at (dx, dy) from the palette's centre.
    TpPenEvent fromCentre(float dx, float dy) const
    {
        // Pen events are in view coordinates, so the palette's position and its centre are both
        // added: with the palette at x 100 and the centre at 67, dx 45 becomes x 212.
        return pen(static_cast<float>(palette->getPos().x + palette->centre().x) + dx,
                   static_cast<float>(palette->getPos().y + palette->centre().y) + dy);
    }

    std::unique_ptr<TpColorPalette> palette;
    RecordingPaletteListener listener;
};

TEST(TpColorPaletteRing, HueFromAngleFollowsTheSectorTable)
{
    // Hues are not spread evenly around the ring: a quarter turn reaches 47, not 90, and a half
    // turn 117. The negative angle lies outside the table and comes back as plain degrees, -90.
    const struct {
        float angle, hue;
    } cases[] = {{0.0f, 0.0f}, {kPi / 2.0f, 47.0f}, {kPi, 117.0f}, {4.0f * kPi / 3.0f, 208.0f}, {3.0f * kPi / 2.0f, 235.0f}, {15.0f * kPi / 180.0f, 11.5f}, {-kPi / 2.0f, -90.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(TpColorPalette::getHueFromAngle(c.angle), c.hue, 1e-3f) << c.angle;
    // The inverse shows the same stretching: hue 60 sits at 120 degrees on the ring. Hue 360 is
    // outside the table and converts as plain degrees to a full turn.
    EXPECT_NEAR(TpColorPalette::getAngleFromHue(60.0f), 2.0f * kPi / 3.0f, 1e-6f);
    EXPECT_NEAR(TpColorPalette::getAngleFromHue(360.0f), 2.0f * kPi, 1e-5f) << "outside the table";
    // The round trip ties the two tables together, so changing a sector in only one of them fails
    // here.
    for (float hue : {5.0f, 40.0f, 100.0f, 200.0f, 300.0f, 350.0f})
        EXPECT_NEAR(TpColorPalette::getHueFromAngle(TpColorPalette::getAngleFromHue(hue)), hue, 1e-3f) << hue;
}

TEST_F(TpColorPaletteTest, RingPressOnBlackGivesAFullySaturatedHue)
{
    ASSERT_EQ(palette->centre().x, 67);
    EXPECT_TRUE(palette->OnPenDown(fromCentre(45, 0)));
    // The press is at angle 0, hence hue 0. Black would stay black under a change of hue alone, so
    // the press also sets saturation to 1 and lightness to 0.5.
    EXPECT_FLOAT_EQ(palette->workingColor().hue, 0.0f);
    EXPECT_FLOAT_EQ(palette->workingColor().saturation, 1.0f);
    EXPECT_FLOAT_EQ(palette->workingColor().lightness, 0.5f);
    EXPECT_TRUE(listener.picks.empty()) << "reported at pen-up";
    EXPECT_TRUE(palette->OnPenUp(fromCentre(45, 0)));
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_EQ(listener.picks[0], (PaintColor{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(TpColorPaletteTest, DiamondPicksAndItsEdge)
{
    (void)palette->OnPenDown(fromCentre(0, 0));
    // The diamond reaches 34 points from its centre along each axis. Lightness runs down the
    // picture, from 0.5 at the centre to 1 at dy 34; saturation runs to the right. At the bottom
    // corner the row is a single point, so x cannot give a saturation and 0.5 is expected.
    EXPECT_FLOAT_EQ(palette->workingColor().saturation, 0.5f);
    EXPECT_FLOAT_EQ(palette->workingColor().lightness, 0.5f);
    (void)palette->OnPenDrag(fromCentre(0, 34));
    EXPECT_FLOAT_EQ(palette->workingColor().lightness, 1.0f);
    EXPECT_FLOAT_EQ(palette->workingColor().saturation, 0.5f) << "the corner's row has no width";

    // 40 points out, 2 degrees off +x: the corner on +x; 20 degrees off: back along the ray.
    const float c = 67.0f;
    TpColorPalette::PointF out;
    const float a2 = 2.0f * kPi / 180.0f, a20 = 20.0f * kPi / 180.0f;
    // At 2 degrees the point snaps to the corner (34, 0). At 20 degrees it is pulled in along its
    // ray until |dx| + |dy| is 34, about (24.9, 9.1). A point already inside, such as (-10, 5)
    // with sum 15, is returned unchanged.
    ASSERT_TRUE(palette->fixPointIntoDiamond(TpColorPalette::PointF(c + 40 * std::cos(a2), c + 40 * std::sin(a2)), out));
    EXPECT_NEAR(out.x, c + 34.0f, 1e-4f);
    EXPECT_NEAR(out.y, c, 1e-4f);
    ASSERT_TRUE(palette->fixPointIntoDiamond(TpColorPalette::PointF(c + 40 * std::cos(a20), c + 40 * std::sin(a20)), out));
    EXPECT_NEAR(std::fabs(out.x - c) + std::fabs(out.y - c), 34.0f, 1e-4f);
    EXPECT_NEAR((out.y - c) / (out.x - c), std::tan(a20), 1e-4f);
    ASSERT_TRUE(palette->fixPointIntoDiamond(TpColorPalette::PointF(c - 10, c + 5), out));
    EXPECT_EQ(out.x, c - 10);

    // A drag far outside is kept in the diamond.
    (void)palette->OnPenDrag(fromCentre(40 * std::cos(a2), 40 * std::sin(a2)));
    EXPECT_NEAR(palette->workingColor().lightness, 0.5f, 1e-6f);
    EXPECT_NEAR(palette->workingColor().saturation, 1.0f, 1e-6f);
}

TEST_F(TpColorPaletteTest, AHueDragThroughTheCentreKeepsTheHue)
{
    (void)palette->OnPenDown(fromCentre(0, 45));
    const float hue = palette->workingColor().hue;
    EXPECT_FLOAT_EQ(hue, 47.0f);
    (void)palette->OnPenDrag(fromCentre(0, 0));
    // The centre has no direction, so no angle can be taken there; the last hue, 47, must survive
    // rather than turn into 0 or NaN.
    EXPECT_FLOAT_EQ(palette->workingColor().hue, hue);
    EXPECT_FALSE(std::isnan(palette->workingColor().hue));
    (void)palette->OnPenDrag(fromCentre(-30, 0)); // anywhere, not only on the ring
    // This point is inside the diamond, yet it sets the hue of a half turn: the part pressed first
    // owns the drag until pen-up.
    EXPECT_FLOAT_EQ(palette->workingColor().hue, 117.0f);
}

// The point (20, 20) has |dx| + |dy| = 40, beyond the diamond's 34, and is about 28 points out,
// short of the ring.
TEST_F(TpColorPaletteTest, APressOutsideRingAndDiamondPicksNothing)
{
    (void)palette->OnPenDown(fromCentre(20, 20));
    (void)palette->OnPenUp(fromCentre(20, 20));
    EXPECT_TRUE(listener.picks.empty());
}

TEST_F(TpColorPaletteTest, FadesAfterAQuarterSecondAndHidesAtThe41stTick)
{
    EXPECT_FALSE(palette->OnPenMoveInAir(fromCentre(80, 0)));
    ASSERT_TRUE(palette->fadeTimerRunning());
    int tick = 0;
    // The limit of 100 turns a fade that never ends into a failed tick count instead of a hang.
    while (palette->visible() && tick < 100) {
        palette->onFadingTimer();
        ++tick;
        if (tick == 24) {
            EXPECT_TRUE(palette->pickButton()->visible());
            EXPECT_FLOAT_EQ(palette->fadeOpacity(), 1.0f);
        }
        if (tick == 30) {
            EXPECT_FALSE(palette->pickButton()->visible());
            EXPECT_LT(palette->fadeOpacity(), 1.0f);
        }
    }
    EXPECT_EQ(tick, 41);
    EXPECT_EQ(listener.closes, 1);
    EXPECT_FALSE(palette->fadeTimerRunning());
    // The elapsed time must return to zero, or the next fade would start part of the way through.
    EXPECT_EQ(palette->fadeTime(), 0.0f);
}

TEST_F(TpColorPaletteTest, ComingBackInsideStopsTheFade)
{
    // Twenty ticks stop in the opaque wait, thirty in the visible fade with the pick button
    // already hidden. The second round also shows that counting restarts: 20 + 30 would pass the
    // 41 ticks that hide the palette.
    for (int stop : {20, 30}) {
        SCOPED_TRACE(stop);
        (void)palette->OnPenMoveInAir(fromCentre(80, 0));
        for (int i = 0; i < stop; ++i)
            palette->onFadingTimer();
        EXPECT_TRUE(palette->OnPenMoveInAir(fromCentre(10, 0)));
        EXPECT_FLOAT_EQ(palette->fadeOpacity(), 1.0f);
        EXPECT_FALSE(palette->fadeTimerRunning());
        EXPECT_TRUE(palette->pickButton()->visible());
        EXPECT_TRUE(palette->visible());
    }
    // Out and straight back before the first tick: the fade does not run on under the pen.
    (void)palette->OnPenMoveInAir(fromCentre(80, 0));
    (void)palette->OnPenMoveInAir(fromCentre(10, 0));
    EXPECT_FALSE(palette->fadeTimerRunning());
    EXPECT_EQ(listener.closes, 0);
}

TEST_F(TpColorPaletteTest, LosingFocusHidesOnlyWhileFading)
{
    palette->onLoseFocus();
    EXPECT_TRUE(palette->visible());
    (void)palette->OnPenMoveInAir(fromCentre(80, 0));
    // One tick is still in the opaque wait, which already counts as fading, so losing focus closes
    // the palette and reports it once.
    palette->onFadingTimer();
    palette->onLoseFocus();
    EXPECT_FALSE(palette->visible());
    EXPECT_EQ(listener.closes, 1);
    EXPECT_FALSE(palette->fadeTimerRunning());
}

TEST_F(TpColorPaletteTest, ComposesTheSwatchAndTheDiamondInTheirColours)
{
    // The pointer is taken before the colour changes and read afterwards, so the palette has to
    // redraw into this same image. Packed pixels hold red in the lowest byte and blue in the
    // third: 0xFFFF0000 is opaque blue.
    ilSPMemoryImg* composed = palette->composedImage();
    ASSERT_NE(composed, nullptr);
    ASSERT_EQ(composed->getWidth(), 135);
    palette->setColor(PaintColor{0.0f, 0.0f, 1.0f, 1.0f}); // blue: hue 240
    // The diamond's fill (every mask is opaque, so the last layer drawn covers the picture away
    // from the indicator marks): hue 240 at full saturation.
    EXPECT_EQ(pixel(composed, 2, 2), 0xFFFF0000u);
    // During a pick the swatches split but the diamond still covers them in this fixture.
    (void)palette->OnPenDown(fromCentre(45, 0));
    EXPECT_EQ(pixel(composed, 2, 2), 0xFF0000FFu) << "hue 0";
}

TEST_F(TpColorPaletteTest, MissingPicturesLeaveNothingToCompose)
{
    palette.reset();
    // Set before the new palette is built, so that it finds no pictures from the start. Its size,
    // hit areas and picks must work without them.
    pictures.missing = true;
    palette = std::make_unique<TpColorPalette>(TpView::Position(100, 100), 2);
    palette->setColorPaletteListener(&listener);
    palette->update();
    palette->setColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(palette->composedImage(), nullptr);
    EXPECT_EQ(palette->getWidth(), 135);
    palette->setVisible(true);
    EXPECT_TRUE(palette->OnPenDown(fromCentre(45, 0)));
    EXPECT_TRUE(palette->OnPenUp(fromCentre(45, 0)));
    EXPECT_EQ(listener.picks.size(), 1u);
}
