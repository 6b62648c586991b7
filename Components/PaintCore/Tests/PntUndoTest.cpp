// Paint undo records and the paint undo list, driven through real strokes on PaintCore's
// canvases: undo and redo exchange images, the oldest record folds into the images before it,
// combinations and matching, and a list that drops what its commands let go.

#include "PaintManagerTestSupport.h"

#include "PntUndoCombo.h"
#include "PntUndoLayerStack.h"
#include "PntUndoStroke.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace PaintManagerTestSupport;

namespace {

const ilTile kArea(0, 0, 0, 128, 96, 1);

// A record that counts what the list does to it.
class CountingRecord : public PntUndoOper {
public:
    CountingRecord() : PntUndoOper("SidCounting") {}
    void UndoOper(bool* redraw) override
    {
        ++undos;
        if (redraw)
            *redraw = true;
    }
    void RedoOper(bool*) override { ++redos; }
    void Archive(PntUndoDatabase*) override { ++archives; }
    int undos = 0, redos = 0, archives = 0;
};

std::vector<std::string> ids(const PntUndoOper& record)
{
    std::vector<std::string> out;
    for (const char* id : record.getIDs())
        out.emplace_back(id);
    return out;
}

bool otherCallback(unsigned) { return false; }

} // namespace

class PntUndoTest : public PaintManagerFixture {
protected:
    void SetUp() override
    {
        PaintManagerFixture::SetUp();
        slot = addCanvas(128, 96);
        stack = PaintCore.GetLayerStack(slot);
        layer = stack->GetCurrentLayerPtr();
        setBrush(3.0f, 3.0f, 1.0f, 1.0f);
    }

    // The serial of the record the last stroke left (the callback's last number).
    static unsigned lastSerial() { return undoSerials().empty() ? 0u : undoSerials().back(); }

