#pragma once
// aw::rbtree<K, V, Less>: the ordered tree under aw::map and aw::set, a thin typed layer
// over the untyped red-black tree aw::RBTreeImpl. Keys are unique. Nodes come from a pool of
// 10-node chunks owned by the tree and are reused after erase and clear; they are released
// when the tree is destroyed. Iterators stay valid until their node is erased. Not
// synchronised.

#include "awBlockAllocator.h"
#include "awNodeIterator.h"
#include "awTypeUtil.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace aw {

class RBTreeImpl {
public:
    enum { eBlack = 0, eRed = 1 };

    struct Node {
        Node* left;
        Node* right;
        Node* parent;
        std::int32_t colour; // eRed or eBlack

        // In-order successor; the last node's is the end (header). The end's predecessor is
        // the last node.
        Node* next() noexcept;
        Node* prev() noexcept;
        static Node* minimum(Node* n) noexcept;
        static Node* maximum(Node* n) noexcept;
    };

    struct TypeUtil {
        int nodeSize;
        int nodeAlignment;
        int keyOffset;
        int valueOffset;
        bool (*keyLess)(void const* a, void const* b);
        void (*keyCopy)(void* dst, void const* src);
        void (*valueCopy)(void* dst, void const* src);
        void (*valueDefault)(void* dst);
        void (*keyDestroy)(void* key); // null when trivially destructible
        // Destroys the key and value of every node under root (inclusive) and frees the
        // nodes to the tree's pool.
        void (*destroySubtree)(RBTreeImpl& tree, Node* root);
        // Destroys one node's key and value (the node itself is freed by the caller).
        void (*destroyElement)(RBTreeImpl const& tree, Node* node);
        // First node whose key is not less than key / greater than key; end() when none.
        Node* (*lowerBound)(RBTreeImpl const& tree, void const* key);
        Node* (*upperBound)(RBTreeImpl const& tree, void const* key);
        // The parent under which key would be linked (the header for an empty tree);
        // *keyLessThanParent tells whether the key is less than the parent's key.
        Node* (*insertSearch)(RBTreeImpl const& tree, void const* key, bool* keyLessThanParent);
    };

    explicit RBTreeImpl(TypeUtil const* typeUtil);
    // A copy of other's nodes with other's descriptor.
    RBTreeImpl(RBTreeImpl const& other);
    ~RBTreeImpl();
    RBTreeImpl& operator=(RBTreeImpl const&) = delete;

    // Clears, then inserts every node of other in order; nothing when other is this.
    void copy(RBTreeImpl const& other);
    // Destroys every node (back into the pool); the tree is empty afterwards.
    void clear();
    // Destroys every node without resetting the header (the destructor's work).
    void destructAllNodes();

    // The node of key, or end().
    Node* findNode(void const* key) const;
    Node* lowerBound(void const* key) const { return m_typeUtil->lowerBound(*this, key); }
    Node* upperBound(void const* key) const { return m_typeUtil->upperBound(*this, key); }
    // Inserts key with a copy of value (a default value when value is null), or returns the
    // node already holding key (then *inserted is false and nothing changes).
    Node* insertNodeUnique(void const* key, void const* value, bool* inserted = nullptr);
    // The same, trying first to link next to hint (a node of this tree or end()).
    Node* insertNodeUnique(Node* hint, void const* key, void const* value, bool* inserted = nullptr);
    // Unlinks and destroys node (not end()); returns its successor.
    Node* eraseNode(Node* node);
    // Erases the node with key; returns how many were erased (0 or 1).
    int eraseNodesMatching(void const* key);
    // The value slot of key, inserting key with a default value when absent.
    void* getValuePtr(void const* key);

    void swap(RBTreeImpl& other) noexcept;

    Node* root() const noexcept { return m_header.parent; }
    Node* begin() const noexcept { return m_header.left; }
    Node* end() const noexcept { return const_cast<Node*>(&m_header); }
    int size() const noexcept { return m_count; }
    TypeUtil const* typeUtil() const noexcept { return m_typeUtil; }
    void* key(Node* n) const noexcept { return reinterpret_cast<char*>(n) + m_typeUtil->keyOffset; }
    void* value(Node* n) const noexcept { return reinterpret_cast<char*>(n) + m_typeUtil->valueOffset; }

