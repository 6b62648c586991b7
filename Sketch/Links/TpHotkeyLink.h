#pragma once
// What the canvas's key handling needs of the hotkey handler, which lives with the tools above
// the canvas: hotkey codes handed on as instantaneous (one action per press) or momentary
// (active while the key is held) and a held momentary hotkey ended. The handler installs itself
// (TpHotkeyHandler::makeMeTheOne); without one no key is a hotkey. Main thread only.
//
// Codes: -1 is none; 1 to 15 are momentary, 16 to 47 instantaneous.

class TpHotkeyLink {
public:
    virtual ~TpHotkeyLink();

    // Whether the key handling may pass the code on.
    virtual bool isEnabled(int code) = 0;
    virtual void onInstantaneous(int code) = 0;
    virtual void onMomentaryDown(int code) = 0;
    virtual void onMomentaryUp(int code) = 0;
    // Ends a held momentary hotkey. True when the key press that caused the call is to be
    // swallowed (the held hotkey was not the eyedropper or a marking-menu key).
    virtual bool stopHotkey() = 0;

    // Not owned; null removes the link.
    static void sInstall(TpHotkeyLink* link);
    static TpHotkeyLink* sInstalled();
    // The installed link's stopHotkey; false without one.
    static bool sStopHotkey();
};
