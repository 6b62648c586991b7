// Our BMPs against Debian's ImageMagick: what we save with transparent parts it reads with their
// alpha, and run-length codes it reads to the pixels we read; TIFFs of every orientation open as
// its -auto-orient shows them; JPEG-compressed TIFFs open as it reads them. Labelled interop; needs
// /usr/bin/convert and /usr/bin/identify (scripts/deps.sh installs them) and fails without them.
#include "FlatHostileFiles.h"
#include "TiffOrientationFiles.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awLayeredTiffIO.h"
#include "awOSFilename.h"
#include "awQuickTimeImageIO.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

awString::IString wide(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }

// ImageMagick's pixels of the file at path, 8-bit `map` ("rgb" or "rgba"), top row first; empty
// when it read none. It warns on standard error of files that end early, and reads them all the
// same.
std::string imageMagickPixels(const std::string& path, const std::string& map)
{
    const std::string out = path + "." + map;
    std::remove(out.c_str());
    (void)std::system(("/usr/bin/convert '" + path + "' -depth 8 '" + map + ":" + out + "' 2>/dev/null").c_str());
    return awTest::readFile(out);
}

// What ImageMagick says of the file's alpha: "True" or "False".
std::string imageMagickHasAlpha(const std::string& path)
{
    const std::string out = path + ".alpha";
    (void)std::system(("/usr/bin/identify -format %A '" + path + "' > '" + out + "' 2>/dev/null").c_str());
    return awTest::readFile(out);
}

int le16(const std::string& s, std::size_t at) { return std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8; }
std::uint32_t le32(const std::string& s, std::size_t at) { return std::uint32_t(le16(s, at)) | std::uint32_t(le16(s, at + 2)) << 16; }

}  // namespace

// A picture with transparent and half-transparent pixels is saved as 32 bits with an alpha mask,
// its colour straight; an opaque one as 24 bits. ImageMagick reads each to the values saved, and
// so does our reader (premultiplied again).
TEST(awQuickTimeImageIOInterop, TransparentBmpsKeepTheirAlphaInImageMagick)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> premultiplied;  // 3 x 2, bottom row first
        std::vector<std::uint8_t> straight;       // what ImageMagick reads, top row first
        int bits;
        const char* alpha;
    };
    const Case cases[] = {
        {"transparent",
         {64, 64, 64, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 200, 0, 200, 255, 0, 0, 255, 1, 1, 1, 1},
         {0, 255, 0, 200, 255, 0, 0, 255, 255, 255, 255, 1, 128, 128, 128, 128, 0, 0, 0, 0, 10, 20, 30, 255},
         32,
         "True"},
        {"opaque",
         {64, 64, 64, 255, 0, 0, 0, 255, 10, 20, 30, 255, 0, 200, 0, 255, 255, 0, 0, 255, 1, 1, 1, 255},
         {0, 200, 0, 255, 255, 0, 0, 255, 1, 1, 1, 255, 64, 64, 64, 255, 0, 0, 0, 255, 10, 20, 30, 255},
         24,
         "False"},
    };
    awTest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved);
        std::copy(c.premultiplied.begin(), c.premultiplied.end(), static_cast<std::uint8_t*>(image->getDataPtr()));
        const std::string path = dir / (std::string(c.name) + ".bmp");
        ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(path), *image, awQuickTimeImageIO::eTypeBMP, nullptr, nullptr));
        const std::string file = awTest::readFile(path);
        ASSERT_GT(file.size(), 54u);
        EXPECT_EQ(le16(file, 28), c.bits);
        if (c.bits == 32) {
            EXPECT_EQ(le32(file, 30), 3u);  // bit fields
            EXPECT_EQ(le32(file, 54 + 12), 0xFF000000u);  // the alpha mask
        }
        EXPECT_EQ(imageMagickHasAlpha(path), c.alpha);
        const std::string pixels = imageMagickPixels(path, "rgba");
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), c.straight);
        aw::Reference<ilSPMemoryImg> back = awQuickTimeImageIO::toIlSPMemoryImg(wide(path), nullptr);
        ASSERT_TRUE(back);
        const auto* ours = static_cast<const std::uint8_t*>(back->getDataPtr());
        for (std::size_t i = 0; i < c.premultiplied.size(); ++i)
            EXPECT_NEAR(ours[i], c.premultiplied[i], 1) << "byte " << i;
    }
}

