#pragma once
// The reference-counted property values with which actions and events describe their
// parameters when a recording is written and rebuild themselves when it is read.
//
// Counting is explicit and plain (not atomic): values live on the main thread only. A new value
// has the count 0. retain() adds one; release() deletes the value when the count is below 2 and
// otherwise takes one off, so a value nobody retained is deleted by a single release(), and a
// holder that retained once lets go with one release().

#include "awStringIString.h"

#include <cstdint>

class awValue {
public:
    awValue() = default;
    awValue(const awValue&) = delete;
    awValue& operator=(const awValue&) = delete;

    awValue* retain()
    {
        ++m_refCount;
        return this;
    }
    void release();
    std::int32_t refCount() const { return m_refCount; }

    // A text form of the value, for display and for string lookups of dictionaries.
    virtual awString::IString stringValue() const = 0;

protected:
    // Only release() deletes a value.
    virtual ~awValue();

private:
    std::int32_t m_refCount = 0;
};
