/*
 * Wraps a libuuid identifier as four words that are filled, printed and compared as raw storage.
 */
#include "awOSUuid.h"

#include <cstdio>
#include <cstring>
#include <uuid/uuid.h>

namespace awOS {

bool Uuid::generate()
{
    uuid_t bytes;
    uuid_generate(bytes);
    static_assert(sizeof(bytes) == sizeof(m_words));
    std::memcpy(m_words, bytes, sizeof(m_words));
    return true;
}

awString::CString Uuid::asString() const
{
    // Four groups of 8 digits and 3 dashes take 35 characters plus the terminating null, so 40 is
    // enough.
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-%08x-%08x-%08x", static_cast<unsigned>(m_words[0]),
                  static_cast<unsigned>(m_words[1]), static_cast<unsigned>(m_words[2]),
                  static_cast<unsigned>(m_words[3]));
    return awString::CString(text);
}

bool Uuid::operator==(Uuid const& other) const
{
    return std::memcmp(m_words, other.m_words, sizeof(m_words)) == 0;
}

}  // namespace awOS
