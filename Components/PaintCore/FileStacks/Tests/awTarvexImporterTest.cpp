// The pen-sketch importer on the real engine: where a sketch lands on the canvas, one engine
// layer per pen layer, the flattened read on a scratch stack, the metadata, and the registry's
// pen-sketch open.

#include "PaintManagerTestSupport.h"
#include "PenSketch/VuvaWpi.h"
#include "PenSketch/awTarvexImporter.h"
#include "PenSketchTestFiles.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awOSFilename.h"

#include <cmath>

using namespace PaintManagerTestSupport;
using namespace PenSketchTestFiles;

class awTarvexImporterTest : public PaintManagerFixture {
protected:
    void SetUp() override
    {
        PaintManagerFixture::SetUp();
        char here[4096];
        if (getcwd(here, sizeof here))
            m_previous = here;
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    void TearDown() override
    {
        if (!m_previous.empty())
            (void)chdir(m_previous.c_str());
        PaintManagerFixture::TearDown();
    }
    void makeCanvas(int w, int h)
    {
        slot = addCanvas(w, h);
        stack = PaintCore.GetLayerStack(slot);
        setBrush(2, 2, 1, 1);
    }
    awOS::Filename file(const std::string& name, const std::string& content)
    {
        writePenFile(folder / name, content);
        return awOS::Filename(awString::IString((folder / name).c_str(), awString::eUTF8));
    }
    std::uint32_t pixel(Layer* layer, int x, int y)
    {
        return readPixels(layer->GetImage(), ilTile(x, y, 0, 1, 1, 1))[0];
    }
    // Pen points at the pen coordinates (x, y) (x = (X + 5) / 10, y = (Y + 2.5) / 5), each a
    // stroke of its own.
    static std::string dots(std::initializer_list<std::pair<int, int>> raw)
    {
        std::string out = descriptor();
        for (const auto& [X, Y] : raw)
            out += status(0x00) + status(0x01) + pressure(1, 0x0F, 0xFC) + coordinate(X, Y);
        return out;
    }

    awTest::TempFolder folder{"vqTarvex"};
    int slot = -1;
    LayerStack* stack = nullptr;

    // The slot's stack: adding a layer with its undo record puts a new stack in the slot.
    LayerStack* current() const { return PaintCore.GetLayerStack(slot); }

private:
    std::string m_previous;
};


TEST_F(awTarvexImporterTest, SketchIsCentredScaledAndMirrored)
{
    makeCanvas(1000, 800);
    Layer* layer = stack->GetCurrentLayerPtr();
    // Pen (0.5, 0.5), (200.5, 100.5) and the centre (100.5, 50.5): 200 by 100.
    const awOS::Filename sketch = file("s.wpi", dots({{0, 0}, {2000, 500}, {1000, 250}}));
    awString::CString kind("WPI");
    awTarvexImporter importer;
    const ilSize size = importer.openTarvexFile(sketch, slot, kind, 1.0f, 0.0f);
    EXPECT_EQ(size.x, 1000);
    EXPECT_EQ(size.y, 800);
    EXPECT_EQ(stack->GetLayerCount(), 1);
    // s = 4: the smallest corner at (100, 600), the largest at (900, 200), the centre at (500, 400).
    for (const auto& [x, y] : {std::pair{100, 600}, std::pair{900, 200}, std::pair{500, 400}})
        EXPECT_NE(pixel(layer, x, y), 0u) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{100, 200}, std::pair{900, 600}, std::pair{300, 400}})
        EXPECT_EQ(pixel(layer, x, y), 0u) << x << ", " << y;
}

TEST_F(awTarvexImporterTest, InkMLFilesPaintToo)
{
    makeCanvas(100, 100);
    Layer* layer = stack->GetCurrentLayerPtr();
    // 0..200 by 0..100 on 100 x 100: scale 0.5, the centre point at (50, 50).
    const std::string ink = "<ink><tracegroup id=\"layer0\"><trace contextRef=\"#c\">0 0 0 1023,200 100 0 1023</trace>"
                            "<trace contextRef=\"#c\">100 50 0 1023</trace></tracegroup></ink>";
    awString::CString kind("WAC");
    awTarvexImporter().openTarvexFile(file("s.wac", ink), slot, kind, 1.0f, 0.0f);
    EXPECT_NE(pixel(layer, 50, 50), 0u);
    EXPECT_NE(pixel(layer, 25, 62), 0u); // on the line from (0, 75) to (100, 25)
    EXPECT_EQ(pixel(layer, 25, 38), 0u);
}

