#include "FlatHostileFiles.h"
#include "awExifJpegs.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awLayeredTiffIO.h"
#include "awOSFilename.h"
#include "awQuickTimeImageIO.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Px = std::vector<int>;

std::string fixture(const char* name) { return std::string(TESTDATA_DIR) + "/flat/" + name; }
awString::IString wide(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }

// Pixel (x, y) of a picture, y counted from the bottom row.
Px at(ilSPMemoryImg& image, int x, int y)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr()) + (std::size_t(y) * std::size_t(image.getXsize()) + std::size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool premultipliedValid(ilSPMemoryImg& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr());
    for (int i = 0; i < image.getXsize() * image.getYsize(); ++i, p += 4)
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3])
            return false;
    return true;
}

aw::Reference<ilSPMemoryImg> picture(int w, int h, const std::vector<Px>& pixelsBottomFirst)
{
    aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (const Px& px : pixelsBottomFirst)
        for (int c : px)
            *p++ = std::uint8_t(c);
    return image;
}

// The straight R G B A values a PNG file holds, top row first (libpng, not our reader).
std::vector<std::uint8_t> pngStraight(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> out;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return out;
    png.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr))
        out.clear();
    return out;
}

} // namespace

TEST(awQuickTimeImageIO, ReadsEveryKindBottomRowFirstAndPremultiplied)
{
    const Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
        black{0, 0, 0, 255}, clear{0, 0, 0, 0}, halfRed{128, 0, 0, 128}, grey{128, 128, 128, 255};
    struct Case {
        const char* file;
        std::vector<Px> bottom;  // the bottom row, -1 where the file kind cannot say exactly
    };
    const Px any{-1, -1, -1, -1};
    const Case cases[] = {
        {"rgba.png", {black, clear, halfRed, grey}},
        {"rgba.tif", {black, clear, halfRed, grey}},
        {"rgba32.bmp", {black, clear, halfRed, grey}},
        {"rgb24.bmp", {black, black, red, grey}},
        {"opaque.gif", {black, black, red, grey}},
        {"clear.gif", {black, clear, any, grey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        awFileMetadata metadata;
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture(c.file)), &metadata);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getXsize(), 4);
        ASSERT_EQ(image->getYsize(), 2);
        EXPECT_EQ(at(*image, 0, 1), red);
        EXPECT_EQ(at(*image, 1, 1), green);
        EXPECT_EQ(at(*image, 2, 1), blue);
        EXPECT_EQ(at(*image, 3, 1), white);
        for (int x = 0; x < 4; ++x) {
            if (c.bottom[std::size_t(x)] != any) {
                EXPECT_EQ(at(*image, x, 0), c.bottom[std::size_t(x)]) << "x " << x;
            }
        }
        EXPECT_TRUE(premultipliedValid(*image));
        EXPECT_EQ(metadata.resolutionUnit, 2);
        EXPECT_EQ(metadata.layerCount, 0);
        metadata.FreeData();
    }
    // A grey PNG: equal colour channels, opaque.
    aw::Reference<ilSPMemoryImg> greyImage = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture("grey.png")), nullptr);
    ASSERT_TRUE(greyImage);
    for (int x = 0; x < 4; ++x) {
        const Px p = at(*greyImage, x, 1);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_EQ(p[3], 255);
    }
    // A 24-bit JPEG: opaque, its colour within the codec's error, its density in the metadata.
    awFileMetadata metadata;
    aw::Reference<ilSPMemoryImg> jpeg = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture("solid.jpg")), &metadata);
    ASSERT_TRUE(jpeg);
    const Px p = at(*jpeg, 3, 3);
    EXPECT_NEAR(p[0], 200, 2);
    EXPECT_NEAR(p[1], 100, 2);
    EXPECT_NEAR(p[2], 50, 2);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(metadata.xResolution, 150.0);
    // 100 pixels per centimetre read as pixels per inch.
    ASSERT_TRUE(awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture("cm100.png")), &metadata));
    EXPECT_NEAR(metadata.xResolution, 254.0, 0.01);
    metadata.FreeData();
}

