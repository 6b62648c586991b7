#pragma once
// Carries out the canvas's keyboard hotkeys (TpHotkeyLink): instantaneous codes one action per
// press, momentary codes while their key is held. It holds at most one momentary hotkey: a
// hotkey tool of the tool manager (eyedropper, pan/zoom, layer transform), the brush-resize
// pad's hotkey, the diagonal constraint, a marking menu armed for the next pen-down, or the
// simulated pen. Commands that belong to the marking menus go to the marking-menu tool's
// OnMMCmd, layer commands to the layer panel, brush sizes to the brush-resize tool; each is inert
// until its receiver exists. One handler per process (the platform's, made by its makeMeTheOne,
// installs itself as the hotkey link). Main thread only.

#include "TpHotkeyLink.h"

class TpSketchToolManager;

class TpHotkeyHandler : public TpHotkeyLink {
public:
    // tools: the tool manager to drive (not owned); null means TpSketchToolManager::instance(),
    // asked for at the first hotkey.
    explicit TpHotkeyHandler(TpSketchToolManager* tools = nullptr);
    ~TpHotkeyHandler() override;

    // The installed handler (null before one was made).
    static TpHotkeyHandler* theOne();

    bool isEnabled(int) override { return true; }
    void onInstantaneous(int code) override;
    void onMomentaryDown(int code) override;
    void onMomentaryUp(int code) override;
    bool stopHotkey() override;
    // Hotkeys wait while the engine is inside an operation or a stroke, while a selection is
    // being dragged, and while the eyedropper, layer transform or pan/zoom is the current tool.
    bool shouldIgnore();

    bool isHolding() const { return m_holding; }
    int heldHotkey() const { return m_heldHotkey; }

protected:
    TpSketchToolManager& tools();
    // Ends the held momentary hotkey's tool and forgets it.
    void endHeld();

private:
    // The instantaneous codes 16 to 45.
    void carryOut(int code);

    TpSketchToolManager* m_tools;
    bool m_holding = false;
    int m_heldHotkey = -1;
};
