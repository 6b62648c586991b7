// Capturing a brush tip on the real engine, headless: the editor asks for a capture, a pen-down
// over the canvas picks the texture or shape up, the brush gets a new texture file under a fresh
// name and its ten icons; a transparent pick or a locked layer warns instead.

#include "BrushEditorTestSupport.h"
#include "TpBrushEditorPanelPart.h"

#include "CanvasTestSupport.h"
#include "PenRowFeeder.h"

#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpPanelLinkRouter.h"
#include "TpPenEvent.h"

#include "ActionTestSupport.h"
#include "PaintManager.h"

#include <gtest/gtest.h>


using brusheditortest::EditorFolders;
using brusheditortest::FakeEditorWindow;
using brusheditortest::narrow;

namespace {

// "[0-9a-f]{8}(-[0-9a-f]{8}){3}.tif"
bool isTextureName(const std::string& name)
{
    if (name.size() != 4 * 8 + 3 + 4 || name.compare(name.size() - 4, 4, ".tif") != 0)
        return false;
    for (std::size_t i = 0; i < 35; ++i) {
        const char c = name[i];
        const bool dash = i % 9 == 8;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

class TpBrushEditorCapture : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(200, 200);
        TpPanelLinkRouter::sInstall();
        TpBrushEditorController::sSetMaker(&FakeEditorWindow::make);
        TpBrushEditorController::sRegister();
        TpBrushPresets* registry = TpBrushPresets::theOne();
        int g = 0;
        registry->addGroup(awString::IString(L"Capture"), g, false);
        awBrushPreset custom = awBrushPreset::brushMedium;
        custom.mediaType = awBrushPreset::eCustom;
        custom.strokeParms.profile = BrushProfile::BrushProfileType(4);
        custom.minRadius = custom.maxRadius = 12.0f;
        custom.minOpacity = custom.maxOpacity = 1.0f;
        custom.cmdId = 0;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
        tool = std::make_unique<TpBrush>();
        ASSERT_TRUE(tool->init());
        const float red[4] = {1, 0, 0, 1};
        tool->setColor(red);
        PaintCore.SetColor(PaintColor{1, 0, 0, 1}, true);
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0));
        TpBrushEditorController::showDialog(nullptr);
        // A red band across the middle of the canvas.
        brushtest::feedStroke(*controller, {{20, 100, 1.0f, 200}, {100, 100, 1.0f, 10}, {180, 100, 1.0f, 10}},
                              [this](double seconds) {
                                  seams.time.advance(seconds);
                                  advance(seconds);
                              });
        advance(0.1);
    }
    void TearDown() override
    {
        TpBrush::sm_captureMode = 0;
        TpBrushEditorController::sUnregister();
        TpBrushEditorController::sSetMaker(nullptr);
        TpPanelLinkRouter::sUninstall();
        tool.reset();
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        CanvasFixture::TearDown();
    }
    void penDownAndUp(float x, float y)
    {
        controller->penDownInView(TpPenEvent(x, y, 1.0f, 0, TpPenEvent::eDeviceTablet, 1.0f));
        controller->penUpInView(TpPenEvent(x, y, 1.0f, 0, TpPenEvent::eDeviceTablet, 1.0f));
    }
    const awBrushPreset& brush() { return TpBrushPresets::theOne()->getPresetById(0); }
    static std::vector<unsigned char> pixels(ilSPMemoryImg* image)
    {
        if (image == nullptr)
            return {};
        std::vector<unsigned char> bytes(std::size_t(image->getWidth()) * std::size_t(image->getHeight()) *
                                         std::size_t(image->getNumChans()));
        EXPECT_EQ(image->getTile3D(0, 0, 0, image->getWidth(), image->getHeight(), 1, bytes.data()), ilStatusOK);
        return bytes;
    }

    EditorFolders folders;
    brusheditortest::LoggedAlerts alerts;
    actiontest::ScopedActionSeams seams;
    std::unique_ptr<TpBrush> tool;
};

