/*
 * Checks the picture comparison against one small 3 x 2 image held in two memory layouts: padded
 * rows top first, and tight rows bottom first. The fixture points the comparison's output folder
 * at a temporary folder, so a test can see whether PNG files were written and read them back. The
 * cases cover a match across layouts, one changed component, and input that must fail: unequal
 * sizes, rows too narrow, and references that cannot be read.
 */
#include "awTestImageCompare.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace awTestImageCompareTestLocal {

// A 3 x 2 picture, rows top first, each row padded to 16 bytes.
std::vector<std::uint8_t> paddedPicture()
{
    // Components run from 0 to 40 + 20 + 3 = 63, so the 0xEE filler in the four padding bytes of
    // each row cannot pass for picture data.
    std::vector<std::uint8_t> bytes(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                bytes[static_cast<std::size_t>(16 * y + 4 * x + c)] = static_cast<std::uint8_t>(40 * y + 10 * x + c);
    return bytes;
}

// The same picture without padding and with the bottom row first.
std::vector<std::uint8_t> bottomUpPicture()
{
    const std::vector<std::uint8_t> padded = paddedPicture();
    std::vector<std::uint8_t> bytes;
    // A row holds 3 * 4 = 12 bytes and the second starts at offset 16, so bytes 16 to 27 go first.
    bytes.insert(bytes.end(), padded.begin() + 16, padded.begin() + 28);
    bytes.insert(bytes.end(), padded.begin(), padded.begin() + 12);
    return bytes;
}

class ImageCompare : public ::testing::Test {
protected:
    awTest::TempFolder m_output;
    // Must stay declared after m_output: its initializer reads the folder's path, and destruction
    // in reverse order ends the override before the folder goes.
    awTest::ScopedEnv m_outputVariable{"VQ_TEST_OUTPUT_DIR", m_output.path().c_str()};
};

TEST_F(ImageCompare, EqualPicturesMatchWhateverTheirRowLayout)
{
    const std::vector<std::uint8_t> padded = paddedPicture();
    const std::vector<std::uint8_t> flipped = bottomUpPicture();
    EXPECT_TRUE(awTest::rgbaEqual(awTest::RgbaView{padded.data(), 3, 2, 16, false},
                                  awTest::RgbaView{flipped.data(), 3, 2, 12, true}, "same"));
    EXPECT_TRUE(m_output.entries().empty()); // nothing written for a match
}

TEST_F(ImageCompare, AMismatchNamesThePixelAndKeepsBothPicturesUpright)
{
    const std::vector<std::uint8_t> expected = paddedPicture();
    std::vector<std::uint8_t> actual = bottomUpPicture();
    actual[2 * 4 + 3] = 99; // bottom row in memory, third pixel, alpha: x 2, y 1 from the top
    const awTest::RgbaView actualView{actual.data(), 3, 2, 12, true};
    const ::testing::AssertionResult result =
        awTest::rgbaEqual(actualView, awTest::RgbaView{expected.data(), 3, 2, 16, false}, "dab");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    const std::string folder = m_output / "ImageCompare.AMismatchNamesThePixelAndKeepsBothPicturesUpright";
    EXPECT_NE(message.find("dab: 1 of 6 pixels differ; the first at x 2, y 1 from the top is (60, 61, 62, 99), "
                           "expected (60, 61, 62, 63)"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(folder), std::string::npos) << message;

    // The files hold the pictures as they are, read back top row first.
    EXPECT_TRUE(awTest::rgbaMatchesPng(actualView, folder + "/dab.actual.png", "actual file"));
    EXPECT_TRUE(awTest::rgbaMatchesPng(awTest::RgbaView{expected.data(), 3, 2, 16, false},
                                       folder + "/dab.expected.png", "expected file"));
    // The two files must differ; otherwise the checks above could pass with the same picture
    // written twice.
    EXPECT_FALSE(awTest::rgbaMatchesPng(actualView, folder + "/dab.expected.png", "against the other"));
}

TEST_F(ImageCompare, SizesAndUnreadableReferencesFail)
{
    const std::vector<std::uint8_t> picture = paddedPicture();
    // Both views are valid alone, since 16 row bytes cover either width, so the failure comes from
    // the size check.
    const ::testing::AssertionResult sizes = awTest::rgbaEqual(awTest::RgbaView{picture.data(), 3, 2, 16, false},
                                                               awTest::RgbaView{picture.data(), 2, 2, 16, false}, "s");
    ASSERT_FALSE(sizes);
    EXPECT_NE(std::string(sizes.message()).find("s: actual is 3 x 2, expected 2 x 2"), std::string::npos)
        << sizes.message();

    // Three pixels need 12 bytes per row; a stride of 8 is refused before pixels are compared.
    const ::testing::AssertionResult narrow = awTest::rgbaEqual(awTest::RgbaView{picture.data(), 3, 2, 8, false},
                                                                awTest::RgbaView{picture.data(), 3, 2, 16, false}, "n");
    EXPECT_FALSE(narrow);

    ASSERT_TRUE(awTest::writeFile(m_output / "not.png", "not a picture"));
    EXPECT_FALSE(awTest::rgbaMatchesPng(awTest::RgbaView{picture.data(), 3, 2, 16, false}, m_output / "not.png", "r"));
    awTest::RgbaPicture read;
    EXPECT_FALSE(awTest::readPng(m_output / "missing.png", read));
    EXPECT_TRUE(read.pixels.empty());
}

} // namespace awTestImageCompareTestLocal
