// The layered TIFF format on layered pictures alone, without an engine: a picture written and read
// back layer by layer, and failures that name the file and their cause.

#include "PictureTestSupport.h"
#include "awFileMetadata.h"
#include "awLayeredTiffIO.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds an opaque picture whose first two bytes per pixel hold the pixel's index, low byte first:
// pixel 300 gets 44 and 1. Up to 65536 pixels no two are alike, so a shifted or flipped row shows
// up in a byte comparison.
aw::Reference<ilSPMemoryImg> tiffPictureComposite(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int i = 0; i < width * height; ++i, p += 4) {
        p[0] = static_cast<std::uint8_t>(i);
        p[1] = static_cast<std::uint8_t>(i >> 8);
        p[2] = 7;
        p[3] = 255;
    }
    return image;
}

// A flat 4 by 4 picture of 16-bit CMYK, which the library's RGBA reader refuses.
bool writeDeepCmyk(const std::string& path)
{
    // The size and sample tags have to be set before the first scanline, because libtiff derives
    // the length of a row from them.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    // One row is 4 pixels of 4 samples, 16 values of 16 bits, and the same row is written four
    // times.
    std::vector<std::uint16_t> row(16, 0x4000);
    bool ok = true;
    for (std::uint32_t y = 0; y < 4; ++y)
        ok = ok && TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    // Closing writes out the directory and frees the handle, so it also runs when a scanline
    // failed.
    TIFFClose(tif);
    return ok;
}

} // namespace

