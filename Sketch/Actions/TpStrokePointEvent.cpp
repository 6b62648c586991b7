/*
 * Holds a pen sample as integers and converts to and from pixels, pressure fractions and seconds.
 * The float inputs pass through the three static conversions, so each of them must cope with NaN
 * and out-of-range values. A stroke can be kept as full points plus small differences: deltaTo
 * tells whether a sample can be stored as a difference from this point, and increment adds such a
 * difference back. The property methods write and read the same integers, with the time as
 * seconds.
 */
#include "TpStrokePointEvent.h"

#include "TpEventKeys.h"
#include "TpStrokeDeltaEvent.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

#include <cmath>
#include <limits>

// Truncation goes toward zero: 10.3 px is 2636.8 and gives 2636, and -10.3 px gives -2636.
std::int32_t TpStrokePointEvent::sFixed(float pixels)
{
    const float fixed = pixels * 256.0f; // single precision, as recorded positions always were
    // NaN passes neither range test below, and converting it to an integer is undefined, so it
    // becomes 0 here.
    if (std::isnan(fixed))
        return 0;
    // The limit is 2^31 because a float cannot hold 2147483647. The lower test is strict since
    // -2^31 itself fits.
    if (fixed >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (fixed < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(fixed);
}

std::uint16_t TpStrokePointEvent::sPressure(float pressure)
{
    // Only the low 16 bits fit: 1.02 would wrap to a near-zero pressure and -0.1 to a heavy one.
    const float p = std::isnan(pressure) ? 0.0f : (pressure < 0.0f ? 0.0f : (pressure > 1.0f ? 1.0f : pressure));
    // Truncated, not rounded: 0.5 gives 32767.5 and is stored as 32767; only 1.0 reaches 65535.
    return static_cast<std::uint16_t>(p * 65535.0f);
}

// The count wraps modulo 2^32 instead of being clamped: 1.5 s gives 1500, while -0.001 s gives -1
// and is kept as 4294967295.
std::uint32_t TpStrokePointEvent::sMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    std::int64_t whole = 0;
    // NaN and values beyond 64 bits are caught first, because casting them would be undefined.
    if (std::isnan(ms))
        whole = 0;
    else if (ms >= 9223372036854775807.0)
        whole = std::numeric_limits<std::int64_t>::max();
    else if (ms <= -9223372036854775808.0)
        whole = std::numeric_limits<std::int64_t>::min();
    else
        whole = static_cast<std::int64_t>(ms);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) & 0xFFFFFFFFu);
}

TpStrokePointEvent::TpStrokePointEvent(float x, float y, float pressure)
    : m_x(sFixed(x)), m_y(sFixed(y)), m_pressure(sPressure(pressure))
{
}

void TpStrokePointEvent::init(float x, float y, float pressure, double seconds)
{
    m_x = sFixed(x);
    m_y = sFixed(y);
    m_pressure = sPressure(pressure);
    m_time = sMilliseconds(seconds);
}

// The unsigned arguments carry the bits of signed positions, so 0xFFFFFF00 is -256, one pixel left
// of or above the origin.
void TpStrokePointEvent::initFixed(std::uint32_t x, std::uint32_t y, float pressure, double seconds)
{
    m_x = static_cast<std::int32_t>(x);
    m_y = static_cast<std::int32_t>(y);
    m_pressure = sPressure(pressure);
    m_time = sMilliseconds(seconds);
}

// The 16-bit steps are sign-extended before the unsigned sum, so a dx of -3 takes 1000 to 997.
// Pressure is replaced because the delta carries a full value, not a difference.
void TpStrokePointEvent::increment(const TpStrokeDeltaEvent* delta)
{
    // Unsigned sums wrap instead of overflowing.
    m_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_x) + static_cast<std::uint32_t>(std::int32_t{delta->dx()}));
    m_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_y) + static_cast<std::uint32_t>(std::int32_t{delta->dy()}));
    m_time += delta->dt();
    m_pressure = delta->pressure();
}

