/*
 * Exercises the picture reader with JPEG data built in memory, PNG files from the test resources,
 * and bad input made by cutting or patching good bytes. The checks cover row order, conversion to
 * four 8-bit channels, the error code for each kind of failure, and what happens to the caller's
 * reference.
 */
#include "awPictureReader.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "awDesktopTestUtil.h"

using awString::IString;
using awDesktopTest::utf8;

namespace {


// A JPEG of width x height whose top half is red and bottom half blue (RGB), or grey levels
// (components 1), written with libjpeg at the best quality.
std::vector<std::uint8_t> makeJpeg(int width, int height, int components)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from null and 0 makes libjpeg allocate the buffer itself with malloc, so it is
    // released with std::free once the bytes are copied.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after,
    // because this call resets it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        // With height 16, file rows 0 to 7 are the top half and 8 to 15 the bottom half.
        const bool topHalf = cinfo.next_scanline < cinfo.image_height / 2;
        for (int x = 0; x < width; ++x) {
            if (components == 1) {
                row[static_cast<std::size_t>(x)] = topHalf ? 200 : 40;
            } else {
                row[static_cast<std::size_t>(x * 3 + 0)] = topHalf ? 255 : 0;
                row[static_cast<std::size_t>(x * 3 + 1)] = 0;
                row[static_cast<std::size_t>(x * 3 + 2)] = topHalf ? 0 : 255;
            }
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

// Compares one RGBA pixel. expected must hold four values, since it is indexed without a check; a
// tolerance of 0 asks for exact bytes, larger ones absorb JPEG loss.
void expectNear(const std::uint8_t* p, std::vector<int> expected, int tolerance)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(p[i], expected[i], tolerance) << "channel " << i;
}

}  // namespace

TEST(awPictureReader, JpegDecodesToRGBAWithBottomRowFirst)
{
    const std::vector<std::uint8_t> rgb = makeJpeg(16, 16, 3);
    aw::Reference<awRGBAPicture> picture;
    ASSERT_TRUE(awPictureReader::readMemory(rgb.data(), rgb.size(), IString(L"mem.jpg"), picture).ok());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 16);
    // Row 1 from the bottom is file row 16 - 1 - 1 = 14, in the blue half; row 14 is file row 1,
    // in the red half. Both stay clear of the colour edge, where compression blurs most.
    expectNear(picture->pixel(3, 1), {0, 0, 255, 255}, 8);    // near the bottom: blue
    expectNear(picture->pixel(3, 14), {255, 0, 0, 255}, 8);   // near the top: red

    const std::vector<std::uint8_t> grey = makeJpeg(8, 8, 1);
    awDesktopTest::TempFolder tmp;
    awDesktopTest::writeFile(tmp / "grey.jpeg", std::string(grey.begin(), grey.end()));
    // picture still holds the colour image here, so this also shows that a successful read
    // replaces an earlier picture.
    ASSERT_TRUE(awPictureReader::read(utf8(tmp / "grey.jpeg"), picture).ok());
    expectNear(picture->pixel(0, 0), {40, 40, 40, 255}, 3);
    expectNear(picture->pixel(0, 7), {200, 200, 200, 255}, 3);
}

TEST(awPictureReader, PngColourTypesBecomeEightBitRGBA)
{
    aw::Reference<awRGBAPicture> picture;
    ASSERT_TRUE(awPictureReader::read(utf8(awDesktopTest::resources() + "/palette.png"), picture).ok());
    ASSERT_EQ(picture->width, 2);
    expectNear(picture->pixel(0, 0), {200, 100, 50, 255}, 0);
    // The colour 1, 2, 3 survives under alpha 0, which shows straight alpha: premultiplying would
    // give 0, 0, 0.
    expectNear(picture->pixel(1, 0), {1, 2, 3, 0}, 0);

    ASSERT_TRUE(awPictureReader::read(utf8(awDesktopTest::resources() + "/grey16.png"), picture).ok());
    expectNear(picture->pixel(0, 0), {255, 255, 255, 128}, 1);
}

TEST(awPictureReader, DamagedFilesAreRejectedWithTheirReason)
{
    const std::string png = awDesktopTest::readFile(awDesktopTest::resources() + "/pen.png");
    const std::vector<std::uint8_t> jpegBytes = makeJpeg(16, 16, 3);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end());
    std::string badCrc = png;
    // A PNG starts with 8 signature bytes, then the header chunk's 4-byte length, 4-byte type and
    // 13 data bytes, which puts its CRC at bytes 29 to 32.
    badCrc[29] ^= 0x55;  // inside the header chunk's CRC
    // A header claiming 40000 x 1 pixels: too wide for any picture of the system.
    std::string wide = png;
    // Bytes 16 to 19 hold the width, high byte first: 0x9C40 is 40000, above the limit of 30000 a
    // side.
    wide[16] = 0; wide[17] = 0; wide[18] = static_cast<char>(0x9C); wide[19] = 0x40;
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12. It has to be right
    // here, or the file would fail as damaged before its size is looked at.
    const std::uint32_t crc = awDesktopTest::crc32(wide.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        wide[static_cast<std::size_t>(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
    // Eight bytes are enough to be taken for a PNG and three for a JPEG, so the signature-only
    // inputs reach a decoder and count as damaged, not as an unknown format.
    const struct { const char* name; std::string bytes; int code; } cases[] = {
        {"empty", "", awPictureReader::eUnknownFormat},
        {"text", "hello, world", awPictureReader::eUnknownFormat},
        {"PNG signature only", png.substr(0, 8), awPictureReader::eDamaged},
        {"PNG cut in the header", png.substr(0, 40), awPictureReader::eDamaged},
        {"PNG cut in the data", png.substr(0, png.size() - 20), awPictureReader::eDamaged},
        {"PNG with a bad checksum", badCrc, awPictureReader::eDamaged},
        {"PNG too wide", wide, awPictureReader::eTooLarge},
        {"JPEG start only", jpeg.substr(0, 3), awPictureReader::eDamaged},
        {"JPEG cut in the header", jpeg.substr(0, 100), awPictureReader::eDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<awRGBAPicture> picture;
        const awUtil::Error err = awPictureReader::readMemory(c.bytes.data(), c.bytes.size(), IString(L"x"), picture);
        EXPECT_EQ(err.code(), c.code) << err.message();
        EXPECT_FALSE(picture);
    }

    // The reference starts out set, so that a failing read which cleared it would be noticed.
    aw::Reference<awRGBAPicture> kept(new awRGBAPicture);
    const awUtil::Error err = awPictureReader::read(IString(L"/nonexistent/pen.png"), kept);
    EXPECT_EQ(err.code(), awPictureReader::eCannotOpen);
    EXPECT_NE(std::string(err.message()).find("/nonexistent/pen.png"), std::string::npos);
    EXPECT_TRUE(kept);  // left as it was
}
