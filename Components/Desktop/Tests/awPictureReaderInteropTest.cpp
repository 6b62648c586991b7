// Our JPEG reading against Debian's ImageMagick, which reads a file that libjpeg warns of to the
// pixels it decodes. Labelled interop; needs /usr/bin/convert (scripts/deps.sh installs it) and
// fails without it.
#include "awExifJpegs.h"
#include "awHarmlessJpegs.h"
#include "awPictureReader.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ImageMagick's pixels of the JPEG file at path, 8-bit R G B, top row first; empty when it read
// none. It warns on standard error of what libjpeg warns of.
std::string imageMagickPixels(const std::string& path)
{
    const std::string out = path + ".rgb";
    std::remove(out.c_str());
    (void)std::system(("/usr/bin/convert '" + path + "' -depth 8 'rgb:" + out + "' 2>/dev/null").c_str());
    return awTest::readFile(out);
}

// How many colour channels of image (bottom row first, RGBA) differ from ImageMagick's pixels of
// the same size (top row first, RGB).
int channelsDiffering(ilSPMemoryImg& image, const std::string& expected)
{
    const int width = image.getXsize(), height = image.getYsize();
    const auto* ours = static_cast<const unsigned char*>(image.getDataPtr());
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < 3; ++i)
                if (ours[((height - 1 - y) * width + x) * 4 + i] !=
                    static_cast<unsigned char>(expected[std::size_t((y * width + x) * 3 + i)]))
                    ++differing;
    return differing;
}

}  // namespace

// A picture ImageMagick wrote, sequential and progressive, and each of its variants whose extra
// bytes hold no pixel: each reads to exactly the pixels ImageMagick reads from the whole file (and
// ImageMagick reads each variant to those pixels too).
TEST(awPictureReaderInterop, JpegsWithBytesOutsideTheirScansReadAsImageMagickReadsTheWholeFile)
{
    constexpr int kWidth = 96, kHeight = 64;
    awTest::TempFolder dir;
    const std::string whole = dir / "whole.jpg";
    const std::string variant = dir / "variant.jpg";
    for (const char* interlace : {"None", "JPEG"}) {
        SCOPED_TRACE(interlace);
        // Detail in every block: a plasma of a fixed seed.
        ASSERT_EQ(std::system(("/usr/bin/convert -seed 5 -size 96x64 plasma:fractal -interlace " + std::string(interlace) +
                               " -quality 90 '" + whole + "'")
                                  .c_str()),
                  0);
        const std::string expected = imageMagickPixels(whole);
        ASSERT_EQ(expected.size(), std::size_t(kWidth) * kHeight * 3);
        const std::string bytes = awTest::readFile(whole);
        std::vector<awHarmlessJpegs::Variant> cases = awHarmlessJpegs::of(bytes);
        ASSERT_EQ(cases.size(), 4u);
        cases.insert(cases.begin(), {"the whole file", bytes});
        for (const awHarmlessJpegs::Variant& c : cases) {
            SCOPED_TRACE(c.name);
            aw::Reference<ilSPMemoryImg> image;
            const awUtil::Error err = awPictureReader::readMemory(c.bytes.data(), c.bytes.size(), awString::IString(L"x"), image);
            ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
            ASSERT_EQ(image->getXsize(), kWidth);
            ASSERT_EQ(image->getYsize(), kHeight);
            EXPECT_EQ(channelsDiffering(*image, expected), 0);
            ASSERT_TRUE(awTest::writeFile(variant, c.bytes));
            EXPECT_TRUE(imageMagickPixels(variant) == expected);
        }
    }
}

// A JPEG of each of the eight Exif orientations, in both byte orders, opens exactly as
// ImageMagick's -auto-orient shows it: the same size and the same pixels.
TEST(awPictureReaderInterop, JpegsOpenTurnedAsImageMagickAutoOrientsThem)
{
    // No whole number of the decoder's strips and blocks of rows and columns.
    constexpr int kWidth = 70, kHeight = 37;
    awTest::TempFolder dir;
    const std::string stored = dir / "stored.jpg";
    const std::string oriented = dir / "oriented.jpg";
    ASSERT_EQ(std::system(("/usr/bin/convert -seed 5 -size 70x37 plasma:fractal -quality 90 '" + stored + "'").c_str()), 0);
    const std::string bytes = awTest::readFile(stored);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? ", Motorola" : ", Intel"));
            const std::string jpeg = awExifJpegs::withApp1(bytes, awExifJpegs::exifPayload(unsigned(orientation), bigEndian));
            ASSERT_TRUE(awTest::writeFile(oriented, jpeg));
            const std::string out = oriented + ".rgb";
            std::remove(out.c_str());
            ASSERT_EQ(std::system(("/usr/bin/convert '" + oriented + "' -auto-orient -depth 8 'rgb:" + out + "'").c_str()), 0);
            const std::string expected = awTest::readFile(out);
            const int width = orientation >= 5 ? kHeight : kWidth, height = orientation >= 5 ? kWidth : kHeight;
            ASSERT_EQ(expected.size(), std::size_t(width) * height * 3);
            aw::Reference<ilSPMemoryImg> image;
            const awUtil::Error err = awPictureReader::readMemory(jpeg.data(), jpeg.size(), awString::IString(L"x"), image);
            ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
            ASSERT_EQ(image->getXsize(), width);
            ASSERT_EQ(image->getYsize(), height);
            EXPECT_EQ(channelsDiffering(*image, expected), 0);
        }
    }
}
