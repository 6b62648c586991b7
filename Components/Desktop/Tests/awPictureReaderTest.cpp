#include "awPictureReader.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "awDesktopTestUtil.h"
#include "awDamagedJpegHeaders.h"
#include "awExifJpegs.h"
#include "awHarmlessJpegs.h"

using awString::IString;
using awDesktopTest::utf8;

namespace {


// A JPEG of width x height whose top half is red and bottom half blue (RGB), or grey levels
// (components 1), written with libjpeg at the best quality; with noise, RGB noise (a fixed
// sequence) instead, whose scans are about as long as the picture's bytes; with pixels, those
// (rows top first, components bytes a pixel), colour not subsampled. densityUnit and the densities go into its JFIF
// header; restartRows, when not 0, puts a restart marker after every that many rows of blocks.
std::vector<std::uint8_t> makeJpeg(int width, int height, int components, int densityUnit = 0, int xDensity = 1,
                                   int yDensity = 1, bool progressive = false, bool noise = false, int restartRows = 0,
                                   const std::vector<std::uint8_t>* pixels = nullptr)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = static_cast<UINT16>(xDensity);
    cinfo.Y_density = static_cast<UINT16>(yDensity);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    if (pixels && components == 3) {
        // Colour at full resolution: the decoder then blends no colour across block borders.
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    cinfo.restart_in_rows = restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    std::uint32_t seed = 12345;
    while (cinfo.next_scanline < cinfo.image_height) {
        const bool topHalf = cinfo.next_scanline < cinfo.image_height / 2;
        if (pixels)
            std::memcpy(row.data(), pixels->data() + std::size_t(cinfo.next_scanline) * row.size(), row.size());
        for (int x = 0; x < width && !pixels; ++x) {
            if (noise) {
                for (int c = 0; c < components; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    row[static_cast<std::size_t>(x * components + c)] = static_cast<unsigned char>(seed >> 24);
                }
                continue;
            }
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

// The four bytes of pixel (x, y) of a picture image, y counted from the bottom row.
std::vector<int> pixelAt(ilSPMemoryImg& image, int x, int y)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr()) +
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.getXsize()) + static_cast<std::size_t>(x)) * 4;
    return std::vector<int>(p, p + 4);
}

void expectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// Every picture comes back in the one layout of the system's colour images.
void expectPictureLayout(ilSPMemoryImg& image, int width, int height)
{
    EXPECT_EQ(image.resetCheck(), ilStatusOK);
    EXPECT_EQ(image.getXsize(), width);
    EXPECT_EQ(image.getYsize(), height);
    EXPECT_EQ(image.getZsize(), 1);
    EXPECT_EQ(image.getNumChans(), 4);
    EXPECT_EQ(image.getDataType(), ilUChar);
    EXPECT_EQ(image.getOrder(), ilInterleaved);
    EXPECT_EQ(image.getColorModel(), ilABGR);
    EXPECT_EQ(image.getCoordSpace(), ilLowerLeftOrigin);
    EXPECT_NE(image.getDataPtr(), nullptr);
}

}  // namespace

TEST(awPictureReader, JpegDecodesToRGBAWithBottomRowFirst)
{
    const std::vector<std::uint8_t> rgb = makeJpeg(16, 12, 3);
    aw::Reference<ilSPMemoryImg> image;
    ASSERT_TRUE(awPictureReader::readMemory(rgb.data(), rgb.size(), IString(L"mem.jpg"), image).ok());
    ASSERT_TRUE(image);
    expectPictureLayout(*image, 16, 12);
    expectNear(pixelAt(*image, 3, 1), {0, 0, 255, 255}, 8);    // near the bottom: blue
    expectNear(pixelAt(*image, 3, 10), {255, 0, 0, 255}, 8);   // near the top: red

    const std::vector<std::uint8_t> grey = makeJpeg(8, 8, 1);
    awTest::TempFolder tmp;
    awTest::writeFile(tmp / "grey.jpeg", std::string(grey.begin(), grey.end()));
    ASSERT_TRUE(awPictureReader::read(utf8(tmp / "grey.jpeg"), image).ok());
    expectPictureLayout(*image, 8, 8);
    expectNear(pixelAt(*image, 0, 0), {40, 40, 40, 255}, 3);
    expectNear(pixelAt(*image, 0, 7), {200, 200, 200, 255}, 3);
}

