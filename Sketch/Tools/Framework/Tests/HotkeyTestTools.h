#pragma once
// Fake canvas tools for the hotkey tests: tools that go on and off (the eyedropper, pan/zoom and
// layer transform carry their hotkey codes 1, 2 and 3), a marking-menu tool and a brush-resize
// tool that log the commands they are handed into calls().

#include "TpSketchToolManager.h"
#include "TpTool.h"

#include <string>
#include <vector>

namespace hotkeytools {
inline std::vector<std::string>& calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

class HotkeyTool : public TpTool {
public:
    HotkeyTool(TpSketchToolManager* manager, int id) : TpTool(manager), m_id(id)
    {
        m_hotkey = id == eToolEyedropper ? 1 : id == eToolPanZoom ? 2 : id == eToolTransformLayer ? 3 : 0;
    }
    bool init() override { return setActive(), true; }
    bool exit() override { return setInActive(), true; }
    int getToolName() const override { return m_id; }
    awString::IString getToolNameString() const override { return awString::IString(L"HotkeyTool"); }

private:
    int m_id;
};

class MenuTool final : public HotkeyTool, public TpMarkingMenuRole {
public:
    using HotkeyTool::HotkeyTool;
    int getToolName() const override { return HotkeyTool::getToolName(); }
    void* getMM(int) override { return nullptr; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return 0; }
    void OnMMCmd(int command) override { calls().push_back("cmd " + std::to_string(command)); }
    void setupNubMenu(bool nub, bool fullScreen, bool leftHanded) override
    {
        calls().push_back("nub " + std::to_string(nub) + std::to_string(fullScreen) + std::to_string(leftHanded));
    }
};

class ResizeTool final : public HotkeyTool, public TpBrushResizeRole {
public:
    using HotkeyTool::HotkeyTool;
    int getToolName() const override { return HotkeyTool::getToolName(); }
    void OnStart(float, float) override {}
    void OnDown(float, float) override {}
    void OnDrag(float, float) override {}
    void OnUp(float, float) override {}
    void resizeBrush(bool larger) override { calls().push_back(larger ? "larger" : "smaller"); }
    void OnHotKeyDown() override { calls().push_back("pad down"); }
    void OnHotKeyUp() override { calls().push_back("pad up"); }
};

template <class Tool, int Id>
awTool* make(const TpSketchToolManager::FactoryArgs& args)
{
    return new Tool(args.manager, Id);
}

// The brush, the marking menus, the three hotkey tools and the brush resize tool, registered for
// the next tool manager (after every earlier registration is forgotten).
inline void registerHotkeyTools()
{
    TpSketchToolManager::sUnregisterAll();
    TpSketchToolManager::sRegisterTool(eToolBrush, make<HotkeyTool, eToolBrush>);
    TpSketchToolManager::sRegisterTool(eToolMarkingMenu, make<MenuTool, eToolMarkingMenu>);
    TpSketchToolManager::sRegisterTool(eToolEyedropper, make<HotkeyTool, eToolEyedropper>);
    TpSketchToolManager::sRegisterTool(eToolPanZoom, make<HotkeyTool, eToolPanZoom>);
    TpSketchToolManager::sRegisterTool(eToolTransformLayer, make<HotkeyTool, eToolTransformLayer>);
    TpSketchToolManager::sRegisterTool(eToolBrushResize, make<ResizeTool, eToolBrushResize>);
}
} // namespace hotkeytools
