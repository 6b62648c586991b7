/*
 * Sends thread creation and condition destruction through two process-wide function pointers,
 * where null selects the POSIX call.
 */
#include "awThreadThreadImpl.h"

#include <atomic>

namespace awThread::ThreadImpl {

namespace {

std::atomic<CreateFunction> gCreateFunction{nullptr};
std::atomic<DestroyConditionFunction> gDestroyConditionFunction{nullptr};

}  // namespace

CreateFunction setCreateFunction(CreateFunction function)
{
    // One atomic step swaps and returns the old pointer, so a caller can put it back later.
    return gCreateFunction.exchange(function);
}

DestroyConditionFunction setDestroyConditionFunction(DestroyConditionFunction function)
{
    return gDestroyConditionFunction.exchange(function);
}

int createThread(pthread_t* thread, pthread_attr_t const* attributes, void* (*body)(void*), void* argument)
{
    // Loaded once, so a setter running between the test and the call cannot make the called
    // pointer null.
    CreateFunction function = gCreateFunction.load();
    return function != nullptr ? function(thread, attributes, body, argument)
                               : pthread_create(thread, attributes, body, argument);
}

int destroyCondition(pthread_cond_t* condition)
{
    DestroyConditionFunction function = gDestroyConditionFunction.load();
    return function != nullptr ? function(condition) : pthread_cond_destroy(condition);
}

}  // namespace awThread::ThreadImpl