TEST(awQuickTimeImageIO, RefusesWhatItCannotReadExactly)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(awTest::writeFile(dir / "notes.png", "just some text, not a picture\n"));
    ASSERT_TRUE(awTest::writeFile(dir / "cut.png", awTest::readFile(fixture("rgba.png")).substr(0, 60)));
    // One byte of the pixels changed: the pixel chunk's sum no longer matches.
    std::string changed = awTest::readFile(fixture("rgba.png"));
    const std::size_t pixels = changed.find("IDAT");
    ASSERT_NE(pixels, std::string::npos);
    changed[pixels + 6] = static_cast<char>(changed[pixels + 6] ^ 0x5a);
    ASSERT_TRUE(awTest::writeFile(dir / "changed.png", changed));
    for (const std::string& path :
         {fixture("rgba16.tif"), fixture("planar.tif"), dir / "notes.png", dir / "cut.png", dir / "missing.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(awQuickTimeImageIO::toIlSPMemoryImg(wide(path), nullptr));
    }
    // No size read is a failure, not 0 by 0.
    awQuickTimeImageIO format;
    int w = -5, h = -5;
    EXPECT_FALSE(format.getFlattenedImageSize(awOS::Filename(wide(dir / "notes.png")), w, h));
    EXPECT_EQ(w, -5);
    for (const char* name : {"rgba.png", "solid.jpg", "rgb24.bmp", "clear.gif", "rgba.tif"}) {
        SCOPED_TRACE(name);
        w = h = 0;
        EXPECT_TRUE(format.getFlattenedImageSize(awOS::Filename(wide(fixture(name))), w, h));
        EXPECT_EQ(w, std::string(name) == "solid.jpg" ? 8 : 4);
    }
    awFileMetadata metadata;
    EXPECT_TRUE(format.getFileMetadata(awOS::Filename(wide(fixture("rgba.png"))), metadata));
    EXPECT_EQ(metadata.layerCount, 1);
    EXPECT_EQ(metadata.height, 2);
    // A PNG cut short or changed in its pixels has a sound header but no size either: an open
    // refuses it on that alone, as reading it would.
    for (const char* name : {"cut.png", "changed.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(awQuickTimeImageIO::toIlSPMemoryImg(wide(dir / name), nullptr));
        EXPECT_FALSE(format.getFileMetadata(awOS::Filename(wide(dir / name)), metadata));
        EXPECT_FALSE(format.getFlattenedImageSize(awOS::Filename(wide(dir / name)), w, h));
    }
}

// PNG files of 16 bits per sample, of every colour type, open as the 8-bit file made from the same
// picture does, byte for byte; one that records no gamma is sRGB as well, not linear (which would
// open it lighter: grey 128 as 186).
TEST(awQuickTimeImageIO, SixteenBitPngsOpenAsTheirEightBitTwins)
{
    struct Case {
        const char* file;
        const char* twin;
    };
    const Case cases[] = {
        {"rgba16.png", "rgba.png"},           {"rgba16-nogamma.png", "rgba.png"}, {"rgb16.png", "rgb24.bmp"},
        {"grey16.png", "grey.png"},           {"greyalpha16.png", "greyalpha.png"},
    };
    awQuickTimeImageIO format;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        awFileMetadata metadata;
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture(c.file)), &metadata);
        aw::Reference<ilSPMemoryImg> twin = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture(c.twin)), nullptr);
        ASSERT_TRUE(image);
        ASSERT_TRUE(twin);
        ASSERT_EQ(image->getXsize(), 4);
        ASSERT_EQ(image->getYsize(), 2);
        ASSERT_EQ(twin->getXsize(), 4);
        ASSERT_EQ(twin->getYsize(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(at(*image, x, y), at(*twin, x, y)) << "x " << x << " y " << y;
        EXPECT_EQ(metadata.resolutionUnit, 2);
        metadata.FreeData();
        int w = 0, h = 0;
        EXPECT_TRUE(format.getFlattenedImageSize(awOS::Filename(wide(fixture(c.file))), w, h));
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 2);
    }
    // The values themselves, where the twins could agree on a wrong picture: grey with alpha
    // 128 premultiplied, the grey of pure red, opaque mid-grey.
    aw::Reference<ilSPMemoryImg> greyAlpha = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture("greyalpha16.png")), nullptr);
    ASSERT_TRUE(greyAlpha);
    EXPECT_EQ(at(*greyAlpha, 0, 1), (Px{54, 54, 54, 255}));
    EXPECT_EQ(at(*greyAlpha, 1, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(*greyAlpha, 2, 0), (Px{27, 27, 27, 128}));
    aw::Reference<ilSPMemoryImg> noGamma = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture("rgba16-nogamma.png")), nullptr);
    ASSERT_TRUE(noGamma);
    EXPECT_EQ(at(*noGamma, 3, 0), (Px{128, 128, 128, 255}));
    EXPECT_EQ(at(*noGamma, 2, 0), (Px{128, 0, 0, 128}));
}

