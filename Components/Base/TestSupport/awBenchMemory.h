#pragma once
// The process's resident memory as benchmarks report it (Linux /proc): a line of its status in
// megabytes, and a fresh start of its peak, so that one step's peak can be told from what came
// before it.

namespace awBench {

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
double statusMB(const char* key);
// Starts the process's peak resident size afresh from its present size (Linux 4.0 on); false
// when the system does not allow it.
bool resetPeakResident();

} // namespace awBench
