/*
 * Tests the layered formats PSD, QVX and TZD at the level of the file classes and the
 * awImageFileManager registry. Stacks are built in PaintCore, saved, opened into a second stack
 * and compared layer by layer; other cases ask for metadata and sizes, or open files whose layers
 * are damaged. Output variables are often preset to values the call must overwrite, or must leave
 * alone when it refuses a file.
 */
#include "PSD/awPsdFileIO.h"
#include "PSD/awQvxFileIO.h"
#include "PsdEngineFixture.h"
#include "TZD/awTzdFileIO.h"

#include "LayeredTiffTestSupport.h"
#include "Layer.h"
#include "LayerStack.h"
#include "LayerStackTestSupport.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace PsdTestFiles;

namespace {

// Layer k's premultiplied pixel at (x, y): every alpha from 0 to 255 turns up, colour never
// above it.
std::uint32_t roundTripPixel(int k, int x, int y)
{
    // For k = 1 at (1, 0) alpha is 37 + 51 = 88 and red 88 * 30 / 255 = 10. The division truncates
    // and the factor is at most 255, so colour stays within alpha, as premultiplied pixels
    // require.
    const int a = (x * 37 + y * 23 + k * 51) % 256;
    const int r = a * ((x * 29 + k) % 256) / 255, g = a * ((y * 41) % 256) / 255, b = a * ((x * y + 7 * k) % 256) / 255;
    return rgba(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b),
                static_cast<std::uint32_t>(a));
}

// The largest difference in any of the four channels, so one number can be held against a format's
// tolerance.
int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    // The bytes become int before the subtraction; as unsigned values a negative difference would
    // wrap to a huge one.
    for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(static_cast<int>(a >> (8 * c) & 0xFF) - static_cast<int>(b >> (8 * c) & 0xFF)));
    return worst;
}

} // namespace

class awPsdFileIOTest : public PsdEngineFixture {
protected:
    // googletest builds a new fixture object for each test, so no test sees a registry changed by
    // another.
    awImageFileManager manager;
};

TEST_F(awPsdFileIOTest, RegistryHoldsTheLayeredFormats)
{
    const struct {
        const char* type;
        const wchar_t* filter;
        const wchar_t* suffix;
    } cases[] = {
        {"PSD", L"Adobe Photoshop PSD Files (*.psd)|*.psd|", L".psd"},
        {"QVX", L"Varnholt Velloquine QVX Files (*.qvx)|*.qvx|", L".qvx"},
        {"TZD", L"TZD Files (*.tzd)|*.tzd|", L".tzd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(manager.canReadImageFileType(c.type));
        EXPECT_TRUE(manager.canWriteImageFileType(c.type));
        EXPECT_TRUE(manager.canWriteMultilayerImageFileType(c.type));
        int found = 0;
        for (const aw::Reference<awImageFileIO>& f : manager.formats()) {
            // Formats are found by the suffix that belongs to the type; the count after the loop
            // makes sure that exactly one format claims it.
            if (!f->matchReadExtension(awImageFileManager::typeSuffix(c.type)))
                continue;
            ++found;
            EXPECT_EQ(f->getReadFilters(), std::vector<awString::IString>{awString::IString(c.filter)});
            EXPECT_EQ(f->getWriteFilters(), std::vector<awString::IString>{awString::IString(c.filter)});
            EXPECT_EQ(f->getWriteExtensions(), std::vector<awString::IString>{awString::IString(c.suffix)});
            EXPECT_TRUE(f->willLoseData(0));
        }
        EXPECT_EQ(found, 1);
    }
}

// Through the registry and back: QVX keeps the engine's pixels exactly, PSD and TZD go through
// straight colour and come back within one step.
TEST_F(awPsdFileIOTest, LayersRoundTripThroughTheRegistry)
{
    // The opacity step is the precision each format must keep: one step of 255 for QVX and PSD,
    // and a coarser hundredth for TZD.
    const struct {
        const char* type;
        int tolerance;
        float opacityStep;
    } formats[] = {{"QVX", 0, 1.0f / 255}, {"PSD", 1, 1.0f / 255}, {"TZD", 1, 0.01f}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.type);
        const int slot = newSlot(24, 20);
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        for (int k = 1; k <= 5; ++k) {
            LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 24, 20, 1),
                                            [k](int x, int y) { return roundTripPixel(k, x, y); });
            const std::string name = "layer " + std::to_string(k);
            PaintCore.SetLayerName(name.c_str(), k, slot);
            PaintCore.SetLayerOpacity(0.2f * static_cast<float>(k), k, slot);
            // The five layers take the enum values 0 to 4, one blend mode each, which is compared
            // as k - 1 after loading.
            PaintCore.SetLayerBlendMode(static_cast<PSDBlendMode>(k - 1), PaintCore.GetLayerHandle(k, slot), slot);
        }
        // Only layer 2 is hidden and only layer 3 locked, so a flag that lands on a neighbouring
        // layer is noticed.
        PaintCore.SetLayerActive(false, 2, slot, 1);
        PaintCore.SetLayerLocked(true, 3, slot);
        aw::Reference<ilSPMemoryImg> composite = LayeredTiffTestSupport::makeComposite(24, 20);
        const std::string path = dir / (std::string("doc.") + f.type);
        ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, slot, nullptr, filename(path), f.type, false, nullptr));

        // The target starts at 8 x 8, unlike the saved 24 x 20, so the canvas size checked below
        // has to come from the file.
        const int back = newSlot(8, 8);
        awString::CString type;
        bool readOnly = true;
        aw::Reference<ilSPMemoryImg> canvas =
            manager.openImageIntoLayerStack(filename(path), back, type, readOnly, nullptr, nullptr);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->getWidth(), 24);
        EXPECT_EQ(canvas->getHeight(), 20);
        EXPECT_FALSE(readOnly);
        ASSERT_EQ(PaintCore.GetLayerCount(back), 5);
        // The worst difference over all 2400 pixels is gathered first and judged once, instead of
        // reporting every pixel on its own.
        int worst = 0;
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(std::string(PaintCore.GetLayerName(k, back)), "layer " + std::to_string(k));
            EXPECT_NEAR(PaintCore.GetLayerOpacity(k, back), 0.2f * static_cast<float>(k), f.opacityStep);
            EXPECT_EQ(PaintCore.isLayerActive(k, back), k != 2);
            EXPECT_EQ(PaintCore.isLayerLocked(k, back), k == 3);
            EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(k, back), back), k - 1);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x)
                    worst = std::max(worst, channelDistance(canvasPixel(back, k, x, y), roundTripPixel(k, x, y)));
        }
        EXPECT_LE(worst, f.tolerance);
    }
}

