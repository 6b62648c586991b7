#include "awUndoReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Closes the report file at process exit so its last lines are not lost.
struct UndoReportFile {
    std::FILE* stream = nullptr;
    ~UndoReportFile()
    {
        if (stream)
            std::fclose(stream);
        stream = nullptr;
    }
};

UndoReportFile g_undoReportFile;

} // namespace

void awUndoReport(const char* format, ...)
{
    if (!g_undoReportFile.stream || !format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts an overlong line and always ends the buffer with a NUL.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::fputs(buffer, g_undoReportFile.stream);
    std::fflush(g_undoReportFile.stream);
}

bool awUndoReportOpen(const char* path)
{
    awUndoReportClose();
    if (!path || !*path)
        return false;
    g_undoReportFile.stream = std::fopen(path, "w");
    return g_undoReportFile.stream != nullptr;
}

void awUndoReportClose()
{
    if (g_undoReportFile.stream) {
        std::fclose(g_undoReportFile.stream);
        g_undoReportFile.stream = nullptr;
    }
}

bool awUndoReportIsOpen()
{
    return g_undoReportFile.stream != nullptr;
}
