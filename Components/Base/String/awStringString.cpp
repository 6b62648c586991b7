/*
 * Answers the shared queries of both text types from the virtual length() alone, without touching
 * their storage.
 */
#include "awStringString.h"

namespace awString {

String::~String() = default;

bool String::isEmpty() const
{
    return length() == 0;
}

bool String::isNull() const
{
    return isEmpty();
}

std::uint32_t String::first() const
{
    return 0;
}

std::uint32_t String::last() const
{
    const std::uint32_t n = length();
    return n == 0 ? 0 : n - 1;
}

} // namespace awString
