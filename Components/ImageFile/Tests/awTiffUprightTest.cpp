// A plain TIFF opens as its Orientation tag shows it, through each reader that opens it: the
// layered format's one-picture read (every .tif is offered to it first) and the flattened
// format's; the size told before opening agrees. Pictures this program saves open unchanged.
#include "TiffOrientationFiles.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awLayeredTiffIO.h"
#include "awOSFilename.h"
#include "awQuickTimeImageIO.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tiffOrientation;

constexpr int kUprightWidth = 37, kUprightHeight = 21;

awOS::Filename uprightFile(const std::string& s) { return awOS::Filename(awString::IString(s.c_str(), awString::eUTF8)); }

// Each read of the file gives the upright picture at its size, told so before opening, with the
// resolution of the picture as shown (x and y as stored unless turned a quarter).
void expectUpright(const std::string& file, bool flat, bool opaque, bool turned, const std::string& name)
{
    const awTest::RgbaPicture expected = upright(opaque);
    for (const Read& r : readThroughEach(file, flat)) {
        SCOPED_TRACE(r.reader);
        EXPECT_TRUE(r.sized);
        EXPECT_EQ(std::pair(r.width, r.height), std::pair(kUprightWidth, kUprightHeight));
        ASSERT_EQ(r.error, "");
        ASSERT_TRUE(r.image);
        EXPECT_EQ(std::pair(r.canvasWidth, r.canvasHeight), std::pair(kUprightWidth, kUprightHeight));
        EXPECT_TRUE(awTest::rgbaEqual(view(*r.image), expected.view(), name + "." + r.reader));
        EXPECT_EQ(r.xResolution, turned ? kStoredY : kStoredX);
        EXPECT_EQ(r.yResolution, turned ? kStoredX : kStoredY);
    }
}

} // namespace

// Each orientation of each layout (strips, tiles, 16 bits in planes), stored so that the tag
// shows the one upright picture: every reader that takes the layout opens that picture exactly.
TEST(awTiffUpright, EveryOrientationOpensAsItsTagShowsIt)
{
    for (const Layout& layout : layouts()) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(path(layout, orientation));
            expectUpright(path(layout, orientation), layout.flat, layout.opaque, orientation >= 5,
                          std::string(layout.name) + "-" + std::to_string(orientation));
        }
    }
}

// A damaged Orientation tag (a value TIFF does not define, or no tag at all) leaves the picture
// as it is stored; a turned file with damaged strips or tiles is refused by each reader.
TEST(awTiffUpright, DamagedTagsOpenAsStoredAndDamagedPixelsAreRefused)
{
    awTest::TempFolder dir;
    for (const Layout& layout : layouts()) {
        const std::string stored = awTest::readFile(path(layout, 1));
        const struct {
            const char* name;
            int value;
            bool absent;
        } tags[] = {{"0", 0, false}, {"9", 9, false}, {"65535", 65535, false}, {"absent", 6, true}};
        for (const auto& t : tags) {
            const std::string name = std::string(layout.name) + "-" + t.name;
            SCOPED_TRACE(name);
            const std::string bytes = withOrientation(stored, t.value, t.absent);
            ASSERT_FALSE(bytes.empty());
            ASSERT_TRUE(awTest::writeFile(dir / (name + ".tif"), bytes));
            expectUpright(dir / (name + ".tif"), layout.flat, layout.opaque, false, name);
        }
        // ImageMagick writes the directory after the pixels: their bytes are damaged, from the
        // middle on or at the start, and the directory stays sound.
        const std::string turned = awTest::readFile(path(layout, 6));
        const std::size_t directory = std::uint8_t(turned[4]) | std::size_t(std::uint8_t(turned[5])) << 8;
        ASSERT_LT(directory, turned.size());
        const std::pair<std::size_t, std::size_t> zeroed[] = {{(8 + directory) / 2, directory}, {8, 8 + (directory - 8) / 4}};
        for (const auto& [from, to] : zeroed) {
            const std::string name = std::string(layout.name) + "-6-zeroed-" + std::to_string(from);
            SCOPED_TRACE(name);
            std::string cut = turned;
            cut.replace(from, to - from, std::string(to - from, '\0'));
            ASSERT_TRUE(awTest::writeFile(dir / (name + ".tif"), cut));
            for (const Read& r : readThroughEach(dir / (name + ".tif"), layout.flat)) {
                SCOPED_TRACE(r.reader);
                EXPECT_NE(r.error, "");
                EXPECT_FALSE(r.image);
            }
        }
    }
}

