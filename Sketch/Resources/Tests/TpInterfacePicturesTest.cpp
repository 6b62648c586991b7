// The cursor pictures: every name the canvas asks for, at twice the size for "@2x", drawn around
// the hot spot, written as PNG files that the resource reader reads back, and not rewritten
// when unchanged.

#include "TpInterfacePictures.h"

#include "awFolderResourceManager.h"
#include "awPictureReader.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

// Pairs the two scales by index, so both lists must keep the same order. The drawing itself is
// examined at scale 1 only.
TEST(TpInterfacePictures, EveryCursorAtBothScalesDrawnNearItsHotSpot)
{
    const std::vector<TpPicture> one = TpInterfacePictures::cursors(1), two = TpInterfacePictures::cursors(2);
    // The exact number has to follow when a cursor is added or removed.
    ASSERT_EQ(one.size(), 17u);
    ASSERT_EQ(two.size(), one.size());
    std::set<std::string> names;
    for (std::size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(one[i].name);
        names.insert(one[i].name);
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].name.substr(two[i].name.size() - 7), "@2x.png");
    }
    for (const char* name : {"brushCursor.png", "emptyCursor.png", "warp_rotateCursor.png", "floodfillCursor.png"})
        EXPECT_TRUE(names.count(name)) << name;

    // Something is drawn within two pixels of each hot spot, except in the empty cursor.
    const struct {
        // Positions are in scale 1 pixels, with y counting rows from the start of the pixel data.
        const char* name;
        int x, y;
    } hot[] = {{"brushCursor.png", 9, 10}, {"zoomCursor.png", 7, 7}, {"floodfillCursor.png", 5, 30},
               {"eyedropperCursor.png", 2, 12}, {"lassoCursor.png", 11, 25}};
    for (const auto& h : hot) {
        for (const TpPicture& p : one) {
            if (p.name != h.name)
                continue;
            SCOPED_TRACE(p.name);
            bool inked = false;
            // The window of up to 5 by 5 pixels is cut at the picture's edges, since a hot spot
            // can lie close to them: for the eyedropper at x 2 it covers columns 0 to 4, and for
            // the flood fill at y 30 the last row is the lower of 32 and height - 1.
            for (int y = std::max(0, h.y - 2); y <= std::min(p.height - 1, h.y + 2); ++y)
                for (int x = std::max(0, h.x - 2); x <= std::min(p.width - 1, h.x + 2); ++x)
                    inked |= (p.pixels[static_cast<std::size_t>(y) * p.width + x] >> 24) != 0;
            EXPECT_TRUE(inked);
        }
    }
    // The empty cursor is a real picture that must show nothing, so each of its pixels needs alpha
    // 0.
    for (const TpPicture& p : one) {
        if (p.name != "emptyCursor.png")
            continue;
        for (std::uint32_t px : p.pixels)
            ASSERT_EQ(px >> 24, 0u);
    }
}

// Covers three outcomes of writeAll: a first write, a repeat with nothing to change, and a target
// that cannot be a folder.
TEST(TpInterfacePictures, WrittenPicturesReadBackAndStayWhenUnchanged)
{
    awTest::TempFolder folder;
    // This subfolder is not made by the test, so writeAll has to create it.
    const std::string resources = folder.path() + "/resources";
    ASSERT_TRUE(TpInterfacePictures::writeAll(awString::IString(resources.c_str(), awString::eUTF8)).ok());
    aw::Reference<ilSPMemoryImg> image;
    ASSERT_TRUE(awPictureReader::read(awString::IString((resources + "/zoomCursor@2x.png").c_str(), awString::eUTF8),
                                      image)
                    .ok());
    EXPECT_EQ(image->getWidth(), 64);
    EXPECT_EQ(image->getHeight(), 64);

    // The file is dated back an hour before the second write. A rewrite would bring the time to
    // the present and be noticed, whereas two writes in quick succession could carry the same
    // time.
    const auto stamp = std::filesystem::last_write_time(resources + "/zoomCursor.png");
    std::filesystem::last_write_time(resources + "/zoomCursor.png", stamp - std::chrono::hours(1));
    ASSERT_TRUE(TpInterfacePictures::writeAll(awString::IString(resources.c_str(), awString::eUTF8)).ok());
    EXPECT_EQ(std::filesystem::last_write_time(resources + "/zoomCursor.png"), stamp - std::chrono::hours(1));

    // A path below a regular file cannot become a folder, so the write must fail, and with this
    // particular code.
    const std::string notAFolder = resources + "/zoomCursor.png/inside";
    EXPECT_EQ(TpInterfacePictures::writeAll(awString::IString(notAFolder.c_str(), awString::eUTF8)).code(), 2);
}

// The banner is written by the same writeAll as the cursors but is not one of the 17 they count.
TEST(TpInterfacePictures, TheAboutBoxBannerIsWrittenAtBothScales)
{
    awTest::TempFolder folder;
    ASSERT_FALSE(TpInterfacePictures::writeAll(awString::IString(folder.path().c_str(), awString::eUTF8)).failed());
    awFolderResourceManager resources(awString::IString(folder.path().c_str(), awString::eUTF8));
    aw::Reference<ilSPMemoryImg> banner = resources.loadImage(awString::IString(L"BannerLogoOEM.png"));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->getWidth(), 480);
    EXPECT_EQ(banner->getHeight(), 120);
    // The doubled picture is asked for by its full "@2x" name, with no change of the manager's
    // mode, and must be 960 wide against 480.
    aw::Reference<ilSPMemoryImg> doubled = resources.loadImage(awString::IString(L"BannerLogoOEM@2x.png"));
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->getWidth(), 960);
}