// Run-length BMPs as ImageMagick (RLE8: runs and ends of rows) and GIMP (RLE8 and RLE4: pixels as
// they are too, in a longer header) write them open as the uncompressed BMP and the PNG of the
// same picture.
TEST(awQuickTimeImageIO, RunLengthBmpsOpenAsTheirUncompressedTwins)
{
    struct Case {
        const char* file;
        const char* twins[2];
    };
    const Case cases[] = {
        {"rle8.bmp", {"palette4.bmp", "rle-source6.png"}},
        {"rle4-gimp.bmp", {"palette4.bmp", "rle-source6.png"}},
        {"rle8-gimp.bmp", {"palette8.bmp", "rle-source40.png"}},
    };
    awQuickTimeImageIO format;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture(c.file)), nullptr);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getXsize(), 23);
        ASSERT_EQ(image->getYsize(), 9);
        for (const char* twinName : c.twins) {
            SCOPED_TRACE(twinName);
            aw::Reference<ilSPMemoryImg> twin = awQuickTimeImageIO::toIlSPMemoryImg(wide(fixture(twinName)), nullptr);
            ASSERT_TRUE(twin);
            ASSERT_EQ(twin->getXsize(), 23);
            ASSERT_EQ(twin->getYsize(), 9);
            int differing = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 23; ++x)
                    differing += at(*image, x, y) != at(*twin, x, y);
            EXPECT_EQ(differing, 0);
        }
        int w = 0, h = 0;
        EXPECT_TRUE(format.getFlattenedImageSize(awOS::Filename(wide(fixture(c.file))), w, h));
        EXPECT_EQ(w, 23);
        EXPECT_EQ(h, 9);
    }
}

// Each kind of run-length code paints where it says; what the codes pass over takes palette
// entry 0, opaque.
TEST(awQuickTimeImageIO, RunLengthCodesPaintWhereTheySay)
{
    awTest::TempFolder dir;
    for (const flatHostile::RunLengthCase& c : flatHostile::runLengthCodes()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(awTest::writeFile(dir / "codes.bmp", c.file));
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(dir / "codes.bmp"), nullptr);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getYsize(), int(c.rows.size()));
        ASSERT_EQ(image->getXsize(), int(c.rows[0].size()));
        for (int y = 0; y < image->getYsize(); ++y)
            for (int x = 0; x < image->getXsize(); ++x) {
                const int index = std::stoi(c.rows[std::size_t(y)].substr(std::size_t(x), 1), nullptr, 16);
                EXPECT_EQ(at(*image, x, y), (Px{index, 255 - index, 0, 255})) << "x " << x << " y " << y;
            }
    }
}

// Each damaged file fails (or, where a good picture is there, opens) without reading past its
// bytes and without allocating or decoding more than its picture.
TEST(awQuickTimeImageIO, DamagedFilesFailWithinTheirBytes)
{
    awTest::TempFolder dir;
    awQuickTimeImageIO format;
    for (const flatHostile::Case& c : flatHostile::damagedFlatPictures()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = dir / "damaged";
        ASSERT_TRUE(awTest::writeFile(path, c.bytes));
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(path), nullptr);
        EXPECT_EQ(static_cast<bool>(image), c.opens);
        int w = 0, h = 0;
        const bool sized = format.getFlattenedImageSize(awOS::Filename(wide(path)), w, h);
        // What opens has a size: an open is never refused on a header that reads. A frame header
        // damaged before its components has none, so that the decoder names the damage.
        if (c.opens) {
            EXPECT_TRUE(sized);
        }
        if (std::string(c.name).find("frame header") != std::string::npos) {
            EXPECT_FALSE(sized) << w << " x " << h;
        }
    }
}

