// A text layer turned by the layer transform tool, its text drawn by the Qt back end offscreen:
// the drawn text and the place of its first glyph (drawn in its own colour) turn by the angle the
// value box shows, about the text's pivot, as a painted layer turns, while the drag lasts, after
// the release, after undo and redo, and in the layer read back from a layered TIFF, a PSD and a
// TZD. The TIFF keeps the text with its angle: drawn again from what it read, the text turns the
// same.

#include "TpTransformLayerTool.h"

#include "ToolsTestSupport.h"
#include "TransformToolTestSupport.h"

#include "TpActionCatalogue.h"
#include "TpDrawImage.h"
#include "TpEditTextLayerCommand.h"
#include "TpEventFactory.h"
#include "TpQtDrawImage.h"
#include "TpSketchToolManager.h"
#include "TpXFormMatrix.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "TxtStyle.h"
#include "awEventFactory.h"
#include "awImageFileManager.h"
#include "awTestTempFolder.h"
#include "awUndoManager.h"
#include "ilSIDImage.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a text layer shows on the canvas (canvas pixels, y up): the box around its opaque
// pixels, the middle of the first glyph's colour, and every opaque pixel's middle.
struct Drawn {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    float glyphX = 0, glyphY = 0;
    std::vector<std::pair<float, float>> ink;
    bool found = false;
};

// Alpha from which a pixel counts as ink: the resampled edges are left out on both sides.
constexpr unsigned kInkAlpha = 128;

// The current layer of the stack in slot.
Drawn drawnLayer(int slot)
{
    Drawn d;
    ilImage* image = PaintCore.GetCurrentLayerImage(slot);
    if (!image)
        return d;
    int ox = 0, oy = 0;
    PaintCore.GetCurrentLayerOffset(ox, oy, -2, slot);
    ilTile b(0, 0, 0, image->getWidth(), image->getHeight(), 1);
    if (ilSIDImage* paged = ilSIDImage::sAsSIDImage(image))
        b = paged->getBounds();
    if (b.nx <= 0 || b.ny <= 0)
        return d;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(b.nx) * b.ny);
    if (image->getTile3D(b.x, b.y, 0, b.nx, b.ny, 1, pixels.data()) != ilStatusOK)
        return d;
    double greenSum = 0, gx = 0, gy = 0;
    for (int j = 0; j < b.ny; ++j)
        for (int i = 0; i < b.nx; ++i) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(j) * b.nx + i];
            const float x = static_cast<float>(ox + b.x + i) + 0.5f, y = static_cast<float>(oy + b.y + j) + 0.5f;
            const unsigned green = (p >> 8) & 0xFFu, alpha = p >> 24;
            greenSum += green;
            gx += green * static_cast<double>(x);
            gy += green * static_cast<double>(y);
            if (alpha < kInkAlpha)
                continue;
            if (!d.found) {
                d.minX = d.maxX = x;
                d.minY = d.maxY = y;
                d.found = true;
            }
            d.minX = std::min(d.minX, x), d.maxX = std::max(d.maxX, x);
            d.minY = std::min(d.minY, y), d.maxY = std::max(d.maxY, y);
            d.ink.emplace_back(x, y);
        }
    if (greenSum > 0) {
        d.glyphX = static_cast<float>(gx / greenSum);
        d.glyphY = static_cast<float>(gy / greenSum);
    }
    return d;
}

// The upright text turned by the tool's angle (degrees) about the pivot, as the tool turns a
// painted layer (TpXFormMatrix::rotateMatrix).
Drawn turnedAbout(const Drawn& upright, float px, float py, float degrees)
{
    const TpXFormMatrix m = TpXFormMatrix::rotateMatrix(px, py, degrees);
    Drawn d;
    d.found = upright.found;
    d.glyphX = upright.glyphX, d.glyphY = upright.glyphY;
    m.xFormPoint(d.glyphX, d.glyphY);
    bool first = true;
    for (auto [x, y] : upright.ink) {
        m.xFormPoint(x, y);
        if (first) {
            d.minX = d.maxX = x;
            d.minY = d.maxY = y;
            first = false;
        }
        d.minX = std::min(d.minX, x), d.maxX = std::max(d.maxX, x);
        d.minY = std::min(d.minY, y), d.maxY = std::max(d.maxY, y);
    }
    return d;
}

// Resampling blurs an edge by about a pixel; the layer's place is whole pixels.
constexpr float kBoxSlack = 3.0f;
constexpr float kGlyphSlack = 2.0f;

