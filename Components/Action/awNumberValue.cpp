/*
 * Stores a number in a union whose live member is named by m_kind, fixed at construction. Each
 * accessor switches on that kind and converts, saturating where the target integer is narrower.
 * The 8-bit and 16-bit accessors build on intValue() and unsignedIntValue(), so they inherit their
 * handling of NaN and out-of-range values.
 */
#include "awNumberValue.h"

#include <cinttypes>
#include <cmath>
#include <limits>

awNumberValue::awNumberValue(bool value) : m_kind(eBoolean) { m_value.b = value; }
// Widening to double is exact but shows the float's rounding: 0.1f prints as
// 0.10000000149011611938.
awNumberValue::awNumberValue(float value) : m_kind(eReal) { m_value.d = value; }
awNumberValue::awNumberValue(double value) : m_kind(eReal) { m_value.d = value; }
// Going through unsigned char avoids sign extension: a char of -1 is stored as 255, which
// charValue() then clamps to 127.
awNumberValue::awNumberValue(char value) : m_kind(eSigned) { m_value.i = static_cast<unsigned char>(value); }
awNumberValue::awNumberValue(short value) : m_kind(eSigned) { m_value.i = value; }
awNumberValue::awNumberValue(int value) : m_kind(eSigned) { m_value.i = value; }
awNumberValue::awNumberValue(unsigned short value) : m_kind(eUnsigned) { m_value.u = value; }
awNumberValue::awNumberValue(unsigned int value) : m_kind(eUnsigned) { m_value.u = value; }

awNumberValue::awNumberValue(long value) : m_kind(eSigned)
{
    constexpr long lo = std::numeric_limits<std::int32_t>::min();
    constexpr long hi = std::numeric_limits<std::int32_t>::max();
    // Clamped while still a long, so 3000000000 becomes 2147483647 instead of wrapping negative.
    m_value.i = static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

awNumberValue::awNumberValue(unsigned long value) : m_kind(eUnsigned)
{
    constexpr unsigned long hi = std::numeric_limits<std::uint32_t>::max();
    m_value.u = static_cast<std::uint32_t>(value > hi ? hi : value);
}

bool awNumberValue::booleanValue() const
{
    switch (m_kind) {
    case eBoolean: return m_value.b;
    // NaN differs from 0.0, so it reads as true here although intValue() gives 0.
    case eReal: return m_value.d != 0.0;
    case eSigned: return m_value.i != 0;
    case eUnsigned: return m_value.u != 0;
    }
    return false;
}

std::int32_t awNumberValue::intValue() const
{
    switch (m_kind) {
    case eBoolean: return m_value.b ? 1 : 0;
    case eReal: {
        const double d = m_value.d;
        // NaN fails both range comparisons below and would reach the cast, which is undefined for
        // it, so it is caught first.
        if (std::isnan(d))
            return 0;
        if (d < -2147483648.0)
            return std::numeric_limits<std::int32_t>::min();
        // Fractions past the limit agree with truncation: 2147483647.5 gives 2147483647 either
        // way.
        if (d > 2147483647.0)
            return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(d);
    }
    case eSigned: return m_value.i;
    case eUnsigned:
        return m_value.u > 2147483647u ? std::numeric_limits<std::int32_t>::max()
                                       : static_cast<std::int32_t>(m_value.u);
    }
    return 0;
}

std::uint32_t awNumberValue::unsignedIntValue() const
{
    switch (m_kind) {
    case eBoolean: return m_value.b ? 1u : 0u;
    case eReal: {
        const double d = m_value.d;
        // Negative reals become 0 rather than wrapping, so -0.5 and -7.0 both give 0.
        if (std::isnan(d) || d < 0.0)
            return 0;
        if (d > 4294967295.0)
            return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(d);
    }
    case eSigned: return m_value.i < 0 ? 0u : static_cast<std::uint32_t>(m_value.i);
    case eUnsigned: return m_value.u;
    }
    return 0;
}

std::int8_t awNumberValue::charValue() const
{
    // Clamped twice: a real 1e10 becomes 2147483647 in intValue(), then 127 here.
    const std::int32_t v = intValue();
    return static_cast<std::int8_t>(v < -128 ? -128 : (v > 127 ? 127 : v));
}

std::int16_t awNumberValue::shortValue() const
{
    const std::int32_t v = intValue();
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

std::uint16_t awNumberValue::unsignedShortValue() const
{
    // A stored -5 is already 0 at this point, so only the upper limit is left to check.
    const std::uint32_t v = unsignedIntValue();
    return static_cast<std::uint16_t>(v > 65535u ? 65535u : v);
}

double awNumberValue::doubleValue() const
{
    switch (m_kind) {
    case eBoolean: return m_value.b ? 1.0 : 0.0;
    case eReal: return m_value.d;
    case eSigned: return m_value.i;
    case eUnsigned: return m_value.u;
    }
    return 0.0;
}

float awNumberValue::floatValue() const
{
    switch (m_kind) {
    case eBoolean: return m_value.b ? 1.0f : 0.0f;
    case eReal: return static_cast<float>(m_value.d);
    // A float holds 24 significant bits, so large integers may round: 16777217 becomes 16777216.
    case eSigned: return static_cast<float>(m_value.i);
    case eUnsigned: return static_cast<float>(m_value.u);
    }
    return 0.0f;
}

awString::IString awNumberValue::stringValue() const
{
    awString::IString text;
    switch (m_kind) {
    case eBoolean: text = m_value.b ? L"true" : L"false"; break;
    // Twenty significant digits exceed the 17 a double needs, so parsing the text with correct
    // rounding restores the same finite value.
    case eReal: text.format("%0.20g", m_value.d); break;
    case eSigned: text.format("%" PRId32, m_value.i); break;
    case eUnsigned: text.format("%" PRIu32, m_value.u); break;
    }
    return text;
}
