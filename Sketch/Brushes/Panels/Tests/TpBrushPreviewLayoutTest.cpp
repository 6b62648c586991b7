// The brush pane's stroke preview over the real engine: its canvas at the window's scale, the
// copy it hands its representation, the engine and the drawing left as they were, and a full
// table of stack slots.

#include "TpBrushPreviewLayout.h"

#include "CanvasTestSupport.h"
#include "PreviewStackTestSupport.h"
#include "RecordingStrokeCalls.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpPreviewGenerator.h"

#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "ViewerParms.h"
#include "awUIImage.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace TpBrushPreviewLayoutTestLocal {

// A window of the toolkit with nothing to realize: only its scale factor is read.
class PreviewLayoutWindow final : public awUI::Window {
public:
    void realizeWindow() override {}
};

// Each test starts from an 80 x 60 canvas with checkers in its current layer and in an added one,
// and with brush 5 current. A preview that painted into the drawing's stack instead of its own
// would change the pixels compared here.
class TpBrushPreviewLayoutTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(80, 60);
        document = PaintCore.GetCurrentLayerStack();
        ASSERT_GE(document, 0);
        PaintCore.FillCurrentLayerWithCheckers(7, PaintManager::kCurrentSlot);
        ASSERT_NE(PaintCore.AddLayer(nullptr, nullptr, false, true, false, PaintManager::kCurrentSlot, false, 0, 0, -2,
                                     true, false, true),
                  nullptr);
        PaintCore.FillCurrentLayerWithCheckers(3, PaintManager::kCurrentSlot);
        // The preset store is one object shared by the whole process, so it is reset before brush
        // 5 is picked; settings left by an earlier test could otherwise alter the strokes.
        TpBrushPresets::theOne()->reset();
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(5));
    }
    void TearDown() override
    {
        // The slots go back before the base fixture tears the canvas down; the list is empty in
        // tests that take none.
        previewtest::releaseSlots(taken);
        CanvasFixture::TearDown();
    }
    std::vector<std::uint32_t> documentPixels() { return previewtest::stackPixels(document, 80, 60); }
    static std::vector<std::uint32_t> bytesOf(ilSPMemoryImg* image)
    {
        // One 32-bit value per pixel, read from the origin at a depth of one, so two copies are
        // equal only when every pixel matches.
        std::vector<std::uint32_t> px(static_cast<std::size_t>(image->getWidth()) * image->getHeight());
        EXPECT_EQ(image->getTile3D(0, 0, 0, image->getWidth(), image->getHeight(), 1, px.data()), ilStatusOK);
        return px;
    }

    int document = -1;
    std::vector<int> taken;
};

} // namespace TpBrushPreviewLayoutTestLocal

using namespace TpBrushPreviewLayoutTestLocal;

TEST_F(TpBrushPreviewLayoutTest, AScaleTwoWindowRebuildsTheCanvasBeforeTheFirstPainting)
{
    TpBrushPreviewLayout layout(306, 118);
    EXPECT_EQ(layout.pixelWidth(), 306);
    EXPECT_EQ(layout.itemRep()->name(), awString::CString("BrushPreviewRep"));
    EXPECT_EQ(layout.itemRep()->image(), nullptr) << "nothing before the first drawing";
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);

    const std::vector<std::uint32_t> before = documentPixels();
    PreviewLayoutWindow window;
    window.setScaleFactor(2.0f);
    awUI::WindowUpdateContext context(&window, nullptr);
    // The update is expected to return false even though it rebuilds the canvas: 306 x 118 at
    // scale 2 becomes 612 x 236.
    EXPECT_FALSE(layout.onUpdate(&context));
    EXPECT_EQ(layout.generator().width(), 612);
    EXPECT_EQ(layout.generator().height(), 236);
    awUI::Image* first = layout.itemRep()->image();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->memImg(), nullptr);
    EXPECT_EQ(first->memImg()->getWidth(), 612);
    EXPECT_EQ(first->memImg()->getHeight(), 236);
    const std::vector<std::uint32_t> shown = bytesOf(first->memImg());
    // The reference keeps the first image alive past the next painting, so its address cannot be
    // reused and the pointer comparison below means something.
    aw::Reference<awUI::Image> kept(first);

    // Another brush painted: a new image; the one handed out before is unchanged.
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0));
    layout.update();
    EXPECT_NE(layout.itemRep()->image(), kept.get());
    EXPECT_EQ(bytesOf(kept->memImg()), shown);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
    EXPECT_EQ(documentPixels(), before);

    // A second update of the same scale does not rebuild.
    layout.onUpdate(&context);
    // A factor applied to the already scaled canvas would give 1224 here.
    EXPECT_EQ(layout.generator().width(), 612);
}

TEST_F(TpBrushPreviewLayoutTest, ZeroSizesTakeTheDefaultsAndTheSlotIsGivenBack)
{
    const int stacks = PaintCore.GetStackCount();
    // -1 stands for an absent undo database on both sides, so the comparison after the block also
    // holds without one.
    const int records = PntUndoDB() ? PntUndoDB()->GetCount() : -1;
    {
        // The inner block ends the layout's life before the counts are read again, so its
        // destructor is what has to give the slot back.
        TpBrushPreviewLayout layout(0, 0);
        layout.update();
        EXPECT_EQ(layout.pixelWidth(), 254);
        EXPECT_EQ(layout.pixelHeight(), 93);
        EXPECT_GE(layout.layerStack(), 0);
        EXPECT_EQ(PaintCore.GetStackCount(), stacks + 1);
    }
    EXPECT_EQ(PaintCore.GetStackCount(), stacks);
    EXPECT_EQ(PntUndoDB() ? PntUndoDB()->GetCount() : -1, records) << "making and releasing the preview records nothing";
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
}

TEST_F(TpBrushPreviewLayoutTest, WithEverySlotTakenThePreviewDrawsNothingAndTheDrawingIsKept)
{
    // Kept in the member so that TearDown frees the slots even when an expectation below fails.
    taken = previewtest::takeEveryFreeSlot();
    const int layers = PaintCore.GetLayerCount(document);
    const std::vector<std::uint32_t> before = documentPixels();

    TpBrushPreviewLayout layout(306, 118);
    // -1 means the layout got no stack; the calls below then run both the scale change and the
    // painting in that condition.
    EXPECT_EQ(layout.layerStack(), -1);
    PreviewLayoutWindow window;
    window.setScaleFactor(2.0f);
    awUI::WindowUpdateContext context(&window, nullptr);
    layout.onUpdate(&context);
    layout.update();
    EXPECT_EQ(layout.itemRep()->image(), nullptr);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
    EXPECT_EQ(PaintCore.GetLayerCount(document), layers);
    EXPECT_EQ(documentPixels(), before);
}
