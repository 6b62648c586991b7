/*
 * Keeps unique keys in the order given by Less, delegating storage and searching to an rbtree
 * whose mapped type is the stateless empty_value. Tree iterators are wrapped on the way out, so
 * callers see a plain key where the tree yields a key and value pair, and erase unwraps them again
 * with base(). Ordering, uniqueness and node lifetime therefore follow the tree's rules.
 */
#pragma once
// aw::set<K, Less>: the ordered set of the system, an aw::rbtree whose nodes hold only the
// key. Iterators give the key itself (constant).

#include "awRBTree.h"

#include <initializer_list>

namespace aw {

template <class K, class Less = aw::less<K>>
class set {
    typedef rbtree<K, empty_value, Less> tree_type;

public:
    typedef K key_type;
    typedef K value_type;
    typedef int size_type;

    class const_iterator {
    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef K value_type;
        typedef std::ptrdiff_t difference_type;
        typedef K const* pointer;
        typedef K const& reference;

        const_iterator() noexcept = default;
        explicit const_iterator(typename tree_type::const_iterator it) noexcept : m_it(it) {}
        K const& operator*() const noexcept { return m_it->first; }
        K const* operator->() const noexcept { return &m_it->first; }
        const_iterator& operator++() noexcept { ++m_it; return *this; }
        const_iterator operator++(int) noexcept { const_iterator t = *this; ++m_it; return t; }
        const_iterator& operator--() noexcept { --m_it; return *this; }
        const_iterator operator--(int) noexcept { const_iterator t = *this; --m_it; return t; }
        bool operator==(const_iterator const& o) const noexcept { return m_it == o.m_it; }
        typename tree_type::const_iterator base() const noexcept { return m_it; }

    private:
        typename tree_type::const_iterator m_it;
    };
    // Both names mean the constant iterator, because changing a key in place could break the order
    // of the tree.
    typedef const_iterator iterator;
    typedef std::reverse_iterator<const_iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    set() = default;
    set(std::initializer_list<K> keys)
    {
        // Repeated keys are dropped by insert: {3, 1, 3} gives a set of size 2 that iterates as 1,
        // 3.
        for (K const& k : keys)
            insert(k);
    }

    const_iterator begin() const noexcept { return const_iterator(m_tree.begin()); }
    const_iterator end() const noexcept { return const_iterator(m_tree.end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    int size() const noexcept { return m_tree.size(); }
    bool empty() const noexcept { return m_tree.empty(); }

    const_iterator find(K const& key) const { return const_iterator(m_tree.find(key)); }
    int count(K const& key) const { return m_tree.count(key); }
    bool contains(K const& key) const { return m_tree.contains(key); }
    // With keys 10, 20 and 30, lower_bound(20) gives 20 and upper_bound(20) gives 30; both give
    // end() when no key qualifies.
    const_iterator lower_bound(K const& key) const { return const_iterator(m_tree.lower_bound(key)); }
    const_iterator upper_bound(K const& key) const { return const_iterator(m_tree.upper_bound(key)); }

    // Inserts key unless present; the flag tells whether it was inserted.
    std::pair<const_iterator, bool> insert(K const& key)
    {
        auto r = m_tree.insert(key, empty_value());
        return {const_iterator(r.first), r.second};
    }
    // pos must not be end(), as the tree needs a real node to unlink. The result is the successor,
    // so a loop can erase while it walks.
    const_iterator erase(const_iterator pos) { return const_iterator(m_tree.erase(pos.base())); }
    // Returns how many keys were erased (0 or 1).
    int erase(K const& key) { return m_tree.erase(key); }
    void clear() { m_tree.clear(); }
    void swap(set& other) noexcept { m_tree.swap(other.m_tree); }
    // Compares sizes, then keys pairwise in order with the == of K, not with Less.
    bool operator==(set const& other) const { return m_tree == other.m_tree; }

    tree_type& tree() noexcept { return m_tree; }
    tree_type const& tree() const noexcept { return m_tree; }

private:
    tree_type m_tree;
};

} // namespace aw