TEST(awPictureReader, PngColourTypesBecomeEightBitPremultipliedRGBA)
{
    aw::Reference<ilSPMemoryImg> image;
    ASSERT_TRUE(awPictureReader::read(utf8(awDesktopTest::resources() + "/palette.png"), image).ok());
    expectPictureLayout(*image, 2, 1);
    EXPECT_EQ(pixelAt(*image, 0, 0), (std::vector<int>{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*image, 1, 0), (std::vector<int>{0, 0, 0, 0}));  // palette colour (1, 2, 3) at alpha 0

    ASSERT_TRUE(awPictureReader::read(utf8(awDesktopTest::resources() + "/grey16.png"), image).ok());
    expectPictureLayout(*image, 1, 1);
    expectNear(pixelAt(*image, 0, 0), {128, 128, 128, 128}, 1);  // white at alpha 0x8080
}

// A PNG of 16 bits per sample with Adam7 interlacing opens exactly as its non-interlaced twin,
// for each colour type, with the gamma the file records, with none (sRGB) and with linear gamma.
TEST(awPictureReader, InterlacedSixteenBitPngsOpenAsTheirPlainTwins)
{
    const std::string dir = std::string(TESTDATA_DIR) + "/png16/";
    for (const char* name : {"grey", "greyalpha", "rgb", "rgba", "rgba-nogamma", "rgb-linear"}) {
        SCOPED_TRACE(name);
        aw::Reference<ilSPMemoryImg> plain, interlaced;
        ASSERT_TRUE(awPictureReader::read(utf8(dir + name + ".png"), plain).ok());
        const awUtil::Error err = awPictureReader::read(utf8(dir + name + "-adam7.png"), interlaced);
        ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
        expectPictureLayout(*interlaced, 13, 11);
        int differing = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x)
                if (pixelAt(*interlaced, x, y) != pixelAt(*plain, x, y))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
    // Cut short: refused, as any other PNG.
    const std::string whole = awTest::readFile(dir + "rgba-adam7.png");
    const std::string cut = whole.substr(0, whole.size() - 60);
    aw::Reference<ilSPMemoryImg> image;
    const awUtil::Error err = awPictureReader::readMemory(cut.data(), cut.size(), IString(L"/pictures/cut.png"), image);
    EXPECT_EQ(err.code(), awPictureReader::eDamaged);
    EXPECT_NE(std::string(err.hasMessage() ? err.message() : "").find("\"/pictures/cut.png\": "), std::string::npos);
    EXPECT_FALSE(image);
}

TEST(awPictureReader, StraightAlphaIsPremultipliedOnLoad)
{
    // The file's straight pixels are (10, 20, 30, 200), (255, 0, 0, 1), (200, 100, 50, 0) and
    // (255, 255, 255, 254); each colour channel becomes round(c * a / 255).
    aw::Reference<ilSPMemoryImg> image;
    ASSERT_TRUE(awPictureReader::read(utf8(awDesktopTest::resources() + "/alpha.png"), image).ok());
    expectPictureLayout(*image, 4, 1);
    EXPECT_EQ(pixelAt(*image, 0, 0), (std::vector<int>{8, 16, 24, 200}));
    EXPECT_EQ(pixelAt(*image, 1, 0), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(pixelAt(*image, 2, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*image, 3, 0), (std::vector<int>{254, 254, 254, 254}));
    EXPECT_EQ(image->ForceAlphaValid(), 0);  // valid premultiplied colour: nothing to repair
}

TEST(awPictureReader, ReportsTheResolutionTheFileRecords)
{
    const std::vector<std::uint8_t> jpegInch = makeJpeg(8, 8, 3, 1, 300, 150);
    const std::vector<std::uint8_t> jpegCm = makeJpeg(8, 8, 3, 2, 100, 40);
    const std::vector<std::uint8_t> jpegAspect = makeJpeg(8, 8, 3, 0, 2, 1);
    const std::string png = awTest::readFile(awDesktopTest::resources() + "/resolution.png");
    const std::string aspect = awTest::readFile(awDesktopTest::resources() + "/ratio-only.png");
    const std::string plain = awTest::readFile(awDesktopTest::resources() + "/pen.png");
    const struct { const char* name; const void* data; std::size_t size; double x, y; bool recorded; } cases[] = {
        {"PNG pHYs per metre", png.data(), png.size(), 5906 * 0.0254, 2835 * 0.0254, true},
        {"PNG pHYs aspect ratio only", aspect.data(), aspect.size(), 72.0, 72.0, false},
        {"PNG without pHYs", plain.data(), plain.size(), 72.0, 72.0, false},
        {"JFIF dots per inch", jpegInch.data(), jpegInch.size(), 300.0, 150.0, true},
        {"JFIF dots per centimetre", jpegCm.data(), jpegCm.size(), 254.0, 101.6, true},
        {"JFIF aspect ratio only", jpegAspect.data(), jpegAspect.size(), 72.0, 72.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> image;
        awPictureReader::Resolution resolution;
        resolution.x = resolution.y = -1.0;
        resolution.recorded = !c.recorded;
        ASSERT_TRUE(awPictureReader::readMemory(c.data, c.size, IString(L"x"), image, &resolution).ok());
        EXPECT_NEAR(resolution.x, c.x, 1e-9);
        EXPECT_NEAR(resolution.y, c.y, 1e-9);
        EXPECT_EQ(resolution.recorded, c.recorded);
    }
}

TEST(awPictureReader, DamagedFilesAreRejectedWithTheirReason)
{
    const std::string png = awTest::readFile(awDesktopTest::resources() + "/pen.png");
    const std::vector<std::uint8_t> jpegBytes = makeJpeg(16, 16, 3);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end());
    std::string badCrc = png;
    badCrc[29] ^= 0x55;  // inside the header chunk's CRC
    // A header claiming 40000 x 1 pixels: too wide for any picture of the system.
    std::string wide = png;
    wide[16] = 0; wide[17] = 0; wide[18] = static_cast<char>(0x9C); wide[19] = 0x40;
    const std::uint32_t crc = awDesktopTest::crc32(wide.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        wide[static_cast<std::size_t>(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
    // A progressive JPEG whose last scan is repeated until the file holds 600 scans: each repeat
    // is read as a pass over the whole picture.
    const std::vector<std::uint8_t> progressiveBytes = makeJpeg(64, 64, 3, 0, 1, 1, true);
    const std::string progressive(progressiveBytes.begin(), progressiveBytes.end());
    const std::size_t lastScan = progressive.rfind("\xFF\xDA");
    const std::size_t end = progressive.rfind("\xFF\xD9");
    ASSERT_NE(lastScan, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string manyScans = progressive.substr(0, end);
    while (manyScans.size() < progressive.size() + 600 * (end - lastScan))
        manyScans += progressive.substr(lastScan, end - lastScan);
    manyScans += "\xFF\xD9";
    // The progressive file's frame header made to claim 65296 x 65496 pixels: refused by that
    // header, before libjpeg allocates the coefficients of the whole picture (8 GB).
    std::string forgedFrame = progressive;
    const std::size_t frame = forgedFrame.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    const unsigned char claimed[4] = {0xFF, 0xD8, 0xFF, 0x10};  // height 65496, width 65296
    for (int i = 0; i < 4; ++i)
        forgedFrame[frame + 5 + static_cast<std::size_t>(i)] = static_cast<char>(claimed[i]);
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
        {"JPEG of 600 scans", manyScans, awPictureReader::eDamaged},
        {"JPEG frame of 65296 x 65496", forgedFrame, awPictureReader::eTooLarge},
    };
    const std::int32_t liveBefore = ilSPMemoryImg::sGetLiveCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> image;
        const awUtil::Error err = awPictureReader::readMemory(c.bytes.data(), c.bytes.size(), IString(L"x"), image);
        EXPECT_EQ(err.code(), c.code) << err.message();
        EXPECT_FALSE(image);
        EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), liveBefore);  // an image made before the failure is gone
    }

    aw::Reference<ilSPMemoryImg> kept(new ilSPMemoryImg(ilSize(1, 1, 1, 4), ilUChar, ilInterleaved));
    const awUtil::Error err = awPictureReader::read(IString(L"/nonexistent/pen.png"), kept);
    EXPECT_EQ(err.code(), awPictureReader::eCannotOpen);
    EXPECT_NE(std::string(err.message()).find("/nonexistent/pen.png"), std::string::npos);
    EXPECT_TRUE(kept);  // left as it was
}

// A JPEG whose data runs out or is damaged: libjpeg only warns and fills what it could not
// decode with grey, which must never pass for the picture. It is refused with the decoder's cause.
// Bytes it skips after a scan are the rest of that scan unless they are padding before the end
// marker; a warning it gives that tells nothing of the pixels' loss is still a refusal.
TEST(awPictureReader, JpegsCutShortOrDamagedInTheirScansAreRefused)
{
    const std::vector<std::uint8_t> sequentialBytes = makeJpeg(256, 192, 3, 0, 1, 1, false, true);
    const std::vector<std::uint8_t> progressiveBytes = makeJpeg(256, 192, 3, 0, 1, 1, true, true);
    const std::string sequential(sequentialBytes.begin(), sequentialBytes.end());
    const std::string progressive(progressiveBytes.begin(), progressiveBytes.end());
    const std::size_t scan = sequential.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_GT(sequential.size(), scan + 40000);
    // 4 KB in the middle of the scan overwritten with other bytes (a fixed sequence).
    std::string overwritten = sequential;
    std::uint32_t seed = 777;
    for (std::size_t i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        overwritten[scan + 20000 + i] = static_cast<char>(seed >> 24);
    }
    // The end-of-image marker lost: every row was decoded, but the file is cut short all the same.
    const std::string noEnd = sequential.substr(0, sequential.size() - 2);
    // 4 KB of the scan written twice: the decoder has every row before the data ends, and skips
    // the rest of it.
    std::string repeated = sequential;
    repeated.insert(scan + 24096, sequential, scan + 20000, 4096);
    // The scan's last 2 KB lost and zero padding before the end marker: the decoder reads on into
    // the padding, and decodes zeros as the last rows.
    const std::string lostThenPadded = noEnd.substr(0, noEnd.size() - 2048) + std::string(4096, '\0') + "\xFF\xD9";
    // Zero bytes before the first restart marker: the interval before it came from other bits
    // than it should have.
    const std::vector<std::uint8_t> restartBytes = makeJpeg(256, 192, 3, 0, 1, 1, false, true, 2);
    std::string beforeRestart(restartBytes.begin(), restartBytes.end());
    const std::size_t restart = beforeRestart.find("\xFF\xD0");
    ASSERT_NE(restart, std::string::npos);
    beforeRestart.insert(restart, 16, '\0');
    // The JFIF header replaced by an Adobe one of a colour transform libjpeg does not know: it
    // guesses the colours.
    ASSERT_EQ(sequential.compare(2, 4, std::string("\xFF\xE0\x00\x10", 4)), 0);
    const std::string adobe = sequential.substr(0, 2) + std::string("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x05", 16) +
                              sequential.substr(2 + 18);
    const struct {
        const char* name;
        std::string bytes;
        const char* cause;
    } damaged[] = {
        {"sequential cut at 30 %", sequential.substr(0, sequential.size() * 3 / 10), "Premature end"},
        {"sequential cut at 60 %", sequential.substr(0, sequential.size() * 6 / 10), "Premature end"},
        {"sequential cut at 95 %", sequential.substr(0, sequential.size() * 95 / 100), "Premature end"},
        {"sequential without its end marker", noEnd, "Premature end"},
        {"progressive cut at 60 %", progressive.substr(0, progressive.size() * 6 / 10), "Premature end"},
        {"progressive cut at 95 %", progressive.substr(0, progressive.size() * 95 / 100), "Premature end"},
        {"4 KB of the scan overwritten", overwritten, "Corrupt JPEG data"},
        {"4 KB of the scan written twice", repeated, "Corrupt JPEG data"},
        {"other bytes before the end marker", noEnd + "not padding\xFF\xD9", "extraneous bytes before marker 0xd9"},
        {"the scan's last 2 KB lost, zero padding before the end marker", lostThenPadded,
         "extraneous bytes before marker 0xd9"},
        {"zero bytes before a restart marker", beforeRestart, "extraneous bytes before marker 0xd0"},
        {"an unknown Adobe colour transform", adobe, "Unknown Adobe color transform code 5"},
    };
    const std::int32_t liveBefore = ilSPMemoryImg::sGetLiveCount();
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> image;
        const awUtil::Error err =
            awPictureReader::readMemory(c.bytes.data(), c.bytes.size(), IString(L"/pictures/cut.jpg"), image);
        EXPECT_EQ(err.code(), awPictureReader::eDamaged);
        const std::string message = err.hasMessage() ? err.message() : "";
        EXPECT_NE(message.find("\"/pictures/cut.jpg\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_FALSE(image);
        EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), liveBefore);
    }
}

// Whole files read, and so do the bytes libjpeg warns of where no pixel is (between header
// segments, zero padding before the end marker, an unknown JFIF version) and those after the end
// marker it never reads: to the whole file's pixels, for sequential and progressive files and
// files with restart markers alike.
TEST(awPictureReader, JpegsWithBytesOutsideTheirScansReadAsTheWholeFile)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } wholes[] = {
        {"sequential", makeJpeg(256, 192, 3, 0, 1, 1, false, true)},
        {"progressive", makeJpeg(256, 192, 3, 0, 1, 1, true, true)},
        {"with restart markers", makeJpeg(256, 192, 3, 0, 1, 1, false, true, 2)},
    };
    for (const auto& w : wholes) {
        SCOPED_TRACE(w.name);
        const std::string whole(w.bytes.begin(), w.bytes.end());
        aw::Reference<ilSPMemoryImg> expected;
        ASSERT_TRUE(awPictureReader::readMemory(whole.data(), whole.size(), IString(L"x"), expected).ok());
        const std::vector<awHarmlessJpegs::Variant> variants = awHarmlessJpegs::of(whole);
        ASSERT_EQ(variants.size(), 4u);
        for (const awHarmlessJpegs::Variant& v : variants) {
            SCOPED_TRACE(v.name);
            aw::Reference<ilSPMemoryImg> image;
            const awUtil::Error err = awPictureReader::readMemory(v.bytes.data(), v.bytes.size(), IString(L"x"), image);
            ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
            expectPictureLayout(*image, 256, 192);
            EXPECT_EQ(std::memcmp(image->getDataPtr(), expected->getDataPtr(), std::size_t(256) * 192 * 4), 0);
        }
    }
}

