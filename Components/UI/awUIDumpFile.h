#pragma once
// The diagnostic dump of toolkit objects: numbered, indented lines on a text stream, and the
// record of entities already written, so that an entity reached twice is written once and
// named by its first line afterwards. Nothing in the application opens one; it is a tool for
// debugging sessions and tests. Main thread only.

#include "awMap.h"

#include <cstdio>

namespace awString {
class CString;
}

namespace awUI {

class Entity;

class DumpFile {
public:
    // Writes to out, which is not owned and must outlive the dump file.
    explicit DumpFile(std::FILE* out);

    // "%05d: " with the line number, the indentation of level (2 characters a level, a bar at
    // every fourth position), then the formatted text. A format holding a newline advances the
    // line number by one, however many newlines it holds.
    void printf(int level, char const* format, ...) const __attribute__((format(printf, 3, 4)));
    // The line the entity was first written on, or -1 when it is written now for the first
    // time; its line (the current one) is then recorded.
    int writtenEntity(Entity const* entity) const;
    static char const* dumpBool(bool value) { return value ? "true" : "false"; }

    int lineNumber() const { return m_line; }

private:
    std::FILE* m_out;
    mutable int m_line = 0;
    mutable aw::map<Entity const*, int> m_written;
};

// The readable class name of a run-time type name: a nested name ("N4awUI6WindowE") becomes its
// components joined with "::" ("awUI::Window"); every other form, and a nested name holding
// anything but length-prefixed identifiers (template arguments, for instance), is kept as it is.
void demangleCppTypeidName(awString::CString& out, char const* typeName);

} // namespace awUI