// An open reads the file whole before it lets the drawing shown go: each damaged picture is
// refused by that read, with a message that names the file (and, where the decoder tells one,
// the cause); what opens is read whole.
TEST(awQuickTimeImageIO, TheReadBeforeAnOpenRefusesEveryDamagedPicture)
{
    awTest::TempFolder dir;
    awImageFileManager manager;
    for (const flatHostile::Case& c : flatHostile::damagedFlatPictures()) {
        SCOPED_TRACE(c.name);
        // Typed by its first bytes, as a file without a suffix is.
        const std::string path = dir / "picture";
        ASSERT_TRUE(awTest::writeFile(path, c.bytes));
        awImageFileRead read;
        EXPECT_EQ(manager.readImageFile(awOS::Filename(wide(path)), read, nullptr), c.opens);
        if (c.opens) {
            EXPECT_TRUE(read.picture.composite);
            continue;
        }
        EXPECT_FALSE(read.picture.composite);
        const std::string message = manager.lastError().hasMessage() ? manager.lastError().message() : "";
        EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
        const std::string name = c.name;
        if (name.find("JPEG cut") != std::string::npos || name.find("end marker") != std::string::npos) {
            EXPECT_NE(message.find("Premature end of JPEG file"), std::string::npos) << message;
        }
        if (name.find("Exif length exactly") != std::string::npos) {
            EXPECT_NE(message.find("after the end of the image"), std::string::npos) << message;
        }
        if (name.find("directory first cut") != std::string::npos) {
            EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
        }
        // The layered format leaves such a file to the flattened read, whose cause is told.
        if (name.find("JPEG-compressed TIFF") != std::string::npos) {
            EXPECT_NE(message.find("its picture's data is cut short or damaged"), std::string::npos) << message;
        }
    }
}

// A JPEG-compressed TIFF is the flattened read's: the layered format declines it without a word,
// the size an open asks first is the flattened format's (upright), and the file opens as one
// picture, by the read before an open, by the open into a stack's read and by an added image's.
// A kind the flattened read refuses, and a damaged file, are refused with the cause named, by the
// read and by the question an open asks when the header is refused.
TEST(awQuickTimeImageIO, JpegCompressedTiffsOpenThroughTheFlattenedRead)
{
    awImageFileManager manager;
    awTest::TempFolder dir;
    const auto jpegTiff = [](const char* name) { return std::string(TESTDATA_DIR) + "/jpeg/" + name; };
    for (const char* name : {"ycbcr-tiles.tif", "rgb-strips-orient6.tif"}) {
        SCOPED_TRACE(name);
        const awOS::Filename file(wide(jpegTiff(name)));
        awFileMetadata metadata;
        EXPECT_FALSE(awLayeredTiffIO::Instance_()->getFileMetadata(file, metadata));
        ASSERT_TRUE(manager.getFileMetadata(file, metadata));
        EXPECT_EQ(metadata.width, 97);
        EXPECT_EQ(metadata.height, 61);
        EXPECT_EQ(metadata.layerCount, 1);
        metadata.FreeData();
        awImageFileRead read;
        ASSERT_TRUE(manager.readImageFile(file, read, nullptr));
        EXPECT_FALSE(read.layers);
        EXPECT_FALSE(read.layersUnreadable);
        ASSERT_TRUE(read.picture.composite);
        EXPECT_EQ(read.picture.composite->getXsize(), 97);
        EXPECT_EQ(read.picture.composite->getYsize(), 61);
        EXPECT_TRUE(manager.whyUnreadable(file).ok());
        awString::CString type;
        aw::Reference<ilSPMemoryImg> added = manager.openFlattenedImageFile(file, type, nullptr);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->getXsize(), 97);
        // Opaque: the RGBA reader fills alpha.
        EXPECT_EQ(at(*added, 0, 0)[3], 255);
        EXPECT_EQ(at(*added, 96, 60)[3], 255);
    }
    const std::string damaged = dir / "damaged.tif";
    ASSERT_TRUE(awTest::writeFile(damaged, flatHostile::withDamagedFirstStrip(awTest::readFile(jpegTiff("ycbcr-strips.tif")), true)));
    struct Refused {
        std::string path;
        std::string cause;
    } refused[] = {
        {jpegTiff("rgb-planes.tif"), "Cannot open \"" + jpegTiff("rgb-planes.tif") +
                                        "\": JPEG-compressed TIFF pictures stored in separate planes are not read"},
        {damaged, "Cannot read \"" + damaged + "\": its picture's data is cut short or damaged (Corrupt JPEG data"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        const awOS::Filename file(wide(r.path));
        awImageFileRead read;
        EXPECT_FALSE(manager.readImageFile(file, read, nullptr));
        EXPECT_FALSE(read.picture.composite);
        const std::string message = manager.lastError().hasMessage() ? manager.lastError().message() : "";
        EXPECT_EQ(message.substr(0, r.cause.size()), r.cause);
        const awUtil::Error why = manager.whyUnreadable(file);
        EXPECT_EQ(std::string(why.hasMessage() ? why.message() : "").substr(0, r.cause.size()), r.cause);
    }
}

