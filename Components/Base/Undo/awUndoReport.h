#pragma once

// The undo manager's trace. Every undo step writes a line here; the lines go to the report file
// when one is open and are dropped otherwise. The application never opens one, so the trace is
// silent unless a developer calls awUndoReportOpen. Main thread only.

// Formats one line (at most 1023 bytes; longer text is cut) into the report file and flushes it;
// nothing when no report file is open.
void awUndoReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens (truncating) the report file at path, given as UTF-8, closing one already open.
// False when it cannot be opened; the report is then off.
bool awUndoReportOpen(const char* path);
// Closes the report file; the report is off again. Also done at process exit.
void awUndoReportClose();
// Whether a report file is open.
bool awUndoReportIsOpen();