// A QVX file holds premultiplied colour: read as PSD it is multiplied a second time.
TEST_F(awPsdFileIOTest, QvxRenamedToPsdOpensDarker)
{
    const int slot = newSlot(4, 4);
    LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, 4, 4, 1),
                                    [](int, int) { return rgba(64, 0, 0, 128); });
    aw::Reference<ilSPMemoryImg> composite = LayeredTiffTestSupport::makeComposite(4, 4);
    awQvxFileIO qvx;
    const std::string path = dir / "device.qvx";
    ASSERT_TRUE(qvx.save(*composite, filename(path), slot, nullptr, false, nullptr));
    const std::string renamed = dir / "device.psd";
    // The bytes are copied unchanged; only the suffix differs.
    writeFile(renamed, readFile(path));

    // Read as QVX, red stays 64. Read as PSD it is taken for straight colour and becomes 64 * 128
    // / 255 = 32, with alpha unchanged. A null format stands for psd, which is declared after the
    // table.
    const struct {
        awImageFileIO* format;
        const std::string* file;
        std::uint32_t pixel;
    } cases[] = {{&qvx, &path, rgba(64, 0, 0, 128)}, {nullptr, &renamed, rgba(32, 0, 0, 128)}};
    awPsdFileIO psd;
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.file);
        awImageFileIO& format = c.format ? *c.format : psd;
        const int back = newSlot(4, 4);
        bool loaded = false;
        ilSize size;
        // The return value does not tell success here: it is false although the layers were
        // loaded, and loaded carries the answer.
        EXPECT_FALSE(format.open(filename(*c.file), back, loaded, size, nullptr, nullptr));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(size.x, 4);
        EXPECT_EQ(canvasPixel(back, 1, 1, 1), c.pixel);
    }
}

