#pragma once

#include "awList.h"
#include "awThreadCondition.h"
#include "awThreadMutexOp.h"

namespace awThread {

// A blocking first-in first-out queue between threads: push() from any thread, pop() waits
// while the queue is empty. The condition's mutex guards the list. T is a pointer or a small
// plain value.
template <class T>
class Queue {
public:
    Queue() = default;
    virtual ~Queue() = default;

    Queue(Queue const&) = delete;
    Queue& operator=(Queue const&) = delete;

    // Appends the entry and wakes one waiting pop().
    void push(T entry)
    {
        MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_entries.push_back(entry);
        m_condition.signal();
    }

    // Takes the oldest entry, waiting while there is none.
    T pop()
    {
        MutexOp op(m_condition.getMutex(), true);
        op.lock();
        while (m_entries.empty())
            m_condition.wait(awUtil::Interval());
        T entry = m_entries.front();
        m_entries.pop_front();
        return entry;
    }

    bool empty()
    {
        MutexOp op(m_condition.getMutex(), true);
        op.lock();
        return m_entries.empty();
    }

private:
    Condition m_condition;
    aw::list<T> m_entries;
};

}  // namespace awThread
