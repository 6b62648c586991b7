#pragma once
// The process-wide category log: a switch, a set of enabled category names and one writer.
// A message reaches the writer only when logging is enabled, its category is enabled and a
// writer is set. The application installs an awConsoleLogWriter at start-up, enables logging
// and the category "ZazevaDero".
//
// Category names are kept by pointer, not copied: pass string literals. Main thread only; the
// static members have no lock.

#include "awLogWriter.h"
#include "awMap.h"

#include <cstring>

class awLog {
public:
    struct categoryLess {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    static void enable() { sm_loggingEnabled = true; }
    static void disable() { sm_loggingEnabled = false; }
    static bool isEnabled() { return sm_loggingEnabled; }
    static void enableCategory(const char* name);
    static bool isCategoryEnabled(const char* name);
    // The writer is not owned; null stops all output.
    static void setLogWriter(awLogWriter* writer) { sm_writer = writer; }
    static awLogWriter* logWriter() { return sm_writer; }

    // Send a message to the writer when the switch, the category and a writer allow it.
    static void log(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void wlog(const char* category, const wchar_t* format, ...);

    static bool sm_loggingEnabled;
    static aw::map<const char*, bool, categoryLess> sm_enabledCategories;
    static awLogWriter* sm_writer;

private:
    static bool passes(const char* category);
};
