#include "TpHotkeyKeyMap.h"

#include "TpZazevaDeroController.h"

#include "TpHotkeyLink.h"

#include "awTimer.h"

namespace {
constexpr int kNoCode = -1;
constexpr int kEyedropperCode = 1;

std::uint32_t lowerCase(std::uint32_t key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }
} // namespace

TpHotkeyKeyMap::TpHotkeyKeyMap() : m_altTimer(std::make_unique<awTimer>(kOptionAloneMs, this, false))
{
    m_altTimer->setCallback([](awTimer*, void* map) { static_cast<TpHotkeyKeyMap*>(map)->dispatchAltMsg(); });
}

TpHotkeyKeyMap::~TpHotkeyKeyMap() = default;

int TpHotkeyKeyMap::instantaneousCode(std::uint32_t key, std::uint32_t modifiers)
{
    const bool command = (modifiers & TpKeyEvent::eCommand) != 0;
    const bool option = (modifiers & TpKeyEvent::eOption) != 0;
    const bool shift = (modifiers & TpKeyEvent::eShift) != 0;
    switch (lowerCase(key)) {
    case TpKeyEvent::eKeyTab:
    case 't':
        return command ? kNoCode : 35;
    case TpKeyEvent::eKeyReturn:
        return 43;
    case TpKeyEvent::eKeyEscape:
        return 42;
    case '9':
        return 16;
    case '0':
        return !command ? 17 : option ? 26 : 25;
    case 'c':
        return command ? kNoCode : 41;
    case 'd':
        return command ? 29 : kNoCode;
    case 'e':
        return command ? 31 : 38;
    case 'f':
        return option ? kNoCode : 37;
    case 'j':
        return !command ? kNoCode : option ? 28 : 27;
    case 'l':
        return command ? 30 : 24;
    case 'm':
        return command ? kNoCode : 45;
    case 'r':
        return command ? kNoCode : 36;
    case 's':
        return command ? kNoCode : 44;
    case 'x':
        return command ? kNoCode : 39;
    case 'y':
        // Ctrl+Y redoes as well: the redo buttons and commands name it.
        return command ? 47 : 40;
    case 'z':
        return !command ? kNoCode : shift ? 47 : 46;
    case '[':
        return option ? 22 : 20;
    case ']':
        return option ? 23 : 21;
    case TpKeyEvent::eKeyForwardDelete:
        return 32;
    case TpKeyEvent::eKeyPageUp:
        return 33;
    case TpKeyEvent::eKeyPageDown:
        return 34;
    default:
        return kNoCode;
    }
}

bool TpHotkeyKeyMap::repeats(int code) { return code == 16 || code == 17 || (code >= 20 && code <= 23); }

int TpHotkeyKeyMap::clutchCode(std::uint32_t key)
{
    switch (lowerCase(key)) {
    case TpKeyEvent::eKeySpace:
        return 2;
    case 'v':
        return 3;
    case 'b':
        return 4;
    case 'd':
        return 5;
    case '1':
        return 6;
    case '2':
        return 7;
    case '3':
        return 8;
    case '4':
        return 9;
    case '5':
        return 10;
    case '6':
        return 11;
    case 'n':
        return 12;
    case 'o':
        return 13;
    case '/':
        return 14;
    default:
        return kNoCode;
    }
}

void TpHotkeyKeyMap::cancelAlt()
{
    m_altPending = false;
    m_altTimer->stop();
}

void TpHotkeyKeyMap::reset()
{
    cancelAlt();
    m_keysDown.clear();
    m_modifiers = 0;
}

bool TpHotkeyKeyMap::handleKeyEvent(const TpKeyEvent& key)
{
    switch (key.type) {
    case TpKeyEvent::eKeyDown: {
        cancelAlt();
        // A clutch key seen going down and not yet up that goes down again is repeating,
        // whether or not the platform marked it so: its held hotkey must not end at its own
        // repeat (a drag under way would be cut short and committed).
        TpKeyEvent down = key;
        const bool again = !m_keysDown.insert(key.key).second;
        down.repeat = key.repeat || (again && !(key.modifiers & TpKeyEvent::eCommand) && clutchCode(key.key) != kNoCode);
        m_modifiers = key.modifiers;
        return keyDown(down);
    }
    case TpKeyEvent::eKeyUp:
        cancelAlt();
        if (!key.repeat)
            m_keysDown.erase(key.key);
        m_modifiers = key.modifiers;
        return keyUp(key);
    case TpKeyEvent::eModifiersChanged:
        return modifiersChanged(key);
    }
    return false;
}

bool TpHotkeyKeyMap::keyDown(const TpKeyEvent& key)
{
    TpHotkeyLink* hotkeys = TpHotkeyLink::sInstalled();
    if (!hotkeys)
        return false;
    // Any fresh key ends a held momentary hotkey; unless that was the eyedropper or an armed
    // marking menu, the key is used up by it. A key that comes during a press on the canvas is a
    // command, never used up: the press is let go first, the held hotkey ends, and the key does
    // what it does (Ctrl+Z with v held during a drag undoes).
    const bool duringPress = TpZazevaDeroController::sPressUnderWay();
    if (!key.repeat)
        (void)TpZazevaDeroController::sEndHeldPress();
    if (!key.repeat && hotkeys->stopHotkey() && !duringPress)
        return true;
    if (const int code = instantaneousCode(key.key, key.modifiers); code != kNoCode) {
        if (!key.repeat || repeats(code))
            hotkeys->onInstantaneous(code);
        return true;
    }
    if (key.modifiers & TpKeyEvent::eCommand)
        return false;
    const int code = clutchCode(key.key);
    if (code == kNoCode || !hotkeys->isEnabled(code))
        return false;
    if (!key.repeat)
        hotkeys->onMomentaryDown(code);
    return true;
}

bool TpHotkeyKeyMap::keyUp(const TpKeyEvent& key)
{
    TpHotkeyLink* hotkeys = TpHotkeyLink::sInstalled();
    if (!hotkeys || (key.modifiers & TpKeyEvent::eCommand))
        return false;
    const int code = clutchCode(key.key);
    if (code == kNoCode || !hotkeys->isEnabled(code))
        return false;
    if (!key.repeat)
        hotkeys->onMomentaryUp(code);
    return true;
}

bool TpHotkeyKeyMap::modifiersChanged(const TpKeyEvent& key)
{
    const bool optionChanged = ((key.modifiers ^ m_modifiers) & TpKeyEvent::eOption) != 0;
    m_modifiers = key.modifiers;
    TpHotkeyLink* hotkeys = TpHotkeyLink::sInstalled();
    if (!hotkeys || !hotkeys->isEnabled(kEyedropperCode))
        return false;
    // Option going up ends the eyedropper it started; other modifiers (Command on its way to
    // Command-Z) leave a held hotkey alone, so that Command-Z itself ends it.
    if (optionChanged) {
        if (!(key.modifiers & TpKeyEvent::eOption))
            cancelAlt(); // released within the 20 ms: no eyedropper after the key is up
        if (hotkeys->stopHotkey())
            return true;
    }
    if (key.modifiers == TpKeyEvent::eOption && m_keysDown.empty() && !m_altPending) {
        m_altPending = true;
        m_altTimer->start();
        return true;
    }
    return false;
}

void TpHotkeyKeyMap::dispatchAltMsg()
{
    m_altTimer->stop();
    if (!m_altPending)
        return;
    m_altPending = false;
    if (TpHotkeyLink* hotkeys = TpHotkeyLink::sInstalled())
        hotkeys->onMomentaryDown(kEyedropperCode);
}
