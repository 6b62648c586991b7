#pragma once
// A 640 x 480 memory canvas with the sketch tool manager over the fake brush, marking-menu and
// hotkey tools (HotkeyTestTools.h), the real pan/zoom (5) and scroll (3) tools, a symmetry guide
// that logs its overlays, the puck pictures, a heads-up display that keeps its texts, a window that
// keeps its zoom level, the action catalogue and the event factory; pen samples go through the
// canvas controller as the view gives them, and the drag compressor's timer fires by hand.

#include "HotkeyTestTools.h"
#include "ManualRunLoop.h"
#include "PuckTestSupport.h"
#include "ToolsTestSupport.h"

#include "TpPanZoomTool.h"
#include "TpScrollTool.h"

#include "ActionTestSupport.h"
#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpCanvasWindow.h"
#include "TpEventFactory.h"
#include "TpHUD.h"
#include "TpPenEvent.h"

#include "awEventFactory.h"

#include <string>
#include <vector>

namespace viewtoolstest {
// The guide whose overlays the gestures hide and show again.
class SymmetryGuide final : public hotkeytools::HotkeyTool, public TpSymmetryRole {
public:
    SymmetryGuide(TpSketchToolManager* manager) : HotkeyTool(manager, eToolSymmetry) {}
    int getToolName() const override { return eToolSymmetry; }
    bool init() override { return HotkeyTool::init(); }
    bool isInitialized() const override { return true; }
    void updateSymmetry(bool) override { log.push_back("update"); }
    bool isOn() const override { return on; }
    void showSymmetryOverlays(bool show) override { log.push_back(show ? "show" : "hide"); }
    static std::vector<std::string> log;
    static bool on;
};
inline std::vector<std::string> SymmetryGuide::log;
inline bool SymmetryGuide::on = false;

inline awTool* makeSymmetryGuide(const TpSketchToolManager::FactoryArgs& args)
{
    return new SymmetryGuide(args.manager);
}

class KeptHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override { texts.push_back(text.asUTF8()), shown = true; }
    void hide() override { shown = false; }
    std::vector<std::string> texts;
    bool shown = false;
};

class KeptWindow final : public TpCanvasWindow {
public:
    void setZoomLevel(float scale) override { level = scale; }
    float zoomLevel() const override { return level; }
    bool setFullScreen(bool) override { return true; }
    bool rotateCanvasInForce() override { return rotation; }
    float level = 1.0f;
    bool rotation = true;
};
} // namespace viewtoolstest

class ViewToolsFixture : public ToolCanvasFixture {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    void SetUp() override
    {
        makeCanvas(kWidth, kHeight);
        startTools();
    }
    void startTools()
    {
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpHUD::sInstall(&hud);
        TpCanvasWindow::sInstall(&window);
        viewtoolstest::SymmetryGuide::log.clear();
        viewtoolstest::SymmetryGuide::on = false;
        hotkeytools::registerHotkeyTools();
        TpSketchToolManager::sRegisterTool(eToolSymmetry, &viewtoolstest::makeSymmetryGuide);
        TpPanZoomTool::sRegister();
        tools = TpSketchToolManager::instance();
    }
    void stopTools()
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpCanvasWindow::sInstall(nullptr);
        TpHUD::sInstall(nullptr);
        awEventFactory::sInstall(nullptr);
    }
    void TearDown() override
    {
        stopTools();
        TpPuck::sCancelFade();
        if (PaintCore.IsDisplayFilterOverridden())
            PaintCore.OverrideDisplayFilter(false);
        ToolCanvasFixture::TearDown();
    }

    TpPanZoomTool* panZoom() { return dynamic_cast<TpPanZoomTool*>(tools->getTool(eToolPanZoom)); }
    TpScrollTool* scroll() { return dynamic_cast<TpScrollTool*>(tools->getTool(eToolScroll)); }

    static TpPenEvent pen(float x, float y) { return TpPenEvent(x, y, 1.0f, 0u, TpPenEvent::eDeviceTablet, 1.0f); }
    // The pen as the view reports it (view units, y up).
    void hover(float x, float y) { controller->penMoveInView(pen(x, y)); }
    void down(float x, float y) { controller->penDownInView(pen(x, y)); }
    // A drag handed on at the compressor's next tick.
    void drag(float x, float y)
    {
        controller->penDragInView(pen(x, y));
        if (EventCompressHelper* compressor = panZoom()->compressor(); compressor && compressor->timer())
            loop.fire(*compressor->timer());
    }
    void up(float x, float y) { controller->penUpInView(pen(x, y)); }

    ManualRunLoop loop;
    actiontest::ScopedActionSeams seams;
    PuckPictures pictures;
    viewtoolstest::KeptHUD hud;
    viewtoolstest::KeptWindow window;
    TpSketchToolManager* tools = nullptr;
};