// Only the first frame of a GIF is read, interlaced or not, at its place on the screen.
TEST(awQuickTimeImageIO, GifReadsTheFirstFrameOnly)
{
    // Eight rows of colour indices 0 to 7 in a 1 x 8 frame at (1, 0) of a 2 x 8 screen; the
    // interlaced file holds rows 0, 4, 2, 6, 1, 3, 5, 7 in that order.
    std::vector<std::string> rows, interlacedRows;
    for (int y = 0; y < 8; ++y)
        rows.push_back(std::string(1, char(y)));
    for (int y : {0, 4, 2, 6, 1, 3, 5, 7})
        interlacedRows.push_back(rows[std::size_t(y)]);
    const std::string second = flatHostile::gifFrame(0, 0, 2, 8, std::vector<std::string>(8, std::string(2, '\x07')));
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "rows in order");
        awTest::TempFolder dir;
        const std::string first = flatHostile::gifFrame(1, 0, 1, 8, interlaced ? interlacedRows : rows, interlaced);
        ASSERT_TRUE(awTest::writeFile(dir / "a.gif", flatHostile::gifFile(2, 8, {first, second}, 8)));
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(dir / "a.gif"), nullptr);
        ASSERT_TRUE(image);
        for (int y = 0; y < 8; ++y) {
            // Screen row y is picture row 7 - y; table entry i is (i, 255 - i, 0).
            EXPECT_EQ(at(*image, 1, 7 - y), (Px{y, 255 - y, 0, 255})) << "row " << y;
            EXPECT_EQ(at(*image, 0, 7 - y), (Px{0, 0, 0, 0})) << "row " << y;
        }
    }
}

TEST(awQuickTimeImageIO, UnpremultipliesIntoAScratchRow)
{
    const std::uint8_t src[] = {64, 64, 64, 128, 10, 0, 0, 0, 200, 100, 0, 255, 3, 2, 1, 1};
    std::uint8_t dst[16];
    awQuickTimeImageIO::unpremultiplyRow(src, dst, 4);
    EXPECT_EQ((std::vector<int>(dst, dst + 16)), (std::vector<int>{128, 128, 128, 128, 0, 0, 0, 0, 200, 100, 0, 255, 255, 255, 255, 1}));
}

