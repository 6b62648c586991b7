/*
 * Prints each log message to standard output and flushes it at once; a null category prints as
 * empty text.
 */
#include "awConsoleLogWriter.h"

#include "awStringIString.h"

#include <cstdio>

void awConsoleLogWriter::log(const char* category, const char* format, std::va_list args)
{
    std::printf("%s - ", category ? category : "");
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
}

void awConsoleLogWriter::wlog(const char* category, const wchar_t* format, std::va_list args)
{
    awString::IString message;
    // When formatting fails, the line still appears with its category and an empty message.
    if (message.vformat(format, args) < 0)
        message = L"";
    std::printf("%s - %s\n", category ? category : "", message.asMultibyte());
    std::fflush(stdout);
}
