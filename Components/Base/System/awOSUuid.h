#pragma once

#include "awStringCString.h"

#include <cstdint>

namespace awOS {

// A 128-bit identifier held as four 32-bit words; a new value is all zero. Used to make unique
// file and preset names. A value; any thread.
class Uuid {
public:
    Uuid() = default;

    // Fills the value with a new identifier from the system's generator; returns true.
    bool generate();

    // The four words in storage order, each read in the machine's byte order, as
    // "%08x-%08x-%08x-%08x" (not the 8-4-4-4-12 layout of RFC 4122).
    awString::CString asString() const;

    std::uint32_t word(int index) const { return m_words[index]; }
    bool isNull() const { return (m_words[0] | m_words[1] | m_words[2] | m_words[3]) == 0; }
    bool operator==(Uuid const& other) const;
    bool operator!=(Uuid const& other) const { return !(*this == other); }

private:
    std::uint32_t m_words[4] = {0, 0, 0, 0};
};

}  // namespace awOS
