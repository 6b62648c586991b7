// The colour puck: a click within the slop, the first move choosing saturation or brightness,
// steps of 1/500 a point, the heads-up value and the one commit at pen-up; the split disc.

#include "ColorTestSupport.h"

#include "TpColorIndicator.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

// Serves as both of the puck's listeners, so one object shows a whole gesture: clicks are counted,
// and passing colours and commits are kept apart in the order they came.
class RecordingPuckListeners final : public OnClickListener, public IColorChangedListener {
public:
    void onClick(TpView*) override { ++clicks; }
    void onColorChanging(const PaintColor& c) override { changing.push_back(c); }
    void onColorChanged(const PaintColor& c) override { changed.push_back(c); }
    int clicks = 0;
    std::vector<PaintColor> changing, changed;
};

class TpColorIndicatorTest : public ColorCanvasFixture {
protected:
    // The base must run first, as it installs the pictures and the heads-up display and makes the
    // canvas. The listeners are attached before setColor, and the click test still expects empty
    // lists, so setting a colour from code must not be reported.
    void SetUp() override
    {
        ColorCanvasFixture::SetUp();
        setPreferences(false, false, true);
        puck = std::make_unique<TpColorIndicator>(TpView::Position(0, 0), 1);
        puck->setOnClickListener(&listeners);
        puck->setOnColorChangedListener(&listeners);
        puck->setVisible(true);
        // Lightness is (0.5 + 0.25) / 2 and saturation (0.5 - 0.25) / (0.5 + 0.25).
        puck->setColor(PaintColor{0.5f, 0.25f, 0.25f, 1.0f}); // lightness 0.375, saturation 1/3
    }
    void TearDown() override
    {
        // The puck goes while the canvas, pictures and listeners still exist. Left to the
        // destructor it would outlive listeners, which is declared after it and so destroyed
        // first.
        puck.reset();
        setPreferences(false, false, true);
        ColorCanvasFixture::TearDown();
    }
    static void setPreferences(bool brightnessOnly, bool saturationOnly, bool both)
    {
        *awUserPreferenceBool::sCreate(L"Enable Color Brightness Only", false) = brightnessOnly;
        *awUserPreferenceBool::sCreate(L"Enable Color Saturation Only", false) = saturationOnly;
        *awUserPreferenceBool::sCreate(L"Enable Color Brightness Saturation", true) = both;
    }
    // Pen-down at the disc's centre (47, 47), then drags by the offsets from it.
    void press() { (void)puck->OnPenDown(pen(47, 47)); }
    // Offsets count from the press point, not from the last drag: dragTo(5, 20) and then
    // dragTo(15, 23) is a step of (10, 3).
    void dragTo(float dx, float dy) { (void)puck->OnPenDrag(pen(47 + dx, 47 + dy)); }

    std::unique_ptr<TpColorIndicator> puck;
    RecordingPuckListeners listeners;
};

TEST_F(TpColorIndicatorTest, APressAndReleaseWithinTheSlopIsAClick)
{
    press();
    // Both axes are at 16 together, about 22.6 points in a straight line, so the slop has to be
    // measured on each axis.
    dragTo(16, -16); // the slop is 16 at scale 1: not beyond it
    (void)puck->OnPenUp(pen(63, 31));
    EXPECT_EQ(listeners.clicks, 1);
    EXPECT_TRUE(listeners.changing.empty());
    EXPECT_TRUE(listeners.changed.empty());
    EXPECT_FALSE(puck->adjusting());
}

TEST_F(TpColorIndicatorTest, TheFirstMoveChoosesTheMode)
{
    const struct {
        float dx, dy;
        bool saturation;
    } cases[] = {{20, 5, true}, {5, 20, false}, {20, 20, false}, {-20, 5, true}};
    // A tie of 20 and 20 goes to brightness, and the sign of the movement does not matter. One
    // puck serves all the cases, so the mode must be chosen afresh after each press.
    for (const auto& c : cases) {
        press();
        dragTo(c.dx, c.dy);
        EXPECT_TRUE(puck->adjusting());
        EXPECT_EQ(puck->saturationMode(), c.saturation) << c.dx << "," << c.dy;
        EXPECT_EQ(puck->brightnessMode(), !c.saturation);
        (void)puck->OnPenUp(pen(47 + c.dx, 47 + c.dy));
    }
    EXPECT_EQ(listeners.clicks, 0) << "a drag beyond the slop never clicks";
    EXPECT_EQ(listeners.changed.size(), 4u) << "one commit at each pen-up, changed or not";
}

