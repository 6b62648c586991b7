#pragma once
// A click or drag on one of the canvas window's scroll bars, as the window hands it to the canvas
// controller: which bar, which part was hit and, for the knob, its position 0 to 1. A plain value.

#include <cstdint>

namespace TpScrollBar {
enum Orientation : std::int32_t { eHorizontal = 0,
                                  eVertical = 1 };
enum HitPart : std::int32_t {
    eLineDecrement = 1, // 10 pixels
    eLineIncrement = 2,
    ePageDecrement = 3, // one view width or height
    ePageIncrement = 4,
    eKnob = 5,     // jump to value
    eKnobSlot = 6, // handled as the knob
};
} // namespace TpScrollBar

class TpScrollBarMessage {
public:
    TpScrollBarMessage(TpScrollBar::Orientation orientation_, TpScrollBar::HitPart hitPart_, float value_)
        : orientation(orientation_), hitPart(hitPart_), value(value_)
    {
    }

    TpScrollBar::Orientation orientation;
    TpScrollBar::HitPart hitPart;
    float value; // meaningful for the knob parts only
};
