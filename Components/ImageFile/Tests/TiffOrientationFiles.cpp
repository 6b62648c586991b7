/*
 * Gives the orientation tests their fixtures, the picture expected from them and the results of
 * reading them. A test walks the layouts and orientations, builds a path, passes it to
 * readThroughEach and compares each image, through view, with upright. Failures of a reader are
 * recorded in its Read and not asserted here, so the test decides what they mean. withOrientation
 * works on bytes alone and makes variants of a file by patching its tag in a copy.
 */
#include "TiffOrientationFiles.h"

#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awLayeredTiffIO.h"
#include "awOSFilename.h"
#include "awQuickTimeImageIO.h"

#include <cstdint>

namespace tiffOrientation {

namespace {

awString::IString orientWide(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }

// The casts to unsigned bytes matter where char is signed: 0x80 would otherwise extend its sign
// over the upper bits. The caller checks that at + 1 is inside the string.
unsigned orientLe16(const std::string& s, std::size_t at)
{
    return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8;
}

} // namespace

const std::vector<Layout>& layouts()
{
    static const std::vector<Layout> all = {
        {"strip-rgba8", true, false},     // strips of 4 rows, unassociated alpha
        {"tile-rgb8", true, true},        // tiles of 16 x 16
        {"planar-rgba16", false, false},  // 16 bits a sample, one plane a channel, strips of 8 rows
    };
    return all;
}

std::string fixture(const std::string& name) { return std::string(TESTDATA_DIR) + "/orient/" + name; }

std::string path(const Layout& layout, int orientation)
{
    return fixture(std::string(layout.name) + "-" + std::to_string(orientation) + ".tif");
}

awTest::RgbaPicture upright(bool opaque)
{
    awTest::RgbaPicture picture;
    EXPECT_TRUE(awTest::readPng(fixture("upright.png"), picture));
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        std::uint8_t* p = &picture.pixels[i];
        if (opaque)
            p[3] = 255;
        // Rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. With alpha already
        // set to 255 the colour comes out unchanged, so the opaque picture keeps its full colours.
        for (int c = 0; c < 3; ++c)
            p[c] = std::uint8_t((p[c] * p[3] + 127) / 255);
    }
    return picture;
}

std::vector<Read> readThroughEach(const std::string& file, bool flat)
{
    std::vector<Read> reads;
    {
        Read r;
        r.reader = "layered";
        awLayeredTiffIO* tiff = awLayeredTiffIO::Instance_();
        awFileMetadata before;
        // Asked before the picture is opened and into metadata of its own, so that the size told
        // in advance can be compared with the canvas found later.
        r.sized = tiff->getFileMetadata(awOS::Filename(orientWide(file)), before);
        r.width = before.width;
        r.height = before.height;
        before.FreeData();
        // Layers asked for, as an open asks: a file without them comes in as one picture.
        awLayeredPicture picture;
        awFileMetadata metadata;
        const awUtil::Error error = tiff->readPicture(awOS::Filename(orientWide(file)), picture, true, &metadata, nullptr);
        if (error.failed())
            r.error = error.hasMessage() ? error.message() : "failed";
        r.image = picture.composite;
        r.canvasWidth = picture.width;
        r.canvasHeight = picture.height;
        r.xResolution = picture.xResolution;
        r.yResolution = picture.yResolution;
        // The metadata an open hands on says the same.
        if (error.ok() && (metadata.xResolution != picture.xResolution || metadata.yResolution != picture.yResolution))
            r.error = "the metadata's resolution differs from the picture's";
        metadata.FreeData();
        reads.push_back(r);
    }
    if (flat) {
        Read r;
        r.reader = "flat";
        r.sized = awQuickTimeImageIO::getImageDimension(orientWide(file), r.width, r.height);
        awFileMetadata metadata;
        std::string why;
        r.image = awQuickTimeImageIO::toIlSPMemoryImg(orientWide(file), &metadata, &why);
        if (!r.image)
            r.error = why.empty() ? "failed" : why;
        // This reader hands back only an image, so the canvas size is taken from it and stays 0
        // when the read failed.
        r.canvasWidth = r.image ? r.image->getXsize() : 0;
        r.canvasHeight = r.image ? r.image->getYsize() : 0;
        r.xResolution = metadata.xResolution;
        r.yResolution = metadata.yResolution;
        metadata.FreeData();
        reads.push_back(r);
    }
    return reads;
}

// The view points into the image's own memory, so the image must outlive it and keep its pixels in
// place.
awTest::RgbaView view(ilSPMemoryImg& image)
{
    return awTest::RgbaView{static_cast<const std::uint8_t*>(image.getDataPtr()), image.getXsize(), image.getYsize(),
                            4 * std::ptrdiff_t(image.getXsize()), true};
}

std::string withOrientation(const std::string& bytes, int value, bool absent)
{
    // The explicit length 4 keeps the zero byte in the string; without it the text would end after
    // the asterisk. Big-endian files fail this test and give an empty result.
    if (bytes.size() < 8 || bytes.compare(0, 4, std::string("II*\0", 4)) != 0)
        return {};
    // The directory's offset is a 32-bit number at byte 4, put together from its two halves, low
    // half first.
    const std::size_t directory = orientLe16(bytes, 4) | std::size_t(orientLe16(bytes, 6)) << 16;
    if (directory + 2 > bytes.size())
        return {};
    const unsigned count = orientLe16(bytes, directory);
    std::string out = bytes;
    // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at 22.
    // The second condition stops at the end of the bytes when the count promises more entries than
    // they hold.
    for (unsigned i = 0; i < count && directory + 2 + (i + 1) * 12 <= bytes.size(); ++i) {
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        if (orientLe16(bytes, entry) != 274)
            continue;
        // 274 is 0x0112 and 275 is 0x0113, so changing the low byte is enough. The value is
        // written in this case too.
        if (absent)
            out[entry] = char(275 & 0xFF);
        // A SHORT's value sits in the first two bytes of the entry's value field.
        out[entry + 8] = char(value & 0xFF);
        out[entry + 9] = char((value >> 8) & 0xFF);
        return out;
    }
    return {};
}

} // namespace tiffOrientation
