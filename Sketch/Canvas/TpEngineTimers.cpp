/*
 * Runs the host's repeating timers against one replaceable clock in seconds: a start hands
 * get_time() to the shared table, and SID_Timer passes on its caller's now, which must come from
 * that same clock.
 */
#include "TpEngineTimers.h"

#include <chrono>

namespace {
double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TpEngineTimers::TimeSource s_timeSource = &monotonicSeconds;
} // namespace

double TpEngineTimers::get_time() { return s_timeSource(); }

void TpEngineTimers::sInstallTimeSource(TimeSource source) { s_timeSource = source ? source : &monotonicSeconds; }

HostTimerTable& TpEngineTimers::sTable()
{
    // Built on the first call, so it is ready however early a timer starts.
    static HostTimerTable s_table;
    return s_table;
}

int SID_TP_StartTimer(int milliseconds, void (*callback)(void*), void* data)
{
    return TpEngineTimers::sTable().start(TpEngineTimers::get_time(), milliseconds, callback, data);
}

void SID_TP_StopTimer(int id) { TpEngineTimers::sTable().stop(id); }

int SID_Timer(double now)
{
    TpEngineTimers::sTable().tick(now);
    return 0;
}
