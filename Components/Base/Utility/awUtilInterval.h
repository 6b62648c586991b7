#pragma once

#include <cstdint>

// A time span for timed waits. 0 seconds and 0 microseconds (the default) is read by
// awThread::Condition::wait as "no time limit", not as "do not wait".
namespace awUtil {

class Interval {
public:
    constexpr Interval() = default;
    constexpr Interval(std::int32_t seconds, std::int32_t microseconds)
        : m_seconds(seconds), m_microseconds(microseconds)
    {
    }

    constexpr std::int32_t seconds() const { return m_seconds; }
    constexpr std::int32_t microseconds() const { return m_microseconds; }
    constexpr void setSeconds(std::int32_t seconds) { m_seconds = seconds; }
    constexpr void setMicroseconds(std::int32_t microseconds) { m_microseconds = microseconds; }
    // True for 0 s and 0 us, the span that means "wait without limit".
    constexpr bool isUnlimited() const { return m_seconds == 0 && m_microseconds == 0; }

private:
    std::int32_t m_seconds = 0;
    std::int32_t m_microseconds = 0;
};

} // namespace awUtil
