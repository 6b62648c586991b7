// The tool pane's pictures: the grips and backgrounds of the three looks, opaque, and each
// button's looks with ink in them, at both scales, the disabled look fainter.

#include "TpToolPanePictures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Gives the strongest alpha found, from 0 to 255. A picture with no pixels gives 0, so the
// "greater than 0" checks below fail for it as they do for a fully clear one.
std::uint32_t maxAlpha(const TpPicture& p)
{
    std::uint32_t a = 0;
    for (std::uint32_t px : p.pixels)
        a = std::max(a, px >> 24);
    return a;
}

// Stops at the first pixel that is not fully opaque. A picture with no pixels would pass, which is
// why the table check also asks for some alpha.
bool opaque(const TpPicture& p)
{
    for (std::uint32_t px : p.pixels)
        if ((px >> 24) != 255)
            return false;
    return true;
}

} // namespace

TEST(TpToolPanePictures, GripsBackgroundsAndButtonsAtBothScales)
{
    // Both lists must outlive the map below, which only points into the first of them.
    const std::vector<TpPicture> one = TpToolPanePictures::all(1), two = TpToolPanePictures::all(2);
    ASSERT_EQ(one.size(), two.size());
    std::map<std::string, const TpPicture*> byName;
    for (const TpPicture& p : one)
        byName[p.name] = &p;
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].name.substr(0, two[i].name.size() - 7) + ".png", one[i].name);
    }
    const struct {
        const char* name;
        int width, height;
        bool opaque;
    } wanted[] = {
        {"toolbar_handleL.png", 18, 44, true},
        {"toolbar_handleR_over.png", 18, 44, true},
        {"toolbar_handleL_top_over.png", 18, 44, true},
        {"toolbar_handleR_bottom.png", 18, 44, true},
        {"tool_pane_background.png", 8, 44, true},
        {"tool_pane_background_top.png", 8, 44, true},
        {"tool_pane_background_bottom.png", 8, 44, true},
        {"palette_undo_disabled.png", 40, 44, false},
        {"palette_line_press.png", 40, 44, false},
        {"palette_ferloLibrary_over.png", 40, 44, false},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(byName.count(w.name));
        const TpPicture& p = *byName[w.name];
        EXPECT_EQ(p.width, w.width);
        EXPECT_EQ(p.height, w.height);
        EXPECT_GT(maxAlpha(p), 0u);
        // A false flag makes no demand: the buttons are not required to have clear pixels, only
        // some ink.
        if (w.opaque) {
            EXPECT_TRUE(opaque(p));
        }
    }
    // The disabled look is left out because not every button has one: undo does, line does not, as
    // the check after this loop states.
    for (const std::string& base : TpToolPanePictures::buttonBases())
        for (const char* suffix : {".png", "_over.png", "_press.png"}) {
            SCOPED_TRACE(base + suffix);
            ASSERT_TRUE(byName.count(base + suffix));
            EXPECT_GT(maxAlpha(*byName[base + suffix]), 0u);
        }
    // Counted rather than indexed, since indexing would add a null entry under this name.
    EXPECT_EQ(byName.count("palette_line_disabled.png"), 0u);
    EXPECT_LT(maxAlpha(*byName["palette_undo_disabled.png"]), maxAlpha(*byName["palette_undo.png"]));
    // The looks differ where it matters: docked at the top the strip's bottom edge is open.
    EXPECT_NE(byName["tool_pane_background_top.png"]->pixels, byName["tool_pane_background.png"]->pixels);
}
