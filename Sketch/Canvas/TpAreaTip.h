#pragma once
// The tooltip of an on-canvas control that names the part under the pointer: shown through the
// current canvas controller once per part entered, and shown again over the same part when the
// window system took it down meanwhile (the pointer went over a pane and came back). Main thread
// only.

#include "awStringIString.h"

#include <functional>

class TpAreaTip {
public:
    // none: the code of "no part"; its text is never asked for.
    explicit TpAreaTip(int none) : m_none(none), m_area(none) {}

    // The pointer rests over area: its words (text, asked only when they are to be shown) in the
    // tooltip; an empty text, or none, takes down the tip this control showed.
    void show(int area, const std::function<awString::IString()>& text);
    // A press took the tip down: the next show names its area again.
    void forget();
    // Takes down the tip this control showed, if any.
    void hide();

    // Words in the user's language.
    static awString::IString localized(const wchar_t* text);

private:
    int m_none;
    int m_area;
    bool m_shown = false;
};
