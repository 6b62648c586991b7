#pragma once
// aw::list<T>: the doubly linked list of the system, a thin typed layer over the untyped
// core aw::ListImpl. The list is circular with its header as the sentinel (end) node; each
// element lives in its own malloc'd node. Iterators stay valid until their element is
// erased. Not synchronised.

#include "awNodeIterator.h"
#include "awTypeUtil.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace aw {

class ListImpl {
public:
    struct Node {
        Node* next;
        Node* prev;
    };
    struct TypeUtil {
        int nodeSize;
        int elementOffset;
        void (*copyConstruct)(void* dst, void const* src);
        void (*destruct)(void* element); // null when trivially destructible
    };
    typedef void (*CopyFunction)(void* dst, void const* src);
    // Answers the first node at or after from (never past end) whose element matches, or end.
    typedef Node* (*MatchFunction)(Node* from, Node* end, int elementOffset, void const* context);
    // Moves every node of from into into so that into stays ordered; from ends empty.
    typedef void (*MergeFunction)(ListImpl& into, ListImpl& from, void const* context);

    ListImpl() noexcept { m_header.next = m_header.prev = &m_header; }
    ~ListImpl() { clear(); }
    ListImpl(ListImpl const&) = delete;
    ListImpl& operator=(ListImpl const&) = delete;

    void initialize(TypeUtil const* typeUtil) { m_typeUtil = typeUtil; }
    // The other's descriptor and a copy of its elements in order (this must be empty).
    void initialize(ListImpl const& other);
    // Replaces the elements by copies of other's; nothing when other is this.
    void copy(ListImpl const& other);
    void clear();

    // Each adds one node, copy-constructing value by the descriptor or by construct, and
    // returns it.
    Node* append(void const* value);
    Node* append(void const* value, CopyFunction construct);
    Node* prepend(void const* value);
    Node* prepend(void const* value, CopyFunction construct);
    // For lists of pointers: the new last element is the pointer ptr itself.
    Node* appendAndAssignPtr(void const* ptr);
    // Inserts before pos (end() appends).
    Node* insert(Node* pos, void const* value, CopyFunction construct);

    // Unlinks and destroys node; returns the node after it.
    Node* erase(Node* node);
    void eraseFront();
    void eraseBack();
    // Erases every node that match finds, walking from the front; returns how many.
    int erase(MatchFunction match, void const* context);

    void reverse();
    // Stable merge sort (bottom-up, a carry list and 32 bins) with the typed merge.
    void sort(MergeFunction merge, void const* context);

    // Moves node from other (which may be this list) before pos without copying.
    void splice(Node* pos, ListImpl& other, Node* node);
    // Moves every node of other before pos.
    void splice(Node* pos, ListImpl& other);
    void swap(ListImpl& other) noexcept;

    Node* first() const noexcept { return m_header.next; }
    Node* last() const noexcept { return m_header.prev; }
    Node* end() const noexcept { return const_cast<Node*>(&m_header); }
    int size() const noexcept { return m_count; }
    TypeUtil const* typeUtil() const noexcept { return m_typeUtil; }
    void* element(Node* node) const noexcept { return reinterpret_cast<char*>(node) + m_typeUtil->elementOffset; }

private:
    Node* newNode();
    void link(Node* pos, Node* node) noexcept;
    void unlink(Node* node) noexcept;
    void destroyNode(Node* node);

    Node m_header; // next: first node, prev: last node
    std::int32_t m_count = 0;
    TypeUtil const* m_typeUtil = nullptr;
};

template <class T>
class list {
    static_assert(alignof(T) <= alignof(std::max_align_t), "aw::list nodes come from malloc");

    struct TypedNode {
        ListImpl::Node link;
        T value;
    };
    static constexpr int elementOffset()
    {
        return static_cast<int>((sizeof(ListImpl::Node) + alignof(T) - 1) / alignof(T) * alignof(T));
    }

public:
    typedef T value_type;
    typedef int size_type;
    typedef std::ptrdiff_t difference_type;
    typedef T& reference;
    typedef T const& const_reference;

