#pragma once
// aw::unordered_map<K, V, Hash, Equal>: the hash table of the system, a thin typed layer
// over the untyped chained table aw::HashTableImpl. Bucket counts run through a fixed list
// of primes (7, 13, 29, 53, ...), growing when the element count would exceed the bucket
// count times the maximum load factor (1.0). Nodes come from a pool of 10-node chunks owned
// by the table. Keys hash with aw::hash<K> (see awHashFunction.h for how a key type
// supplies one). Not synchronised.

#include "awBlockAllocator.h"
#include "awHashFunction.h"
#include "awTypeUtil.h"
#include "awVector.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace aw {

class HashTableImpl {
public:
    struct Node {
        std::uint32_t hash;
        Node* next; // next node of the same bucket
    };
    struct TypeUtil {
        int nodeSize;
        int nodeAlignment;
        int keyOffset;
        int valueOffset;
        bool (*keyEqual)(void const* a, void const* b);
        void (*keyCopy)(void* dst, void const* src);
        void (*valueCopy)(void* dst, void const* src);
        void (*keyDestroy)(void* key);       // null when trivially destructible
        void (*valueDestroy)(void* value);   // null when trivially destructible
        void (*valueDefault)(void* dst);     // constructs the value of an insert without one
    };

    explicit HashTableImpl(TypeUtil const* typeUtil);
    ~HashTableImpl();
    HashTableImpl(HashTableImpl const&) = delete;
    HashTableImpl& operator=(HashTableImpl const&) = delete;

    // Destroys every node (back into the pool) and empties the buckets (their count stays).
    void clear();
    // Replaces the content by copies of other's nodes; nothing when other is this.
    void copy(HashTableImpl const& other);
    // The node of key (hash must be its hash), or null.
    Node* findNode(std::uint32_t hash, void const* key) const;
    // Makes room for count elements: grows the buckets to the first listed prime not below
    // count / maximum load factor, when there are fewer; never shrinks.
    void rehash(std::uint32_t count);
    // Inserts key with a copy of value (a default value when value is null) without
    // growing, or returns the node already holding key (*inserted false). Needs buckets.
    Node* insert_unique_noresize(std::uint32_t hash, void const* key, void const* value, bool* inserted = nullptr);
    // Unlinks and destroys node; returns the next node in iteration order (or null).
    Node* eraseNode(Node* node);
    // Erases the node of key; returns how many were erased (0 or 1).
    int erase(std::uint32_t hash, void const* key);

    // Iteration: bucket by bucket, each chain from its front.
    Node* firstNode() const;
    Node* nextNode(Node* node) const;

    void swap(HashTableImpl& other) noexcept;

    int size() const noexcept { return static_cast<int>(m_count); }
    int bucketCount() const noexcept { return m_buckets.size(); }
    float maxLoadFactor() const noexcept { return m_maxLoadFactor; }
    void setMaxLoadFactor(float f) noexcept { m_maxLoadFactor = f; }
    TypeUtil const* typeUtil() const noexcept { return m_typeUtil; }
    void* key(Node* n) const noexcept { return reinterpret_cast<char*>(n) + m_typeUtil->keyOffset; }
    void* value(Node* n) const noexcept { return reinterpret_cast<char*>(n) + m_typeUtil->valueOffset; }
    BlockAllocator const& pool() const noexcept { return m_pool; }

    // The bucket count rehash picks for a needed count (the first listed prime not below it).
    static std::uint32_t sNextPrime(std::uint32_t need);

private:
    void destroyNode(Node* n);

    vector<Node*> m_buckets;
    TypeUtil const* m_typeUtil;
    std::uint32_t m_count = 0;
    float m_maxLoadFactor = 1.0f;
    BlockAllocator m_pool;
};

template <class K, class V, class Hash = aw::hash<K>, class Equal = aw::equal_to<K>>
class unordered_map {
public:
    typedef K key_type;
    typedef V mapped_type;
    typedef key_value<K, V> value_type;
    typedef int size_type;

private:
    struct TypedNode {
        HashTableImpl::Node link;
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
    static std::uint32_t hash_of(K const& key) { return static_cast<std::uint32_t>(Hash()(key)); }

public:
    static constexpr HashTableImpl::TypeUtil sTypeUtil = {
        static_cast<int>(sizeof(TypedNode)),
        static_cast<int>(alignof(TypedNode)),
        kKeyOffset,
        kValueOffset,
        &binary_function_as_pointer<Equal, K>,
        &copy_construct_impl<K>,
        copy_construct_ptr<V>(),
        destruct_ptr<K>(),
        destruct_ptr<V>(),
        construct_ptr<V>(),
    };

    template <bool Const>
    class iterator_base {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef unordered_map::value_type value_type;
        typedef std::ptrdiff_t difference_type;
        typedef std::conditional_t<Const, value_type const*, value_type*> pointer;
        typedef std::conditional_t<Const, value_type const&, value_type&> reference;

        iterator_base() noexcept = default;
        iterator_base(HashTableImpl const* table, HashTableImpl::Node* n) noexcept : m_table(table), m_node(n) {}
        template <bool C = Const>
            requires C
        iterator_base(iterator_base<false> const& other) noexcept : m_table(other.table()), m_node(other.node())
        {
        }