// Writes four layers, of which three are stored, and compares them with what comes back; then
// reads the same file again for its flattened picture. The mask sits between stored layers so that
// the indexes in the file differ from those in memory.
TEST(awLayeredTiffPicture, APictureWrittenAndReadBackKeepsItsLayers)
{
    awTest::TempFolder dir;
    awLayeredPicture picture;
    picture.width = 48;
    picture.height = 32;
    // The two resolutions differ so that swapped axes would be noticed.
    picture.xResolution = 300.0;
    picture.yResolution = 150.0;
    picture.resolutionUnit = 3;
    picture.metadata = "<doc/>";
    picture.composite = tiffPictureComposite(48, 32);
    // The references taken below point into this vector, so it gets its final size first; a later
    // resize could leave them dangling.
    picture.layers.resize(4);
    awPictureLayer& paper = picture.layers[0];
    paper.name = "Paper";
    paper.locked = true;
    paper.pixels = PictureTestSupport::pagedImage(1, ilTile(0, 0, 0, 48, 32, 1));
    awPictureLayer& mask = picture.layers[1]; // a mask has no place in the file
    mask.kind = awPictureLayerKind::eMask;
    mask.pixels = PictureTestSupport::pagedImage(9, ilTile(0, 0, 0, 4, 4, 1));
    awPictureLayer& ink = picture.layers[2];
    ink.name = "Ink";
    // One half survives exactly in an attribute string with three decimals (0.500), which lets the
    // comparison below be exact. A value such as 1/3 would come back rounded.
    ink.opacity = 0.5f;
    ink.visible = false;
    ink.blendMode = ePictureBlendScreen;
    ink.colorLabel = 5;
    ink.metadata = "<ink/>";
    ink.pixels = PictureTestSupport::pagedImage(2, ilTile(5, 6, 0, 20, 10, 1));
    ink.aux = tiffPictureComposite(6, 3);
    awPictureLayer& words = picture.layers[3];
    words.name = "Words";
    words.flags = ePictureLayerFlagsNew | ePictureLayerText;
    words.pixels = PictureTestSupport::pagedImage(3, ilTile(0, 0, 0, 8, 8, 1));
    words.offsetX = -3; // reaches past the left edge: the text block keeps the position
    words.offsetY = 4;
    // The text is optional and has to be given a value before the arrow below may reach into it.
    words.text = awPictureText();
    words.text->runs.resize(1);
    words.text->runs[0].text = "Hi";
    words.text->rotation = 0.5f;
    // Counts the mask at index 1, so the ink layer is 2 here and 1 once the mask has been dropped.
    picture.currentLayer = 2;

    const std::string file = dir / "picture.tif";
    awLayeredTiffIO* tiff = awLayeredTiffIO::Instance_();
    ASSERT_TRUE(tiff->writePicture(picture, PictureTestSupport::file(file), nullptr, nullptr).ok());
    awLayeredPicture back;
    testing::internal::CaptureStdout(); // the reader reports text layers as it reads them
    const awUtil::Error read = tiff->readPicture(PictureTestSupport::file(file), back, true, nullptr, nullptr);
    // Ends the capture before the assertion: a failed ASSERT returns from the test, and a capture
    // still open would swallow later output.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(read.ok()) << read.message();

    EXPECT_EQ(back.width, 48);
    EXPECT_EQ(back.height, 32);
    EXPECT_EQ(back.xResolution, 300.0);
    EXPECT_EQ(back.yResolution, 150.0);
    EXPECT_EQ(back.resolutionUnit, 3);
    EXPECT_EQ(back.metadata, picture.metadata);
    // Reading with layers leaves the composite empty; the second read below gives the composite
    // and no layers.
    EXPECT_FALSE(back.composite);
    ASSERT_EQ(back.layers.size(), 3u);
    EXPECT_EQ(back.currentLayer, 1); // the ink layer, among the layers stored
    // The layers expected back, in file order and without the mask, so that index i means the same
    // layer on both sides.
    const awPictureLayer* stored[] = {&paper, &ink, &words};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const awPictureLayer& was = *stored[i];
        const awPictureLayer& is = back.layers[i];
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.flags, was.flags);
        EXPECT_EQ(is.opacity, was.opacity);
        EXPECT_EQ(is.visible, was.visible);
        EXPECT_EQ(is.locked, was.locked);
        EXPECT_EQ(is.blendMode, was.blendMode);
        EXPECT_EQ(is.colorLabel, was.colorLabel);
        EXPECT_EQ(is.metadata, was.metadata);
        // Compares only whether there is an auxiliary image, not its pixels.
        EXPECT_EQ(is.aux.get() != nullptr, was.aux.get() != nullptr);
        const ilTile canvas(0, 0, 0, 48, 32, 1);
        // Compares what each layer shows on the canvas, offset included, so the position may be
        // split differently between offset and pixel bounds. The part of the text layer left of
        // the canvas does not count.
        EXPECT_EQ(PictureTestSupport::canvasPixels(is, canvas), PictureTestSupport::canvasPixels(was, canvas));
    }
    ASSERT_TRUE(back.layers[2].text.has_value());
    EXPECT_EQ(back.layers[2].text->runs[0].text, "Hi");
    EXPECT_EQ(back.layers[2].text->rotation, 0.5f);
    EXPECT_EQ(back.layers[2].offsetX, -3);

    // Without layers asked for, the same file is its flattened picture.
    awLayeredPicture flat;
    ASSERT_TRUE(tiff->readPicture(PictureTestSupport::file(file), flat, false, nullptr, nullptr).ok());
    EXPECT_TRUE(flat.layers.empty());
    ASSERT_TRUE(flat.composite);
    EXPECT_EQ(flat.composite->getWidth(), 48);
    // All 48 * 32 * 4 = 6144 bytes must match, which also rules out a change of row order.
    EXPECT_EQ(std::memcmp(flat.composite->getDataPtr(), picture.composite->getDataPtr(), 48 * 32 * 4), 0);
}

