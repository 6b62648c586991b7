#pragma once
// Writes each log message to standard output as one line: the category, " - ", the message.
// Wide messages are converted to the locale's multibyte encoding, so standard output stays a
// byte stream for the rest of the program. Any thread; lines of concurrent calls may interleave.

#include "awLogWriter.h"

class awConsoleLogWriter : public awLogWriter {
public:
    void log(const char* category, const char* format, std::va_list args) override;
    void wlog(const char* category, const wchar_t* format, std::va_list args) override;
};
