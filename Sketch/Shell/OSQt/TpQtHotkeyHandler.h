#pragma once
// The application's hotkey handler: the portable one (TpHotkeyHandler) plus what needs the
// application above the tools: undo (46) and redo (47) through the menu manager, and showing or
// hiding the interface (35). Any instantaneous hotkey first ends a held momentary one, and does
// nothing else then. One per process, made by makeMeTheOne. Main thread only.

#include "TpHotkeyHandler.h"

class TpSketchMenuManager;

class TpQtHotkeyHandler final : public TpHotkeyHandler {
public:
    // menus: the menu manager undo and redo go through (not owned); null means the application's.
    explicit TpQtHotkeyHandler(TpSketchMenuManager* menus = nullptr, TpSketchToolManager* tools = nullptr);

    // Makes the process's handler once (destroyed at exit) and installs it as the hotkey link.
    static TpQtHotkeyHandler* makeMeTheOne();

    void onInstantaneous(int code) override;

private:
    TpSketchMenuManager* menus() const;

    TpSketchMenuManager* m_menus;
};