TEST(awQuickTimeImageIO, SavesLeaveThePictureAndRoundTrip)
{
    // Bottom row: alpha 128 with colour 64, alpha 0 with colour (10, 0, 0); top row opaque.
    const std::vector<Px> pixels = {{64, 64, 64, 128}, {10, 0, 0, 0}, {12, 34, 56, 255}, {255, 255, 255, 255}};
    struct Case {
        std::uint32_t type;
        const char* name;
    };
    for (const Case c : {Case{awQuickTimeImageIO::eTypePNG, "a.png"}, Case{awQuickTimeImageIO::eTypeTIFF, "a.tiff"},
                         Case{awQuickTimeImageIO::eTypeBMP, "a.bmp"}}) {
        SCOPED_TRACE(c.name);
        awTest::TempFolder dir;
        aw::Reference<ilSPMemoryImg> image = picture(2, 2, pixels);
        const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(image->getDataPtr()),
                                               static_cast<std::uint8_t*>(image->getDataPtr()) + 16);
        ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(dir / c.name), *image, c.type, nullptr, nullptr));
        EXPECT_EQ(0, std::memcmp(before.data(), image->getDataPtr(), 16));
        aw::Reference<ilSPMemoryImg> back = awQuickTimeImageIO::toIlSPMemoryImg(wide(dir / c.name), nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(at(*back, 0, 1), (Px{12, 34, 56, 255}));
        EXPECT_EQ(at(*back, 1, 1), (Px{255, 255, 255, 255}));
        const Px half = at(*back, 0, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(half[std::size_t(k)], pixels[0][std::size_t(k)], 1);
        EXPECT_EQ(at(*back, 1, 0), (Px{0, 0, 0, 0}));
    }
    // What the PNG holds: straight colour 128 at alpha 128, and nothing where alpha is 0.
    awTest::TempFolder dir;
    aw::Reference<ilSPMemoryImg> image = picture(2, 2, pixels);
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(dir / "s.png"), *image, awQuickTimeImageIO::eTypePNG, nullptr, nullptr));
    const std::vector<std::uint8_t> straight = pngStraight(dir / "s.png");
    ASSERT_EQ(straight.size(), 16u);
    EXPECT_EQ((std::vector<int>(straight.begin() + 8, straight.end())), (std::vector<int>{128, 128, 128, 128, 0, 0, 0, 0}));
}

TEST(awQuickTimeImageIO, ResolutionReachesEachFormatsDensityField)
{
    awTest::TempFolder dir;
    aw::Reference<ilSPMemoryImg> image = picture(1, 1, {{1, 2, 3, 255}});
    awFileMetadata metadata;
    metadata.xResolution = metadata.yResolution = 100.0;
    metadata.resolutionUnit = 3;  // per centimetre: 254 per inch
    for (std::uint32_t type : {awQuickTimeImageIO::eTypePNG, awQuickTimeImageIO::eTypeJPEG, awQuickTimeImageIO::eTypeTIFF,
                               awQuickTimeImageIO::eTypeBMP})
        ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(dir / std::to_string(type)), *image, type, nullptr, &metadata));
    const std::string png = awTest::readFile(dir / std::to_string(awQuickTimeImageIO::eTypePNG));
    const std::size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    auto be32 = [](const std::string& s, std::size_t at) {
        return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
    };
    EXPECT_EQ(be32(png, phys + 4), 10000u);  // pixels per metre
    EXPECT_EQ(png[phys + 12], 1);
    const std::string jpeg = awTest::readFile(dir / std::to_string(awQuickTimeImageIO::eTypeJPEG));
    const std::size_t jfif = jpeg.find("JFIF");
    ASSERT_NE(jfif, std::string::npos);
    EXPECT_EQ(jpeg[jfif + 7], 1);  // dots per inch
    EXPECT_EQ((std::uint8_t(jpeg[jfif + 8]) << 8) | std::uint8_t(jpeg[jfif + 9]), 254);
    const std::string bmp = awTest::readFile(dir / std::to_string(awQuickTimeImageIO::eTypeBMP));
    ASSERT_GT(bmp.size(), 46u);
    EXPECT_EQ(std::uint8_t(bmp[38]) | std::uint8_t(bmp[39]) << 8, 10000);
    TIFF* tif = TIFFOpen((dir / std::to_string(awQuickTimeImageIO::eTypeTIFF)).c_str(), "r");
    ASSERT_TRUE(tif);
    float xr = 0;
    std::uint16_t unit = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr));
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit));
    TIFFClose(tif);
    EXPECT_FLOAT_EQ(xr, 254.0f);
    EXPECT_EQ(unit, RESUNIT_INCH);
    metadata.FreeData();
}

