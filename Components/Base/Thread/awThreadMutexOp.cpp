/*
 * Tracks in a flag whether this operation holds the mutex. The flag changes only when the POSIX
 * call succeeds, so after a lone failed lock() the destructor unlocks nothing.
 */
#include "awThreadMutexOp.h"

namespace awThread {

MutexOp::MutexOp(Mutex& mutex, bool release) : m_mutex(mutex), m_release(release) {}

MutexOp::~MutexOp()
{
    if (m_release && m_locked)
        pthread_mutex_unlock(&m_mutex.m_mutex);
}

int MutexOp::lock()
{
    int const result = pthread_mutex_lock(&m_mutex.m_mutex);
    if (result == 0)
        m_locked = true;
    return result;
}

int MutexOp::unlock()
{
    int const result = pthread_mutex_unlock(&m_mutex.m_mutex);
    if (result == 0)
        m_locked = false;
    return result;
}

}  // namespace awThread
