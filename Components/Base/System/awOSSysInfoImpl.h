#pragma once

#include <cstdint>

// Pure pieces of SysInfo, kept apart so that tests can feed them made-up system answers.
namespace awOS::SysInfoImpl {

// The processor count after the AW_NUM_CPUS rule: value (may be null) replaces detected only when
// it is a decimal number greater than 0 and smaller than detected.
int applyCpuLimit(int detected, char const* value);

// The MemAvailable line of a /proc/meminfo text, in KB; 0 when absent or unreadable.
std::uint64_t parseMemAvailableKB(char const* meminfo);

}  // namespace awOS::SysInfoImpl
