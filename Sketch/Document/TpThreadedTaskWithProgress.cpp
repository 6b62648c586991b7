/*
 * Runs a job through a runner that lives for one call, and measures job sizes.
 */
#include "TpThreadedTaskWithProgress.h"

#include "TpThreadedTaskRunner.h"

TpThreadedTaskWithProgress::~TpThreadedTaskWithProgress() = default;

int TpThreadedTaskWithProgress::start()
{
    TpThreadedTaskRunner runner(*this);
    return runner.run();
}

bool TpThreadedTaskWithProgress::sAtLeast(const awUtil::AsyncTaskProgress::TaskInfo& info, double side)
{
    // With side 6000, two layers of 6000 by 3000 give 2 * 0.5 = 1, just enough.
    const double size = static_cast<double>(info.layers) *
                        ((static_cast<double>(info.width) / side) * static_cast<double>(info.height) / side);
    return size >= 1.0;
}
