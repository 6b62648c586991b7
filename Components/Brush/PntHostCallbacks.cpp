/*
 * Keeps the engine's single copy of the host's function table and makes guarded calls through it.
 * sInstall overwrites that copy whole and passes four slots on to image storage. The PntHost
 * helpers read the copy at each call and supply their own answer for a null slot, so they can be
 * called even before an install.
 */
#include "PntHostCallbacks.h"

#include "SidHostCallbacks.h"

#include <cstring>
#include <type_traits>

// The table is read by slot number when tables are compared: it must be 65 pointer-sized slots
// and nothing else.
static_assert(std::is_standard_layout_v<PntHostCallbacks>);
static_assert(sizeof(PntHostCallbacks) == PntHostCallbacks::kSlotCount * sizeof(PntHostCallbacks::AnySlot));

PntHostCallbacks::AnySlot PntHostCallbacks::slot(int i) const
{
    if (i < 0 || i >= kSlotCount)
        return nullptr;
    AnySlot out = nullptr;
    // Slot i starts at i * sizeof(AnySlot) only while the size check above holds.
    std::memcpy(&out, reinterpret_cast<const unsigned char*>(this) + i * sizeof(AnySlot), sizeof(AnySlot));
    return out;
}

PntHostCallbacks& PntHostCallbacks::sGet()
{
    static constinit PntHostCallbacks table;
    return table;
}

void PntHostCallbacks::sInstall(const PntHostCallbacks& host)
{
    sGet() = host;
    SidHostCallbacks& storage = SidHostCallbacks::sGet();
    storage.TotalPhysicalMemory = host.TotalPhysicalMemory;
    storage.AvailablePhysicalMemory = host.AvailablePhysicalMemory;
    storage.CellDebug = host.CellDebug;
    storage.GetSwapFileName = host.GetSwapFileName;
}

namespace PntHost {

int startTimer(int milliseconds, PntHostCallbacks::TimerFunc callback, void* data)
{
    auto start = PntHostCallbacks::sGet().StartTimer;
    return start ? start(milliseconds, callback, data) : -1;
}

void stopTimer(int id)
{
    auto stop = PntHostCallbacks::sGet().StopTimer;
    // The id test lets callers pass on startTimer's -1 unchecked.
    if (stop && id >= 1)
        stop(id);
}

int cellDebug()
{
    auto debug = PntHostCallbacks::sGet().CellDebug;
    return debug ? debug() : 0;
}

} // namespace PntHost
