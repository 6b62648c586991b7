#pragma once
// A compact pen sample: the differences from the running point in 1/256 px, the absolute
// pressure (0 to 65535) and the milliseconds since the previous sample. It stands for the point
// event that would have been recorded in its place; the stroke action uses it only when every
// difference fits. It has no time of its own: timeStamp() is 0 and setTimeStamp is ignored.

#include "TpActionEvent.h"

#include <cstdint>

class TpStrokeDeltaEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 28;

    TpStrokeDeltaEvent() = default;
    // pressure 0 to 1 (clamped), kept as a 16-bit fraction.
    TpStrokeDeltaEvent(short dx, short dy, float pressure, unsigned short dt);

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "StrokeDelta"; }
    // "dx", "dy" (short), "pressure", "dt" (unsigned short).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return false; }

    std::int16_t dx() const { return m_dx; }
    std::int16_t dy() const { return m_dy; }
    std::uint16_t pressure() const { return m_pressure; }
    std::uint16_t dt() const { return m_dt; }

private:
    std::int16_t m_dx = 0;
    std::int16_t m_dy = 0;
    std::uint16_t m_pressure = 0;
    std::uint16_t m_dt = 0;
};
