#pragma once

#include "awThreadMutex.h"

namespace awThread {

// A scoped use of a Mutex. Construction does not lock; lock() and unlock() return the POSIX error
// number (0 on success). When made with release set, destruction unlocks a lock this operation
// still holds. Belongs to the thread that made it.
class MutexOp {
public:
    MutexOp(Mutex& mutex, bool release);
    ~MutexOp();

    MutexOp(MutexOp const&) = delete;
    MutexOp& operator=(MutexOp const&) = delete;

    int lock();
    int unlock();
    bool locked() const { return m_locked; }

private:
    Mutex& m_mutex;
    bool m_locked = false;
    bool m_release;
};

}  // namespace awThread
