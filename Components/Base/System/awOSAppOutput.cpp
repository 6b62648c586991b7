/*
 * Formats printf-style messages and writes them to an attached file, with an optional prefix on
 * each line. A call first passes the level and file checks, is then formatted into a buffer, and
 * goes out character by character so that line starts can be tracked. That state lives in Record
 * and carries over between calls, so one line may be built from several of them.
 */
#include "awOSAppOutput.h"

#include <cstdarg>
#include <vector>

namespace awOS {

struct AppOutputStream::Record {
    std::FILE* file = nullptr;
    int level = 0;
    int indent = 0;
    awString::CString linePrefix;
    bool ownsFile = false;
    bool noFlush = false;
    bool atLineStart = true;
};

AppOutputStream::AppOutputStream(bool noFlush) : m_record(std::make_unique<Record>())
{
    m_record->noFlush = noFlush;
}

AppOutputStream::~AppOutputStream()
{
    // Detaching closes the file if the stream owns it.
    setFile(nullptr, false);
}

void AppOutputStream::operator()(int level, char const* format, ...)
{
    Record& record = *m_record;
    if (level > record.level || record.file == nullptr || format == nullptr)
        return;

    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy made
    // beforehand.
    va_copy(again, arguments);
    int const length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length <= 0) {
        va_end(again);
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);

    for (int i = 0; i < length; ++i) {
        // The prefix waits for the next character instead of following the newline, so "a\n"
        // leaves no dangling prefix behind.
        if (record.atLineStart && record.indent >= 1) {
            char const* prefix = record.linePrefix.asChar();
            if (prefix != nullptr)
                std::fputs(prefix, record.file);
        }
        record.atLineStart = false;
        std::fputc(text[static_cast<std::size_t>(i)], record.file);
        if (text[static_cast<std::size_t>(i)] == '\n')
            record.atLineStart = true;
    }
    if (!record.noFlush)
        std::fflush(record.file);
}

void AppOutputStream::setFile(std::FILE* file, bool ownsFile)
{
    Record& record = *m_record;
    // Setting the same file again must not close it; only the ownership changes.
    if (record.file != nullptr && record.ownsFile && record.file != file)
        std::fclose(record.file);
    record.file = file;
    record.ownsFile = file != nullptr && ownsFile;
    record.atLineStart = true;
}

std::FILE* AppOutputStream::file() const
{
    return m_record->file;
}

void AppOutputStream::setLevel(int level)
{
    m_record->level = level;
}

int AppOutputStream::level() const
{
    return m_record->level;
}

void AppOutputStream::setIndent(int count)
{
    m_record->indent = count;
}

void AppOutputStream::setLinePrefix(awString::CString const& prefix)
{
    m_record->linePrefix = prefix;
}

AppOutput& AppOutput::getInstance()
{
    static AppOutput instance;
    return instance;
}

}  // namespace awOS
