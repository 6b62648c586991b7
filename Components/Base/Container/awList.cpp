/*
 * Implements a circular doubly linked list over untyped nodes, using a type descriptor for node
 * size, element offset, copying and destruction. The header acts as both ends, so linking and
 * unlinking need no special case for an empty list. Additions construct the element in a fresh
 * node and then link it, while splice, swap, reverse and sort only rewire existing nodes. Lists
 * that exchange nodes must share the same element type, because a node is destroyed through the
 * descriptor of the list holding it.
 */
#include "awList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace aw {

ListImpl::Node* ListImpl::newNode()
{
    Node* n = static_cast<Node*>(std::malloc(static_cast<std::size_t>(m_typeUtil->nodeSize)));
    if (!n)
        throw std::bad_alloc();
    return n;
}

void ListImpl::link(Node* pos, Node* node) noexcept
{
    node->next = pos;
    node->prev = pos->prev;
    pos->prev->next = node;
    pos->prev = node;
    ++m_count;
}

void ListImpl::unlink(Node* node) noexcept
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --m_count;
}

void ListImpl::destroyNode(Node* node)
{
    if (m_typeUtil->destruct)
        m_typeUtil->destruct(element(node));
    std::free(node);
}

void ListImpl::initialize(ListImpl const& other)
{
    // Must come before the loop, as append and element both read the descriptor.
    m_typeUtil = other.m_typeUtil;
    for (Node* n = other.first(); n != other.end(); n = n->next)
        append(other.element(n));
}

void ListImpl::copy(ListImpl const& other)
{
    // Clearing first would destroy the source if both were the same list.
    if (&other == this)
        return;
    clear();
    for (Node* n = other.first(); n != other.end(); n = n->next)
        append(other.element(n));
}

void ListImpl::clear()
{
    Node* n = m_header.next;
    // The chain is detached before any element is destroyed, so the list is already empty and
    // consistent while destructors run.
    m_header.next = m_header.prev = &m_header;
    m_count = 0;
    while (n != &m_header) {
        Node* next = n->next;
        destroyNode(n);
        n = next;
    }
}

// Linking comes last, so a throwing constructor leaves the list as it was. value may refer to an
// element of this list, since existing nodes do not move.
ListImpl::Node* ListImpl::insert(Node* pos, void const* value, CopyFunction construct)
{
    Node* n = newNode();
    try {
        construct(element(n), value);
    } catch (...) {
        std::free(n);
        throw;
    }
    link(pos, n);
    return n;
}

ListImpl::Node* ListImpl::append(void const* value)
{
    return insert(&m_header, value, m_typeUtil->copyConstruct);
}

ListImpl::Node* ListImpl::append(void const* value, CopyFunction construct)
{
    return insert(&m_header, value, construct);
}

ListImpl::Node* ListImpl::prepend(void const* value)
{
    return insert(m_header.next, value, m_typeUtil->copyConstruct);
}

ListImpl::Node* ListImpl::prepend(void const* value, CopyFunction construct)
{
    return insert(m_header.next, value, construct);
}

ListImpl::Node* ListImpl::appendAndAssignPtr(void const* ptr)
{
    Node* n = newNode();
    // Copies the bytes of the pointer variable, not of the object it points to.
    std::memcpy(element(n), &ptr, sizeof ptr);
    link(&m_header, n);
    return n;
}

ListImpl::Node* ListImpl::erase(Node* node)
{
    // Erasing the end position does nothing, because the header is part of the list object and not
    // a malloc'd node.
    if (node == &m_header)
        return node;
    Node* next = node->next;
    unlink(node);
    destroyNode(node);
    return next;
}

void ListImpl::eraseFront()
{
    if (m_count)
        erase(m_header.next);
}

void ListImpl::eraseBack()
{
    if (m_count)
        erase(m_header.prev);
}