    int slot = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

TEST_F(PntUndoTest, SetupInstallsOneListForTheProcess)
{
    // In a fresh process: the first set-up installs, the second changes nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As before the application's start-up: the fixture's (empty) list goes.
            delete PntUndoDB();
            SetPntUndoDatabase(nullptr);
            const bool first = SetupPntUndoList(&countingUndoCallback);
            const bool second = SetupPntUndoList(&otherCallback);
            const bool kept = PaintUndoList() && PaintUndoList()->GetCallback() == &countingUndoCallback;
            std::exit(first && !second && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PntUndoTest, EveryRecordTakesTheNextSerial)
{
    aw::Reference<CountingRecord> a(new CountingRecord());
    aw::Reference<CountingRecord> b(new CountingRecord());
    aw::Reference<PntUndoCombo> combo(new PntUndoCombo(a.get(), b.get(), nullptr, nullptr, nullptr, "SidCombo"));
    EXPECT_EQ(b->GetSerialNumber(), a->GetSerialNumber() + 1);
    EXPECT_EQ(combo->GetSerialNumber(), b->GetSerialNumber() + 1);
    EXPECT_EQ(PntUndoOper::sPeekNextSerial(), combo->GetSerialNumber() + 1);
}

TEST_F(PntUndoTest, UndoAndRedoExchangeTheLayerImagesWithoutCopies)
{
    const auto blank = layerPixels(layer, kArea);
    ASSERT_TRUE(paintLine(10, 10, 60, 10, 3.0f));
    const unsigned first = lastSerial();
    const auto afterFirst = layerPixels(layer, kArea);
    ASSERT_TRUE(paintLine(10, 40, 60, 40, 3.0f));
    const unsigned second = lastSerial();
    const auto afterSecond = layerPixels(layer, kArea);
    ASSERT_EQ(undoSerials().size(), 2u);
    ASSERT_NE(afterFirst, blank);
    ASSERT_NE(afterSecond, afterFirst);

    PntUndoList& list = undoList();
    bool redraw = false;
    EXPECT_TRUE(list.Undo(second, &redraw));
    EXPECT_TRUE(redraw);
    EXPECT_EQ(layerPixels(layer, kArea), afterFirst);
    EXPECT_TRUE(list.Undo(first, nullptr)); // redraws itself
    EXPECT_EQ(layerPixels(layer, kArea), blank);
    EXPECT_TRUE(PaintCore.m_processedImageStale);
    EXPECT_TRUE(list.Redo(first, nullptr));
    EXPECT_TRUE(list.Redo(second, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterSecond);

    // A stroke after an undo paints onto what the layer shows.
    EXPECT_TRUE(list.Undo(second, nullptr));
    ASSERT_TRUE(paintLine(90, 10, 90, 80, 3.0f));
    const auto third = layerPixels(layer, kArea);
    EXPECT_TRUE(list.Undo(lastSerial(), nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterFirst);
    EXPECT_TRUE(list.Redo(lastSerial(), nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), third);
}

TEST_F(PntUndoTest, FlushingTheOldestFoldsItIntoTheImagesBefore)
{
    ASSERT_TRUE(paintLine(10, 10, 60, 10, 3.0f));
    const unsigned first = lastSerial();
    const auto afterFirst = layerPixels(layer, kArea);
    ASSERT_TRUE(paintLine(10, 40, 60, 40, 3.0f));
    const unsigned second = lastSerial();
    const auto afterSecond = layerPixels(layer, kArea);
    ASSERT_TRUE(paintLine(10, 70, 60, 70, 3.0f));
    const unsigned third = lastSerial();
    const auto afterThird = layerPixels(layer, kArea);

    PntUndoList& list = undoList();
    EXPECT_TRUE(list.FlushUndoDatabase(first, true));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_FALSE(list.Undo(first, nullptr));
    // The two left undo and redo exactly as before; the state before the first is gone.
    EXPECT_TRUE(list.Undo(third, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterSecond);
    EXPECT_TRUE(list.Undo(second, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterFirst);
    EXPECT_TRUE(list.Redo(second, nullptr));
    EXPECT_TRUE(list.Redo(third, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterThird);

    // Dropped again from the old end, the next fold still keeps the rest whole.
    EXPECT_TRUE(list.FlushUndoDatabase(second, true));
    EXPECT_TRUE(list.Undo(third, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterSecond);
    EXPECT_TRUE(list.Redo(third, nullptr));
    EXPECT_EQ(layerPixels(layer, kArea), afterThird);
}

TEST_F(PntUndoTest, WholeListFlushArchivesNothing)
{
    ASSERT_TRUE(paintLine(10, 10, 60, 10, 3.0f));
    ASSERT_TRUE(paintLine(10, 40, 60, 40, 3.0f));
    const auto afterSecond = layerPixels(layer, kArea);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(undoList().FlushUndoDatabase());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(undoList().GetCount(), 0);
    // No chain was found broken, and the layer still shows its last state.
    EXPECT_EQ(said, "");
    EXPECT_EQ(layerPixels(layer, kArea), afterSecond);

    aw::Reference<CountingRecord> a(new CountingRecord()), b(new CountingRecord());
    undoList().AddUndoOperation(a);
    undoList().AddUndoOperation(b);
    undoList().FlushUndoDatabase();
    EXPECT_EQ(a->archives, 0); // folding into images that all go is work for nothing
    EXPECT_EQ(b->archives, 0);
}

TEST_F(PntUndoTest, ListDropsByNumberAndArchivesOnlyAtTheOldEnd)
{
    PntUndoList& list = undoList();
    EXPECT_TRUE(list.FlushUndoDatabase(12345u, true)) << "an empty list";
    aw::Reference<CountingRecord> r5(new CountingRecord()), r6(new CountingRecord()), r7(new CountingRecord());
    for (auto* r : {r5.get(), r6.get(), r7.get()})
        EXPECT_TRUE(list.AddUndoOperation(r));
    EXPECT_EQ(undoSerials(), (std::vector<unsigned>{r5->GetSerialNumber(), r6->GetSerialNumber(),
                                                    r7->GetSerialNumber()}));
    EXPECT_FALSE(list.AddUndoOperation(nullptr));
    EXPECT_EQ(undoSerials().size(), 3u);

    const unsigned unknown = r7->GetSerialNumber() + 2;
    bool redraw = false;
    EXPECT_FALSE(list.Undo(unknown, &redraw));
    EXPECT_FALSE(list.Redo(unknown, &redraw));
    EXPECT_FALSE(redraw);
    EXPECT_EQ(list.GetBytesUsed(unknown), 0u);
    EXPECT_EQ(list.GetBytesUsed(r6->GetSerialNumber()), r6->GetBytesUsed());
    EXPECT_TRUE(list.Undo(r6->GetSerialNumber(), &redraw));
    EXPECT_TRUE(redraw);
    EXPECT_EQ(r6->undos, 1);

    EXPECT_TRUE(list.FlushUndoDatabase(r5->GetSerialNumber(), true));
    EXPECT_EQ(r5->archives, 1);
    EXPECT_TRUE(list.FlushUndoDatabase(r7->GetSerialNumber(), true));
    EXPECT_EQ(r7->archives, 0);
    EXPECT_FALSE(list.FlushUndoDatabase(unknown, true));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(r5->getRefCount(), 1);
    EXPECT_EQ(r7->getRefCount(), 1);
}

TEST_F(PntUndoTest, CombinationsKeepTheirMembersButNeverNest)
{
    ASSERT_TRUE(paintLine(10, 10, 60, 10, 3.0f));
    aw::Reference<PntUndoOper> stroke = undoList().GetUndoOper(lastSerial());
    ASSERT_TRUE(stroke);
    aw::Reference<PntUndoCombo> inner(new PntUndoCombo(nullptr, nullptr, nullptr, nullptr, nullptr, "SidCombo"));
    aw::Reference<PntUndoCombo> combo(
        new PntUndoCombo(stroke.get(), nullptr, inner.get(), nullptr, nullptr, "SidCombo"));
    EXPECT_EQ(combo->GetMemberCount(), 1);
    EXPECT_EQ(ids(*combo), (std::vector<std::string>{"SidOper", "SidCombo", "SidStroke"}));
    EXPECT_EQ(ids(*stroke), (std::vector<std::string>{"SidOper", "SidLS", "SidLayer", "SidStroke"}));
    EXPECT_EQ(combo->GetBytesUsed(), sizeof(PntUndoCombo) + stroke->GetBytesUsed());

    // A stroke record on the same layer matches the combination through its member.
    ASSERT_TRUE(paintLine(10, 40, 60, 40, 3.0f));
    aw::Reference<PntUndoOper> later = undoList().GetUndoOper(lastSerial());
    EXPECT_EQ(later->CompareOperFromIDList(combo).get(), stroke.get());
    EXPECT_EQ(later->CompareOperFromIDList(stroke).get(), stroke.get());
    // Another layer's record does not.
    (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    ASSERT_TRUE(paintLine(10, 70, 60, 70, 3.0f));
    aw::Reference<PntUndoOper> otherLayer = undoList().GetUndoOper(lastSerial());
    EXPECT_FALSE(otherLayer->CompareOperFromIDList(stroke));
    EXPECT_FALSE(otherLayer->CompareOperFromIDList(combo));
}

TEST_F(PntUndoTest, ARecordWhoseSlotHoldsAnotherCanvasChangesNothing)
{
    ASSERT_TRUE(paintLine(10, 10, 60, 10, 3.0f));
    const unsigned serial = lastSerial();
    const auto painted = layerPixels(layer, kArea);
    aw::Reference<PntUndoStroke> record(dynamic_cast<PntUndoStroke*>(undoList().GetUndoOper(serial).get()));
    ASSERT_TRUE(record);

    // The slot now holds another canvas (as after a document was replaced).
    aw::Reference<LayerStack> keep(stack);
    host->setDefaultViewerSize(128, 96);
    aw::Reference<LayerStack> other(new LayerStack(ViewerParms(), slot));
    PaintCore.ReplaceLayerStack(other.get(), slot);
    host->table().UnReferenceViewer(other->GetViewer());
    bool redraw = false;
    EXPECT_TRUE(undoList().Undo(serial, &redraw));
    EXPECT_FALSE(redraw);
    EXPECT_TRUE(record->IsUndone());
    EXPECT_EQ(layerPixels(layer, kArea), painted);
    EXPECT_EQ(PaintCore.GetLayerStack(slot), other.get());
}

TEST_F(PntUndoTest, StrokeRecordsRestoreWholePixelOffsets)
{
    layer->SetOffset(2.7f, -1.2f);
    aw::Reference<PntUndoStroke> record(new PntUndoStroke(&PaintCore, PaintManager::kCurrentSlot,
                                                          stack->GetCurrentLayer(), stack, layer, layer->GetImage(),
                                                          layer->GetStencilImage(), "SidStroke"));
    EXPECT_EQ(record->GetStackSlot(), slot);
    float x = 0, y = 0;
    layer->GetOffset(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(layer->GetImage(), record->GetColorImage());

    layer->SetOffset(5.5f, 6.9f);
    record->UndoOper(&PaintCore.m_inOperation); // any flag will do
    layer->GetOffset(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_NE(layer->GetImage(), record->GetColorImage());
    record->RedoOper(nullptr);
    layer->GetOffset(x, y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);
    EXPECT_EQ(layer->GetImage(), record->GetColorImage());
    PaintCore.m_inOperation = false;
}

// A whole-layer proxy away from the origin leaves the layer showing a copy that nothing else
// holds, and the stack's painter aimed at it; a stroke record swapping that image out must not
// leave the painter reading it once freed (AddressSanitizer reports the read).
TEST_F(PntUndoTest, StrokeRecordsSwapOutAnImageOnlyTheLayerHolds)
{
    const struct {
        const char* name;
        bool undoFirst; // the proxy runs between an undo and the redo
    } cases[] = {{"undo", false}, {"redo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the layer shows then is away from the origin.
        ASSERT_TRUE(paintLine(30, 30, 80, 30, 3.0f));
        const auto unpainted = layerPixels(layer, kArea);
        ASSERT_TRUE(paintLine(30, 60, 80, 60, 3.0f));
        const unsigned serial = lastSerial();
        const auto painted = layerPixels(layer, kArea);
        if (c.undoFirst) {
            ASSERT_TRUE(undoList().Undo(serial, nullptr));
        }

        ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
        int index = stack->GetCurrentLayer();
        stack->BeginProxy(parameters, 1, &index);
        stack->EndProxy();
        ASSERT_EQ(layer->GetImage()->getRefCount(), 1);
        ASSERT_EQ(stack->GetCurrentLayerPainter()->target_img(), layer->GetImage());

        ASSERT_TRUE(c.undoFirst ? undoList().Redo(serial, nullptr) : undoList().Undo(serial, nullptr));
        EXPECT_EQ(stack->GetCurrentLayerPainter()->target_img(), layer->GetImage());
        EXPECT_EQ(layerPixels(layer, kArea), c.undoFirst ? painted : unpainted);
    }
}

TEST_F(PntUndoTest, LayerStackRecordsSwapTheCanvasWhileItIsShown)
{
    LayerStack* before = stack;
    aw::Reference<PntUndoLayerStack> record = PaintCore.AddUndoLayerStack(slot, true);
    ASSERT_TRUE(record);
    ASSERT_EQ(undoSerials().size(), 1u);
    LayerStack* copy = record->GetCopy();
    EXPECT_EQ(PaintCore.GetLayerStack(slot), copy);
    EXPECT_EQ(PaintCore.GetCurrentLayerStackPtr_Private_(), copy);
    EXPECT_EQ(copy->GetLayerCount(), before->GetLayerCount());
    EXPECT_EQ(ids(*record), (std::vector<std::string>{"SidOper", "SidLS", "SidLayer", "SidLayerStack"}));

    // Not shown by the host's current viewer: nothing.
    host->setCurrentViewer(nullptr);
    EXPECT_TRUE(undoList().Undo(record->GetSerialNumber(), nullptr));
    EXPECT_EQ(PaintCore.GetLayerStack(slot), copy);

    host->setCurrentViewer(copy->GetViewer());
    bool redraw = false;
    EXPECT_TRUE(undoList().Undo(record->GetSerialNumber(), &redraw));
    EXPECT_TRUE(redraw);
    EXPECT_EQ(PaintCore.GetLayerStack(slot), before);
    EXPECT_TRUE(undoList().Redo(record->GetSerialNumber(), nullptr));
    EXPECT_EQ(PaintCore.GetLayerStack(slot), copy);
}
