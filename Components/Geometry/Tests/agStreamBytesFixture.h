#pragma once
// Bytes of the object stream for the tests of readers: an object written whole, and a big-endian
// int put over the bytes at an offset (to damage a field).

#include "agGeneric.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> agTestWritten(ag_ob* object)
{
    agTestMemoryStream s;
    EXPECT_EQ(ag_write(object, &s), 0);
    return s.bytes;
}

inline void agTestPutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(u >> (24 - 8 * k));
}
