#pragma once
// A full pen sample in canvas pixels: x and y in fixed point with 8 fraction bits (pixels x 256),
// pressure as a 16-bit fraction (65535 is full pressure) and the time in milliseconds since the
// stroke action's first event. Quantising here means the live stroke is painted from the very
// values that a recording replays.

#include "TpActionEvent.h"

#include <cstdint>

class TpStrokeDeltaEvent;

class TpStrokePointEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 29;

    TpStrokePointEvent() = default;
    // Time 0.
    TpStrokePointEvent(float x, float y, float pressure);

    // x x 256 and y x 256 in single precision, truncated toward zero (and held within 32 bits);
    // pressure clamped to 0..1 before it becomes 0..65535, so that an out-of-range tablet
    // reading cannot wrap around; the time is seconds x 1000 truncated to 64 bits, of which the
    // low 32 are kept.
    void init(float x, float y, float pressure, double seconds);
    // x and y already in 1/256 px.
    void initFixed(std::uint32_t x, std::uint32_t y, float pressure, double seconds);
    // Applies a stroke delta: position and time advance, the pressure becomes the delta's.
    void increment(const TpStrokeDeltaEvent* delta);
    // The differences from this (running) point to a sample at fixed-point x, y and time ms, when
    // all of them fit a delta event: dx and dy within -32768..32767 (under 128 px), dt within
    // 0..65535 ms. False when any does not: the sample is then recorded as a full point.
    bool deltaTo(std::int32_t x, std::int32_t y, std::uint32_t ms, std::int16_t& dx, std::int16_t& dy,
                 std::uint16_t& dt) const;

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "StrokePoint"; }
    // "x", "y" (int, 1/256 px), "pressure" (unsigned short), "timeStamp" (double seconds).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // Milliseconds as init does.
    void setTimeStamp(double seconds) override;
    // The millisecond count in single precision times 0.001f, widened.
    double timeStamp() override;
    bool isSkaterEvent() override { return false; }

    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    std::uint16_t pressure() const { return m_pressure; }
    std::uint32_t time() const { return m_time; }

    // The conversions, shared with the delta events and the stroke action.
    static std::int32_t sFixed(float pixels);
    static std::uint16_t sPressure(float pressure);
    static std::uint32_t sMilliseconds(double seconds);

protected:
    // For the describe() lines of this class and the preview point.
    void describeAs(awDebugTools::awDebugOutput& out, const char* className, bool withPressure);

    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::uint16_t m_pressure = 0;
    std::uint32_t m_time = 0;
};