TEST_F(awTarvexImporterTest, OnePenLayerPerEngineLayer)
{
    makeCanvas(200, 200);
    Layer* first = stack->GetCurrentLayerPtr();
    // Pen (0.5, 0.5) to (200.5, 200.5) at scale 1: the first layer's centre dot at (100, 100), the
    // second layer's at (150, 100), the third's at (50, 100).
    const std::string three = dots({{0, 0}, {2000, 1000}, {1000, 500}}) + status(0x80) + coordinate(1500, 500) +
                        status(0x80) + coordinate(500, 500);
    const awOS::Filename sketch = file("three.wpi", three);
    awString::CString kind("WPI");
    undoSerials().clear();
    awTarvexImporter().openTarvexFile(sketch, slot, kind, 1.0f, 0.0f);
    ASSERT_EQ(current()->GetLayerCount(), 3);
    EXPECT_NE(pixel(first, 100, 100), 0u);
    EXPECT_EQ(pixel(first, 150, 100), 0u);
    EXPECT_EQ(pixel(first, 50, 100), 0u);
    EXPECT_NE(pixel(current()->GetCurrentLayerPtr(), 50, 100), 0u);
    EXPECT_EQ(pixel(current()->GetCurrentLayerPtr(), 100, 100), 0u);
}

TEST_F(awTarvexImporterTest, DegenerateDocumentsPaintOnlyFiniteCoordinates)
{
    makeCanvas(100, 100);
    Layer* layer = stack->GetCurrentLayerPtr();
    // One point: no extent, so it lands on the centre at scale 1.
    awString::CString kind("WPI");
    awTarvexImporter().openTarvexFile(file("one.wpi", dots({{700, 300}})), slot, kind, 1.0f, 0.0f);
    EXPECT_NE(pixel(layer, 50, 50), 0u);

    // A stroke without points is still drawn (as an empty stroke), the layer after it too.
    Vuva::Document document;
    Vuva::Layer empty;
    empty.addElement(Vuva::Stroke());
    document.addElement(empty);
    Vuva::Layer dot;
    Vuva::Stroke one;
    one.addElement(Vuva::Point(3, 3, 0, 1023, 0, 0, 0));
    dot.addElement(one);
    document.addElement(dot);
    document.loaded = true;
    awTarvexImporter().parseDocumentData(slot, document);
    EXPECT_FALSE(PaintCore.InBrushStroke());
    EXPECT_EQ(current()->GetLayerCount(), 2);

    // A document not loaded draws nothing.
    Vuva::Document notLoaded;
    notLoaded.addElement(dot);
    awTarvexImporter().parseDocumentData(slot, notLoaded);
    EXPECT_EQ(current()->GetLayerCount(), 2);
}

