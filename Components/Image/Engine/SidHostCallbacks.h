#pragma once
// The few services of the application that image storage calls back into: memory sizes for the
// page cache budget, swap-file names and the debug level. Image storage lies below the paint
// engine and the application, so it cannot call them directly; the application (or the engine
// on its behalf) fills this table once at start-up. Every entry is null until filled, and the
// callers read an entry at the moment they need it and do without it when it is null.
//
// Fill the table before other threads start; reading it takes no lock.

#include <cstdint>

struct SidHostCallbacks {
    // Physical memory of the machine in kilobytes; 0 when the query failed.
    std::uint64_t (*TotalPhysicalMemory)() = nullptr;
    // Memory currently available to user processes in kilobytes; 0 when the query failed.
    std::uint64_t (*AvailablePhysicalMemory)() = nullptr;
    // A new unique name for a temporary file beginning "SID" in the user's caches folder, as a
    // NUL-terminated UTF-8 path allocated with std::malloc: the caller frees it with std::free.
    // Null when no name could be made.
    char* (*GetSwapFileName)() = nullptr;
    // The engine's debug level; 0 normally. Some diagnostics print only at particular levels
    // (8111: construction and destruction traces of in-memory images).
    int (*CellDebug)() = nullptr;
    // The background colour of the layer stack in slot stack (-2: the current stack) as four
    // floats, red, green, blue and alpha in 0 to 1, owned by the stack; null when the slot
    // holds no stack. The canvas-rotation read shows it around and at the edge of the canvas.
    const float* (*GetBackgroundColor)(int stack) = nullptr;

    // The process-wide table.
    static SidHostCallbacks& sGet();
};

// Debug level answered by the host's CellDebug entry, 0 when the entry is null.
int SidCellDebugLevel();

// The current layer stack's background colour as a packed premultiplied-order word (red in the
// low byte), each channel value * 255 rounded and limited to 0 to 255; 0 (transparent) when the
// entry is null or answers null.
std::uint32_t SidBackgroundWord();