TEST(awQuickTimeImageIO, FailedSavesAnswerFalseAndLeaveNothing)
{
    awTest::TempFolder dir;
    aw::Reference<ilSPMemoryImg> image = picture(1, 1, {{1, 2, 3, 255}});
    EXPECT_FALSE(awQuickTimeImageIO::saveImage(wide(dir / "missing/a.png"), *image, awQuickTimeImageIO::eTypePNG, nullptr, nullptr));
    EXPECT_FALSE(awQuickTimeImageIO::saveImage(wide(dir / "a.gif"), *image, 0x47494666 /* 'GIFf' */, nullptr, nullptr));
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_TRUE(awQuickTimeImageIO::hasExportSettingsDialog(awQuickTimeImageIO::eTypeJPEG));
    EXPECT_TRUE(awQuickTimeImageIO::hasExportSettingsDialog(awQuickTimeImageIO::eTypePNG));
    EXPECT_FALSE(awQuickTimeImageIO::hasExportSettingsDialog(awQuickTimeImageIO::eTypeBMP));
}

// A JPEG whose Exif orientation turns it a quarter: its size from the header and its picture come
// turned, with the resolution; a save as JPEG, PNG or TIFF holds the turned picture and no Exif
// segment, so that it reopens the same and never turns twice.
TEST(awQuickTimeImageIO, ExifOrientationTurnsAJpegAndASaveKeepsItTurned)
{
    awTest::TempFolder dir;
    // The stored picture, 32 x 16: a red block left of a blue one. Orientation 6 shows the stored
    // first row as the right side and the first column as the top: red over blue, 16 x 32.
    std::vector<Px> stored;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            stored.push_back(x < 16 ? Px{255, 0, 0, 255} : Px{0, 0, 255, 255});
    awFileMetadata density;
    density.xResolution = 300.0;
    density.yResolution = 150.0;
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(dir / "stored.jpg"), *picture(32, 16, stored), awQuickTimeImageIO::eTypeJPEG,
                                              nullptr, &density));
    const std::string photo = dir / "photo.jpg";
    ASSERT_TRUE(awTest::writeFile(photo, awExifJpegs::withApp1(awTest::readFile(dir / "stored.jpg"),
                                                               awExifJpegs::exifPayload(6, true))));

    const auto expectTurned = [](const std::string& path, bool jfifDensity) {
        SCOPED_TRACE(path);
        int w = 0, h = 0;
        EXPECT_TRUE(awQuickTimeImageIO::getImageDimension(wide(path), w, h));
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 32);
        awFileMetadata metadata;
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(path), &metadata);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getXsize(), 16);
        ASSERT_EQ(image->getYsize(), 32);
        const Px top = at(*image, 8, 24), bottom = at(*image, 8, 8);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(top[c], (Px{255, 0, 0, 255})[c], 6) << "channel " << c;
            EXPECT_NEAR(bottom[c], (Px{0, 0, 255, 255})[c], 6) << "channel " << c;
        }
        if (jfifDensity) {
            EXPECT_EQ(metadata.xResolution, 150.0);
            EXPECT_EQ(metadata.yResolution, 300.0);
        }
        metadata.FreeData();
    };
    expectTurned(photo, true);

    awFileMetadata metadata;
    aw::Reference<ilSPMemoryImg> opened = awQuickTimeImageIO::toIlSPMemoryImg(wide(photo), &metadata);
    ASSERT_TRUE(opened);
    for (const auto& [type, name] : {std::pair{awQuickTimeImageIO::eTypeJPEG, "saved.jpg"},
                                     std::pair{awQuickTimeImageIO::eTypePNG, "saved.png"},
                                     std::pair{awQuickTimeImageIO::eTypeTIFF, "saved.tiff"}}) {
        ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(dir / name), *opened, type, nullptr, &metadata));
        expectTurned(dir / name, type == awQuickTimeImageIO::eTypeJPEG);
    }
    EXPECT_EQ(awTest::readFile(dir / "saved.jpg").find("Exif"), std::string::npos);
    metadata.FreeData();
}
