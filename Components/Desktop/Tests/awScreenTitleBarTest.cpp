/*
 * Runs a table of window positions past the title bar check: the bar has to lie inside the visible
 * frame from top to bottom and show at least twice its height in width.
 */
#include "awScreenTitleBar.h"

#include <gtest/gtest.h>

TEST(awScreenTitleBar, ATitleBarMustBeOnTheVisibleFrameAndWideEnough)
{
    // A 1000 x 700 screen whose top 25 pixels are a menu bar; a 400 x 300 window with a 22 px title bar.
    const awRect visible{0, 25, 1000, 675};
    const awRect frame{0, 0, 400, 300};
    const struct {
        const char* name;
        int x, y;
        bool usable;
    } cases[] = {
        {"inside", 100, 100, true},
        {"top above the visible frame", 100, 10, false},
        {"top at the visible frame's top", 100, 25, true},
        {"only 40 px of it on the screen: under two title bars wide", 960, 100, false},
        {"44 px of it on the screen: two title bars", 956, 100, true},
        {"hanging below the screen by all but 20 px", 100, 680, false},
        {"entirely off the screen", 2000, 100, false},
        {"far out, no wrap-around", 2147483000, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(awScreenTitleBar::containsTitleBar(frame, 22, c.x, c.y, visible), c.usable);
    }
    // The 400 x 300 window passes at this same position, so the refusal comes from the empty frame
    // alone.
    EXPECT_FALSE(awScreenTitleBar::containsTitleBar(awRect{}, 22, 100, 100, visible)) << "no window, no frame";
}