::testing::AssertionResult showsAsExpected(const Drawn& shown, const Drawn& expected)
{
    if (!shown.found)
        return ::testing::AssertionFailure() << "the layer shows no text";
    const float box[4][2] = {{shown.minX, expected.minX},
                             {shown.minY, expected.minY},
                             {shown.maxX, expected.maxX},
                             {shown.maxY, expected.maxY}};
    bool ok = std::hypot(shown.glyphX - expected.glyphX, shown.glyphY - expected.glyphY) <= kGlyphSlack;
    for (const auto& edge : box)
        ok = ok && std::abs(edge[0] - edge[1]) <= kBoxSlack;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the text shows over (" << shown.minX << ", " << shown.minY << ")-("
                                         << shown.maxX << ", " << shown.maxY << "), its first glyph at ("
                                         << shown.glyphX << ", " << shown.glyphY << "); expected ("
                                         << expected.minX << ", " << expected.minY << ")-(" << expected.maxX << ", "
                                         << expected.maxY << "), the glyph at (" << expected.glyphX << ", "
                                         << expected.glyphY << ")";
}

} // namespace

class TpTextLayerTurnTest : public ToolCanvasFixture {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    static constexpr float kPivotX = 200.0f, kPivotY = 150.0f;

    void SetUp() override
    {
        if (!QCoreApplication::instance())
            application = std::make_unique<QApplication>(argc, argv);
        TpQtDrawImage::sInstall();
        makeCanvas(kWidth, kHeight);
        setView(0, 0);
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpPanelLink::sInstall(&panels);
        TpTransformLayerTool::sRegister();
        tools = TpSketchToolManager::instance();
        document = std::make_unique<TransformToolDocument>();
    }
    void TearDown() override
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        document.reset();
        TpPanelLink::sInstall(nullptr);
        awEventFactory::sInstall(nullptr);
        if (PaintCore.IsDisplayFilterOverridden())
            PaintCore.OverrideDisplayFilter(false);
        ToolCanvasFixture::TearDown();
        TpDrawImage::sInstallFactory(nullptr);
    }

    TpTransformLayerTool* xform() { return dynamic_cast<TpTransformLayerTool*>(tools->getTool(eToolTransformLayer)); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    static void* current()
    {
        return PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot),
                                        PaintManager::kCurrentSlot);
    }

    // "Hello" with its "H" green and the rest red, centred on the pivot, as Add Text Layer
    // places it.
    void addText()
    {
        TxtStyle styles[2];
        styles[0].size = styles[1].size = 40.0f;
        const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
        std::copy(green, green + 4, styles[0].color);
        std::copy(red, red + 4, styles[1].color);
        const char* texts[] = {"H", "ello"};
        aw::Reference<LayerTextObj> text(
            new LayerTextObj(texts, styles, 2, 1.0f, 1.0f, 0.0f, LayerTextObj::Point(kPivotX, kPivotY)));
        float w = 0, h = 0;
        TpDrawImage::GetTextSize(text.get(), w, h, nullptr, nullptr);
        text->setSize(w, h);
        ASSERT_NE(PaintCore.AddTextLayer(text.get(), 0, 0, PaintManager::kCurrentSlot), nullptr);
        xform()->updateTextLayerOffset(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot));
        ASSERT_TRUE(controller->RenderText(current()));
    }

    int argc = 1;
    char name[20] = "TpTextLayerTurnTest";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    TransformToolPanels panels;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TransformToolDocument> document;
};

TEST_F(TpTextLayerTurnTest, TheTextTurnsByTheAngleShownAboutItsPivotOnEveryPath)
{
    // The value box shows the tool's angle negated: 90 is a quarter turn clockwise on the screen.
    const float shownAngles[] = {0.0f, 30.0f, 90.0f, 180.0f, -45.0f};
    awTest::TempFolder folder("vqTextTurn");
    for (const float shown : shownAngles) {
        SCOPED_TRACE(testing::Message() << shown << " degrees shown");
        const float angle = -shown;
        ASSERT_NO_FATAL_FAILURE(addText());
        const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
        const Drawn upright = drawnLayer(PaintManager::kCurrentSlot);
        ASSERT_TRUE(upright.found);
        ASSERT_GT(upright.maxX - upright.minX, 2.0f * (upright.maxY - upright.minY)) << "a line of text";
        ASSERT_LT(upright.glyphX, kPivotX - 20.0f) << "the first glyph at the left end";
        const Drawn expected = turnedAbout(upright, kPivotX, kPivotY, angle);

        // While the drag lasts, and after the release.
        TpTransformLayerTool* tool = xform();
        tool->setMode(TpTransformLayerTool::eModeRotate);
        tool->beginManipulation(true);
        tool->setDeltaAngle(angle);
        tool->updateText();
        EXPECT_TRUE(showsAsExpected(drawnLayer(PaintManager::kCurrentSlot), expected)) << "while the drag lasts";
        tool->endManipulation();
        tool->setMode(0);
        LayerTextObj* committed = PaintCore.GetLayerTextObject(current());
        ASSERT_NE(committed, nullptr);
        EXPECT_NEAR(committed->getRotation(), angle * 3.14159265358979f / 180.0f, 1e-5f) << "radians";
        EXPECT_TRUE(showsAsExpected(drawnLayer(PaintManager::kCurrentSlot), expected)) << "after the release";

        if (shown != 0.0f) {
            ASSERT_TRUE(undo()->undoIt());
            EXPECT_TRUE(showsAsExpected(drawnLayer(PaintManager::kCurrentSlot), upright)) << "undone";
            ASSERT_TRUE(undo()->doIt());
            EXPECT_TRUE(showsAsExpected(drawnLayer(PaintManager::kCurrentSlot), expected)) << "redone";
        }

        // Saved and read back into a stack of its own: the layer shows the same.
        const int shownStack = PaintCore.GetCurrentLayerStack();
        for (const char* suffix : {"tif", "psd", "tzd"}) {
            SCOPED_TRACE(suffix);
            const std::string file = folder.path() + "/turned" + std::to_string(layer) + "." + suffix;
            const awString::IString path(file.c_str(), awString::eUTF8);
            ASSERT_TRUE(document->document()->saveAs(path));
            const int reopened = PaintCore.AddLayerStack(ViewerParms());
            ASSERT_GE(reopened, 0);
            awString::CString type;
            bool readOnly = false;
            (void)awImageFileManager::makeMeTheOne()->openImageIntoLayerStack(awOS::Filename(path), reopened, type,
                                                                              readOnly, nullptr, nullptr);
            ASSERT_EQ(PaintCore.GetLayerCount(reopened), layer);
            void* back = PaintCore.GetLayerHandle(layer, reopened);
            (void)PaintCore.SetCurrentLayer(layer, reopened, false, false);
            EXPECT_TRUE(showsAsExpected(drawnLayer(reopened), expected)) << "read back";
            if (std::string(suffix) == "tif") {
                // The text and its angle come back: drawn again from them, as the next edit or
                // turn draws it, it shows the same.
                LayerTextObj* read = PaintCore.GetLayerTextObject(back);
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(read->getRotation(), committed->getRotation());
                PaintCore.SetCurrentLayerStack(reopened);
                xform()->updateTextLayerOffset(layer);
                ASSERT_TRUE(controller->RenderText(back));
                EXPECT_TRUE(showsAsExpected(drawnLayer(reopened), expected)) << "drawn again from the TIFF's text";
                PaintCore.SetCurrentLayerStack(shownStack);
            }
            PaintCore.DeleteLayerStack(reopened);
        }
        PaintCore.SetCurrentLayerStack(shownStack);
        undo()->clearAllGroups();
    }
}

