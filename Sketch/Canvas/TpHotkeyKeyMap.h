#pragma once
// The canvas's keyboard: which key makes which hotkey code, and the key handling that hands the
// codes to the hotkey handler (TpHotkeyLink). Instantaneous codes come from the key's character
// and the Command, Option and Shift modifiers; clutch keys are held-down keys whose momentary
// code lasts while they are held; Option pressed alone for 20 ms makes momentary code 1 (the
// eyedropper). Owned by the window's canvas controller; the Option timer is an awTimer on the
// main run loop. Main thread only.

#include "TpKeyEvent.h"

#include <cstdint>
#include <memory>
#include <set>

class awTimer;

class TpHotkeyKeyMap {
public:
    static constexpr unsigned kOptionAloneMs = 20;

    TpHotkeyKeyMap();
    ~TpHotkeyKeyMap();
    TpHotkeyKeyMap(const TpHotkeyKeyMap&) = delete;
    TpHotkeyKeyMap& operator=(const TpHotkeyKeyMap&) = delete;

    // The instantaneous code of a key going down, -1 for none (letters in either case).
    static int instantaneousCode(std::uint32_t key, std::uint32_t modifiers);
    // Whether a key's auto-repeat repeats its instantaneous code (rotate, brush size, layers).
    static bool repeats(int code);
    // The momentary code of a clutch key, -1 for none.
    static int clutchCode(std::uint32_t key);

    // True when the key was used (it goes no further). Without an installed hotkey link no key
    // is used. Repeats (marked, or a clutch key going down again while seen down) never end a
    // held hotkey.
    bool handleKeyEvent(const TpKeyEvent& key);
    // The Option timer's work: momentary code 1 when Option is still alone.
    void dispatchAltMsg();
    // Forgets the keys seen going down and a pending Option (the window lost the keyboard, so
    // their releases will not come).
    void reset();

    bool altPending() const { return m_altPending; }
    const awTimer& altTimer() const { return *m_altTimer; }

private:
    bool keyDown(const TpKeyEvent& key);
    bool keyUp(const TpKeyEvent& key);
    bool modifiersChanged(const TpKeyEvent& key);
    void cancelAlt();

    std::set<std::uint32_t> m_keysDown; // keys other than modifiers, seen going down
    std::uint32_t m_modifiers = 0;
    bool m_altPending = false;
    std::unique_ptr<awTimer> m_altTimer;
};
