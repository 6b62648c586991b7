#pragma once
// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default action
// ends the process with everything it holds in memory. Ignored, the write fails with EFBIG and
// is reported like a full disk.

namespace awOS {

// Ignores SIGXFSZ when it still has its default action; a handler or disposition someone chose
// is left alone. Safe to call more than once and from any thread.
void ignoreFileSizeSignal();

} // namespace awOS
