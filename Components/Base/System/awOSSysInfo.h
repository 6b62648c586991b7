#pragma once

#include <atomic>
#include <cstdint>

namespace awOS {

// What the machine offers: page size, physical memory and processor count. One process-wide
// instance from sysInfo(); any thread may ask. Remembered values are written without a lock on
// first use (racing threads compute the same value); they are atomic so that such a race is
// harmless rather than undefined.
class SysInfo {
public:
    // Reads the page size. Tests make their own instances to re-read the environment.
    SysInfo();

    // Bytes per memory page; 0 when the system gave none.
    std::uint32_t pageSize() const { return m_pageSize; }

    // Installed physical memory in KB (64-bit: machines hold more than 4 GB). Remembered after the
    // first successful read; 0 when no read has ever succeeded.
    std::uint64_t totalPhysicalMemory();

    // Memory available to user processes without swapping, in KB, read anew on every call;
    // 0 when it cannot be read.
    std::uint64_t availPhysicalMemory();

    // Processors this process may run on, computed once. AW_NUM_CPUS lowers it when its decimal
    // value is positive and smaller than the real count; other values are ignored.
    int numCPUs();

private:
    std::uint32_t m_pageSize = 0;
    std::atomic<std::uint64_t> m_totalPhysicalMemory{0};
    std::atomic<int> m_numCPUs{0};
};

// The process-wide instance, made on first use (thread-safe).
SysInfo& sysInfo();

}  // namespace awOS