        reference operator*() const noexcept { return *operator->(); }
        pointer operator->() const noexcept { return &reinterpret_cast<TypedNode*>(m_node)->kv; }
        K const& key() const noexcept { return operator->()->first; }
        std::conditional_t<Const, V const&, V&> value() const noexcept { return operator->()->second; }
        iterator_base& operator++() noexcept { m_node = m_table->nextNode(m_node); return *this; }
        iterator_base operator++(int) noexcept { iterator_base t = *this; ++*this; return t; }
        template <bool C>
        bool operator==(iterator_base<C> const& o) const noexcept { return m_node == o.node(); }

        HashTableImpl::Node* node() const noexcept { return m_node; }
        HashTableImpl const* table() const noexcept { return m_table; }

    private:
        HashTableImpl const* m_table = nullptr;
        HashTableImpl::Node* m_node = nullptr; // null is the end
    };
    typedef iterator_base<false> iterator;
    typedef iterator_base<true> const_iterator;

    unordered_map() : m_impl(&sTypeUtil) {}
    unordered_map(unordered_map const& other)
        requires std::is_copy_constructible_v<V>
        : m_impl(&sTypeUtil)
    {
        m_impl.copy(other.m_impl);
    }
    unordered_map(unordered_map&& other) noexcept : m_impl(&sTypeUtil) { m_impl.swap(other.m_impl); }
    unordered_map& operator=(unordered_map const& other)
        requires std::is_copy_constructible_v<V>
    {
        m_impl.copy(other.m_impl);
        return *this;
    }
    unordered_map& operator=(unordered_map&& other) noexcept
    {
        if (this != &other) {
            m_impl.clear();
            m_impl.swap(other.m_impl);
        }
        return *this;
    }

    iterator begin() noexcept { return iterator(&m_impl, m_impl.firstNode()); }
    iterator end() noexcept { return iterator(&m_impl, nullptr); }
    const_iterator begin() const noexcept { return const_iterator(&m_impl, m_impl.firstNode()); }
    const_iterator end() const noexcept { return const_iterator(&m_impl, nullptr); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    int size() const noexcept { return m_impl.size(); }
    bool empty() const noexcept { return m_impl.size() == 0; }
    int bucket_count() const noexcept { return m_impl.bucketCount(); }

    iterator find(K const& key) { return iterator(&m_impl, m_impl.findNode(hash_of(key), &key)); }
    const_iterator find(K const& key) const { return const_iterator(&m_impl, m_impl.findNode(hash_of(key), &key)); }
    int count(K const& key) const { return find(key) == end() ? 0 : 1; }
    bool contains(K const& key) const { return find(key) != end(); }

    // Inserts key with value unless present (an existing value is left unchanged); the flag
    // tells whether it was inserted. Iterators stay valid unless the buckets grow.
    std::pair<iterator, bool> insert(K const& key, V const& value)
    {
        m_impl.rehash(static_cast<std::uint32_t>(m_impl.size()) + 1);
        bool inserted = false;
        HashTableImpl::Node* n = m_impl.insert_unique_noresize(hash_of(key), &key, &value, &inserted);
        return {iterator(&m_impl, n), inserted};
    }
    std::pair<iterator, bool> insert(value_type const& kv) { return insert(kv.first, kv.second); }
    std::pair<iterator, bool> insert(std::pair<K, V> const& kv) { return insert(kv.first, kv.second); }
    // The value of key, inserting key with a default-constructed value when absent.
    V& operator[](K const& key)
        requires std::is_default_constructible_v<V>
    {
        std::uint32_t h = hash_of(key);
        if (HashTableImpl::Node* n = m_impl.findNode(h, &key))
            return *static_cast<V*>(m_impl.value(n));
        m_impl.rehash(static_cast<std::uint32_t>(m_impl.size()) + 1);
        return *static_cast<V*>(m_impl.value(m_impl.insert_unique_noresize(h, &key, nullptr)));
    }
    // The value of key, or null when absent (never inserts).
    V* findValue(K const& key)
    {
        HashTableImpl::Node* n = m_impl.findNode(hash_of(key), &key);
        return n ? static_cast<V*>(m_impl.value(n)) : nullptr;
    }
    V const* findValue(K const& key) const { return const_cast<unordered_map*>(this)->findValue(key); }

    // Erases the node at pos; returns the next position.
    iterator erase(const_iterator pos) { return iterator(&m_impl, m_impl.eraseNode(pos.node())); }
    // Returns how many nodes were erased (0 or 1).
    int erase(K const& key) { return m_impl.erase(hash_of(key), &key); }
    void clear() { m_impl.clear(); }
    void rehash(int count) { m_impl.rehash(static_cast<std::uint32_t>(count)); }
    float max_load_factor() const noexcept { return m_impl.maxLoadFactor(); }
    void max_load_factor(float f) noexcept { m_impl.setMaxLoadFactor(f); }
    void swap(unordered_map& other) noexcept { m_impl.swap(other.m_impl); }

    HashTableImpl& impl() noexcept { return m_impl; }
    HashTableImpl const& impl() const noexcept { return m_impl; }

private:
    HashTableImpl m_impl;
};

} // namespace aw
