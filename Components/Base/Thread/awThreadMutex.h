#pragma once

#include <pthread.h>

namespace awThread {

class Condition;
class MutexOp;

// A POSIX mutex that is always recursive: the paint-core memory manager re-enters its lock from
// nested allocations, so every mutex of the system behaves the same whatever the flag says.
// Taken and released only through a scoped MutexOp (or by a Condition's wait). Any thread.
class Mutex {
public:
    // The flag is kept for callers that ask for a plain mutex; the lock is recursive regardless.
    explicit Mutex(bool recursive = true);
    ~Mutex();

    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

private:
    friend class Condition;
    friend class MutexOp;

    pthread_mutex_t m_mutex;
};

}  // namespace awThread
