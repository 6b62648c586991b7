// The TZD format on layered pictures alone, without an engine: what a picture's layers become in
// a file and back, and each failure naming the file and its cause.
#include "PictureTestSupport.h"
#include "TZD/awTzdFileIO.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>

using namespace PictureTestSupport;

namespace {

aw::Reference<ilSPMemoryImg> flatPicture(int width, int height, std::uint32_t word)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    for (int i = 0; i < width * height; ++i)
        p[i] = word;
    return image;
}

// Three layers over a 40 by 30 canvas whose stack lies at (2, -1): a named one painted over part
// of its page, a nameless hidden locked one with an offset, and a mask (one channel: no pixels).
awLayeredPicture threeLayers()
{
    awLayeredPicture picture;
    picture.width = 40;
    picture.height = 30;
    picture.originX = 2;
    picture.originY = -1;
    picture.composite = flatPicture(40, 30, 0xFF405060u);
    awPictureLayer first;
    first.name = "ground";
    first.pixels = pagedImage(1, ilTile(3, 4, 0, 10, 6, 1));
    first.opacity = 0.5f;
    first.blendMode = ePictureBlendMultiply;
    awPictureLayer second;
    second.pixels = pagedImage(2, ilTile(0, 0, 0, 5, 5, 1));
    second.offsetX = 7;
    second.offsetY = 9;
    second.visible = false;
    second.locked = true;
    second.blendMode = ePictureBlendOverlay;
    awPictureLayer mask;
    mask.name = "mask";
    mask.kind = awPictureLayerKind::eMask;
    const std::uint8_t none = 0;
    mask.pixels = new ilSmartImage(ilPixel(ilUChar, 1, &none));
    picture.layers = {first, second, mask};
    picture.currentLayer = 0;
    return picture;
}

} // namespace

TEST(awTzdPicture, LayersComeBackWithTheirPlacesAttributesAndPixels)
{
    awTest::TempFolder dir;
    const awLayeredPicture written = threeLayers();
    awTzdFileIO format;
    ASSERT_TRUE(format.writePicture(written, file(dir / "three.tzd")).ok());

    awLayeredPicture read;
    const awUtil::Error error = format.readPicture(file(dir / "three.tzd"), read);
    ASSERT_TRUE(error.ok()) << error.message();
    EXPECT_EQ(read.width, 40);
    EXPECT_EQ(read.height, 30);
    EXPECT_FALSE(read.composite);
    ASSERT_EQ(read.layers.size(), 3u);
    EXPECT_EQ(read.currentLayer, 2); // the top layer
    // The stack's origin goes into each layer's place; the stored rectangle is what the layer holds.
    const awPictureLayer& a = read.layers[0];
    EXPECT_EQ(a.name, "ground");
    EXPECT_FLOAT_EQ(a.opacity, 0.5f);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.locked);
    EXPECT_EQ(a.blendMode, ePictureBlendMultiply);
    EXPECT_EQ(a.offsetX, 3 + 2);
    EXPECT_EQ(a.offsetY, 4 - 1);
    ASSERT_TRUE(a.pixels);
    // Valid premultiplied pixels (colour below alpha): stored divided by alpha, back exactly.
    EXPECT_EQ(canvasPixels(a, ilTile(5, 3, 0, 10, 6, 1)), canvasPixels(written.layers[0], ilTile(3, 4, 0, 10, 6, 1)));
    const awPictureLayer& b = read.layers[1];
    EXPECT_EQ(b.name, "Layer 002"); // a nameless layer takes its number
    EXPECT_FALSE(b.visible);
    EXPECT_TRUE(b.locked);
    EXPECT_EQ(b.blendMode, ePictureBlendOverlay);
    EXPECT_EQ(b.offsetX, 7 + 2);
    EXPECT_EQ(b.offsetY, 9 - 1);
    ASSERT_TRUE(b.pixels);
    EXPECT_EQ(canvasPixels(b, ilTile(9, 8, 0, 5, 5, 1)), canvasPixels(written.layers[1], ilTile(7, 9, 0, 5, 5, 1)));
    EXPECT_EQ(read.layers[2].name, "mask");
    EXPECT_FALSE(read.layers[2].pixels); // a mask stores no colour pixels

    // The composite is the flattened picture.
    awString::CString type;
    aw::Reference<ilSPMemoryImg> flat = format.readFlattenedImage(file(dir / "three.tzd"), type, nullptr);
    ASSERT_TRUE(flat);
    EXPECT_EQ(std::memcmp(flat->getDataPtr(), written.composite->getDataPtr(), 40 * 30 * 4), 0);
}

TEST(awTzdPicture, EachFailureNamesTheFileAndItsCause)
{
    awTest::TempFolder dir;
    {
        std::ofstream(dir / "text.tzd") << "not a zlib stream at all";
    }
    awTzdFileIO format;
    const awLayeredPicture good = threeLayers();
    awLayeredPicture noComposite = threeLayers();
    noComposite.composite = nullptr;
    ASSERT_TRUE(format.writePicture(good, file(dir / "big.tzd")).ok());
    awPictureReadLimits small;
    small.canvasCheck = [](std::int32_t w, std::int32_t h) { return w <= 20 && h <= 20; };

    struct Case {
        const char* what;
        std::function<awUtil::Error()> run;
        std::string expected;
        bool reads = false;
    };
    awLayeredPicture read;
    const std::string missing = dir / "none/x.tzd";
    const Case cases[] = {
        {"a folder that is not there", [&] { return format.writePicture(good, file(missing)); },
         "Cannot create \"" + missing + "\": No such file or directory"},
        {"no composite", [&] { return format.writePicture(noComposite, file(dir / "nc.tzd")); },
         "Nothing to write to \"" + dir / "nc.tzd" + "\": the drawing has no picture"},
        {"a full disk", [&] { return format.writePicture(good, file("/dev/full")); },
         "Could not write \"/dev/full\": No space left on device"},
        {"no file", [&] { return format.readPicture(file(dir / "gone.tzd"), read); },
         "Cannot open \"" + dir / "gone.tzd" + "\": No such file or directory", true},
        {"not TZD", [&] { return format.readPicture(file(dir / "text.tzd"), read); },
         "Cannot read the layers of \"" + dir / "text.tzd" + "\": the data is not a zlib stream", true},
        {"beyond the limits", [&] { return format.readPicture(file(dir / "big.tzd"), read, small); },
         "Cannot read the layers of \"" + dir / "big.tzd" + "\": canvas size out of limits", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read = threeLayers();
        const awUtil::Error error = c.run();
        EXPECT_TRUE(error.failed());
        EXPECT_EQ(std::string(error.message()), c.expected);
        if (c.reads) {
            EXPECT_TRUE(read.layers.empty()); // a refused read leaves an empty picture
        }
    }
}
