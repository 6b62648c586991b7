// The notice pane's pictures: the names and sizes its item tree asks for, at both scales; each
// shadow darkest next to the page; the title band opaque; read back by the resource manager.

#include "TpNotificationPanePictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Takes pixel coordinates, not points, so callers multiply by the scale first. Pixels are stored
// row by row with the top row first, and alpha is the top byte of each. Nothing checks the range:
// x must be below the width and y below the height.
std::uint32_t noticeAlphaAt(const TpPicture& p, int x, int y)
{
    return p.pixels[static_cast<std::size_t>(y) * p.width + x] >> 24;
}

} // namespace

TEST(TpNotificationPanePictures, EachBorderIsDarkestNextToThePage)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        std::map<std::string, TpPicture> byName;
        for (TpPicture& p : TpNotificationPanePictures::all(scale))
            byName[p.name] = std::move(p);
        const std::string at = scale == 2 ? "@2x.png" : ".png";
        // Name, size in points, and a pixel next to the page against one at the far edge.
        const struct {
            const char* base;
            int width, height;
            int nearX, nearY, farX, farY;
        } wanted[] = {
            {"notification_border_left", 14, 656, 13, 300, 0, 300},
            {"notification_border_right", 14, 656, 0, 300, 13, 300},
            {"notification_border_top", 608, 14, 300, 13, 300, 0},
            {"notification_border_bottom", 608, 14, 300, 0, 300, 13},
        };
        for (const auto& w : wanted) {
            SCOPED_TRACE(w.base);
            ASSERT_TRUE(byName.count(w.base + at));
            // Indexing the map would insert an empty picture for an unknown name, so the assertion
            // above has to come first.
            const TpPicture& p = byName[w.base + at];
            EXPECT_EQ(p.width, w.width * scale);
            EXPECT_EQ(p.height, w.height * scale);
            // The table is in points, so at scale 2 the near column 13 of the left border becomes
            // pixel 26 of 28, while a far column of 0 stays the outermost pixel.
            const std::uint32_t nearAlpha = noticeAlphaAt(p, w.nearX * scale, w.nearY * scale);
            const std::uint32_t farAlpha = noticeAlphaAt(p, w.farX * scale, w.farY * scale);
            EXPECT_GT(nearAlpha, 80u);
            EXPECT_LT(farAlpha, 10u);
        }
        ASSERT_TRUE(byName.count("gallery_title_bg" + at));
        const TpPicture& title = byName["gallery_title_bg" + at];
        EXPECT_EQ(title.width, 608 * scale);
        EXPECT_EQ(title.height, 20 * scale);
        // An assertion rather than an expectation, so a title that is not opaque stops at its
        // first bad pixel instead of reporting up to 12160 of them at scale 1.
        for (std::uint32_t px : title.pixels)
            ASSERT_EQ(px >> 24, 255u);
    }
}

TEST(TpNotificationPanePictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpNotificationPanePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    aw::Reference<ilSPMemoryImg> title = resources.loadImage(L"gallery_title_bg.png");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getWidth(), 608);
    // The name asked for stays the same without "@2x"; the mode alone selects the double-size
    // file, hence 656 points giving a height of 1312. The title above is loaded before the switch
    // and so has its plain width of 608.
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> left = resources.loadImage(L"notification_border_left.png");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->getHeight(), 1312);
}