TEST_F(awPsdFileIOTest, MetadataAndSizeAnswerOnlyForReadableFiles)
{
    const int slot = newSlot(30, 20);
    // The layers are only 5 x 5 on a canvas of 30 x 20, so the sizes expected below can only be
    // those of the canvas.
    for (int k = 0; k < 3; ++k)
        LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, 5, 5, 1),
                                        [](int, int) { return rgba(1, 2, 3, 255); });
    aw::Reference<ilSPMemoryImg> composite = LayeredTiffTestSupport::makeComposite(30, 20);
    const std::string psdPath = dir / "three.psd";
    awPsdFileIO psd;
    awQvxFileIO qvx;
    ASSERT_TRUE(psd.save(*composite, filename(psdPath), slot, nullptr, false, nullptr));
    const std::string text = dir / "notes.psd";
    writeFile(text, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    // Whole files of a kind the importer refuses: no metadata, as no picture.
    Document deep;
    deep.depth = 16;
    Document cmyk;
    cmyk.mode = 4;
    cmyk.channels = 4;
    const std::string deepPath = dir / "deep.psd", cmykPath = dir / "cmyk.psd";
    writeFile(deepPath, build(deep));
    writeFile(cmykPath, build(cmyk));

    const struct {
        const char* name;
        std::string file;
        bool readable;
    } cases[] = {{"three layers", psdPath, true},
                 {"text", text, false},
                 {"missing", dir / "none.psd", false},
                 {"16 bits", deepPath, false},
                 {"CMYK", cmykPath, false}};
    // Both classes get the same files and must give the same answers, even though the files are
    // named .psd. The casts give the list a common element type.
    for (awImageFileIO* format : {static_cast<awImageFileIO*>(&psd), static_cast<awImageFileIO*>(&qvx)})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            awFileMetadata metadata;
            // A refused file must leave these fields at 77, just as it must leave the width 5 and
            // height 6 below.
            metadata.width = metadata.height = metadata.layerCount = 77;
            EXPECT_EQ(format->getFileMetadata(filename(c.file), metadata), c.readable);
            EXPECT_EQ(metadata.width, c.readable ? 30 : 77);
            EXPECT_EQ(metadata.height, c.readable ? 20 : 77);
            EXPECT_EQ(metadata.layerCount, c.readable ? 3 : 77);
            metadata.FreeData();
            int width = 5, height = 6;
            EXPECT_EQ(format->getFlattenedImageSize(filename(c.file), width, height), c.readable);
            EXPECT_EQ(width, c.readable ? 30 : 5);
            EXPECT_EQ(height, c.readable ? 20 : 6);
            awString::CString type;
            EXPECT_EQ(static_cast<bool>(format->readFlattenedImage(filename(c.file), type, nullptr)), c.readable);
        }
    unsigned count = 0;
    ASSERT_TRUE(manager.getImageLayerCount(filename(psdPath), count));
    EXPECT_EQ(count, 3u);
}

// Layer records that cannot be read: the merged image opens in their place and the open says so
// (openedFlattened), as for a layered TIFF; a file without records, or with readable ones, does not.
TEST_F(awPsdFileIOTest, UnreadableLayersOpenFlattenedAndSaySo)
{
    Document layered;
    Record record;
    record.bottom = 2;
    record.right = 3;
    record.channels = {{0, rawChannel(Bytes(6, 9))}, {1, rawChannel(Bytes(6, 9))}, {2, rawChannel(Bytes(6, 9))}};
    layered.layers = {record};
    Document damaged = layered;
    // Only the second of the three channels is damaged, which is enough to make the layer
    // unreadable. The importer alone refuses such a file, as RefusedFiles in the importer test
    // shows; here the manager falls back to the merged image.
    damaged.layers[0].channels[1].data = Bytes{0, 7, 1, 2, 3, 4, 5, 6}; // an unknown compression
    const Document flat;
    const struct {
        const char* name;
        const Document* doc;
        bool flattened;
    } cases[] = {{"damaged.psd", &damaged, true},
                 {"damaged.qvx", &damaged, true},
                 {"layered.psd", &layered, false},
                 {"flat.psd", &flat, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        writeFile(path, build(*c.doc));
        const int back = newSlot(3, 2);
        awString::CString type;
        bool readOnly = true;
        // Starts as the opposite of the expected answer, so the manager has to set it in both
        // directions.
        bool openedFlattened = !c.flattened;
        aw::Reference<ilSPMemoryImg> canvas =
            manager.openImageIntoLayerStack(filename(path), back, type, readOnly, nullptr, nullptr, &openedFlattened);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(openedFlattened, c.flattened);
        // The count is 1 in all four cases, whether the layer comes from the record or from the
        // merged image, so only openedFlattened tells the two apart.
        EXPECT_EQ(PaintCore.GetLayerCount(back), 1);
    }
}