namespace {

// The offset of the first scan's data in the JPEG file bytes, its segments walked from the start
// marker (an Exif segment's embedded picture is passed over with it), and the offsets of the
// segments' markers before it.
std::size_t firstScanData(const std::string& bytes, std::vector<std::size_t>* markers = nullptr)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (markers)
            markers->push_back(at);
        const std::size_t length = std::size_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
        if (std::uint8_t(bytes[at + 1]) == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return bytes.size();
}

std::string asString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// A JPEG damaged in its header: a byte inserted in a segment pushes the segment's last byte out
// between it and the next one, and a changed segment length sends the reader into the segment's
// bytes, of an Exif thumbnail for one; libjpeg warns only of the bytes it skipped, or of nothing
// when the reader lands exactly on a marker. Each decodes to another picture than the file's (the
// thumbnail, or the file's with wrong tables), and must be refused, naming the cause.
TEST(awPictureReader, JpegsDamagedInTheirHeadersAreRefused)
{
    const std::string whole = asString(makeJpeg(320, 240, 3, 0, 1, 1, false, true));
    const std::string exif = awDamagedJpegHeaders::withExifThumbnail(whole, asString(makeJpeg(80, 60, 3)));
    aw::Reference<ilSPMemoryImg> expected, image;
    ASSERT_TRUE(awPictureReader::readMemory(whole.data(), whole.size(), IString(L"x"), expected).ok());
    // The Exif segment holds no pixel: the file with it is the whole file.
    const awUtil::Error withExif = awPictureReader::readMemory(exif.data(), exif.size(), IString(L"x"), image);
    ASSERT_TRUE(withExif.ok()) << (withExif.hasMessage() ? withExif.message() : "");
    expectPictureLayout(*image, 320, 240);
    EXPECT_EQ(std::memcmp(image->getDataPtr(), expected->getDataPtr(), std::size_t(320) * 240 * 4), 0);

    struct Case {
        std::string name;
        std::string bytes;
        const char* cause;
    };
    std::vector<Case> cases;
    const char* const causes[] = {"1 extraneous bytes before marker 0xdb", "1 extraneous bytes before marker 0xc4",
                                  "Bogus marker length", "extraneous bytes before marker", "extraneous bytes before marker",
                                  "a header segment (marker 0xe0) after the end of the image",
                                  "extraneous bytes before marker"};
    const std::vector<awDamagedJpegHeaders::Variant> variants = awDamagedJpegHeaders::of(exif);
    ASSERT_EQ(variants.size(), std::size(causes));
    for (std::size_t i = 0; i < variants.size(); ++i)
        cases.push_back({variants[i].name, variants[i].bytes, causes[i]});
    // Zero bytes between header segments are fill, unless they may be the rest of a segment the
    // pixels are decoded with: a byte inserted among the symbols of a Huffman table whose last
    // symbol is 0 pushes out that zero, and the table is read with its symbols shifted.
    const std::string progressive = asString(makeJpeg(64, 48, 3, 0, 1, 1, true, true));
    std::size_t table = progressive.find("\xFF\xC4");
    while (table != std::string::npos) {
        const std::size_t length = std::size_t(std::uint8_t(progressive[table + 2])) << 8 | std::uint8_t(progressive[table + 3]);
        if (progressive[table + 1 + length] == '\0')
            break;
        table = progressive.find("\xFF\xC4", table + 2);
    }
    ASSERT_NE(table, std::string::npos) << "no Huffman table of the progressive file ends in symbol 0";
    std::string shifted = progressive;
    shifted.insert(table + 4 + 1 + 16 + 1, 1, '\x01');  // before its second symbol
    cases.push_back({"a byte inserted in a Huffman table whose last symbol is 0", shifted, "1 extraneous bytes before marker"});
    const std::int32_t liveBefore = ilSPMemoryImg::sGetLiveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> refused;
        const awUtil::Error err =
            awPictureReader::readMemory(c.bytes.data(), c.bytes.size(), IString(L"/pictures/photo.jpg"), refused);
        EXPECT_EQ(err.code(), awPictureReader::eDamaged);
        const std::string message = err.hasMessage() ? err.message() : "";
        EXPECT_EQ(message.rfind("Cannot read \"/pictures/photo.jpg\": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_FALSE(refused);
        EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), liveBefore);
    }
}

