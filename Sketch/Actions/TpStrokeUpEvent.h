#pragma once
// The pen-up of a stroke: position in canvas pixels and the time stamp in seconds.

#include "TpActionEvent.h"

class TpStrokeUpEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 38;

    TpStrokeUpEvent() = default;
    TpStrokeUpEvent(float x, float y) : m_x(x), m_y(y) {}

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "StrokeUp"; }
    // "x", "y" (float), "timeStamp" (double).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // Kept in single precision.
    void setTimeStamp(double seconds) override { m_timeStamp = static_cast<float>(seconds); }
    double timeStamp() override { return m_timeStamp; }
    bool isSkaterEvent() override { return false; }

    float x() const { return m_x; }
    float y() const { return m_y; }

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_timeStamp = 0.0f;
};
