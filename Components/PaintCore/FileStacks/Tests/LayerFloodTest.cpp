// Files of many layers in every layered format: each opens whole, in order, and the readers put
// the layers into the stack without a composite or an undo record for each one (either costs
// the whole stack, so a file of thousands of layers took minutes).

#include "LayerFloodFiles.h"
#include "PaintManagerTestSupport.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PSD/awPsdFileIO.h"
#include "PenSketch/VuvaInkML.h"
#include "PenSketch/VuvaWpi.h"
#include "PenSketch/awTarvexImporter.h"
#include "SmartImageCache.h"
#include "TZD/awTzdFileIO.h"
#include "awImageFileManager.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

using namespace PaintManagerTestSupport;

namespace {

// Under the sanitizers in seconds; the counts below tell work done once from work done for
// each layer at any size well above them. The full-size floods are timed in ImageFile_bench.
constexpr int kFloodLayers = 500;

// Layered formats: the engine's own open.
bool openLayered(awImageFileIO&& format, const awOS::Filename& file, int slot)
{
    bool loaded = false;
    ilSize size(0, 0, 1, 4);
    (void)format.open(file, slot, loaded, size, nullptr, nullptr);
    return loaded && size.x == LayerFloodFiles::kSide && size.y == LayerFloodFiles::kSide;
}

bool openPen(const char* kind, const awOS::Filename& file, int)
{
    awString::CString type(kind);
    awTarvexImporter importer;
    const ilSize size = importer.openTarvexFile(file, PaintCore.GetCurrentLayerStack(), type, 1.0f, 0.0f);
    return size.x > 0 && size.y > 0;
}

} // namespace

class LayerFloodTest : public PaintManagerFixture {
protected:
    awTest::TempFolder folder{"vqLayerFlood"};
};

TEST_F(LayerFloodTest, EveryLayeredFormatOpensAFloodOfLayersInOneComposite)
{
    struct Case {
        const char* name;
        std::string (*make)(int);
        std::function<bool(const awOS::Filename&, int)> open;
        bool named; // layers carry the names "L1" up
    };
    const Case cases[] = {
        {"flood.tzd", &LayerFloodFiles::tzd,
         [](const awOS::Filename& f, int slot) { return openLayered(awTzdFileIO(), f, slot); }, true},
        {"flood.psd", &LayerFloodFiles::psd,
         [](const awOS::Filename& f, int slot) { return openLayered(awPsdFileIO(), f, slot); }, true},
        {"flood.wpi", &LayerFloodFiles::wpi, [](const awOS::Filename& f, int slot) { return openPen("WPI", f, slot); },
         false},
        {"flood.wac", &LayerFloodFiles::inkml,
         [](const awOS::Filename& f, int slot) { return openPen("WAC", f, slot); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        std::ofstream(path, std::ios::binary) << c.make(kFloodLayers);
        const int slot = addCanvas(LayerFloodFiles::kSide, LayerFloodFiles::kSide);
        PaintCore.SetCurrentLayerStack(slot);
        undoSerials().clear();
        const unsigned compositesBefore = PaintCore.GetLayerStack(slot)->GetCompositesMade();

        ASSERT_TRUE(c.open(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), slot));

        LayerStack* stack = PaintCore.GetLayerStack(slot);
        ASSERT_EQ(stack->GetLayerCount(), kFloodLayers);
        if (c.named) {
            for (int index : {1, kFloodLayers / 2, kFloodLayers})
                EXPECT_EQ(std::string(PaintCore.GetLayerName(index, slot)), LayerFloodFiles::layerName(index));
        }
        for (int index = 1; index <= kFloodLayers; index += 37)
            EXPECT_EQ(stack->GetIndexFromLayer(stack->GetLayerFromIndex(index)), index);
        // The composites are made once at the end (below and above, and again when the reader
        // picks the current layer), never for each layer; no undo record is left.
        EXPECT_LE(stack->GetCompositesMade() - compositesBefore, 6u);
        EXPECT_TRUE(undoSerials().empty());
        EXPECT_EQ(stack->GetCompositesSuspended(), 0);
        PaintCore.DeleteLayerStack(slot);
    }
}

// Each PSD layer of one pixel takes one page: the layer shares the page the reader filled
// instead of copying it into a second one (twice the memory, and past the page budget every
// copy paged another layer out and in again).
TEST_F(LayerFloodTest, APsdOfOnePixelLayersRealizesOnePageALayer)
{
    const std::string path = folder / "pixels.psd";
    std::ofstream(path, std::ios::binary) << LayerFloodFiles::psd(kFloodLayers);
    const int slot = addCanvas(LayerFloodFiles::kSide, LayerFloodFiles::kSide);
    PaintCore.SetCurrentLayerStack(slot);
    SmartImageCache* cache = SmartImageCache::GetInstance();
    const int before = cache->GetPagesRealized();

    ASSERT_TRUE(openLayered(awPsdFileIO(), awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), slot));

    ASSERT_EQ(PaintCore.GetLayerStack(slot)->GetLayerCount(), kFloodLayers);
    const int realized = cache->GetPagesRealized() - before;
    // The canvas is one page: besides the layers' pages only the composites take any.
    EXPECT_GE(realized, kFloodLayers);
    EXPECT_LE(realized, kFloodLayers + 16);
    PaintCore.DeleteLayerStack(slot);
}