// One byte inserted anywhere before the first scan, of any value: the file opens as the whole
// file (size and pixels) or is refused, naming the cause. Zero bytes inserted after an
// application segment and 0xFF inserted before any marker are fill, and open.
TEST(awPictureReader, JpegHeadersWithAByteInsertedOpenAsTheWholeFileOrAreRefused)
{
    const struct {
        const char* name;
        std::string bytes;
    } wholes[] = {
        {"sequential", asString(makeJpeg(64, 48, 3, 0, 1, 1, false, true))},
        {"progressive", asString(makeJpeg(64, 48, 3, 0, 1, 1, true, true))},
        {"grey", asString(makeJpeg(64, 48, 1, 0, 1, 1, false, true))},
        {"with an Exif thumbnail", awDamagedJpegHeaders::withExifThumbnail(asString(makeJpeg(64, 48, 3, 0, 1, 1, false, true)),
                                                                          asString(makeJpeg(16, 12, 3)))},
    };
    const char values[] = {'\x00', '\xFF', '\x01', '\x7F', '\xC4', '\xD9', '\xDB'};
    for (const auto& w : wholes) {
        SCOPED_TRACE(w.name);
        aw::Reference<ilSPMemoryImg> expected;
        ASSERT_TRUE(awPictureReader::readMemory(w.bytes.data(), w.bytes.size(), IString(L"x"), expected).ok());
        const std::size_t bytes = std::size_t(expected->getXsize()) * std::size_t(expected->getYsize()) * 4;
        std::vector<std::size_t> markers;
        const std::size_t scan = firstScanData(w.bytes, &markers);
        ASSERT_LT(scan, w.bytes.size());
        for (const char value : values) {
            for (std::size_t at = 0; at < scan; ++at) {
                // The same file as the byte inserted in the scan's data, which has no check.
                if (w.bytes.find_first_not_of(value, at) >= scan)
                    break;
                std::string damaged = w.bytes;
                damaged.insert(at, 1, value);
                aw::Reference<ilSPMemoryImg> image;
                const awUtil::Error err =
                    awPictureReader::readMemory(damaged.data(), damaged.size(), IString(L"/pictures/photo.jpg"), image);
                // Fill: 0xFF before any marker, zeros between an application segment (other than
                // Adobe's) and the next.
                const auto marker = std::find(markers.begin(), markers.end(), at);
                const std::uint8_t before = marker == markers.end() || marker == markers.begin()
                                                ? 0
                                                : std::uint8_t(w.bytes[*(marker - 1) + 1]);
                const bool fill = marker != markers.end() &&
                                  (value == '\xFF' || (value == '\0' && (before & 0xF0) == 0xE0 && before != 0xEE));
                if (err.ok()) {
                    const bool same = image->getXsize() == expected->getXsize() && image->getYsize() == expected->getYsize() &&
                                      std::memcmp(image->getDataPtr(), expected->getDataPtr(), bytes) == 0;
                    EXPECT_TRUE(same) << "byte " << int(std::uint8_t(value)) << " at " << at << " opens as another picture";
                    continue;
                }
                const std::string message = err.hasMessage() ? err.message() : "";
                EXPECT_TRUE(err.code() == awPictureReader::eDamaged || err.code() == awPictureReader::eUnknownFormat)
                    << message;
                // The file named, then the cause.
                const std::string name = "\"/pictures/photo.jpg\"";
                EXPECT_NE(message.find(name), std::string::npos) << message;
                EXPECT_GT(message.size(), message.find(name) + name.size() + 2) << message;
                EXPECT_FALSE(fill) << "fill at " << at << " refused: " << message;
            }
        }
    }
}

