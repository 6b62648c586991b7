#pragma once
// A scroll-bar message of the scroll tool: the bar's orientation, the part hit and the position,
// with the time since the scroll action's first event, at which it replays.

#include "TpActionEvent.h"

#include <cstdint>

class TpScrollEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 1;

    // Everything 0, the form a recording is read into.
    TpScrollEvent() = default;
    TpScrollEvent(std::int32_t orientation, std::int32_t hitPart, float position)
        : m_orientation(orientation), m_hitPart(hitPart), m_position(position)
    {
    }

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "Scroll"; }
    // "orientation", "hitPart" (integer), "position" (real), "timeStamp" (real, seconds).
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it (0 in a loaded event).
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double seconds) override { m_timeStamp = seconds; }
    double timeStamp() override { return m_timeStamp; }
    bool isSkaterEvent() override { return false; }

    std::int32_t orientation() const { return m_orientation; }
    std::int32_t hitPart() const { return m_hitPart; }
    float position() const { return m_position; }

private:
    std::int32_t m_orientation = 0;
    std::int32_t m_hitPart = 0;
    float m_position = 0.0f;
    double m_timeStamp = 0.0;
};