    // Node memory of this tree's pool.
    Node* allocNode();
    void freeNode(Node* n) { m_pool.free(n); }
    BlockAllocator const& pool() const noexcept { return m_pool; }

    // Checks the red-black invariants, the parent links, the key order, leftmost, rightmost
    // and the count; for tests.
    bool verify() const;

private:
    Node* linkNew(Node* parent, bool left, void const* key, void const* value);
    void resetHeader() noexcept;

    Node m_header; // left: leftmost, right: rightmost, parent: root, colour: red
    std::int32_t m_count = 0;
    TypeUtil const* m_typeUtil;
    BlockAllocator m_pool;
};

template <class K, class V, class Less = aw::less<K>>
class rbtree {
public:
    typedef K key_type;
    typedef V mapped_type;
    typedef key_value<K, V> value_type;
    typedef int size_type;
    typedef Less key_compare;

private:
    struct TypedNode {
        RBTreeImpl::Node link;
        value_type kv;
    };
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
    static constexpr int kKeyOffset = static_cast<int>(offsetof(TypedNode, kv) + offsetof(value_type, first));
    static constexpr int kValueOffset = static_cast<int>(offsetof(TypedNode, kv) + offsetof(value_type, second));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

    static K const& key_of(RBTreeImpl::Node const* n) noexcept
    {
        return *reinterpret_cast<K const*>(reinterpret_cast<char const*>(n) + kKeyOffset);
    }
    static void destroy_element(RBTreeImpl const&, RBTreeImpl::Node* n)
    {
        TypedNode* t = reinterpret_cast<TypedNode*>(n);
        const_cast<K&>(t->kv.first).~K();
        t->kv.second.~V();
    }
    static void destroy_subtree(RBTreeImpl& tree, RBTreeImpl::Node* n)
    {
        // Recurse on the right, loop on the left: the depth is bounded by the tree height.
        while (n) {
            destroy_subtree(tree, n->right);
            RBTreeImpl::Node* left = n->left;
            destroy_element(tree, n);
            tree.freeNode(n);
            n = left;
        }
    }
    static RBTreeImpl::Node* lower_bound_impl(RBTreeImpl const& tree, void const* key)
    {
        K const& k = *static_cast<K const*>(key);
        Less less;
        RBTreeImpl::Node* result = tree.end();
        RBTreeImpl::Node* n = tree.root();
        while (n) {
            if (!less(key_of(n), k)) {
                result = n;
                n = n->left;
            } else {
                n = n->right;
            }
        }
        return result;
    }
    static RBTreeImpl::Node* upper_bound_impl(RBTreeImpl const& tree, void const* key)
    {
        K const& k = *static_cast<K const*>(key);
        Less less;
        RBTreeImpl::Node* result = tree.end();
        RBTreeImpl::Node* n = tree.root();
        while (n) {
            if (less(k, key_of(n))) {
                result = n;
                n = n->left;
            } else {
                n = n->right;
            }
        }
        return result;
    }
    static RBTreeImpl::Node* insert_search_impl(RBTreeImpl const& tree, void const* key, bool* keyLess)
    {
        K const& k = *static_cast<K const*>(key);
        Less less;
        RBTreeImpl::Node* parent = tree.end();
        RBTreeImpl::Node* n = tree.root();
        bool goLeft = true;
        while (n) {
            parent = n;
            goLeft = less(k, key_of(n));
            n = goLeft ? n->left : n->right;
        }
        *keyLess = goLeft;
        return parent;
    }

public:
    static constexpr RBTreeImpl::TypeUtil sTypeUtil = {
        static_cast<int>(sizeof(TypedNode)),
        static_cast<int>(alignof(TypedNode)),
        kKeyOffset,
        kValueOffset,
        &binary_function_as_pointer<Less, K>,
        &copy_construct_impl<K>,
        copy_construct_ptr<V>(),
        construct_ptr<V>(),
        destruct_ptr<K>(),
        &destroy_subtree,
        &destroy_element,
        &lower_bound_impl,
        &upper_bound_impl,
        &insert_search_impl,
    };

private:
    struct node_traits {
        typedef RBTreeImpl::Node node_type;
        typedef rbtree::value_type value_type;
        static value_type* value(RBTreeImpl::Node* n) noexcept { return &reinterpret_cast<TypedNode*>(n)->kv; }
        static RBTreeImpl::Node* next(RBTreeImpl::Node* n) noexcept { return n->next(); }
        static RBTreeImpl::Node* prev(RBTreeImpl::Node* n) noexcept { return n->prev(); }
    };

public:
    typedef node_iterator<node_traits, false> iterator;
    typedef node_iterator<node_traits, true> const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    rbtree() : m_impl(&sTypeUtil) {}
    rbtree(rbtree const& other)
        requires std::is_copy_constructible_v<V>
        : m_impl(other.m_impl)
    {
    }
    rbtree(rbtree&& other) noexcept : m_impl(&sTypeUtil) { m_impl.swap(other.m_impl); }
    rbtree& operator=(rbtree const& other)
        requires std::is_copy_constructible_v<V>
    {
        m_impl.copy(other.m_impl);
        return *this;
    }
    rbtree& operator=(rbtree&& other) noexcept
    {
        if (this != &other) {
            m_impl.clear();
            m_impl.swap(other.m_impl);
        }
        return *this;
    }

