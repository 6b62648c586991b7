#pragma once

#include "awStringIString.h"

#include <cstdarg>
#include <memory>

namespace awOS {
class File;
}

namespace awDebugTools {

// Base of the named debug traces.
class awDebugTrace {
public:
    explicit awDebugTrace(const awString::IString& name) : m_name(name) {}
    virtual ~awDebugTrace();

    const awString::IString& name() const { return m_name; }

private:
    awString::IString m_name;
};

// An indented developer trace with nested sections, written to standard output, standard error
// or a log file. A trace is disabled when made and nothing in the application enables one, so
// traces stay silent unless a developer calls setEnabled(true). Each nesting level indents by
// three blanks; past ten levels a line starts "-<levels beyond ten>->" and 30 blanks instead.
// Main thread only.
class awDebugOutput : public awDebugTrace {
public:
    // Destinations that select the standard streams; an empty destination is standard output,
    // any other text is the path of a log file.
    static const char* const sm_Stdout;   // "stdout"
    static const char* const sm_Stderr;   // "stderr"

    awDebugOutput(const awString::IString& name, const awString::IString& destination);
    // Narrow texts in the process's multibyte encoding.
    awDebugOutput(const char* name, const char* destination);
    awDebugOutput(const awDebugOutput&) = delete;
    awDebugOutput& operator=(const awDebugOutput&) = delete;
    ~awDebugOutput() override;

    // Chooses the target. A log file is deleted here, so that each run starts a new log; every
    // line is then appended by reopening the file. A log that cannot be written loses the line.
    void initialize(const awString::IString& name, const awString::IString& destination);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    int depth() const { return m_depth; }

    // Indentation, then the formatted text. Nothing while disabled.
    void printf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The formatted text alone.
    void printfNoIndent(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Indentation, then text in the multibyte encoding.
    void printI(const awString::IString& text) const;

    // A section: the title line, "{" at the outer depth, and the depth one deeper.
    virtual void sectionI(const awString::IString& title);
    virtual void section(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void vsection(const char* format, std::va_list args);
    // Back one level and "}" at the new depth.
    virtual void endSection();

    // Writes text (its first length bytes to a log file, up to its NUL to a standard stream).
    void reportString(const char* text, unsigned length) const;

private:
    enum Target { eStdout, eStderr, eFile };

    void writeIndent() const;
    void vprint(bool indent, const char* format, std::va_list args) const;

    bool m_enabled = false;
    Target m_target = eStdout;
    std::unique_ptr<awOS::File> m_file;
    int m_depth = 0;
};

// Opens a section on construction (enter) and closes it when the scope ends.
class awDebugOutputSection {
public:
    explicit awDebugOutputSection(awDebugOutput& output) : m_output(output) {}
    awDebugOutputSection(const awDebugOutputSection&) = delete;
    awDebugOutputSection& operator=(const awDebugOutputSection&) = delete;
    ~awDebugOutputSection();

    void enter(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    awDebugOutput& m_output;
    bool m_entered = false;
};

} // namespace awDebugTools
