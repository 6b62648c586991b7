// Files of many layers in every layered format: each opens whole, in order, and the readers put
// the layers into the stack without a composite or an undo record for each one (either costs
// the whole stack, so a file of thousands of layers took minutes).

#include "LayerFloodFiles.h"
#include "PaintManagerTestSupport.h"
#include "PSD/awPsdFileIO.h"
#include "PenSketch/awTarvexImporter.h"
#include "SmartImageCache.h"
#include "TZD/awTzdFileIO.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"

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
