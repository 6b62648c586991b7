/*
 * Keeps items in a ring closed by an embedded head, so linking and unlinking need no end cases,
 * while lookup by index walks from the nearest known position.
 */
#include "ilIndexableList.h"

#include <cstdlib>

ilIndexableList::ilIndexableList()
{
    m_head.next = &m_head;
    m_head.prev = &m_head;
}

ilIndexableList::~ilIndexableList()
{
    ilLinkItem* item = m_head.next;
    while (item != &m_head) {
        ilLinkItem* next = item->next;
        delete item;
        item = next;
    }
}

void ilIndexableList::append(ilLinkItem* item)
{
    // The cached position survives, since adding at the end shifts no earlier index.
    item->prev = m_head.prev;
    item->next = &m_head;
    m_head.prev->next = item;
    m_head.prev = item;
    ++m_count;
}

void ilIndexableList::unlink(ilLinkItem* item)
{
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->next = nullptr;
    item->prev = nullptr;
    --m_count;
    // Items behind the removed one move down an index, and the cached item may be the removed one
    // itself.
    m_cached = nullptr;
    m_cachedIndex = -1;
}

ilLinkItem* ilIndexableList::findLink(int i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    if (i == 0)
        return m_head.next;
    if (i == m_count - 1)
        return m_head.prev;
    if (i == m_cachedIndex)
        return m_cached;

    // Start from whichever of the first item, the cached item and the last item is nearest.
    ilLinkItem* item = m_head.next;
    int pos = 0;
    int best = i;
    // With 10 items, index 6 cached and i = 5, the distances are 5, 1 and 4, so one step back from
    // the cached item suffices.
    if (m_cachedIndex >= 0 && std::abs(i - m_cachedIndex) < best) {
        item = m_cached;
        pos = m_cachedIndex;
        best = std::abs(i - m_cachedIndex);
    }
    if (m_count - 1 - i < best) {
        item = m_head.prev;
        pos = m_count - 1;
    }
    while (pos < i) {
        item = item->next;
        ++pos;
    }
    while (pos > i) {
        item = item->prev;
        --pos;
    }
    m_cached = item;
    m_cachedIndex = i;
    return item;
}
