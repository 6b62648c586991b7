#pragma once
// The bidirectional iterator of the node-based containers (aw::list and aw::rbtree, so aw::map
// and aw::set too): one node pointer that steps with the container's own successor and
// predecessor. The container's end is its header node. An iterator stays valid until its node
// is erased.

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace aw {

// Traits describes one container's nodes:
//     typedef ... node_type;  typedef ... value_type;
//     static value_type* value(node_type*);   // the element stored in the node
//     static node_type* next(node_type*);     // in-order successor (the header after the last)
//     static node_type* prev(node_type*);     // predecessor (the last node before the header)
template <class Traits, bool Const>
class node_iterator {
public:
    typedef std::bidirectional_iterator_tag iterator_category;
    typedef typename Traits::value_type value_type;
    typedef std::ptrdiff_t difference_type;
    typedef std::conditional_t<Const, value_type const*, value_type*> pointer;
    typedef std::conditional_t<Const, value_type const&, value_type&> reference;
    typedef typename Traits::node_type node_type;

    node_iterator() noexcept = default;
    explicit node_iterator(node_type* n) noexcept : m_node(n) {}
    // A mutable iterator converts to a constant one.
    template <bool C = Const>
        requires C
    node_iterator(node_iterator<Traits, false> const& other) noexcept : m_node(other.node())
    {
    }

    reference operator*() const noexcept { return *Traits::value(m_node); }
    pointer operator->() const noexcept { return Traits::value(m_node); }
    // The key and the value of a map's element (aw::key_value).
    decltype(auto) key() const noexcept
        requires requires(value_type& v) { v.first; }
    {
        return (operator->()->first);
    }
    decltype(auto) value() const noexcept
        requires requires(value_type& v) { v.second; }
    {
        return (operator->()->second);
    }

    node_iterator& operator++() noexcept
    {
        m_node = Traits::next(m_node);
        return *this;
    }
    node_iterator operator++(int) noexcept
    {
        node_iterator t = *this;
        m_node = Traits::next(m_node);
        return t;
    }
    node_iterator& operator--() noexcept
    {
        m_node = Traits::prev(m_node);
        return *this;
    }
    node_iterator operator--(int) noexcept
    {
        node_iterator t = *this;
        m_node = Traits::prev(m_node);
        return t;
    }
    template <bool C>
    bool operator==(node_iterator<Traits, C> const& o) const noexcept
    {
        return m_node == o.node();
    }

    node_type* node() const noexcept { return m_node; }

private:
    node_type* m_node = nullptr;
};

} // namespace aw
