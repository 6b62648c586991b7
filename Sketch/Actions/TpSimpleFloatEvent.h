#pragma once
// A drag tool's recorded step: a type code (TpSimpleFloatEvent::Type) and a point in layer-stack
// coordinates. It keeps no time: its action replays it straight after the one before.

#include "TpActionEvent.h"

#include <cstdint>

class TpSimpleFloatEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 22;
    // What a step does; code 6 is not used.
    enum Type : std::int8_t {
        eDown = 0,
        eUp = 1,
        eDrag = 2,
        eBegin = 3,
        eFinish = 4,
        eBakeDown = 5,
        ePaste = 7,
        eSelectAll = 8,
        eCrop = 9,
    };

    // Type 0 at (0, 0), the form a recording is read into.
    TpSimpleFloatEvent() = default;
    TpSimpleFloatEvent(std::int8_t type, float x, float y) : m_type(type), m_x(x), m_y(y) {}

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "SimpleFloat"; }
    // "type" (integer), "x", "y" (real).
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it (0 in a loaded event).
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return false; }

    std::int8_t type() const { return m_type; }
    float x() const { return m_x; }
    float y() const { return m_y; }

protected:
    std::int8_t m_type = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
};