    static constexpr ListImpl::TypeUtil sTypeUtil = {
        static_cast<int>(sizeof(TypedNode)),
        elementOffset(),
        copy_construct_ptr<T>(),
        destruct_ptr<T>(),
    };

private:
    struct node_traits {
        typedef ListImpl::Node node_type;
        typedef T value_type;
        static T* value(ListImpl::Node* n) noexcept
        {
            return reinterpret_cast<T*>(reinterpret_cast<char*>(n) + elementOffset());
        }
        static ListImpl::Node* next(ListImpl::Node* n) noexcept { return n->next; }
        static ListImpl::Node* prev(ListImpl::Node* n) noexcept { return n->prev; }
    };

public:
    typedef node_iterator<node_traits, false> iterator;
    typedef node_iterator<node_traits, true> const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    list() noexcept { m_impl.initialize(&sTypeUtil); }
    list(list const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(other.m_impl);
    }
    list(list&& other) noexcept
    {
        m_impl.initialize(&sTypeUtil);
        m_impl.swap(other.m_impl);
    }
    list(std::initializer_list<T> values)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(&sTypeUtil);
        for (T const& v : values)
            m_impl.append(&v);
    }
    list& operator=(list const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.copy(other.m_impl);
        return *this;
    }
    list& operator=(list&& other) noexcept
    {
        if (this != &other) {
            m_impl.clear();
            m_impl.swap(other.m_impl);
        }
        return *this;
    }

    iterator begin() noexcept { return iterator(m_impl.first()); }
    iterator end() noexcept { return iterator(m_impl.end()); }
    const_iterator begin() const noexcept { return const_iterator(m_impl.first()); }
    const_iterator end() const noexcept { return const_iterator(m_impl.end()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    int size() const noexcept { return m_impl.size(); }
    bool empty() const noexcept { return m_impl.size() == 0; }
    T& front() noexcept { return *begin(); }
    T const& front() const noexcept { return *begin(); }
    T& back() noexcept { return *iterator(m_impl.last()); }
    T const& back() const noexcept { return *const_iterator(m_impl.last()); }

    void push_back(T const& v)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.append(&v);
    }
    void push_back(T&& v) { m_impl.append(&v, &move_construct_impl<T>); }
    void append(T const& v)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.append(&v);
    }
    void push_front(T const& v)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.prepend(&v);
    }
    void push_front(T&& v) { m_impl.prepend(&v, &move_construct_impl<T>); }
    void prepend(T const& v)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.prepend(&v);
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T tmp(std::forward<Args>(args)...);
        return *iterator(m_impl.append(&tmp, &move_construct_impl<T>));
    }
    // Inserts before pos; returns the new element's position.
    iterator insert(const_iterator pos, T const& v)
        requires std::is_copy_constructible_v<T>
    {
        return iterator(m_impl.insert(pos.node(), &v, &copy_construct_impl<T>));
    }
    iterator insert(const_iterator pos, T&& v)
    {
        return iterator(m_impl.insert(pos.node(), &v, &move_construct_impl<T>));
    }

    // Returns the position after the erased element.
    iterator erase(const_iterator pos) { return iterator(m_impl.erase(pos.node())); }
    void pop_front() { m_impl.eraseFront(); }
    void pop_back() { m_impl.eraseBack(); }
    void eraseFront() { m_impl.eraseFront(); }
    void clear() { m_impl.clear(); }
    // Erases every element equal to value; returns how many.
    int remove(T const& value) { return m_impl.erase(&match_equal, &value); }
    // Erases every element for which pred(element) is true; returns how many.
    template <class Pred>
    int remove_if(Pred pred)
    {
        return m_impl.erase(&match_pred<Pred>, &pred);
    }

    iterator find(T const& value)
    {
        for (iterator it = begin(); it != end(); ++it)
            if (*it == value)
                return it;
        return end();
    }
    const_iterator find(T const& value) const { return const_cast<list*>(this)->find(value); }
    bool contains(T const& value) const { return find(value) != end(); }

    void reverse() { m_impl.reverse(); }
    // Stable sort by Less (aw::less<T>, that is operator<, by default).
    template <class Less = aw::less<T>>
    void sort(Less less = Less())
    {
        m_impl.sort(&merge_impl<Less>, &less);
    }
    // Moves the element at pos of other (which may be this list) before before.
    void splice(const_iterator before, list& other, const_iterator pos) { m_impl.splice(before.node(), other.m_impl, pos.node()); }
    void splice(const_iterator before, list& other) { m_impl.splice(before.node(), other.m_impl); }
    void swap(list& other) noexcept { m_impl.swap(other.m_impl); }

    bool operator==(list const& other) const
    {
        if (size() != other.size())
            return false;
        for (const_iterator a = begin(), b = other.begin(); a != end(); ++a, ++b)
            if (!(*a == *b))
                return false;
        return true;
    }

    ListImpl& impl() noexcept { return m_impl; }
    ListImpl const& impl() const noexcept { return m_impl; }

private:
    static T& value_of(ListImpl::Node* n) noexcept { return *node_traits::value(n); }

    static ListImpl::Node* match_equal(ListImpl::Node* from, ListImpl::Node* end, int, void const* ctx)
    {
        T const& v = *static_cast<T const*>(ctx);
        for (; from != end; from = from->next)
            if (value_of(from) == v)
                return from;
        return end;
    }
    template <class Pred>
    static ListImpl::Node* match_pred(ListImpl::Node* from, ListImpl::Node* end, int, void const* ctx)
    {
        Pred& pred = *static_cast<Pred*>(const_cast<void*>(ctx));
        for (; from != end; from = from->next)
            if (pred(value_of(from)))
                return from;
        return end;
    }
    // An element of from goes before an element of into only when strictly less, so equal
    // elements keep their order (into holds the earlier ones).
    template <class Less>
    static void merge_impl(ListImpl& into, ListImpl& from, void const* ctx)
    {
        Less& less = *static_cast<Less*>(const_cast<void*>(ctx));
        ListImpl::Node* a = into.first();
        while (from.size() != 0) {
            ListImpl::Node* b = from.first();
            while (a != into.end() && !less(value_of(b), value_of(a)))
                a = a->next;
            if (a == into.end()) {
                into.splice(a, from);
                return;
            }
            into.splice(a, from, b);
        }
    }

    ListImpl m_impl;
};

} // namespace aw