// An edit of a turned text to a longer one, undone and redone: each text shows turned about the
// pivot, its middle there (the layer is placed for the text it shows, not the one before).
TEST_F(TpTextLayerTurnTest, AnEditOfATurnedTextUndoneAndRedoneStaysTurnedAboutItsPivot)
{
    ASSERT_NO_FATAL_FAILURE(addText());
    TpTransformLayerTool* tool = xform();
    tool->setMode(TpTransformLayerTool::eModeRotate);
    tool->beginManipulation(true);
    tool->setDeltaAngle(-90.0f);
    tool->updateText();
    tool->endManipulation();
    tool->setMode(0);
    LayerTextObj* turned = PaintCore.GetLayerTextObject(current());
    ASSERT_NE(turned, nullptr);

    // As Edit Text Layer makes it: the new runs with the layer's angle, scales and pivot, the box
    // measured upright, then the layer placed and drawn.
    aw::Reference<LayerTextObj> before(new LayerTextObj(*turned));
    TxtStyle style;
    style.size = 40.0f;
    const char* texts[] = {"Hello there"};
    aw::Reference<LayerTextObj> after(new LayerTextObj(texts, &style, 1, 1.0f, 1.0f, 0.0f, turned->getPivot()));
    float w = 0, h = 0;
    TpDrawImage::GetTextSize(after.get(), w, h, nullptr, nullptr);
    after->setSize(w, h);
    after->setRotation(turned->getRotation());
    ASSERT_TRUE(TpEditTextLayerCommand::performCommand(before.get(), after.get()));
    xform()->updateTextLayerOffset(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot));
    ASSERT_TRUE(controller->RenderText(current()));

    const auto turnedAboutThePivot = [](const Drawn& d) {
        const float midX = (d.minX + d.maxX) * 0.5f, midY = (d.minY + d.maxY) * 0.5f;
        if (d.found && d.maxY - d.minY > 2.0f * (d.maxX - d.minX) && std::abs(midX - kPivotX) <= kBoxSlack &&
            std::abs(midY - kPivotY) <= kBoxSlack)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the text shows over (" << d.minX << ", " << d.minY << ")-("
                                             << d.maxX << ", " << d.maxY << ")";
    };
    const Drawn edited = drawnLayer(PaintManager::kCurrentSlot);
    EXPECT_TRUE(turnedAboutThePivot(edited)) << "edited";
    ASSERT_TRUE(undo()->undoIt());
    const Drawn undone = drawnLayer(PaintManager::kCurrentSlot);
    EXPECT_TRUE(turnedAboutThePivot(undone)) << "undone";
    EXPECT_LT(undone.maxY - undone.minY, edited.maxY - edited.minY - 40.0f) << "the shorter text is back";
    ASSERT_TRUE(undo()->doIt());
    EXPECT_TRUE(turnedAboutThePivot(drawnLayer(PaintManager::kCurrentSlot))) << "redone";
}
