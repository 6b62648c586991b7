// The guide handle pictures: every name the handles load, with its "_over" variant, 42 points at
// both scales, a disc with its sign, lit when over; written as files the resource manager reads.

#include "TpFrenchCurveTables.h"
#include "TpGuidePictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {
// Reads the pixel at a point given from the picture's centre, in points, with y upwards. 21 is
// half of the 42 point side, and y is subtracted because rows run downwards. At scale 2, (-12, -9)
// gives column 9 * 2 = 18 and row 30 * 2 = 60, so index 60 * 84 + 18 = 5058. There is no bounds
// check: x must be at least -21 and below 21, y above -21 and at most 21.
std::uint32_t guidePixel(const TpPicture& p, int scale, float x, float y)
{
    const int px = static_cast<int>((21.0f + x) * static_cast<float>(scale));
    const int py = static_cast<int>((21.0f - y) * static_cast<float>(scale));
    return p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)];
}
// Compares bits 16 to 23 with the low byte. The margin of 40 keeps greys and faint tints out: 200
// against 150 passes, 200 against 170 does not.
bool blue(std::uint32_t pixel) { return ((pixel >> 16) & 0xFF) > (pixel & 0xFF) + 40; }
} // namespace

// Samples three spots of each handle instead of comparing whole pictures, so small changes to the
// drawing do not break the test.
TEST(TpGuidePictures, EveryHandlePictureAtBothScalesWithItsLitVariant)
{
    const char* names[] = {"Ellipse_Drag_Handle", "Ellipse_Rotate_Handle", "Ruler_Handle",
                           "Ellipse_Handle",      "Ellipse_NP_Handle",     "French_Curve_Handle1",
                           "French_Curve_Handle2", "French_Curve_Handle3", "French_Curve_Flip",
                           "CloseTool"};
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Owns the pictures, which are moved out of the temporary vector; the key is read from
        // p.name before the move assignment takes the name away.
        std::map<std::string, TpPicture> byName;
        for (TpPicture& p : TpGuidePictures::all(scale))
            byName[p.name] = std::move(p);
        // Ten names, each plain and lit, so an extra or repeated picture fails here.
        EXPECT_EQ(byName.size(), 20u);
        const std::string at = scale == 2 ? "@2x.png" : ".png";
        for (const char* name : names) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(byName.count(name + at));
            ASSERT_TRUE(byName.count(std::string(name) + "_over" + at));
            const TpPicture& plain = byName[name + at];
            const TpPicture& over = byName[std::string(name) + "_over" + at];
            EXPECT_EQ(plain.width, 42 * scale);
            EXPECT_EQ(plain.height, 42 * scale);
            // Half a point inside the top left corner: pixel (0, 0) at scale 1 and (1, 1) at scale
            // 2. The whole value must be 0, colour bytes as well as alpha.
            EXPECT_EQ(guidePixel(plain, scale, -20.5f, 20.5f), 0u) << "the corner is clear";
            EXPECT_NE(guidePixel(plain, scale, 0, -16.5f) >> 24, 0u) << "the rim is drawn";
            // This spot is 15 points from the centre (12 and 9 as the sides), inside the rim
            // sampled at 16.5, so it shows the disc's own colour.
            EXPECT_FALSE(blue(guidePixel(plain, scale, -12, -9)));
            EXPECT_TRUE(blue(guidePixel(over, scale, -12, -9)));
        }
        // The three curves' pictures differ.
        EXPECT_NE(byName["French_Curve_Handle1" + at].pixels, byName["French_Curve_Handle2" + at].pixels);
        EXPECT_NE(byName["French_Curve_Handle2" + at].pixels, byName["French_Curve_Handle3" + at].pixels);
    }
}

// Loads the same kind of handle in both modes, then two larger guide pictures that are not among
// the handles.
TEST(TpGuidePictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpGuidePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    aw::Reference<ilSPMemoryImg> close = resources.loadImage(L"CloseTool_over.png");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->getWidth(), 42);
    // The mode decides the file behind a plain name: 42 wide before this call, 84 after it. It is
    // set back below before the other pictures are measured.
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> large = resources.loadImage(L"Ruler_Handle.png");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->getWidth(), 84);
    resources.setHDMode(eNormalResolution);
    aw::Reference<ilSPMemoryImg> slice = resources.loadImage(L"ruler_slice.png");
    aw::Reference<ilSPMemoryImg> ellipse = resources.loadImage(L"ellipse.png");
    ASSERT_TRUE(slice);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->getWidth(), 1300);
}

TEST(TpGuidePictures, TheFrenchCurveTemplatesLieOnTheirCurvesWhenLoaded)
{
    // Written, then loaded as the curve renderer loads them (row 0 at the bottom): each curve's
    // edge, at its default scale about the picture's centre, runs along the painted band; a
    // picture upside down or off centre would leave the asymmetric curves' edge in the empty.
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpGuidePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    const wchar_t* names[3] = {L"french_curve_1.png", L"french_curve_2.png", L"french_curve_3.png"};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        aw::Reference<ilSPMemoryImg> picture = resources.loadImage(names[index]);
        ASSERT_TRUE(picture);
        const int w = picture->getWidth(), h = picture->getHeight();
        const auto* pixels = static_cast<const std::uint32_t*>(picture->getDataPtr());
        // Brings the table's outline to the size of the picture, so one outline unit times this
        // scale is a distance in pixels.
        const double scale = TpFrenchCurveTables::stock(index).defaultScale;
        EXPECT_NEAR(h, 608.83, 16.0) << "the curve's height at its default scale, and a small border";
        // Takes a point from the picture's centre and tells whether its pixel has any alpha.
        // std::floor matters at the low edges: -0.3 becomes -1 and is rejected, where a plain cast
        // would give 0 and read the first column.
        auto painted = [&](double x, double y) {
            const int i = static_cast<int>(std::floor(x + w * 0.5)), j = static_cast<int>(std::floor(y + h * 0.5));
            if (i < 0 || j < 0 || i >= w || j >= h)
                return false;
            return (pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)] >> 24) != 0;
        };
        // The outline is a flat list of x and y in turn, so 2000 points make 4000 numbers and the
        // loop below steps by two.
        const std::vector<double> outline = TpFrenchCurveTables::outline(index, 2000);
        ASSERT_EQ(outline.size(), 4000u);
        int near = 0;
        for (std::size_t k = 0; k < outline.size(); k += 2) {
            const double x = outline[k] * scale, y = outline[k + 1] * scale;
            // The edge may fall just beside the band, so the 5 by 5 pixels around the point are
            // searched, up to the first hit.
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                for (int dx = -2; dx <= 2 && !hit; ++dx)
                    hit = painted(x + dx, y + dy);
            near += hit ? 1 : 0;
        }
        // Leaves room for 10 misses in 2000 points.
        EXPECT_GE(near, 1990);
        // A picture painted all over would pass the count above; the clear first and last pixels
        // rule that out.
        EXPECT_FALSE(painted(-w * 0.5 + 0.5, -h * 0.5 + 0.5)) << "the corners stay clear";
        EXPECT_FALSE(painted(w * 0.5 - 0.5, h * 0.5 - 0.5));
    }
}
