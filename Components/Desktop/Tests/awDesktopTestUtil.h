#pragma once
// Helpers shared by the Desktop tests: checksums, text conversion and the test resources.
// Temporary folders and file reads and writes come from Base_TestSupport.

#include "awStringIString.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <cstdint>
#include <string>

namespace awDesktopTest {

// The CRC-32 of PNG chunks and ZIP entries (polynomial 0xEDB88320).
inline std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

inline awString::IString utf8(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }

inline std::string resources() { return std::string(TESTDATA_DIR) + "/resources"; }

}  // namespace awDesktopTest