// Prepares one picture, damaged or unsupported files and incomplete copies of the picture, then
// runs a table of reads and writes. Each failure must give its own code and a message holding both
// the path and the cause.
TEST(awLayeredTiffPicture, FailuresNameTheFileAndTheCause)
{
    awTest::TempFolder dir;
    awLayeredTiffIO* tiff = awLayeredTiffIO::Instance_();
    awLayeredPicture picture;
    picture.width = 16;
    picture.height = 16;
    picture.composite = tiffPictureComposite(16, 16);
    picture.layers.resize(1);
    picture.layers[0].pixels = PictureTestSupport::pagedImage(1, ilTile(0, 0, 0, 16, 16, 1));

    const std::string locked = dir / "locked";
    // Mode 0500 lets the owner list and enter the folder but not create a file in it.
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    const std::string damaged = dir / "damaged.tif";
    ASSERT_TRUE(tiff->writePicture(picture, PictureTestSupport::file(damaged), nullptr, nullptr).ok());
    {
        // The stack attributes announce nine layers; the file holds one.
        std::ifstream in(damaged, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Both strings have 18 characters, so the replacement moves no byte and the offsets inside
        // the TIFF stay valid.
        const std::string one = "001, 001, 00000000", nine = "009, 001, 00000000";
        std::size_t at = 0;
        int patched = 0;
        // Searching on from the same place ends properly, because the text there now begins with
        // 009 and no longer matches.
        for (; (at = bytes.find(one, at)) != std::string::npos; ++patched)
            bytes.replace(at, one.size(), nine);
        ASSERT_EQ(patched, 2); // the private tag and its standard copy
        // The temporary stream closes at the end of the statement, so the patched bytes are on
        // disk before the file is read.
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string deepCmyk = dir / "cmyk16.tif";
    ASSERT_TRUE(writeDeepCmyk(deepCmyk));
    // Its header alone tells: no metadata, so an open is refused before anything is closed.
    awFileMetadata metadata;
    EXPECT_FALSE(tiff->getFileMetadata(PictureTestSupport::file(deepCmyk), metadata));
    awLayeredPicture noComposite = picture;
    noComposite.composite = nullptr;
    awLayeredPicture maskPixels = picture;
    // One channel instead of four. Only the copy's layer gets the new image; the layer in picture
    // keeps its own, which the other write cases need.
    maskPixels.layers[0].pixels = new ilSPMemoryImg(ilSize(4, 4, 1, 1), ilUChar, ilInterleaved);

    const bool root = ::geteuid() == 0; // the superuser writes into any folder
    // One row per failure. /dev/full can be opened but refuses written data with "No space left";
    // here that is reported as eCannotCreate.
    const struct {
        const char* name;
        bool write;
        const awLayeredPicture* picture;
        // Holds its own string, since the paths are put together on the spot and a bare pointer to
        // them would dangle.
        std::string file;
        std::int32_t code;
        const char* cause;
    } cases[] = {
        {"a missing file", false, nullptr, dir / "none.tif", awLayeredTiffIO::eCannotOpen, "No such file"},
        {"a damaged file", false, nullptr, damaged, awLayeredTiffIO::eDamaged, "layers"},
        {"a kind of picture not read", false, nullptr, deepCmyk, awLayeredTiffIO::eNotReadable, "16-bit CMYK pictures are not read"},
        {"a folder that does not exist", true, &picture, dir / "no/such.tif", awLayeredTiffIO::eCannotCreate,
         "No such file"},
        {"a read-only folder", true, &picture, locked + "/x.tif", root ? 0 : awLayeredTiffIO::eCannotCreate,
         "Permission denied"},
        {"a full disk", true, &picture, "/dev/full", awLayeredTiffIO::eCannotCreate, "No space left"},
        {"no composite", true, &noComposite, dir / "x.tif", awLayeredTiffIO::eBadPicture, "composite"},
        {"a layer without colour", true, &maskPixels, dir / "y.tif", awLayeredTiffIO::eWriteFailed, "y.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awLayeredPicture read;
        const awUtil::Error error =
            c.write ? tiff->writePicture(*c.picture, PictureTestSupport::file(c.file), nullptr, nullptr)
                    : tiff->readPicture(PictureTestSupport::file(c.file), read, true, nullptr, nullptr);
        EXPECT_EQ(error.code(), c.code);
        // Code 0 is expected when the superuser writes into the read-only folder: there is no
        // message to look at then.
        if (c.code == 0)
            continue;
        const std::string message = error.message();
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        // A refused read must not leave some of its layers behind. For the write cases this
        // picture is untouched and the check holds trivially.
        EXPECT_TRUE(read.layers.empty());
    }
    ::chmod(locked.c_str(), 0700);
}