namespace {

// The upright picture of the orientation tests, 32 x 48 pixels, rows top first, R G B: a red and
// a green square over a blue and a yellow band. Its colour edges fall on the borders of JPEG's
// 16-pixel blocks, turned or not, so each block is one colour and the decoder's noise is small.
constexpr int kUprightWidth = 32, kUprightHeight = 48;
std::vector<int> uprightColour(int x, int y)
{
    if (y < 16)
        return x < 16 ? std::vector<int>{255, 0, 0} : std::vector<int>{0, 255, 0};
    return x < 16 ? std::vector<int>{0, 0, 255} : std::vector<int>{255, 255, 0};
}

// Where pixel (x, y) of a stored picture of width x height (counted from its top left) shows in
// the upright picture with the given orientation, and the upright picture's size. In the words of
// the EXIF standard: the stored picture's first row is the upright picture's top, right, bottom or
// left side, and its first column the upright picture's left, top, right or bottom side.
struct Upright {
    int x, y, width, height;
};
Upright uprightOf(int orientation, int x, int y, int width, int height)
{
    enum Side { eTop, eBottom, eLeft, eRight };
    const struct { Side row0, column0; } sides[9] = {{eTop, eLeft},    {eTop, eLeft},     {eTop, eRight},
                                                     {eBottom, eRight}, {eBottom, eLeft}, {eLeft, eTop},
                                                     {eRight, eTop},    {eRight, eBottom}, {eLeft, eBottom}};
    const Side row0 = sides[orientation].row0, column0 = sides[orientation].column0;
    // Stored row y is y rows in from the side row0; stored column x, x in from column0.
    if (row0 == eTop || row0 == eBottom)
        return {column0 == eLeft ? x : width - 1 - x, row0 == eTop ? y : height - 1 - y, width, height};
    return {row0 == eLeft ? y : height - 1 - y, column0 == eTop ? x : width - 1 - x, height, width};
}

// The pixels a camera stores for the upright picture with the given orientation, rows top first,
// R G B, and their width and height.
std::vector<std::uint8_t> storedPixels(int orientation, int& width, int& height)
{
    const bool quarterTurn = orientation >= 5;
    width = quarterTurn ? kUprightHeight : kUprightWidth;
    height = quarterTurn ? kUprightWidth : kUprightHeight;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Upright u = uprightOf(orientation, x, y, width, height);
            for (int c : uprightColour(u.x, u.y))
                pixels.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return pixels;
}

}  // namespace

