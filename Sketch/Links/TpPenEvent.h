#pragma once
// One sample of the pointing device over the canvas, as the canvas view builds it and the canvas
// controller, the lagoon, the pads, the guides and the tools read it. Positions are in view
// units (points) from the view's lower-left corner, y up; a reader that needs backing-store
// pixels multiplies by viewScale (and adds 0.5 before truncating). A plain value of six 32-bit
// words, passed by const reference and copied whole.

#include <cstdint>

class TpPenEvent {
public:
    enum InputDeviceType : std::int32_t {
        eDeviceNone = 0,   // the default-constructed event
        eDeviceMouse = 1,  // a mouse or trackpad, or a sample the program made up
        eDeviceTablet = 2, // a tablet pen in proximity and in use
    };
    // Modifier bits: no others are ever set.
    static constexpr std::uint32_t eModifierShift = 1u;
    static constexpr std::uint32_t eModifierControl = 2u;

    TpPenEvent() = default;
    TpPenEvent(float x_, float y_, float pressure_, std::uint32_t modifiers_, InputDeviceType device_,
               float viewScale_)
        : x(x_), y(y_), pressure(pressure_), modifiers(modifiers_), device(device_), viewScale(viewScale_)
    {
    }

    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;       // 0 to 1
    std::uint32_t modifiers = 0; // eModifierShift, eModifierControl
    InputDeviceType device = eDeviceNone;
    float viewScale = 1.0f; // 1, not 0: a reader multiplying by it gets the raw position
};

static_assert(sizeof(TpPenEvent) == 24, "six 32-bit words");
