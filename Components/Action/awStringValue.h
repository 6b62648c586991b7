#pragma once
// One wide string as a property value.

#include "awValue.h"

class awStringValue : public awValue {
public:
    explicit awStringValue(const awString::IString& value) : m_value(value) {}

    const awString::IString& value() const { return m_value; }
    awString::IString stringValue() const override { return m_value; }

private:
    awString::IString m_value;
};