// A JPEG opens as its EXIF orientation says, in either byte order, whatever the stored picture:
// the upright picture within JPEG's noise, width and height swapped back for 5 to 8, and the
// recorded resolution with them. No segment and orientation 1 leave the stored picture as it is.
TEST(awPictureReader, JpegOpensTurnedAsItsExifOrientationSays)
{
    for (int orientation = 0; orientation <= 8; ++orientation) {
        for (const bool bigEndian : {false, true}) {
            if (orientation == 0 && bigEndian)
                continue;
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? ", Motorola" : ", Intel")
                                            << (orientation == 0 ? " (no Exif segment)" : ""));
            int width = 0, height = 0;
            const std::vector<std::uint8_t> stored = storedPixels(orientation, width, height);
            const std::string plain = asString(makeJpeg(width, height, 3, 1, 300, 150, false, false, 0, &stored));
            const std::string jpeg =
                orientation == 0 ? plain : awExifJpegs::withApp1(plain, awExifJpegs::exifPayload(orientation, bigEndian));
            aw::Reference<ilSPMemoryImg> image;
            awPictureReader::Resolution resolution;
            const awUtil::Error err = awPictureReader::readMemory(jpeg.data(), jpeg.size(), IString(L"x"), image, &resolution);
            ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
            expectPictureLayout(*image, kUprightWidth, kUprightHeight);
            ASSERT_EQ(image->getXsize(), kUprightWidth);
            ASSERT_EQ(image->getYsize(), kUprightHeight);
            int differing = 0;
            for (int y = 0; y < kUprightHeight; ++y) {
                for (int x = 0; x < kUprightWidth; ++x) {
                    std::vector<int> expected = uprightColour(x, y);
                    expected.push_back(255);
                    const std::vector<int> actual = pixelAt(*image, x, kUprightHeight - 1 - y);
                    for (std::size_t c = 0; c < 4; ++c)
                        if (std::abs(actual[c] - expected[c]) > 4)
                            ++differing;
                }
            }
            EXPECT_EQ(differing, 0);
            const bool swapped = orientation >= 5;
            EXPECT_EQ(resolution.x, swapped ? 150.0 : 300.0);
            EXPECT_EQ(resolution.y, swapped ? 300.0 : 150.0);
        }
    }
    // Every stored pixel lands exactly where the standard puts it, in a picture of detail
    // everywhere whose rows and columns are no whole number of the decoder's strips and blocks.
    constexpr int kWidth = 70, kHeight = 37;
    const std::string noise = asString(makeJpeg(kWidth, kHeight, 3, 0, 1, 1, false, true));
    aw::Reference<ilSPMemoryImg> stored;
    ASSERT_TRUE(awPictureReader::readMemory(noise.data(), noise.size(), IString(L"x"), stored).ok());
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << " of " << kWidth << " x " << kHeight);
        const std::string jpeg = awExifJpegs::withApp1(noise, awExifJpegs::exifPayload(unsigned(orientation), false));
        aw::Reference<ilSPMemoryImg> image;
        ASSERT_TRUE(awPictureReader::readMemory(jpeg.data(), jpeg.size(), IString(L"x"), image).ok());
        const Upright size = uprightOf(orientation, 0, 0, kWidth, kHeight);
        ASSERT_EQ(image->getXsize(), size.width);
        ASSERT_EQ(image->getYsize(), size.height);
        int misplaced = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Upright u = uprightOf(orientation, x, y, kWidth, kHeight);
                if (pixelAt(*image, u.x, u.height - 1 - u.y) != pixelAt(*stored, x, kHeight - 1 - y))
                    ++misplaced;
            }
        }
        EXPECT_EQ(misplaced, 0);
    }
}