bool TpStrokePointEvent::deltaTo(std::int32_t x, std::int32_t y, std::uint32_t ms, std::int16_t& dx,
                                 std::int16_t& dy, std::uint16_t& dt) const
{
    // Taken in 64 bits, as the difference of two 32-bit values can overflow 32 bits.
    const std::int64_t ddx = std::int64_t{x} - m_x;
    const std::int64_t ddy = std::int64_t{y} - m_y;
    const std::int64_t ddt = std::int64_t{ms} - m_time;
    const auto fits16 = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
    // A step from x 1000 to 34000 is 33000 and fails, as does a time earlier than this point's.
    // The outputs are then left unwritten.
    if (!fits16(ddx) || !fits16(ddy) || ddt < 0 || ddt > 65535)
        return false;
    dx = static_cast<std::int16_t>(ddx);
    dy = static_cast<std::int16_t>(ddy);
    dt = static_cast<std::uint16_t>(ddt);
    return true;
}

void TpStrokePointEvent::setTimeStamp(double seconds) { m_time = sMilliseconds(seconds); }

// Single precision holds each whole millisecond only up to 16777216; larger counts may be rounded.
// setProperties repeats this exact expression, so the two must change together.
double TpStrokePointEvent::timeStamp() { return static_cast<float>(m_time) * 0.001f; }

awDictionary* TpStrokePointEvent::properties()
{
    auto* d = new awDictionary;
    // The dictionary is returned with this reference still held; nothing here releases it.
    d->retain();
    d->setValueForKey(TpEventKeys::x(), new awNumberValue(m_x));
    d->setValueForKey(TpEventKeys::y(), new awNumberValue(m_y));
    d->setValueForKey(TpEventKeys::pressure(), new awNumberValue(static_cast<unsigned short>(m_pressure)));
    d->setValueForKey(TpEventKeys::timeStamp(), new awNumberValue(timeStamp()));
    return d;
}

// A key that is absent leaves its field as it was.
void TpStrokePointEvent::setProperties(awDictionary* properties)
{
    if (!properties)
        return;
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::x()))
        m_x = v->intValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::y()))
        m_y = v->intValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::pressure()))
        m_pressure = v->unsignedShortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::timeStamp())) {
        // The writer stores float(ms) x 0.001f, which lies a hair below the millisecond more
        // often than not (1234 ms is written as 1.2339999...), and truncation would lose one
        // millisecond per save and load. A value that is exactly what the writer makes of some
        // millisecond count reads back as that count; anything else is truncated.
        const double seconds = v->doubleValue();
        const double nearest = std::round(seconds * 1000.0);
        // The range test keeps the cast below defined; NaN fails it too and ends as 0 through
        // setTimeStamp.
        if (nearest >= 0.0 && nearest <= 4294967295.0) {
            const auto ms = static_cast<std::uint32_t>(nearest);
            // For 1.2347 the nearest count is 1235, which would be written as about 1.235, so
            // there is no match and truncation gives 1234.
            if (static_cast<double>(static_cast<float>(ms) * 0.001f) == seconds) {
                m_time = ms;
                return;
            }
        }
        setTimeStamp(seconds);
    }
}

// Values are shown in units of pixels and pressure 0 to 1: an x of 2640 prints as 10.3125.
void TpStrokePointEvent::describeAs(awDebugTools::awDebugOutput& out, const char* className, bool withPressure)
{
    if (!out.isEnabled())
        return;
    if (withPressure)
        out.printf("\t%s{ x=%f, y=%f, pressure=%f, time=%f }\n", className, m_x / 256.0, m_y / 256.0,
                   m_pressure / 65535.0, timeStamp());
    else
        out.printf("\t%s{ x=%f, y=%f, time=%f }\n", className, m_x / 256.0, m_y / 256.0, timeStamp());
}

void TpStrokePointEvent::describe(awDebugTools::awDebugOutput& out) { describeAs(out, "TpStrokePointEvent", true); }
