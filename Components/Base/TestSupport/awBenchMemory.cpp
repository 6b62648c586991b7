/*
 * Reads and resets the kernel's memory figures for the calling process through its /proc files.
 */
#include "awBenchMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace awBench {

double statusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return -1.0;
}

bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Pushes the buffered byte to the kernel now, so that a refusal shows in the stream state
    // returned below.
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace awBench
