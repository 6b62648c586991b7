#pragma once

#include "awStringCString.h"

#include <cstdio>
#include <memory>

namespace awOS {

// One diagnostic channel of the application output. Silent until a file is attached, which
// nothing in the application does: the channels exist for debugging sessions. Used on the main
// thread.
class AppOutputStream {
public:
    explicit AppOutputStream(bool noFlush = false);
    ~AppOutputStream();

    AppOutputStream(AppOutputStream const&) = delete;
    AppOutputStream& operator=(AppOutputStream const&) = delete;

    // Writes the printf-formatted text when level is at most the stream's level and a file is
    // attached. With an indent count of 1 or more every line starts with the line prefix. The
    // file is flushed afterwards unless the stream was made with noFlush.
    void operator()(int level, char const* format, ...) __attribute__((format(printf, 3, 4)));

    static char const* aBool(bool value) { return value ? "true" : "false"; }

    // file may be null (silent); with ownsFile the stream closes it when replaced or destroyed.
    void setFile(std::FILE* file, bool ownsFile);
    std::FILE* file() const;
    void setLevel(int level);
    int level() const;
    void setIndent(int count);
    void setLinePrefix(awString::CString const& prefix);

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

// The four application output streams; the UI toolkit writes its diagnostics to stream(3).
class AppOutput {
public:
    static AppOutput& getInstance();

    // index 0 to 3.
    AppOutputStream& stream(int index) { return m_streams[index]; }

private:
    AppOutput() = default;

    AppOutputStream m_streams[4];
};

}  // namespace awOS