// A file that cannot be read whole is no drawing: nothing is drawn, no canvas answers for it, and
// the cause is said (the registry's open and the flattened read give none either).
TEST_F(awTarvexImporterTest, DamagedOrOtherFilesDrawNothingAndSayWhy)
{
    makeCanvas(64, 48);
    Layer* layer = stack->GetCurrentLayerPtr();
    struct Case {
        const char* name;
        std::string content;
        const char* kind;
        const char* failure;
    };
    const Case cases[] = {
        // Fails after its first points: none of them is drawn.
        {"half.wpi", dots({{0, 0}, {100, 100}}) + descriptor(), "WPI", "a second file descriptor"},
        {"empty.wpi", "", "WPI", "it does not begin with the descriptor of a pen file of coordinates"},
        {"bad.wac", "<ink><tracegroup", "WAC", "it is no InkML pen sketch that can be read"},
        {"other.wpi", dots({{0, 0}}), "TIFF", "it is not a pen sketch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        awString::CString kind(c.kind);
        std::string failure;
        const awOS::Filename path = file(c.name, c.content);
        const ilSize size = awTarvexImporter().openTarvexFile(path, slot, kind, 1.0f, 0.0f, &failure);
        EXPECT_EQ(size.x, 0);
        EXPECT_EQ(size.y, 0);
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        EXPECT_EQ(awTarvexImporter::readFailure(path, kind), failure);
        EXPECT_FALSE(anyNonZero(layerPixels(layer, ilTile(0, 0, 0, 64, 48, 1))));
        EXPECT_EQ(awTarvexImporter().readFlattenedImage(path, kind, nullptr).get(), nullptr);
    }
    awImageFileManager manager;
    awString::CString type;
    std::string failure;
    EXPECT_FALSE(manager.openTarvexIntoLayerStack(file("half.wpi", dots({{0, 0}}) + descriptor()), slot, type, 1.0f,
                                                  0.0f, &failure));
    EXPECT_EQ(failure, "a second file descriptor (packet 6)");
    EXPECT_EQ(manager.penSketchFailure(file("whole.wpi", dots({{0, 0}, {9, 9}}))), "");
    int w = 0, h = 0;
    EXPECT_TRUE(awTarvexImporter().getFlattenedImageSize(awOS::Filename(awString::IString(L"/nonexistent/x.wpi")), w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

TEST_F(awTarvexImporterTest, FlattenedReadLeavesStackAndUndoAsTheyWere)
{
    makeCanvas(100, 100);
    Layer* layer = stack->GetCurrentLayerPtr();
    // Pen (0.5, 0.5) to (100.5, 100.5) at scale 1; the first layer's dot at (25, 75), the second's
    // at the centre.
    const awOS::Filename sketch =
        file("f.wpi", dots({{0, 0}, {1000, 500}, {250, 125}}) + status(0x80) + coordinate(500, 250));
    const int stacks = PaintCore.GetStackCount();
    const int viewers = host->liveViewers();
    undoSerials().clear();
    for (const bool suspended : {false, true}) {
        PaintCore.SuspendUndo(suspended);
        awString::CString kind("WPI");
        const aw::Reference<ilSPMemoryImg> image = awTarvexImporter().readFlattenedImage(sketch, kind, nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getWidth(), 100);
        EXPECT_EQ(image->getHeight(), 100);
        // The two pen layers merged.
        const std::vector<std::uint32_t> pixels = readPixels(image.get(), ilTile(0, 0, 0, 100, 100, 1));
        EXPECT_NE(pixels[75 * 100 + 25], 0u);
        EXPECT_NE(pixels[50 * 100 + 50], 0u);
        EXPECT_EQ(PaintCore.GetCurrentLayerStack(), slot);
        EXPECT_EQ(PaintCore.GetStackCount(), stacks);
        EXPECT_EQ(host->liveViewers(), viewers);
        EXPECT_EQ(PaintCore.SuspendUndo(suspended), suspended);
        EXPECT_EQ(stack->GetLayerCount(), 1);
        EXPECT_FALSE(anyNonZero(layerPixels(layer, ilTile(0, 0, 0, 100, 100, 1))));
    }
    EXPECT_TRUE(undoSerials().empty());
}

TEST_F(awTarvexImporterTest, MetadataCountsPenLayers)
{
    struct Case {
        const char* name;
        std::string content;
        bool answer;
        int layers;
    };
    const Case cases[] = {
        {"two.wpi", dots({{0, 0}}) + status(0x80) + coordinate(5, 5), true, 2},
        {"bad.wpi", std::string("junk"), true, 0},
        {"two.wac", "<ink><tracegroup/><tracegroup/></ink>", true, 2},
        {"bad.wac", "junk", false, 0},
        {"other.tif", "junk", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        awFileMetadata metadata;
        metadata.layerCount = 99;
        EXPECT_EQ(awTarvexImporter().getFileMetadata(file(c.name, c.content), metadata), c.answer);
        EXPECT_EQ(metadata.layerCount, c.layers);
        EXPECT_EQ(metadata.width, 100);
        EXPECT_EQ(metadata.height, 100);
    }
}

TEST_F(awTarvexImporterTest, RegistryOpensPenSketchesIntoTheStack)
{
    makeCanvas(120, 90);
    Layer* layer = stack->GetCurrentLayerPtr();
    awImageFileManager manager;
    awString::CString type;
    const aw::Reference<ilSPMemoryImg> canvas =
        manager.openTarvexIntoLayerStack(file("r.wpi", dots({{0, 0}, {1000, 500}, {500, 250}})), slot, type, 1.0f, 0.0f);
    EXPECT_EQ(type, awString::CString("WPI"));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 120);
    EXPECT_EQ(canvas->getHeight(), 90);
    EXPECT_NE(pixel(layer, 60, 45), 0u);
    EXPECT_TRUE(manager.canReadImageFileType("WAC"));
    EXPECT_TRUE(manager.canReadImageFileType("WPI"));
    EXPECT_FALSE(manager.canWriteImageFileType("WPI"));
}
