/*
 * Handles the hotkeys that need the application and passes other codes to the base handler. A held
 * hotkey comes first: while one is held, the code only ends it.
 */
#include "TpQtHotkeyHandler.h"

#include "TpApplication.h"
#include "TpSketchMenuManager.h"

TpQtHotkeyHandler::TpQtHotkeyHandler(TpSketchMenuManager* menus, TpSketchToolManager* tools)
    : TpHotkeyHandler(tools), m_menus(menus)
{
}

TpQtHotkeyHandler* TpQtHotkeyHandler::makeMeTheOne()
{
    // Later calls return this same handler and install it again.
    static TpQtHotkeyHandler s_handler;
    TpHotkeyLink::sInstall(&s_handler);
    return &s_handler;
}

TpSketchMenuManager* TpQtHotkeyHandler::menus() const
{
    return m_menus ? m_menus : TpApplication::theOne()->menuManager();
}

void TpQtHotkeyHandler::onInstantaneous(int code)
{
    if (isHolding()) {
        (void)stopHotkey(); // the key is used up ending the held hotkey
        return;
    }
    TpSketchMenuManager* menuManager = menus();
    switch (code) {
    case 47:
        // Redo and undo end here even when there is nothing to do; the base handler never sees
        // their codes.
        if (menuManager && menuManager->canEditRedo())
            menuManager->onEditRedo();
        return;
    case 46:
        if (menuManager && menuManager->canEditUndo())
            menuManager->onEditUndo();
        return;
    case 35:
        if (!shouldIgnore())
            TpApplication::theOne()->toggleUIVisibility();
        return;
    default:
        TpHotkeyHandler::onInstantaneous(code);
    }
}
