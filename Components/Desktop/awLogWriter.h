#pragma once
// Receives the messages of the category log (awLog). The log does not own its writer.

#include <cstdarg>

class awLogWriter {
public:
    virtual ~awLogWriter() = default;
    // category: a NUL-terminated narrow name; format: a narrow printf format.
    virtual void log(const char* category, const char* format, std::va_list args) = 0;
    // The same with a wide format, which follows the narrow printf conventions for its
    // arguments: "%s" a narrow UTF-8 text, "%S" a wide text.
    virtual void wlog(const char* category, const wchar_t* format, std::va_list args) = 0;
};
