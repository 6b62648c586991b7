#pragma once
// The host's engine timers behind slots 8 and 9 of the engine's host table: 64 repeating timers
// (ids 1 to 64, -1 when full), run only when somebody ticks them with SID_Timer (the canvas
// view's 1/30 s tick, the viewer's TimeToUpdate during strokes). Starts and ticks read one clock,
// get_time(): a monotonic clock in seconds, which tests replace. A wall clock would stall every
// timer when set back and fire them all at once when set forward. Ticks come from the main thread;
// while a job runs on the background worker the engine starts and stops timers from there, and
// the job runner holds every timer (HostTimerTable::Hold) until the job has ended.

#include "HostTimerTable.h"

namespace TpEngineTimers {
using TimeSource = double (*)();

// Seconds of the installed clock (the monotonic clock unless a test installed another).
double get_time();
// Null restores the monotonic clock.
void sInstallTimeSource(TimeSource source);
// The process's table.
HostTimerTable& sTable();
} // namespace TpEngineTimers

// Slot 8: a repeating timer of that many milliseconds first due get_time() + interval; its id
// 1 to 64, or -1 when all are in use.
int SID_TP_StartTimer(int milliseconds, void (*callback)(void*), void* data);
// Slot 9: ids outside 1 to 64 and timers not running are ignored.
void SID_TP_StopTimer(int id);
// Runs every timer due at now (seconds of get_time()); the answer is always 0.
int SID_Timer(double now);