// Exif segments damaged or hostile: the orientation is not believed and the file opens upright,
// as the stored picture; the parse never reads past the segment (each payload sits alone in a
// heap block of its own size, for the address sanitizer).
TEST(awPictureReader, DamagedExifSegmentsOpenUpright)
{
    const std::string intel = awExifJpegs::exifPayload(6, false);
    const std::string motorola = awExifJpegs::exifPayload(6, true);
    ASSERT_EQ(intel.size(), 44u);  // "Exif\0\0", header 8, count 2, two entries 24, next offset 4
    const auto patched = [](std::string payload, std::size_t at, std::string bytes) {
        payload.replace(at, bytes.size(), bytes);
        return payload;
    };
    const std::size_t directory = 6 + 8, value = directory + 2 + 12 + 8;
    const struct {
        const char* name;
        std::string payload;
        int orientation;
    } cases[] = {
        {"sound, Intel byte order", intel, 6},
        {"sound, Motorola byte order", motorola, 6},
        {"empty", "", 1},
        {"XMP, not Exif", std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41), 1},
        {"Exif without its two zero bytes", patched(intel, 5, std::string("\x01", 1)), 1},
        {"cut after Exif", intel.substr(0, 6), 1},
        {"cut in the TIFF header", intel.substr(0, 11), 1},
        {"cut in the directory's count", intel.substr(0, directory + 1), 1},
        {"cut in the orientation entry", intel.substr(0, value + 1), 1},
        {"cut before the next directory's offset", intel.substr(0, intel.size() - 4), 1},
        {"byte order II with Motorola numbers", patched(motorola, 6, "II"), 1},
        {"byte order IM", patched(intel, 6, "IM"), 1},
        {"magic 43", patched(intel, 8, std::string("\x2B\0", 2)), 1},
        {"directory offset past the end", patched(intel, 10, std::string("\xF0\xFF\xFF\xFF", 4)), 1},
        {"directory offset 2^32 - 1", patched(intel, 10, std::string("\xFF\xFF\xFF\xFF", 4)), 1},
        {"directory offset inside the header", patched(intel, 10, std::string("\x04\0\0\0", 4)), 1},
        {"directory offset at the last byte", patched(intel, 10, std::string("\x25\0\0\0", 4)), 1},
        {"entry count 65535", patched(intel, directory, "\xFF\xFF"), 1},
        {"entry count 3, one past the end", patched(intel, directory, std::string("\x03\0", 2)), 1},
        {"entry count 0", patched(intel, directory, std::string("\0\0", 2)), 1},
        {"orientation 0", awExifJpegs::exifPayload(0, false), 1},
        {"orientation 9", awExifJpegs::exifPayload(9, true), 1},
        {"orientation 65535", awExifJpegs::exifPayload(65535, false), 1},
        {"orientation as a LONG", awExifJpegs::exifPayload(6, false, 4), 1},
        {"two orientation values", awExifJpegs::exifPayload(6, true, 3, 2), 1},
        {"orientation count 2^32 - 1", awExifJpegs::exifPayload(6, false, 3, 0xFFFFFFFFu), 1},
    };
    const std::string plain = asString(makeJpeg(32, 16, 3, 0, 1, 1, false, true));
    aw::Reference<ilSPMemoryImg> upright;
    ASSERT_TRUE(awPictureReader::readMemory(plain.data(), plain.size(), IString(L"x"), upright).ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<std::uint8_t[]> alone(new std::uint8_t[c.payload.size()]);
        std::memcpy(alone.get(), c.payload.data(), c.payload.size());
        EXPECT_EQ(awPictureReader::exifOrientation(alone.get(), c.payload.size()), c.orientation);

        const std::string jpeg = awExifJpegs::withApp1(plain, c.payload);
        aw::Reference<ilSPMemoryImg> image;
        const awUtil::Error err = awPictureReader::readMemory(jpeg.data(), jpeg.size(), IString(L"x"), image);
        ASSERT_TRUE(err.ok()) << (err.hasMessage() ? err.message() : "");
        if (c.orientation != 1) {
            EXPECT_EQ(image->getXsize(), 16);  // turned a quarter
            continue;
        }
        expectPictureLayout(*image, 32, 16);
        ASSERT_EQ(image->getXsize(), 32);
        ASSERT_EQ(image->getYsize(), 16);
        EXPECT_EQ(std::memcmp(image->getDataPtr(), upright->getDataPtr(), std::size_t(32) * 16 * 4), 0);
    }
    EXPECT_EQ(awPictureReader::exifOrientation(nullptr, 0), 1);
}
