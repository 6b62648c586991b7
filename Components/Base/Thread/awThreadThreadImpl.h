#pragma once

#include <pthread.h>

// Replaceable system calls of the thread layer, so tests can make thread creation and condition
// destruction fail on demand. Only tests change them; everything else uses the POSIX calls.
namespace awThread::ThreadImpl {

using CreateFunction = int (*)(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*);
using DestroyConditionFunction = int (*)(pthread_cond_t*);

// Each setter returns the previous function; null restores the POSIX one.
CreateFunction setCreateFunction(CreateFunction function);
DestroyConditionFunction setDestroyConditionFunction(DestroyConditionFunction function);

int createThread(pthread_t* thread, pthread_attr_t const* attributes, void* (*body)(void*), void* argument);
int destroyCondition(pthread_cond_t* condition);

}  // namespace awThread::ThreadImpl