TEST_F(TpColorIndicatorTest, BrightnessStepsByTheLargerMovementAndCommitsAtPenUp)
{
    press();
    dragTo(5, 20); // brightness; the first step changes nothing
    const float start = puck->workingColor().lightness;
    EXPECT_NEAR(start, 0.375f, 1e-6f);
    ASSERT_FALSE(hud.texts.empty()) << "the first step already shows the value";
    // 0.375 is 37.5%, shown rounded up.
    EXPECT_EQ(hud.texts.back(), "Luminance: 38%");
    dragTo(15, 23); // (10, 3) later
    // The larger part of (10, 3) counts although it is sideways: 10 / 500 = 0.02, where 3 would
    // give 0.006.
    EXPECT_NEAR(puck->workingColor().lightness, start + 0.02f, 1e-6f);
    // Two reports for two drags: the first is sent although the lightness has not moved yet.
    EXPECT_EQ(listeners.changing.size(), 2u);
    EXPECT_TRUE(listeners.changed.empty());
    (void)puck->OnPenUp(pen(62, 70));
    ASSERT_EQ(listeners.changed.size(), 1u);
    EXPECT_EQ(listeners.changed[0], puck->currentColor());
    EXPECT_EQ(hud.hides, 1);
    EXPECT_EQ(puck->lastColor(), (PaintColor{0.5f, 0.25f, 0.25f, 1.0f}));
}

TEST_F(TpColorIndicatorTest, LightnessStaysWithinRangeAndTheHUDReadsHalfAs50)
{
    press();
    dragTo(0, 20);
    // 1980 points further down would add 3.96, so the value has to stop at 1. The 4000 points back
    // up would take off 8 and have to stop at 0.
    dragTo(0, 2000);
    EXPECT_FLOAT_EQ(puck->workingColor().lightness, 1.0f);
    EXPECT_EQ(hud.texts.back(), "Luminance: 100%");
    dragTo(0, -2000);
    EXPECT_FLOAT_EQ(puck->workingColor().lightness, 0.0f);
    EXPECT_EQ(hud.texts.back(), "Luminance: 0%");
    puck->updateHUDForBrightness(0.5f);
    EXPECT_EQ(hud.texts.back(), "Luminance: 50%");
    puck->updateHUDForSaturation(0.5f);
    EXPECT_EQ(hud.texts.back(), "Saturation: 50%");
}

TEST_F(TpColorIndicatorTest, OnlyPreferencesForceTheMode)
{
    setPreferences(true, false, false);
    press();
    // By direction alone this drag would choose saturation, and the one below brightness, so each
    // preference has to win over the movement. The puck was built under other settings and must
    // therefore read them later than that.
    dragTo(40, 0);
    EXPECT_TRUE(puck->brightnessMode());
    (void)puck->OnPenUp(pen(87, 47));
    setPreferences(false, true, false);
    press();
    dragTo(0, 40);
    EXPECT_TRUE(puck->saturationMode());
    (void)puck->OnPenUp(pen(47, 87));
}

TEST_F(TpColorIndicatorTest, SetColorWithTheShownColourChangesNothing)
{
    const PaintColor last = puck->lastColor();
    // Equal to the colour from SetUp, so it must not replace the last colour.
    puck->setColor(PaintColor{0.5f, 0.25f, 0.25f, 1.0f});
    EXPECT_EQ(puck->lastColor(), last);
}

TEST_F(TpColorIndicatorTest, TheDiscShowsTheColourAndSplitsWhileAdjusting)
{
    puck->update();
    // This reference is kept across the changes below, so the puck has to redraw into the same
    // image for the test to see them.
    aw::Reference<ilSPMemoryImg> disc = puck->getImage();
    ASSERT_TRUE(disc);
    puck->setColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
    // Opaque red: red is the lowest byte and alpha the highest.
    EXPECT_EQ(pixel(disc.get(), 47, 47), 0xFF0000FFu);
    press();
    dragTo(0, 20);
    // 100 points past the first step, so lightness rises by 0.2, from red's 0.5 to 0.7.
    dragTo(0, 120); // lighter
    // Every mask is opaque in this fixture: the adjusted colour covers the disc.
    EXPECT_NE(pixel(disc.get(), 47, 47), 0xFF0000FFu);
    EXPECT_EQ(pixel(disc.get(), 47, 47) >> 24, 0xFFu);
}

TEST_F(TpColorIndicatorTest, HitsWithin25PointsOfTheDiscCentre)
{
    // The radius is exclusive: 24 points away hits, 25 does not.
    EXPECT_TRUE(puck->onHitTest(pen(47 + 24, 47)));
    EXPECT_FALSE(puck->onHitTest(pen(47 + 25, 47)));
    puck->setVisible(false);
    EXPECT_FALSE(puck->onHitTest(pen(47, 47)));
}

// At view scale 2 the slop is 32 points: a move of 20 is still a click.
class TpColorIndicatorScale2Test : public TpColorIndicatorTest {
protected:
    // ColorCanvasFixture::SetUp calls this when it makes the canvas, so the override alone moves
    // the whole fixture to scale 2.
    float viewScale() const override { return 2.0f; }
};

TEST_F(TpColorIndicatorScale2Test, TheSlopDoublesAtScale2)
{
    press();
    dragTo(20, 0);
    EXPECT_FALSE(puck->adjusting());
    // Exactly 32 is still within the slop. Going to 33 starts the adjusting, and from then on the
    // pen-up must not count as a click.
    dragTo(32, 0);
    EXPECT_FALSE(puck->adjusting());
    dragTo(33, 0);
    EXPECT_TRUE(puck->adjusting());
    (void)puck->OnPenUp(pen(80, 47));
    EXPECT_EQ(listeners.clicks, 0);
}
