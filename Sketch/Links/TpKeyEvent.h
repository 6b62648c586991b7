#pragma once
// A key of the keyboard as the canvas takes it for hotkeys: a key going down or up, or a change
// of the held modifiers alone. The platform layer makes these from its own key events.

#include <cstdint>

struct TpKeyEvent {
    enum Type : std::int32_t { eKeyDown = 0,
                               eKeyUp,
                               eModifiersChanged };

    // Keys without a character of their own; every other key is its character, letters in
    // lower case (Unicode code points below these).
    enum Key : std::uint32_t {
        eKeyNone = 0,
        eKeyTab = 0x09,
        eKeyReturn = 0x0D,
        eKeyEscape = 0x1B,
        eKeySpace = 0x20,
        eKeyForwardDelete = 0x110000,
        eKeyBackspace,
        eKeyPageUp,
        eKeyPageDown,
        eKeyHome,
        eKeyEnd,
        eKeyArrowLeft,
        eKeyArrowRight,
        eKeyArrowUp,
        eKeyArrowDown,
        eKeyOther, // a key the canvas has no use for
    };

    // Modifier bits. Command is the key that goes with menu shortcuts (Ctrl on this platform),
    // Option the one that changes a tool's mode (Alt).
    static constexpr std::uint32_t eShift = 1u;
    static constexpr std::uint32_t eControl = 2u;
    static constexpr std::uint32_t eOption = 4u;
    static constexpr std::uint32_t eCommand = 8u;

    Type type = eKeyDown;
    std::uint32_t key = eKeyNone;
    std::uint32_t modifiers = 0;
    bool repeat = false; // an automatic repeat of a held key
};
