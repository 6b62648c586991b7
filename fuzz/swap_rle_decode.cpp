// The swap files' run-length decoder over any bytes: it must never write past its capacity nor
// accept a stream it cannot decode whole. The input is also coded and decoded again, which must
// give it back byte for byte.

#include "SwapFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(SwapFile::kMaxRecordBytes))
        return 0;
    const int length = static_cast<int>(size);

    // As a coded record: into the largest record, then into exactly what it claims to need and
    // one byte less (each buffer exactly that large, so a write past it is caught).
    std::vector<unsigned char> record(SwapFile::kMaxRecordBytes);
    const int decoded = SwapFile::sDecodeRLE(data, length, record.data(), SwapFile::kMaxRecordBytes);
    if (decoded < -1 || decoded > SwapFile::kMaxRecordBytes)
        __builtin_trap();
    if (decoded > 0) {
        std::vector<unsigned char> exact(static_cast<std::size_t>(decoded));
        if (SwapFile::sDecodeRLE(data, length, exact.data(), decoded) != decoded ||
            std::memcmp(exact.data(), record.data(), exact.size()) != 0)
            __builtin_trap();
        std::vector<unsigned char> short1(static_cast<std::size_t>(decoded - 1));
        if (SwapFile::sDecodeRLE(data, length, short1.data(), decoded - 1) != -1)
            __builtin_trap();
    }

    // As page bytes: a coded form, when coding pays, decodes to the same bytes.
    if (length > 0) {
        std::vector<unsigned char> coded(size);
        const int codedLength = SwapFile::sEncodeRLE(data, length, coded.data());
        if (codedLength < 0 || codedLength > length)
            __builtin_trap();
        if (codedLength < length) {
            std::vector<unsigned char> back(size);
            if (SwapFile::sDecodeRLE(coded.data(), codedLength, back.data(), length) != length ||
                std::memcmp(back.data(), data, size) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