// Layers that are transparent all over, however large, take no page: neither a PSD layer
// (colour made premultiplied, so the white under transparency 0 reads as 0) nor a QVX one
// (colour taken as stored: white words of transparency 0, which once filled a page each).
TEST_F(LayerFloodTest, TransparentLayersTakeNoPages)
{
    constexpr int kLayers = 4, kSide = 1024;
    const std::string path = folder / "clear.psd";
    std::ofstream(path, std::ios::binary) << LayerFloodFiles::psdTransparent(kLayers, kSide);
    SmartImageCache* cache = SmartImageCache::GetInstance();
    for (const bool qvx : {false, true}) {
        SCOPED_TRACE(qvx ? "QVX" : "PSD");
        awPhotoshopFileImporter importer;
        importer.setPremultiplyAlpha(!qvx);
        awLayeredPicture picture;
        const int before = cache->GetPagesRealized();
        ASSERT_FALSE(importer
                         .readPicture(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), picture,
                                      nullptr, nullptr, awPictureReadLimits())
                         .failed());
        ASSERT_EQ(picture.layers.size(), std::size_t(kLayers));
        EXPECT_EQ(cache->GetPagesRealized() - before, 0);
        for (const awPictureLayer& layer : picture.layers)
            EXPECT_TRUE(layer.contentBounds().empty());
    }
}

// One opaque pixel on each page of a layer the canvas's size realizes those pages only, and the
// pixels land where the file puts them.
TEST_F(LayerFloodTest, APsdLayerKeepsPagesOnlyWhereItHasPixels)
{
    constexpr int kSide = 512;
    // One layer the canvas's size: transparent but for a pixel at (130 x, 5 + 130 y) of page (x, y)
    // of the file (rows from the top) on the diagonal.
    std::string alpha(std::size_t(kSide) * kSide, '\0');
    for (int k = 0; k < kSide / 128; ++k)
        alpha[std::size_t(5 + 130 * k) * kSide + std::size_t(130 * k)] = '\xFF';
    const std::string raw = std::string("\0\0", 2);
    const std::string bytes = LayerFloodFiles::psdOf(
        kSide, 1, [](int) { return std::array<std::uint32_t, 4>{0, 0, kSide, kSide}; },
        [&](int, int id) { return raw + (id == -1 ? alpha : std::string(alpha.size(), '\xFF')); },
        LayerFloodFiles::noName);
    const std::string path = folder / "diagonal.psd";
    std::ofstream(path, std::ios::binary) << bytes;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    const int before = cache->GetPagesRealized();
    awPhotoshopFileImporter importer;
    awLayeredPicture picture;
    ASSERT_FALSE(importer
                     .readPicture(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), picture, nullptr,
                                  nullptr, awPictureReadLimits())
                     .failed());
    ASSERT_EQ(picture.layers.size(), 1u);
    EXPECT_EQ(cache->GetPagesRealized() - before, kSide / 128);
    for (int k = 0; k < kSide / 128; ++k) {
        std::uint32_t word = 0;
        ASSERT_EQ(picture.layers[0].pixels->getTile3D(130 * k, kSide - 1 - (5 + 130 * k), 0, 1, 1, 1, &word),
                  ilStatusOK);
        EXPECT_EQ(word, 0xFFFFFFFFu) << k;
        ASSERT_EQ(picture.layers[0].pixels->getTile3D(130 * k + 1, kSide - 1 - (5 + 130 * k), 0, 1, 1, 1, &word),
                  ilStatusOK);
        EXPECT_EQ(word, 0u) << k;
    }
}