    iterator begin() noexcept { return iterator(m_impl.begin()); }
    iterator end() noexcept { return iterator(m_impl.end()); }
    const_iterator begin() const noexcept { return const_iterator(m_impl.begin()); }
    const_iterator end() const noexcept { return const_iterator(m_impl.end()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    int size() const noexcept { return m_impl.size(); }
    bool empty() const noexcept { return m_impl.size() == 0; }

    iterator find(K const& key) { return iterator(m_impl.findNode(&key)); }
    const_iterator find(K const& key) const { return const_iterator(m_impl.findNode(&key)); }
    int count(K const& key) const { return find(key) == end() ? 0 : 1; }
    bool contains(K const& key) const { return find(key) != end(); }
    iterator lower_bound(K const& key) { return iterator(m_impl.lowerBound(&key)); }
    const_iterator lower_bound(K const& key) const { return const_iterator(m_impl.lowerBound(&key)); }
    iterator upper_bound(K const& key) { return iterator(m_impl.upperBound(&key)); }
    const_iterator upper_bound(K const& key) const { return const_iterator(m_impl.upperBound(&key)); }

    // Inserts key with value unless key is present; the iterator names the key's node and
    // the flag tells whether it was inserted (an existing value is left unchanged).
    std::pair<iterator, bool> insert(K const& key, V const& value)
    {
        bool inserted = false;
        RBTreeImpl::Node* n = m_impl.insertNodeUnique(&key, &value, &inserted);
        return {iterator(n), inserted};
    }
    std::pair<iterator, bool> insert(value_type const& kv) { return insert(kv.first, kv.second); }
    std::pair<iterator, bool> insert(std::pair<K, V> const& kv) { return insert(kv.first, kv.second); }
    // The same, trying to link next to hint first (fast for keys arriving in order).
    iterator insert(const_iterator hint, K const& key, V const& value)
    {
        return iterator(m_impl.insertNodeUnique(hint.node(), &key, &value));
    }

    // Erases the node at pos; returns the next position.
    iterator erase(const_iterator pos) { return iterator(m_impl.eraseNode(pos.node())); }
    // Erases the node of key; returns how many nodes were erased (0 or 1).
    int erase(K const& key) { return m_impl.eraseNodesMatching(&key); }
    void clear() { m_impl.clear(); }
    void swap(rbtree& other) noexcept { m_impl.swap(other.m_impl); }

    bool operator==(rbtree const& other) const
    {
        if (size() != other.size())
            return false;
        for (const_iterator a = begin(), b = other.begin(); a != end(); ++a, ++b)
            if (!(a->first == b->first) || !(a->second == b->second))
                return false;
        return true;
    }

    RBTreeImpl& impl() noexcept { return m_impl; }
    RBTreeImpl const& impl() const noexcept { return m_impl; }

protected:
    RBTreeImpl m_impl;
};

} // namespace aw
