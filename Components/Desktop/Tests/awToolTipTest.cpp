/*
 * Steps a tool tip through its states without real time passing. A request such as show() makes
 * the tip arm a timer on the fake host; fire() then plays the time-out by calling back into the
 * tip, which moves to its next state and drives the host's window. The tests compare the tip's
 * state with what the host recorded. The tip keeps calling the host it was built with, so each
 * test declares the host first and it is destroyed last.
 */
#include "awToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the tip asks of its window and timer; the test plays the timer by hand.
class FakeHost : public awToolTipHost {
public:
    void startTimer(double seconds, bool repeating) override
    {
        // One timer is modelled: a new start replaces the interval and mode of the one before.
        armed = true;
        interval = seconds;
        this->repeating = repeating;
        // Keeps every start, so a test can tell a request that re-armed the timer from one that
        // did nothing.
        timers.push_back(seconds);
    }
    void stopTimer() override { armed = false; }
    void pointerLocation(double& x, double& y) override { x = px; y = py; }
    bool screenFrameAt(double x, double y, awToolTipRect& frame) override
    {
        // The right and bottom edges are outside: x 1000 is off a screen 1000 wide. The caller's
        // frame is then left untouched.
        if (x < screen.x || y < screen.y || x >= screen.x + screen.width || y >= screen.y + screen.height)
            return false;
        frame = screen;
        return true;
    }
    void setText(const awString::IString& text, double& width, double& height) override
    {
        // A made-up font of 7 points a character gives exact widths: ten characters measure 70,
        // and the tip's own 5 make the 75 expected below.
        width = 7.0 * text.length();
        height = 14.0;
    }
    void setWindowFrame(const awToolTipRect& f, bool redraw) override
    {
        frame = f;
        redraws += redraw ? 1 : 0;
    }
    // The starting alpha stays out of alphas, which therefore lists only later changes such as
    // fade steps.
    void showWindow(double a) override { visible = true; alpha = a; }
    void setWindowAlpha(double a) override { alpha = a; alphas.push_back(a); }
    void closeWindow() override { visible = false; }

    // Lets the armed timer run out once.
    void fire(awToolTip& tip)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(armed) << "no timer armed";
        // Disarm before the callback: the tip may start its next timer inside timerFired(), and
        // clearing the flag afterwards would lose that one.
        if (!repeating)
            armed = false;
        tip.timerFired();
    }

    double px = 100, py = 100;
    awToolTipRect screen{0, 0, 1000, 800};
    awToolTipRect frame;
    bool armed = false, repeating = false, visible = false;
    double interval = 0, alpha = 0;
    int redraws = 0;
    std::vector<double> timers, alphas;
};

}  // namespace

TEST(awToolTip, HideBeforeTheShowDelayMeansNeverShown)
{
    FakeHost host;
    awToolTip tip(host);
    tip.setText(awString::IString(L"Brush size"));
    tip.show();
    EXPECT_EQ(tip.state(), awToolTip::eWaitingToShow);
    EXPECT_DOUBLE_EQ(host.interval, 1.5);
    tip.show();  // still waiting: nothing new
    EXPECT_EQ(host.timers.size(), 1u);
    tip.hide();
    EXPECT_EQ(tip.state(), awToolTip::eHidden);
    EXPECT_FALSE(host.armed);
    EXPECT_FALSE(host.visible);
}

TEST(awToolTip, LeftAloneItFadesAfterIdleAndHideDelayThenCloses)
{
    FakeHost host;
    awToolTip tip(host);
    tip.setText(awString::IString(L"Eraser"));
    tip.show();
    host.fire(tip);  // show delay over
    EXPECT_EQ(tip.state(), awToolTip::eShown);
    EXPECT_TRUE(host.visible);
    EXPECT_DOUBLE_EQ(host.alpha, 0.9);
    EXPECT_DOUBLE_EQ(host.interval, 2.0);  // idle time-out
    host.fire(tip);
    EXPECT_EQ(tip.state(), awToolTip::eWaitingToHide);
    EXPECT_DOUBLE_EQ(host.interval, 0.5);  // then the hide delay: 2.5 s in all
    host.fire(tip);
    EXPECT_EQ(tip.state(), awToolTip::eFading);
    EXPECT_TRUE(host.repeating);
    EXPECT_DOUBLE_EQ(host.interval, 1.0 / 30.0);
    int steps = 0;
    // The cap of 20 ends the loop even if the tip never leaves the fading state.
    while (tip.state() == awToolTip::eFading && steps < 20) {
        host.fire(tip);
        ++steps;
    }
    // Eight visible steps (0.8 down to 0.1), and the ninth closes.
    EXPECT_EQ(steps, 9);
    // Nine firings but eight alphas: the last one closes the window without setting an alpha of 0.
    ASSERT_EQ(host.alphas.size(), 8u);
    EXPECT_NEAR(host.alphas.front(), 0.8, 1e-9);
    EXPECT_NEAR(host.alphas.back(), 0.1, 1e-9);
    EXPECT_EQ(tip.state(), awToolTip::eHidden);
    EXPECT_FALSE(host.visible);
    EXPECT_FALSE(host.armed);
}

