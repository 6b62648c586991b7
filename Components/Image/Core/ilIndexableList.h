#pragma once
// The list of a link's inputs or dependents: a circular doubly linked list of items whose head
// is the list itself, with a cached position so that walks by index from a nearby item are short.
// The list owns its items, never the links they point at. Not copyable; one thread at a time.

#include <cstdint>

class ilLink;

struct ilLinkItem {
    ilLinkItem* next = nullptr;
    ilLinkItem* prev = nullptr;
    ilLink* link = nullptr;
    std::int32_t index = 0; // the input index (0 for a dependent)

    ilLinkItem() = default;
    ilLinkItem(ilLink* l, int i) : link(l), index(i) {}
};

class ilIndexableList {
public:
    ilIndexableList();
    ~ilIndexableList(); // frees the items still linked
    ilIndexableList(const ilIndexableList&) = delete;
    ilIndexableList& operator=(const ilIndexableList&) = delete;

    // Links item (owned from now on) at the end.
    void append(ilLinkItem* item);
    // Takes item out (the caller owns it again), clears its two pointers, drops the cached position.
    void unlink(ilLinkItem* item);
    // The item at position i, 0 <= i < count, or null outside; the answer becomes the cached position.
    ilLinkItem* findLink(int i);

    int getCount() const { return m_count; }
    ilLinkItem* first() const { return m_count ? m_head.next : nullptr; }
    ilLinkItem* last() const { return m_count ? m_head.prev : nullptr; }
    // The item after item, or null at the end.
    ilLinkItem* next(const ilLinkItem* item) const { return item->next == &m_head ? nullptr : item->next; }

private:
    ilLinkItem m_head; // next: first item, prev: last item; points at itself when empty
    ilLinkItem* m_cached = nullptr;
    std::int32_t m_cachedIndex = -1;
    std::int32_t m_count = 0;
};
