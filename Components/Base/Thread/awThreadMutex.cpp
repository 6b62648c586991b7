#include "awThreadMutex.h"

#include <cassert>
#include <new>

namespace awThread {

Mutex::Mutex(bool /*recursive*/)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        throw std::bad_alloc();
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    int const result = pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    // Initialisation fails only when the system is out of memory or mutex resources.
    if (result != 0)
        throw std::bad_alloc();
}

Mutex::~Mutex()
{
    [[maybe_unused]] int const result = pthread_mutex_destroy(&m_mutex);
    assert(result == 0 && "mutex destroyed while locked");
}

}  // namespace awThread