// A turned picture saved, as the flattened format's TIFF or as a layered file (its composite and
// its one layer), holds the upright pixels with orientation 1 (the writers' only one), and opens
// again as the same picture: nothing turns twice.
TEST(awTiffUpright, ASavedTurnedPictureOpensTheSame)
{
    awTest::TempFolder dir;
    const awTest::RgbaPicture expected = upright(false);
    awFileMetadata metadata;
    aw::Reference<ilSPMemoryImg> opened =
        awQuickTimeImageIO::toIlSPMemoryImg(awString::IString(path(layouts()[0], 6).c_str(), awString::eUTF8), &metadata);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(awTest::rgbaEqual(view(*opened), expected.view(), "opened"));

    const std::string flat = dir / "flat.tiff";
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(awString::IString(flat.c_str(), awString::eUTF8), *opened,
                                              awQuickTimeImageIO::eTypeTIFF, nullptr, &metadata));
    metadata.FreeData();
    awLayeredPicture picture;
    picture.width = kUprightWidth;
    picture.height = kUprightHeight;
    picture.composite = opened;
    picture.layers.resize(1);
    const std::uint32_t clear = 0;
    aw::Reference<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &clear)));
    ASSERT_EQ(layer->setTile3D(0, 0, 0, kUprightWidth, kUprightHeight, 1, opened->getDataPtr()), ilStatusOK);
    picture.layers[0].pixels = layer;
    const std::string layered = dir / "layered.tif";
    ASSERT_TRUE(awLayeredTiffIO::Instance_()->writePicture(picture, uprightFile(layered), nullptr, nullptr).ok());

    for (const std::string& file : {flat, layered}) {
        SCOPED_TRACE(file);
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        ASSERT_TRUE(tif);
        std::uint16_t orientation = 0;
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation), 1);
        EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
        TIFFClose(tif);
        // The flattened format reads the composite of either.
        aw::Reference<ilSPMemoryImg> again =
            awQuickTimeImageIO::toIlSPMemoryImg(awString::IString(file.c_str(), awString::eUTF8), nullptr);
        ASSERT_TRUE(again);
        EXPECT_TRUE(awTest::rgbaEqual(view(*again), expected.view(), "flat reopened"));
        awLayeredPicture read;
        ASSERT_TRUE(awLayeredTiffIO::Instance_()->readPicture(uprightFile(file), read, true, nullptr, nullptr).ok());
        EXPECT_EQ(std::pair(read.width, read.height), std::pair(kUprightWidth, kUprightHeight));
        if (file == flat) {
            ASSERT_TRUE(read.composite);
            EXPECT_TRUE(awTest::rgbaEqual(view(*read.composite), expected.view(), "flat file, layered reader"));
            continue;
        }
        ASSERT_EQ(read.layers.size(), 1u);
        std::vector<std::uint8_t> pixels(std::size_t(kUprightWidth) * kUprightHeight * 4);
        ASSERT_EQ(read.layers[0].pixels->getTile3D(0, 0, 0, kUprightWidth, kUprightHeight, 1, pixels.data()), ilStatusOK);
        EXPECT_TRUE(awTest::rgbaEqual(awTest::RgbaView{pixels.data(), kUprightWidth, kUprightHeight, 4 * kUprightWidth, true},
                                      expected.view(), "layer reopened"));
    }
}
