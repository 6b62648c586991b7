#pragma once
// Reads PNG and JPEG picture files into awRGBAPicture: any colour type and depth becomes four
// 8-bit channels, rows bottom first. The file kind is told by its first bytes, not by its suffix.
// Pictures are limited to 30000 pixels a side and 40960000 pixels in all, the canvas limits.
// Reentrant: each call has its own decoder state.

#include "awReference.h"
#include "awRGBAPicture.h"
#include "awStringIString.h"
#include "awUtilError.h"

namespace awPictureReader {

enum ErrorCode {
    eCannotOpen = 1,    // "Cannot open \"%S\": %s" (path, system reason)
    eUnknownFormat = 2, // "\"%S\" is neither a PNG nor a JPEG file"
    eDamaged = 3,       // "Cannot read \"%S\": %s" (path, decoder's reason)
    eTooLarge = 4,      // "\"%S\" is too large: %d x %d pixels"
};

// Fills picture with a new decoded picture on success; leaves it unchanged on failure.
[[nodiscard]] awUtil::Error read(const awString::IString& path, aw::Reference<awRGBAPicture>& picture);

// The same from bytes in memory (name is used in messages only).
[[nodiscard]] awUtil::Error readMemory(const void* data, std::size_t size, const awString::IString& name,
                                       aw::Reference<awRGBAPicture>& picture);

}  // namespace awPictureReader
