/*
 * Splits milliseconds into the two fields nanosleep takes: 1500 becomes 1 s and 500000000 ns.
 */
#include "awOSSleep.h"

#include <ctime>

namespace awOS {

void sleep(int ms)
{
    if (ms <= 0)
        return;
    timespec duration;
    duration.tv_sec = ms / 1000;
    duration.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    nanosleep(&duration, nullptr);
}

}  // namespace awOS
