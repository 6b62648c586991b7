#pragma once

// The start-up trace: with VQ_STARTUP_TRACE set in the environment, each mark writes one line to
// stderr, "startup-trace <monotonic ms> <process cpu ms> <what>", the monotonic clock being the
// system's CLOCK_MONOTONIC (the one std::chrono::steady_clock reads), so that a driver that noted
// when it forked the process and when its window mapped lines the marks up with both. Without the
// variable a mark costs one test of a flag read once. Any thread may mark; lines never interleave
// (one write each).
namespace awUtil::StartupTrace {

bool enabled();
// `what` is a short label without a newline.
void mark(const char* what);
// The same line under another trace's name (its first word), for traces that other variables
// switch on: it writes whether or not VQ_STARTUP_TRACE is set.
void markAs(const char* trace, const char* what);

} // namespace awUtil::StartupTrace
