#pragma once
// Stream and print hooks over memory, and allocation hooks that count, for tests and the fuzz
// target. Each installer keeps the previous hooks and puts them back when it goes.

#include "agStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A stream handle for the memory hooks: reads from bytes at position, writes append to bytes.
struct agTestMemoryStream {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

class agTestMemoryHooks {
public:
    agTestMemoryHooks();
    ~agTestMemoryHooks();
    agTestMemoryHooks(const agTestMemoryHooks&) = delete;
    agTestMemoryHooks& operator=(const agTestMemoryHooks&) = delete;
    // Everything printed through ag_prstr since the hooks were installed or last taken.
    std::string takePrinted();

private:
    ag_fread_func m_read;
    ag_fwrite_func m_write;
    ag_prstr_func m_print;
};

// Drops what was printed when it goes out of scope. A fuzz target installs its hooks once for the
// whole process; without this every input's printed text would pile up until the process ran out
// of memory and time.
class agTestPrintedDropper {
public:
    agTestPrintedDropper() = default;
    ~agTestPrintedDropper();
    agTestPrintedDropper(const agTestPrintedDropper&) = delete;
    agTestPrintedDropper& operator=(const agTestPrintedDropper&) = delete;
};

class agTestCountingAllocator {
public:
    agTestCountingAllocator();
    ~agTestCountingAllocator();
    agTestCountingAllocator(const agTestCountingAllocator&) = delete;
    agTestCountingAllocator& operator=(const agTestCountingAllocator&) = delete;
    static int allocations();
    static int frees();
    // The next allocation fails after this many more succeed (-1: never).
    static void failAfter(int successes);

private:
    void* (*m_alloc)(std::size_t);
    void (*m_free)(void**, std::size_t);
};