int ListImpl::erase(MatchFunction match, void const* context)
{
    int erased = 0;
    Node* n = match(m_header.next, &m_header, m_typeUtil->elementOffset, context);
    while (n != &m_header) {
        n = erase(n);
        ++erased;
        // The search resumes at the node after the erased one, so nodes already passed over are
        // not tested again.
        n = match(n, &m_header, m_typeUtil->elementOffset, context);
    }
    return erased;
}

// Swaps the two links of every node, header included, which also exchanges first and last. An
// empty list passes through the loop once and still points at itself.
void ListImpl::reverse()
{
    Node* n = &m_header;
    do {
        std::swap(n->next, n->prev);
        n = n->prev; // the old next
    } while (n != &m_header);
}

void ListImpl::splice(Node* pos, ListImpl& other, Node* node)
{
    // Moving a node before itself must stop here: once unlinked, it could not serve as its own
    // insertion point.
    if (node == pos || node == &other.m_header)
        return;
    other.unlink(node);
    link(pos, node);
}

void ListImpl::splice(Node* pos, ListImpl& other)
{
    // An empty other has its own header as first node, which must not be linked into this list.
    if (&other == this || other.m_count == 0)
        return;
    Node* first = other.m_header.next;
    Node* last = other.m_header.prev;
    int count = other.m_count;
    other.m_header.next = other.m_header.prev = &other.m_header;
    other.m_count = 0;
    first->prev = pos->prev;
    pos->prev->next = first;
    last->next = pos;
    pos->prev = last;
    m_count += count;
}

void ListImpl::swap(ListImpl& other) noexcept
{
    // The header is the sentinel, so the end nodes' links must be re-pointed at the header
    // that now owns them.
    std::swap(m_header, other.m_header);
    // The descriptors are not exchanged, so both lists must already use equivalent ones.
    std::swap(m_count, other.m_count);
    if (m_count == 0) {
        m_header.next = m_header.prev = &m_header;
    } else {
        m_header.next->prev = &m_header;
        m_header.prev->next = &m_header;
    }
    if (other.m_count == 0) {
        other.m_header.next = other.m_header.prev = &other.m_header;
    } else {
        other.m_header.next->prev = &other.m_header;
        other.m_header.prev->next = &other.m_header;
    }
}

// With five elements, the fourth merges through bins 0 and 1 into bin 2, and the fifth waits in
// bin 0. The final pass carries it through the empty bin 1 into bin 2, which then holds all five.
void ListImpl::sort(MergeFunction merge, void const* context)
{
    if (m_count < 2)
        return;
    // Bottom-up merge sort: bin k holds a sorted run of about 2^k elements that came from
    // earlier in the list than any element in lower bins, so merging carry (later elements)
    // into a bin (earlier ones) keeps equal elements in order.
    const int kBins = 32;
    ListImpl carry;
    carry.m_typeUtil = m_typeUtil;
    ListImpl bins[kBins];
    for (ListImpl& b : bins)
        b.m_typeUtil = m_typeUtil;
    int used = 0; // bins in use: 0 .. used-1
    try {
        while (m_count != 0) {
            carry.splice(carry.m_header.next, *this, m_header.next);
            int i = 0;
            while (i < used && bins[i].m_count != 0) {
                merge(bins[i], carry, context);
                // Moves the merged run back into carry and leaves the bin empty, ready to go on to
                // the next bin.
                bins[i].swap(carry);
                if (i == kBins - 1)
                    break; // every bin is in use: the last one collects what arrives
                ++i;
            }
            bins[i].swap(carry);
            if (i == used)
                ++used;
        }
        for (int i = 1; i < used; ++i) {
            // bins[i] holds earlier elements than bins[i-1].
            merge(bins[i], bins[i - 1], context);
        }
    } catch (...) {
        // A comparison threw: keep every element, in no particular order.
        splice(&m_header, carry);
        for (ListImpl& b : bins)
            splice(&m_header, b);
        throw;
    }
    // This list was emptied by the loop, so the swap hands it the sorted run and leaves the bin
    // empty.
    swap(bins[used - 1]);
}

} // namespace aw
