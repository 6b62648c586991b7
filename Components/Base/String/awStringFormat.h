#ifndef AW_STRING_FORMAT_H
#define AW_STRING_FORMAT_H

// printf-style formatting into caller buffers. Both carry plain C linkage names.
//
// Both return the number of characters written (without the NUL) or -1. A result that does not fit
// in size - 2 characters is an overflow: -1 with errno set to EOVERFLOW, so a caller may retry with
// a larger buffer. Any other failure (bad format, unconvertible text) is -1 with another errno value.

#include <cstdarg>
#include <cstddef>

extern "C" {

// Narrow formatting through the system vsnprintf; size is in bytes.
int AL_vsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args);

// Wide formatting; size is in wide characters. The format follows the narrow printf conventions:
// "%s" takes a NUL-terminated narrow text read as UTF-8, "%S" (or "%ls") a NUL-terminated wide
// text. Runs under a UTF-8 character-type locale for the calling thread only; the process locale
// and other threads are not affected.
int AL_vswprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args);

}

#endif