// Each hand-made run-length stream, every kind of code, reads here as ImageMagick reads it: the
// pixels the codes pass over take palette entry 0 in both.
TEST(awQuickTimeImageIOInterop, RunLengthCodesReadAsImageMagickReadsThem)
{
    awTest::TempFolder dir;
    for (const flatHostile::RunLengthCase& c : flatHostile::runLengthCodes()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "codes.bmp";
        ASSERT_TRUE(awTest::writeFile(path, c.file));
        aw::Reference<ilSPMemoryImg> image = awQuickTimeImageIO::toIlSPMemoryImg(wide(path), nullptr);
        ASSERT_TRUE(image);
        const int w = image->getXsize(), h = image->getYsize();
        const std::string expected = imageMagickPixels(path, "rgb");
        ASSERT_EQ(expected.size(), std::size_t(w) * std::size_t(h) * 3);
        const auto* ours = static_cast<const std::uint8_t*>(image->getDataPtr());  // bottom row first
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    differing += ours[(std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(k)] !=
                                 std::uint8_t(expected[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(k)]);
        EXPECT_EQ(differing, 0);
    }
}

// Every orientation of every stored layout opens here, through each reader that takes it, as
// ImageMagick's -auto-orient shows it: the same size and the same pixels (its straight alpha
// premultiplied as our readers give it).
TEST(awQuickTimeImageIOInterop, TiffOrientationsOpenAsImageMagickAutoOrientsThem)
{
    awTest::TempFolder dir;
    for (const tiffOrientation::Layout& layout : tiffOrientation::layouts()) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string file = tiffOrientation::path(layout, orientation);
            SCOPED_TRACE(file);
            const std::string out = dir / "auto-oriented.rgba";
            std::remove(out.c_str());
            ASSERT_EQ(std::system(("/usr/bin/convert '" + file + "' -auto-orient -depth 8 'rgba:" + out + "' 2>/dev/null").c_str()), 0);
            const std::string straight = awTest::readFile(out);
            std::vector<std::uint8_t> expected(straight.begin(), straight.end());
            for (std::size_t i = 0; i + 3 < expected.size(); i += 4)
                for (std::size_t c = 0; c < 3; ++c)
                    expected[i + c] = std::uint8_t((expected[i + c] * expected[i + 3] + 127) / 255);
            for (const tiffOrientation::Read& r : tiffOrientation::readThroughEach(file, layout.flat)) {
                SCOPED_TRACE(r.reader);
                ASSERT_TRUE(r.image) << r.error;
                const int w = r.image->getXsize(), h = r.image->getYsize();
                ASSERT_EQ(expected.size(), std::size_t(w) * std::size_t(h) * 4);
                EXPECT_TRUE(awTest::rgbaEqual(tiffOrientation::view(*r.image), awTest::RgbaView{expected.data(), w, h, 4 * std::ptrdiff_t(w), false},
                                              std::string(layout.name) + "-" + std::to_string(orientation) + "." + r.reader));
            }
        }
    }
}

