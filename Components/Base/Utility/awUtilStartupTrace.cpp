/*
 * Formats timing marks in a stack buffer and sends each to stderr with one write call, with no
 * heap string or stdio stream involved.
 */
#include "awUtilStartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace awUtil::StartupTrace {

namespace {

double milliseconds(clockid_t clock)
{
    timespec t{};
    (void)::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

} // namespace

bool enabled()
{
    // Read once, so later changes to the environment have no effect.
    static const bool on = std::getenv("VQ_STARTUP_TRACE") != nullptr;
    return on;
}

void mark(const char* what)
{
    if (enabled())
        markAs("startup-trace", what);
}

void markAs(const char* trace, const char* what)
{
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%s %.3f %.3f %s\n", trace ? trace : "", milliseconds(CLOCK_MONOTONIC),
                                milliseconds(CLOCK_PROCESS_CPUTIME_ID), what ? what : "");
    // snprintf returns the length it wanted, so a 300-character line is cut to the 255 that fit
    // before the terminating null.
    if (n > 0)
        (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
}

} // namespace awUtil::StartupTrace
