#pragma once
// An ordered sequence of values; null entries are allowed. The array holds one reference on
// every non-null entry and releases them all when it goes.

#include "awValue.h"

#include <vector>

class awNumberValue;

class awArray : public awValue {
public:
    awArray() = default;

    // Retains value (unless null) and appends it.
    void addValue(awValue* value);
    unsigned count() const { return static_cast<unsigned>(m_values.size()); }
    // Null when i is not below count().
    awValue* valueAtIndex(unsigned i) const;
    // The entry when it is a number, else null (also out of range).
    awNumberValue* numberValueAtIndex(unsigned i) const;

    // "awArray %p {%d entries}".
    awString::IString stringValue() const override;

protected:
    ~awArray() override;

private:
    std::vector<awValue*> m_values;
};
