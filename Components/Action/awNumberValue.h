#pragma once
// A number of one of four kinds, with accessors that convert from whatever kind is stored.
// Kinds: 0 boolean, 1 real (double), 2 signed 32-bit, 3 unsigned 32-bit. A long is 64-bit
// here, so a long or unsigned long saturates into the 32-bit kinds rather than wrapping; a char
// holds its byte zero-extended (0 to 255) as kind 2.

#include "awValue.h"

#include <cstdint>

class awNumberValue : public awValue {
public:
    enum Kind : std::int32_t {
        eBoolean = 0,
        eReal = 1,
        eSigned = 2,
        eUnsigned = 3,
    };

    explicit awNumberValue(bool value);
    explicit awNumberValue(float value);
    explicit awNumberValue(double value);
    explicit awNumberValue(char value);
    explicit awNumberValue(short value);
    explicit awNumberValue(int value);
    explicit awNumberValue(long value);
    explicit awNumberValue(unsigned short value);
    explicit awNumberValue(unsigned int value);
    explicit awNumberValue(unsigned long value);

    Kind kind() const { return m_kind; }

    bool booleanValue() const;
    // Reals saturate at the ends of the range and truncate toward zero; NaN reads as 0.
    std::int32_t intValue() const;
    std::uint32_t unsignedIntValue() const;
    // intValue() clamped to -128..127 and -32768..32767.
    std::int8_t charValue() const;
    std::int16_t shortValue() const;
    // unsignedIntValue() limited to 65535.
    std::uint16_t unsignedShortValue() const;
    double doubleValue() const;
    float floatValue() const;

    // "true" or "false"; "%0.20g" of a real; the decimal integer of kinds 2 and 3.
    awString::IString stringValue() const override;

private:
    Kind m_kind;
    union {
        bool b;
        double d;
        std::int32_t i;
        std::uint32_t u;
    } m_value;
};
