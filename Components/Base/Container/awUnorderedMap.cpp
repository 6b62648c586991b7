/*
 * Implements the untyped chained hash table behind the typed layer, reaching keys and values only
 * through the TypeUtil descriptor and its function pointers. A node sits in bucket hash % bucket
 * count and keeps its hash, so growing, copying and iterating never hash a key again. Callers make
 * room with rehash before insert_unique_noresize, which does not check the load itself. Nodes come
 * from the table's own pool and go back to it through destroyNode.
 */
#include "awUnorderedMap.h"

#include "awKeyValueNodeImpl.h"

#include <utility>

namespace aw {

namespace {

// Nodes per chunk of the table's pool.
const int kHashNodesPerChunk = 10;

// The bucket counts of the table, each roughly double the one before.
const std::uint32_t kBucketPrimes[] = {
    7u,        13u,        29u,        53u,        97u,        193u,       389u,       769u,
    1543u,     3079u,      6151u,      12289u,     24593u,     49157u,     98317u,     196613u,
    393241u,   786433u,    1572869u,   3145739u,   6291469u,   12582917u,  25165843u,  50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u,
};

} // namespace

// The scan relies on the list being in ascending order. A need of 0 gives 7 and a need of 30 gives
// 53; a need above the last entry gives that entry, so the result can be smaller than need.
std::uint32_t HashTableImpl::sNextPrime(std::uint32_t need)
{
    for (std::uint32_t p : kBucketPrimes)
        if (p >= need)
            return p;
    return kBucketPrimes[sizeof kBucketPrimes / sizeof kBucketPrimes[0] - 1];
}

HashTableImpl::HashTableImpl(TypeUtil const* typeUtil)
    : m_typeUtil(typeUtil), m_pool(typeUtil->nodeSize, kHashNodesPerChunk, typeUtil->nodeAlignment)
{
}

HashTableImpl::~HashTableImpl()
{
    // Keys and values must be destroyed here, while the pool that holds their nodes still exists.
    clear();
}

// Neither unlinks the node nor lowers m_count; the callers do both. A null destroy pointer means
// there is nothing to run for that type.
void HashTableImpl::destroyNode(Node* n)
{
    if (m_typeUtil->keyDestroy)
        m_typeUtil->keyDestroy(key(n));
    if (m_typeUtil->valueDestroy)
        m_typeUtil->valueDestroy(value(n));
    m_pool.free(n);
}

// The bucket array keeps its size, so a refill does not have to grow it again.
void HashTableImpl::clear()
{
    for (Node*& head : m_buckets) {
        Node* n = head;
        head = nullptr;
        while (n) {
            // Read before destroyNode, which hands the node's memory back to the pool.
            Node* next = n->next;
            destroyNode(n);
            n = next;
        }
    }
    m_count = 0;
}

void HashTableImpl::copy(HashTableImpl const& other)
{
    if (&other == this)
        return;
    clear();
    m_maxLoadFactor = other.m_maxLoadFactor;
    // Room for all nodes is made up front, since the insertion below does not grow the table. If
    // copying an element throws, the nodes inserted so far remain and the old contents are gone.
    rehash(other.m_count);
    for (Node* n = other.firstNode(); n; n = other.nextNode(n))
        insert_unique_noresize(n->hash, other.key(n), other.value(n));
}

HashTableImpl::Node* HashTableImpl::findNode(std::uint32_t hash, void const* key) const
{
    // The test for zero buckets also guards the modulo below against division by zero.
    int buckets = m_buckets.size();
    if (m_count == 0 || buckets == 0)
        return nullptr;
    // Comparing the stored hashes first avoids most keyEqual calls on different keys that share a
    // bucket.
    for (Node* n = m_buckets[static_cast<int>(hash % static_cast<std::uint32_t>(buckets))]; n; n = n->next)
        if (n->hash == hash && m_typeUtil->keyEqual(this->key(n), key))
            return n;
    return nullptr;
}

void HashTableImpl::rehash(std::uint32_t count)
{
    // The need is truncated like the float-to-integer conversion it is; a load factor that
    // is not positive (or a huge need) asks for the largest bucket count.
    float needF = static_cast<float>(count) / m_maxLoadFactor;
    // The range test comes before the cast because converting an out-of-range float is undefined.
    // NaN fails it too. For example, 10 nodes at a load factor of 0.75 give 13.33, truncated to
    // 13, which selects 13 buckets.
    std::uint32_t need = (needF >= 0.0f && needF < 4294967040.0f) ? static_cast<std::uint32_t>(needF) : 0xffffffffu;
    if (static_cast<std::uint32_t>(m_buckets.size()) >= need)
        return;
    std::uint32_t newCount = sNextPrime(need);
    // Reached when need exceeds the largest listed size: a table already at that size has nothing
    // to grow to. The table never shrinks here.
    if (static_cast<std::uint32_t>(m_buckets.size()) >= newCount)
        return;
    vector<Node*> fresh(static_cast<int>(newCount), nullptr);
    for (Node*& head : m_buckets) {
        // Nodes are relinked, not copied, so pointers to them stay valid, but their order within a
        // chain can change. The head must advance before n->next is overwritten.
        while (Node* n = head) {
            head = n->next;
            Node*& dst = fresh[static_cast<int>(n->hash % newCount)];
            n->next = dst;
            dst = n;
        }
    }
    m_buckets.swap(fresh);
}

HashTableImpl::Node* HashTableImpl::insert_unique_noresize(std::uint32_t hash, void const* key, void const* value,
                                                           bool* inserted)
{
    std::uint32_t buckets = static_cast<std::uint32_t>(m_buckets.size());
    if (buckets == 0) {
        // The typed insert always makes room first; a direct caller gets the first size.
        rehash(m_count + 1);
        buckets = static_cast<std::uint32_t>(m_buckets.size());
    }
    // Taken only after the possible rehash above, which replaces the bucket array.
    Node*& head = m_buckets[static_cast<int>(hash % buckets)];
    for (Node* n = head; n; n = n->next) {
        if (m_typeUtil->keyEqual(this->key(n), key)) {
            if (inserted)
                *inserted = false;
            return n;
        }
    }
    Node* n = static_cast<Node*>(m_pool.alloc());
    try {
        KeyValueNodeImpl::construct(*m_typeUtil, this->key(n), this->value(n), key, value);
    } catch (...) {
        // The node is not yet linked or counted, so returning it to the pool is all the undoing
        // the table needs.
        m_pool.free(n);
        throw;
    }
    n->hash = hash;
    n->next = head;
    head = n;
    ++m_count;
    if (inserted)
        *inserted = true;
    return n;
}

HashTableImpl::Node* HashTableImpl::eraseNode(Node* node)
{
    if (!node)
        return nullptr;
    // The successor must be found first, since nextNode reads the node's link and hash.
    Node* next = nextNode(node);
    // Walking the links rather than the nodes lets the bucket head and a mid-chain link be patched
    // in the same way.
    Node** link = &m_buckets[static_cast<int>(node->hash % static_cast<std::uint32_t>(m_buckets.size()))];
    while (*link && *link != node)
        link = &(*link)->next;
    if (!*link)
        return next; // not a node of this table
    *link = node->next;
    --m_count;
    destroyNode(node);
    return next;
}

int HashTableImpl::erase(std::uint32_t hash, void const* key)
{
    Node* n = findNode(hash, key);
    if (!n)
        return 0;
    // The key is not read after the lookup, so it may refer to the key inside the node being
    // erased.
    eraseNode(n);
    return 1;
}

HashTableImpl::Node* HashTableImpl::firstNode() const
{
    if (m_count == 0)
        return nullptr;
    for (Node* head : m_buckets)
        if (head)
            return head;
    return nullptr;
}

HashTableImpl::Node* HashTableImpl::nextNode(Node* node) const
{
    if (node->next)
        return node->next;
    int buckets = m_buckets.size();
    // The stored hash tells which bucket the node is in: with 7 buckets, hash 15 lies in bucket 1,
    // so the search goes on from bucket 2.
    for (int b = static_cast<int>(node->hash % static_cast<std::uint32_t>(buckets)) + 1; b < buckets; ++b)
        if (m_buckets[b])
            return m_buckets[b];
    return nullptr;
}

// m_typeUtil stays put, so both tables must use the same descriptor. The pools travel with the
// nodes because destroyNode returns each node to the pool of the table holding it.
void HashTableImpl::swap(HashTableImpl& other) noexcept
{
    m_buckets.swap(other.m_buckets);
    std::swap(m_count, other.m_count);
    std::swap(m_maxLoadFactor, other.m_maxLoadFactor);
    m_pool.swap(other.m_pool);
}

} // namespace aw
