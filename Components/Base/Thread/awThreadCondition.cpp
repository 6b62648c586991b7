/*
 * Pairs a pthread condition with its mutex in one record and turns relative intervals into
 * absolute deadlines. A waiter locks getMutex(), tests its predicate and calls wait(), which
 * passes that same mutex to pthread; signal() and broadcast() take no lock themselves.
 */
#include "awThreadCondition.h"

#include "awThreadThreadImpl.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>

namespace awThread {

namespace {

// Atomic because conditions may be destroyed on several threads at once.
std::atomic<int> gConditionDestroyFailures{0};

}  // namespace

struct Condition::Record {
    pthread_cond_t condition;
    Mutex mutex;
};

Condition::Condition() : m_record(std::make_unique<Record>())
{
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0)
        throw std::bad_alloc();
    // Timed waits measure from a monotonic clock, so a change of the wall clock neither cuts a
    // wait short nor stretches it.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    // The result is held back so that the attributes are destroyed on failure too, before the
    // throw.
    int const result = pthread_cond_init(&m_record->condition, &attributes);
    pthread_condattr_destroy(&attributes);
    if (result != 0)
        throw std::bad_alloc();
}

Condition::~Condition()
{
    if (ThreadImpl::destroyCondition(&m_record->condition) != 0) {
        // Throwing from a destructor would end the process; report instead.
        ++gConditionDestroyFailures;
        std::fputs("The pthread condition being destroyed is in use.\n", stderr);
    }
}

Mutex& Condition::getMutex()
{
    return m_record->mutex;
}

int Condition::signal()
{
    return pthread_cond_signal(&m_record->condition);
}

int Condition::broadcast()
{
    return pthread_cond_broadcast(&m_record->condition);
}

int Condition::wait(awUtil::Interval const& interval)
{
    if (interval.isUnlimited())
        return pthread_cond_wait(&m_record->condition, &m_record->mutex.m_mutex);

    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // With tv_nsec at 900000000, an interval of 200000 microseconds gives 1100000000: one second
    // is carried and 100000000 stays.
    long long nanoseconds = static_cast<long long>(deadline.tv_nsec) +
                            static_cast<long long>(interval.microseconds()) * 1000LL;
    long long seconds = static_cast<long long>(deadline.tv_sec) + interval.seconds() + nanoseconds / 1000000000LL;
    nanoseconds %= 1000000000LL;
    // Division truncates toward zero, so negative microseconds can leave a negative remainder,
    // which pthread rejects: -300000000 becomes 700000000 with one second borrowed.
    if (nanoseconds < 0) {
        nanoseconds += 1000000000LL;
        --seconds;
    }
    deadline.tv_sec = static_cast<time_t>(seconds);
    deadline.tv_nsec = static_cast<long>(nanoseconds);
    return pthread_cond_timedwait(&m_record->condition, &m_record->mutex.m_mutex, &deadline);
}

int Condition::sDestroyFailures()
{
    return gConditionDestroyFailures.load();
}

}  // namespace awThread