TEST(awToolTip, TipWithoutFadingClosesAfterTheHideDelay)
{
    FakeHost host;
    awToolTip tip(host);
    tip.setFadesWhenHidden(false);
    tip.setShowDelay(0.1);
    tip.show();
    host.fire(tip);
    tip.hide();
    EXPECT_EQ(tip.state(), awToolTip::eWaitingToHide);
    tip.show();  // the pointer came back: shown again at once
    EXPECT_EQ(tip.state(), awToolTip::eShown);
    // The return to shown dropped the earlier hide, so a new one has to start the delay again
    // before the timer can close the tip.
    tip.hide();
    host.fire(tip);
    EXPECT_EQ(tip.state(), awToolTip::eHidden);
    EXPECT_FALSE(host.visible);
}

TEST(awToolTip, RequestsInEveryState)
{
    // The table of what show, hide and fade do in each state.
    FakeHost host;
    awToolTip tip(host);
    tip.fade();
    tip.hide();
    EXPECT_EQ(tip.state(), awToolTip::eHidden);
    EXPECT_TRUE(host.timers.empty());
    tip.show();
    tip.fade();  // waiting to show: starts fading
    EXPECT_EQ(tip.state(), awToolTip::eFading);
    tip.fade();  // already fading: nothing
    EXPECT_EQ(tip.state(), awToolTip::eFading);
    tip.hide();
    EXPECT_EQ(tip.state(), awToolTip::eFading);
    tip.show();  // fading: shown again at full alpha
    EXPECT_EQ(tip.state(), awToolTip::eShown);
    EXPECT_DOUBLE_EQ(host.alpha, 0.9);
    tip.fade();
    EXPECT_EQ(tip.state(), awToolTip::eFading);
}

TEST(awToolTip, PlacementStaysOnScreen)
{
    // Near the right edge 980 + 75 passes 1000, so the tip moves left to 921. Near the bottom 780
    // + 16 + 14 = 810 passes 800, so it flips above the pointer to 750. With no screen under the
    // pointer nothing is clamped.
    const struct {
        const char* name;
        double px, py;
        double x, y;  // expected top-left corner; the tip is 75 x 14 points
    } cases[] = {
        {"below the pointer", 100, 100, 100, 116},
        {"near the right edge", 980, 100, 1000 - 4 - 75, 116},
        {"near the left edge", 1, 100, 4, 116},
        {"near the bottom edge", 100, 780, 100, 780 - 16 - 14},
        {"off every screen", 2000, 2000, 2000, 2016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        awToolTip tip(host);
        tip.setText(awString::IString(L"Ten chars!"));
        host.px = c.px;
        host.py = c.py;
        tip.show();
        host.fire(tip);
        EXPECT_DOUBLE_EQ(host.frame.x, c.x);
        EXPECT_DOUBLE_EQ(host.frame.y, c.y);
        EXPECT_DOUBLE_EQ(host.frame.width, 75.0);
        EXPECT_DOUBLE_EQ(host.frame.height, 14.0);
    }
}

TEST(awToolTip, NewTextKeepsTheTopRightCornerOfAShownTip)
{
    FakeHost host;
    awToolTip tip(host);
    tip.setText(awString::IString(L"abc"));  // 21 + 5 wide
    EXPECT_EQ(host.redraws, 0);
    tip.show();
    host.fire(tip);
    const double right = host.frame.x + host.frame.width;
    const double top = host.frame.y;
    // Eight characters make 56 + 5 = 61 points. The right edge stays at 100 + 26 = 126, so the
    // left one moves from 100 to 65.
    tip.setText(awString::IString(L"abcdefgh"));
    EXPECT_DOUBLE_EQ(host.frame.width, 61.0);
    EXPECT_DOUBLE_EQ(host.frame.x + host.frame.width, right);
    EXPECT_DOUBLE_EQ(host.frame.y, top);
    EXPECT_EQ(host.redraws, 1);
}