// Pen sketches past a limit (points, strokes, layers, file size) are refused whole, the cause
// naming the limit, before anything is painted; a FIFO or folder by a pen sketch's name is
// refused at once, never waited on.
TEST_F(LayerFloodTest, PenSketchesPastTheirLimitsOrNotRegularFilesAreRefused)
{
    using Limits = Vuva::SketchLimits;
    const auto points = static_cast<int>(Limits::kMaxPoints), strokes = static_cast<int>(Limits::kMaxStrokes),
               layers = static_cast<int>(Limits::kMaxLayers);
    // One stroke of n points, each a coordinate packet apart from the last.
    const auto wpiStroke = [](int n) {
        std::string out = WpiBytes::descriptor() + WpiBytes::status(0x01);
        for (int p = 0; p < n; ++p)
            out += WpiBytes::coordinate(p % 2, p / 2 % 20000);
        return out;
    };
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(const std::string&)> make;
        std::string failure;
    };
    const auto bytes = [](std::string content) {
        return [content](const std::string& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const auto sparse = [](std::size_t size) {
        return [size](const std::string& path) {
            std::ofstream(path, std::ios::binary) << WpiBytes::descriptor();
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        };
    };
    const Case cases[] = {
        {"points.wpi", "WPI", bytes(wpiStroke(points + 1)),
         "it holds more than 1,000,000 pen points, the most a pen sketch may hold"},
        {"strokes.wpi", "WPI", bytes(WpiBytes::sketch(1, strokes + 1, 1)),
         "it holds more than 100,000 strokes, the most a pen sketch may hold"},
        {"layers.wpi", "WPI", bytes(WpiBytes::sketch(layers + 1, 1, 1)),
         "it holds more than 10,000 layers, the most a pen sketch may hold"},
        {"big.wpi", "WPI", sparse(Vuva::WpiParser::kMaxFileBytes + 1),
         "it is larger than 67108864 bytes, the most a WPI pen sketch may take"},
        {"points.wac", "WAC", bytes(LayerFloodFiles::inkmlStrokes(1, points + 1)),
         "it holds more than 1,000,000 pen points, the most a pen sketch may hold"},
        {"strokes.wac", "WAC", bytes(LayerFloodFiles::inkmlStrokes(strokes + 1, 1)),
         "it holds more than 100,000 strokes, the most a pen sketch may hold"},
        {"layers.wac", "WAC", bytes(LayerFloodFiles::inkml(layers + 1)),
         "it holds more than 10,000 layers, the most a pen sketch may hold"},
        {"big.wac", "WAC", sparse(Vuva::DocumentSerializer::kMaxFileBytes + 1),
         "it is larger than 33554432 bytes, the most an InkML pen sketch may take"},
        {"fifo.wpi", "WPI", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "it is a FIFO"},
        {"fifo.wac", "WAC", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "it is a FIFO"},
        {"folder.wpi", "WPI", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        c.make(path);
        const awOS::Filename file(awString::IString(path.c_str(), awString::eUTF8));
        awString::CString kind(c.kind);
        EXPECT_EQ(awTarvexImporter::readFailure(file, kind), c.failure);
    }
    // At the limits (counted over the whole sketch) a sketch reads whole.
    const std::string whole = folder / "whole.wac";
    std::ofstream(whole, std::ios::binary) << LayerFloodFiles::inkmlStrokes(strokes / 2, 2 * points / strokes);
    EXPECT_EQ(awTarvexImporter::readFailure(awOS::Filename(awString::IString(whole.c_str(), awString::eUTF8)),
                                            awString::CString("WAC")),
              "");
}

// A PSD past the reader's limits (more layer records than it reads, or layers whose rectangles
// hold more pixels together than it decodes) is refused before any layer is read, the message
// naming the limit; at the limits a file reads.
TEST_F(LayerFloodTest, APsdPastItsLayerLimitsIsRefusedNamingThem)
{
    constexpr int kSide = 6400; // the largest canvas's area
    const int canvases = awPhotoshopFileImporter::kMaxLayerCanvases;
    const int layers = static_cast<int>(awPhotoshopFileImporter::kMaxLayers);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message; // empty: read whole
    };
    const Case cases[] = {
        {"records.psd", LayerFloodFiles::psdOnePage(layers + 1, 128, 1),
         "it has 8193 layers, more than 8,192, the most read"},
        {"records-at-limit.psd", LayerFloodFiles::psdOnePage(layers, 128, 1), ""},
        {"area.psd", LayerFloodFiles::psdTransparent(canvases + 1, kSide),
         "its layers hold more than 1,310,720,000 pixels together (32 canvases of the largest size), the most "
         "read"},
        {"area-at-limit.psd", LayerFloodFiles::psdTransparent(canvases, kSide), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        awPhotoshopFileImporter importer;
        awLayeredPicture picture;
        const awUtil::Error error = importer.readPicture(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)),
                                                         picture, nullptr, nullptr, awPictureReadLimits());
        if (c.message.empty()) {
            EXPECT_FALSE(error.failed());
            EXPECT_FALSE(picture.layers.empty());
        } else {
            EXPECT_EQ(std::string(error.message() ? error.message() : ""), "Cannot open \"" + path + "\": " + c.message);
            EXPECT_TRUE(picture.layers.empty());
        }
    }
}

