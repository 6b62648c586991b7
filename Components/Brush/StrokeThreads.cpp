#include "StrokeThreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {
int strokeThreadsFromEnvironment()
{
    const char* text = std::getenv("VQ_THREADS");
    if (text && *text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end && *end == '\0' && n >= 1)
            return static_cast<int>(std::min<long>(n, kMaxStrokeThreads));
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(hardware, 1u, 8u));
}
int& strokeThreads()
{
    static int count = strokeThreadsFromEnvironment();
    return count;
}
} // namespace

int StrokeThreadCount() { return strokeThreads(); }
void SetStrokeThreadCount(int count) { strokeThreads() = std::clamp(count, 1, kMaxStrokeThreads); }

void StrokeThreadsRun(int count, void (*task)(void* context, int index), void* context)
{
    for (int i = 0; i < count; ++i)
        task(context, i);
}
