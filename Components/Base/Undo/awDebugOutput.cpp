/*
 * Writes indented, nested trace text to standard output, standard error or a log file, the target
 * being picked once from a destination string. The print calls format a line, put the indent for
 * the current depth before it if wanted, and pass both to reportString, where the target is
 * chosen. Sections print a title and an opening brace, then raise the shared depth that
 * writeIndent reads; endSection lowers it again, so the two must be paired. While m_enabled is
 * false, the public print and section calls return without output or a depth change.
 */
#include "awDebugOutput.h"

#include "awOSFile.h"
#include "awOSFileFactory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace awDebugTools {

namespace {

// Formats into a string of any length: a trace line is never cut and never overflows.
std::string formatTraceLine(const char* format, std::va_list args)
{
    if (!format)
        return std::string();
    char small[256];
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n leaves out the terminator: 255 characters still fit in the buffer, while 256 need the
    // second pass.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // The extra byte holds the terminator that vsnprintf writes; the resize below drops it again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

} // namespace

awDebugTrace::~awDebugTrace() = default;

const char* const awDebugOutput::sm_Stdout = "stdout";
const char* const awDebugOutput::sm_Stderr = "stderr";

awDebugOutput::awDebugOutput(const awString::IString& name, const awString::IString& destination)
    : awDebugTrace(name)
{
    initialize(name, destination);
}

awDebugOutput::awDebugOutput(const char* name, const char* destination)
    : awDebugTrace(awString::IString(name, awString::eMultibyte))
{
    initialize(awString::IString(name, awString::eMultibyte),
               awString::IString(destination, awString::eMultibyte));
}

awDebugOutput::~awDebugOutput()
{
    if (m_file && m_file->isOpen())
        (void)m_file->close();   // nothing to report to from a destructor
}

void awDebugOutput::initialize(const awString::IString& /*name*/, const awString::IString& destination)
{
    // Dropping the file first leaves m_file null for both stream targets, which the destructor
    // checks for.
    m_file.reset();
    if (destination.length() == 0 || destination == awString::IString(L"stdout")) {
        m_target = eStdout;
    } else if (destination == awString::IString(L"stderr")) {
        m_target = eStderr;
    } else {
        m_target = eFile;
        m_file.reset(awOS::FileFactory::getFileFactory().createFile(destination));
        // Each run starts a new log; a missing file is no concern.
        if (m_file)
            (void)m_file->deleteSelf(awOS::File::eDeleteOne);
    }
}

// Only the file target uses length; the two streams stop at the terminator, so text must have one.
void awDebugOutput::reportString(const char* text, unsigned length) const
{
    if (!text)
        return;
    switch (m_target) {
    case eStdout:
        std::fputs(text, stdout);
        break;
    case eStderr:
        std::fputs(text, stderr);
        break;
    case eFile:
        // Reopened for every line so the log survives a crash; errors lose the line.
        if (m_file && !m_file->open(awOS::File::eAppend).failed()) {
            (void)m_file->write(text, length, nullptr);
            (void)m_file->close();
        }
        break;
    }
}

void awDebugOutput::writeIndent() const
{
    if (m_depth <= 0)
        return;
    std::string indent;
    // Depth 2 gives 6 blanks and depth 10 gives 30. From 11 on the width stops growing and a
    // number shows the excess: depth 12 gives "-2->" and 30 blanks.
    if (m_depth <= 10) {
        indent.assign(static_cast<std::size_t>(3 * m_depth), ' ');
    } else {
        // "-%d->" and 30 blanks; built by appending, as operator+ chains draw a false
        // -Wrestrict warning from GCC 12 in optimised builds.
        indent = "-";
        indent += std::to_string(m_depth - 10);
        indent += "->";
        indent.append(30, ' ');
    }
    reportString(indent.c_str(), static_cast<unsigned>(indent.size()));
}

// Indent and text go out as two reportString calls, so an indented line opens the log file twice.
// The caller keeps ownership of args and must call va_end.
void awDebugOutput::vprint(bool indent, const char* format, std::va_list args) const
{
    std::string line = formatTraceLine(format, args);
    if (indent)
        writeIndent();
    reportString(line.c_str(), static_cast<unsigned>(line.size()));
}

void awDebugOutput::printf(const char* format, ...) const
{
    if (!m_enabled)
        return;
    std::va_list args;
    va_start(args, format);
    vprint(true, format, args);
    va_end(args);
}

void awDebugOutput::printfNoIndent(const char* format, ...) const
{
    if (!m_enabled)
        return;
    std::va_list args;
    va_start(args, format);
    vprint(false, format, args);
    va_end(args);
}

// The text never passes through a format, so percent signs in it come out as they are.
void awDebugOutput::printI(const awString::IString& text) const
{
    if (!m_enabled)
        return;
    writeIndent();
    const char* narrow = text.asMultibyte(awString::eMultibyte);
    reportString(narrow, static_cast<unsigned>(std::strlen(narrow)));
}

void awDebugOutput::sectionI(const awString::IString& title)
{
    if (!m_enabled)
        return;
    printI(title);
    printfNoIndent("\n");
    printf("{\n");
    // Raised only after the brace is printed, so title and brace share the outer indent and just
    // the contents move in.
    ++m_depth;
}

void awDebugOutput::section(const char* format, ...)
{
    if (!m_enabled)
        return;
    std::va_list args;
    va_start(args, format);
    vsection(format, args);
    va_end(args);
}

// Takes a va_list so that section and awDebugOutputSection::enter can both forward their arguments
// here.
void awDebugOutput::vsection(const char* format, std::va_list args)
{
    if (!m_enabled)
        return;
    vprint(true, format, args);
    printfNoIndent("\n");
    printf("{\n");
    ++m_depth;
}

void awDebugOutput::endSection()
{
    if (!m_enabled)
        return;
    // Lowered before printing so the closing brace lines up with the opening one: a section begun
    // at depth 1 has both braces at 3 blanks and its contents at 6.
    --m_depth;
    printf("}\n");
}

// Ends the section on scope exit, and only if enter was called, so an unused object leaves the
// depth alone.
awDebugOutputSection::~awDebugOutputSection()
{
    if (m_entered)
        m_output.endSection();
}

void awDebugOutputSection::enter(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    m_output.vsection(format, args);
    va_end(args);
    m_entered = true;
}

} // namespace awDebugTools