// Shape and colours over the paint: the texture type, a fresh name, the file holding the
// engine's texture, ten icons; capture mode off again.
TEST_F(TpBrushEditorCapture, ACapturedTextureIsKeptWithItsIcons)
{
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    FakeEditorWindow::window()->captureType = 1; // "Shape + Colors"
    editor->updateCaptureMode(2);
    ASSERT_EQ(TpBrush::sm_captureMode, 2);
    // The pick alone first, to read what the engine holds before the editor takes it.
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushEditor, nullptr);
    penDownAndUp(100.0f, 100.0f);
    const aw::Reference<ilSPMemoryImg> picked = TpBrush::getBrushTexture(awString::IString(L"texture"));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->getWidth(), 24) << "twice the maximum radius";
    const std::vector<unsigned char> engineTexture = pixels(picked.get());
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushEditor, &TpBrushEditorPanelPart::sPart());
    TpBrushEditorPanelPart::sPart().brushCaptured(TpPanelLink::eCaptured);

    EXPECT_TRUE(alerts.titles.empty());
    EXPECT_EQ(narrow(brush().textureType), "texture");
    const std::string name = narrow(brush().textureName);
    EXPECT_TRUE(isTextureName(name)) << name;
    EXPECT_EQ(TpBrush::sm_captureMode, 0);
    EXPECT_EQ(FakeEditorWindow::window()->last("setCaptureMode"), "0");
    EXPECT_FALSE(FakeEditorWindow::window()->shown("setCapturePreview").empty());

    // The file holds the engine's texture, and the engine paints with the file's.
    EXPECT_EQ(EditorFolders::files(folders.userTextures()), std::vector<std::string>{name});
    const aw::Reference<ilSPMemoryImg> file = TpBrushEditorController::loadBrushTexture(brush().textureName);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getWidth(), picked->getWidth());
    EXPECT_EQ(pixels(file.get()), engineTexture);
    bool red = false;
    for (std::size_t i = 0; i + 3 < engineTexture.size(); i += 4)
        red = red || (engineTexture[i] > 200 && engineTexture[i + 1] < 50 && engineTexture[i + 3] > 200);
    EXPECT_TRUE(red) << "the paint under the pen";

    const std::string base = name.substr(0, name.size() - 4);
    std::vector<std::string> icons = EditorFolders::files(folders.textureIcons());
    EXPECT_EQ(icons.size(), 10u);
    int doubled = 0;
    for (const std::string& icon : icons)
        doubled += icon.find("@2x") != std::string::npos ? 1 : 0;
    EXPECT_EQ(doubled, 5);
    for (const std::string& icon : icons)
        EXPECT_NE(icon.find(base), std::string::npos) << icon;
}

// A shape capture through the whole path (the pen-down, the panel link, the editor).
TEST_F(TpBrushEditorCapture, AShapeCaptureThroughThePanelLink)
{
    TpBrushEditorController::existing()->updateCaptureMode(1);
    penDownAndUp(100.0f, 100.0f);
    EXPECT_TRUE(alerts.titles.empty());
    EXPECT_EQ(narrow(brush().textureType), "shape");
    EXPECT_FALSE(brush().textureName.isEmpty());
    EXPECT_EQ(TpBrush::sm_captureMode, 0);
    EXPECT_EQ(EditorFolders::files(folders.textureIcons()).size(), 10u);
    ASSERT_NE(PaintCore.GetBrushParameters()->GetBrushShape(), nullptr) << "the engine paints with the shape";
}

// Over transparent canvas: the empty-capture warning, the old tip kept and nothing written.
TEST_F(TpBrushEditorCapture, ATransparentPickKeepsTheOldTip)
{
    const awBrushPreset before = brush();
    TpBrushEditorController::existing()->updateCaptureMode(2);
    penDownAndUp(100.0f, 20.0f);
    EXPECT_EQ(alerts.titles,
              std::vector<std::string>{"Can't complete the capture command because the selected area is empty."});
    EXPECT_EQ(brush(), before);
    EXPECT_EQ(PaintCore.GetBrushParameters()->GetBrushTexture(), nullptr) << "no texture before, none after";
    EXPECT_TRUE(EditorFolders::files(folders.userTextures()).empty());
    EXPECT_TRUE(EditorFolders::files(folders.textureIcons()).empty());
}

// On a locked layer: its warning, no pick, and capture mode stays on.
TEST_F(TpBrushEditorCapture, ALockedLayerWarnsAndCaptureStaysOn)
{
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    PaintCore.SetLayerLocked(true, layer, PaintManager::kCurrentSlot);
    TpBrushEditorController::existing()->updateCaptureMode(2);
    penDownAndUp(100.0f, 100.0f);
    EXPECT_EQ(alerts.titles,
              std::vector<std::string>{"Can't capture the brush because the current layer is locked or hidden."});
    EXPECT_EQ(TpBrush::sm_captureMode, 2);
    EXPECT_TRUE(brush().textureName.isEmpty());
    PaintCore.SetLayerLocked(false, layer, PaintManager::kCurrentSlot);
}