// Every JPEG-compressed TIFF (RGB and YCbCr, strips and tiles, grey, turned a quarter by its
// Orientation tag) opens as an open reads it, as one picture through the flattened read, as
// ImageMagick reads it within JPEG's few levels; the layered format declines it without a word,
// leaving the cause to the flattened read. The header alone tells the upright size, so that the
// open is not refused before the read.
TEST(awQuickTimeImageIOInterop, JpegCompressedTiffsOpenAsImageMagickReadsThem)
{
    // Both decode with libjpeg; the colour conversion and upsampling may round differently.
    constexpr int kJpegLevels = 3;
    struct Case {
        const char* file;
        int width, height;  // upright
        bool turned;        // stored a quarter left, orientation 6
    };
    const Case cases[] = {
        {"rgb-strips.tif", 97, 61, false},      {"ycbcr-strips.tif", 97, 61, false},
        {"ycbcr-tiles.tif", 97, 61, false},     {"grey.tif", 97, 61, false},
        {"gradient.tif", 97, 61, false},        {"rgb-strips-orient6.tif", 97, 61, true},
        {"ycbcr-tiles-orient6.tif", 97, 61, true},
    };
    awTest::TempFolder dir;
    awImageFileManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(TESTDATA_DIR) + "/jpeg/" + c.file;
        const awOS::Filename name(wide(file));
        // ImageMagick reads such a file through libtiff's RGBA reader, which mirrors it as its
        // orientation says before -auto-orient turns it: a turned file is read with orientation 1
        // and turned here as orientation 6 says.
        std::string source = file;
        if (c.turned) {
            source = dir / "stored.tif";
            const std::string stored = tiffOrientation::withOrientation(awTest::readFile(file), 1);
            ASSERT_FALSE(stored.empty());
            ASSERT_TRUE(awTest::writeFile(source, stored));
        }
        const std::string out = dir / "magick.rgb";
        std::remove(out.c_str());
        ASSERT_EQ(std::system(("/usr/bin/convert '" + source + "'" + (c.turned ? " -rotate 90" : "") + " -depth 8 'rgb:" +
                               out + "' 2>/dev/null").c_str()), 0);
        const std::string magick = awTest::readFile(out);
        ASSERT_EQ(magick.size(), std::size_t(c.width) * std::size_t(c.height) * 3);

        awFileMetadata metadata;
        ASSERT_TRUE(manager.getFileMetadata(name, metadata));
        EXPECT_EQ(metadata.width, c.width);
        EXPECT_EQ(metadata.height, c.height);
        metadata.FreeData();
        awLayeredPicture layers;
        const awUtil::Error layered = awLayeredTiffIO::Instance_()->readPicture(name, layers, true, nullptr, nullptr);
        EXPECT_EQ(layered.code(), awLayeredTiffIO::eNotReadable);
        EXPECT_FALSE(layered.hasMessage());

        awImageFileRead read;
        ASSERT_TRUE(manager.readImageFile(name, read, nullptr))
            << (manager.lastError().hasMessage() ? manager.lastError().message() : "");
        EXPECT_FALSE(read.layers);
        ASSERT_TRUE(read.picture.composite);
        ilSPMemoryImg& picture = *read.picture.composite;
        ASSERT_EQ(picture.getXsize(), c.width);
        ASSERT_EQ(picture.getYsize(), c.height);
        EXPECT_TRUE(manager.whyUnreadable(name).ok());
        // ImageMagick's pixels, opaque, where ours are within the few levels: what is left
        // differing is saved as pictures.
        const auto* ours = static_cast<const std::uint8_t*>(picture.getDataPtr());  // bottom row first
        std::vector<std::uint8_t> expected(std::size_t(c.width) * std::size_t(c.height) * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(c.width) + std::size_t(x);
                const std::uint8_t* mine = ours + (std::size_t(c.height - 1 - y) * std::size_t(c.width) + std::size_t(x)) * 4;
                for (std::size_t k = 0; k < 3; ++k) {
                    const int theirs = std::uint8_t(magick[at * 3 + k]);
                    expected[at * 4 + k] = std::abs(mine[k] - theirs) <= kJpegLevels ? mine[k] : std::uint8_t(theirs);
                }
                expected[at * 4 + 3] = 255;
            }
        EXPECT_TRUE(awTest::rgbaEqual(tiffOrientation::view(picture),
                                      awTest::RgbaView{expected.data(), c.width, c.height, 4 * std::ptrdiff_t(c.width), false},
                                      std::string("jpeg-") + c.file));
    }
}