// A PSD past the layer limit opens as its flattened picture, and what the open says names the
// limit passed, so that the person knows why the layers are missing.
TEST_F(LayerFloodTest, APsdPastItsLayerLimitOpensFlattenedNamingTheLimit)
{
    const std::string path = folder / "records.psd";
    std::ofstream(path, std::ios::binary)
        << LayerFloodFiles::psdOnePage(static_cast<int>(awPhotoshopFileImporter::kMaxLayers) + 1, 128, 1);
    const int slot = addCanvas(128, 128);
    PaintCore.SetCurrentLayerStack(slot);
    awImageFileManager manager;
    awString::CString type;
    bool readOnly = true;
    bool flattened = false;
    ASSERT_TRUE(manager.openImageIntoLayerStack(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)),
                                                slot, type, readOnly, nullptr, nullptr, &flattened));
    EXPECT_TRUE(flattened);
    EXPECT_EQ(PaintCore.GetLayerStack(slot)->GetLayerCount(), 1);
    const awUtil::Error& why = manager.flattenedReason();
    EXPECT_EQ(std::string(why.message() ? why.message() : ""),
              "Cannot open \"" + path + "\": it has 8193 layers, more than 8,192, the most read");
    PaintCore.DeleteLayerStack(slot);
}

// What painting a pen sketch costs grows with the length of its strokes on the canvas: a sketch
// whose strokes run past the limit there is refused before anything is painted, however few its
// points.
TEST_F(LayerFloodTest, APenSketchWhoseStrokesRunTooLongIsRefusedUnpainted)
{
    constexpr int kSide = 1000;
    // One stroke jumping corner to corner: each step runs the canvas's diagonal, some 1,414 pixels.
    const int steps = static_cast<int>(awTarvexImporter::kMaxStrokePixels / 1414) + 100;
    std::string bytes = WpiBytes::descriptor() + WpiBytes::status(0x01);
    for (int p = 0; p <= steps; ++p)
        bytes += p % 2 ? WpiBytes::coordinate(9995, 4997 + p % 3) : WpiBytes::coordinate(-5, -2 - p % 3);
    const std::string path = folder / "zigzag.wpi";
    std::ofstream(path, std::ios::binary) << bytes;
    const int slot = addCanvas(kSide, kSide);
    PaintCore.SetCurrentLayerStack(slot);
    awString::CString kind("WPI");
    std::string failure;
    const int pagesBefore = SmartImageCache::GetInstance()->GetPagesRealized();
    const ilSize size = awTarvexImporter().openTarvexFile(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)),
                                                          slot, kind, 1.0f, 0.0f, &failure);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(failure, "its strokes run more than 10,000,000 pixels on this canvas, the most a pen sketch is drawn with");
    // The check before an open (on the current canvas) says so too.
    EXPECT_EQ(awTarvexImporter::readFailure(awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), kind),
              failure);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    EXPECT_EQ(stack->GetLayerCount(), 1);
    EXPECT_EQ(SmartImageCache::GetInstance()->GetPagesRealized(), pagesBefore); // nothing painted
    PaintCore.DeleteLayerStack(slot);
}
