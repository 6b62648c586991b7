/*
 * Steps a cursor over borrowed action pointers; getFirst or clearList starts it afresh.
 */
#include "awActionList.h"

awAction* awActionList::getFirst()
{
    m_cursor = 0;
    return m_actions.empty() ? nullptr : m_actions.front();
}

awAction* awActionList::getNext()
{
    const long size = static_cast<long>(m_actions.size());
    // The cursor stops at the size: with 3 entries it goes from 2 to 3, gives null and stays there
    // on later calls.
    if (m_cursor < size)
        ++m_cursor;
    return m_cursor < size ? m_actions[static_cast<std::size_t>(m_cursor)] : nullptr;
}

awAction* awActionList::peekNext() const
{
    const long next = m_cursor + 1;
    return next < static_cast<long>(m_actions.size()) ? m_actions[static_cast<std::size_t>(next)] : nullptr;
}

void awActionList::clearList()
{
    m_actions.clear();
    m_cursor = -1;
}
