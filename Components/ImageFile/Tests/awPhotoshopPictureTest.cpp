// The PSD writer and reader on layered pictures alone, without an engine: a picture written and
// read back layer by layer, and failures that name the file and their cause.

#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PictureTestSupport.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

awLayeredPicture psdPictureDocument()
{
    awLayeredPicture picture;
    picture.width = 40;
    picture.height = 24;
    picture.xResolution = 72.0;
    picture.yResolution = 72.0;
    picture.composite = new ilSPMemoryImg(ilSize(40, 24, 1, 4), ilUChar, ilInterleaved);
    picture.layers.resize(2);
    picture.layers[0].name = "Paper";
    picture.layers[0].locked = true;
    picture.layers[0].colorLabel = 3;
    picture.layers[0].pixels = PictureTestSupport::pagedImage(1, ilTile(0, 0, 0, 40, 24, 1));
    picture.layers[1].name = "Ink";
    picture.layers[1].visible = false;
    picture.layers[1].blendMode = ePictureBlendMultiply;
    picture.layers[1].opacity = 128.0f / 255.0f;
    picture.layers[1].pixels = PictureTestSupport::pagedImage(2, ilTile(3, 4, 0, 10, 6, 1));
    picture.layers[1].offsetX = 2; // placed on the canvas by the writer
    return picture;
}

} // namespace

TEST(awPhotoshopPicture, APictureWrittenAndReadBackKeepsItsLayers)
{
    awTest::TempFolder dir;
    const awLayeredPicture picture = psdPictureDocument();
    const std::string file = dir / "picture.qvx";
    awPhotoshopFileExporter exporter;
    exporter.setUnPremultiplyAlpha(false); // colours as the picture holds them: exact
    ASSERT_TRUE(exporter.writePicture(picture, PictureTestSupport::file(file), nullptr).ok());
    awPhotoshopFileImporter importer;
    importer.setPremultiplyAlpha(false);
    awLayeredPicture back;
    const awUtil::Error read = importer.readPicture(PictureTestSupport::file(file), back, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.message();

    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 24);
    EXPECT_EQ(back.xResolution, 72.0);
    EXPECT_EQ(back.currentLayer, -1);
    ASSERT_EQ(back.layers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const awPictureLayer& was = picture.layers[i];
        const awPictureLayer& is = back.layers[i];
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.visible, was.visible);
        EXPECT_EQ(is.locked, was.locked);
        EXPECT_EQ(is.colorLabel, was.colorLabel);
        EXPECT_EQ(is.blendMode, was.blendMode);
        EXPECT_EQ(is.opacity, was.opacity);
        EXPECT_EQ(is.offsetX, 0);
        const ilTile canvas(0, 0, 0, 40, 24, 1);
        EXPECT_EQ(PictureTestSupport::canvasPixels(is, canvas), PictureTestSupport::canvasPixels(was, canvas));
    }
}

TEST(awPhotoshopPicture, FailuresNameTheFileAndTheCause)
{
    awTest::TempFolder dir;
    const awLayeredPicture picture = psdPictureDocument();
    awLayeredPicture noLayers = picture;
    noLayers.layers.clear();
    awLayeredPicture noComposite = picture;
    noComposite.composite = nullptr;
    const std::string notPsd = dir / "text.psd";
    std::ofstream(notPsd) << "not a picture";
    const std::string deep = dir / "deep.psd";
    {
        ASSERT_TRUE(awPhotoshopFileExporter().writePicture(picture, PictureTestSupport::file(deep), nullptr).ok());
        std::fstream f(deep, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(22); // the header's depth, big-endian
        f.put(0).put(16);
    }

    const struct {
        const char* name;
        const awLayeredPicture* write; // null: a read
        std::string file;
        std::int32_t code;
        const char* cause;
    } cases[] = {
        {"a missing file", nullptr, dir / "none.psd", awPhotoshopFileImporter::eCannotOpen, "PSD"},
        {"not a PSD", nullptr, notPsd, awPhotoshopFileImporter::eCannotOpen, "PSD"},
        {"16 bits", nullptr, deep, awPhotoshopFileImporter::eNotReadable, "16 bits"},
        {"a folder that does not exist", &picture, dir / "no/such.psd", awPhotoshopFileExporter::eCannotCreate,
         "No such file"},
        {"a full disk", &picture, "/dev/full", awPhotoshopFileExporter::eWriteFailed, "No space left"},
        {"no layers", &noLayers, dir / "x.psd", awPhotoshopFileExporter::eNothingToWrite, "no layers"},
        {"no composite", &noComposite, dir / "y.psd", awPhotoshopFileExporter::eNothingToWrite, "composite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awLayeredPicture read;
        const awUtil::Error error =
            c.write ? awPhotoshopFileExporter().writePicture(*c.write, PictureTestSupport::file(c.file), nullptr)
                    : awPhotoshopFileImporter().readPicture(PictureTestSupport::file(c.file), read, nullptr, nullptr);
        EXPECT_EQ(error.code(), c.code);
        const std::string message = error.message();
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_TRUE(read.layers.empty());
    }
}
