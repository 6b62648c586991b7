/*
 * Asks the system for page size, physical memory and usable processors through sysconf,
 * /proc/meminfo and the affinity mask. The SysInfo methods make the system calls and pass the text
 * they get to two helpers that work from their arguments alone. The processor count is kept once
 * computed, total memory is kept as a fallback for a later failed read, and available memory is
 * not kept.
 */
#include "awOSSysInfo.h"

#include "awOSSysInfoImpl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace awOS {

namespace SysInfoImpl {

int applyCpuLimit(int detected, char const* value)
{
    if (value == nullptr)
        return detected;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old error must be cleared before the overflow
    // check below means anything.
    errno = 0;
    long const wanted = std::strtol(value, &end, 10);
    if (end == value || errno != 0)
        return detected;
    // With 8 detected, "4" gives 4, while "0", "-2" and "16" leave 8. Text after the digits is
    // ignored, so "4x" also gives 4.
    if (wanted > 0 && wanted < detected)
        return static_cast<int>(wanted);
    return detected;
}

std::uint64_t parseMemAvailableKB(char const* meminfo)
{
    static char const kKey[] = "MemAvailable:";
    if (meminfo == nullptr)
        return 0;
    for (char const* line = meminfo; *line != '\0';) {
        // The key matches only at the start of a line; subtracting 1 leaves its terminating null
        // out of the comparison.
        if (std::strncmp(line, kKey, sizeof(kKey) - 1) == 0) {
            char const* digits = line + sizeof(kKey) - 1;
            char* end = nullptr;
            errno = 0;
            unsigned long long const kb = std::strtoull(digits, &end, 10);
            if (end == digits || errno != 0)
                return 0;
            return kb;  // the kernel states this figure in kB (1024 bytes)
        }
        char const* next = std::strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    return 0;
}

}  // namespace SysInfoImpl

SysInfo::SysInfo()
{
    long const page = sysconf(_SC_PAGESIZE);
    m_pageSize = page > 0 ? static_cast<std::uint32_t>(page) : 0;
}

std::uint64_t SysInfo::totalPhysicalMemory()
{
    long const pages = sysconf(_SC_PHYS_PAGES);
    long const page = sysconf(_SC_PAGESIZE);
    // A failed read leaves the earlier figure in place. 4194304 pages of 4096 bytes give 16777216
    // KB.
    if (pages > 0 && page > 0)
        m_totalPhysicalMemory.store(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 1024u,
                                    std::memory_order_relaxed);
    return m_totalPhysicalMemory.load(std::memory_order_relaxed);
}

std::uint64_t SysInfo::availPhysicalMemory()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    // The whole file is a few kilobytes; MemAvailable is near its top.
    char text[8192];
    std::size_t const length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    return SysInfoImpl::parseMemAvailableKB(text);
}

int SysInfo::numCPUs()
{
    int count = m_numCPUs.load(std::memory_order_relaxed);
    // 0 can mean "not computed yet" because the count stored below is at least 1.
    if (count == 0) {
        // The affinity mask, not the installed count: a container or taskset may give us fewer.
        int detected = 0;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            detected = CPU_COUNT(&set);
        if (detected <= 0) {
            long const online = sysconf(_SC_NPROCESSORS_ONLN);
            detected = online > 0 ? static_cast<int>(online) : 1;
        }
        count = SysInfoImpl::applyCpuLimit(detected, std::getenv("AW_NUM_CPUS"));
        m_numCPUs.store(count, std::memory_order_relaxed);
    }
    return count;
}

SysInfo& sysInfo()
{
    static SysInfo instance;
    return instance;
}

}  // namespace awOS
