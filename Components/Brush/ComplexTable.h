#pragma once
// A chained hash table of a fixed power-of-two number of buckets, for keys that hash themselves
// (Key::hash(mask) gives the bucket) and compare with ==. A node is always added at the front
// of its bucket, so among equal keys the newest is found first. Keys and values are copied in.
// Main thread only.

#include <cstdint>
#include <memory>

template <class Key, class Value>
class ComplexTable {
public:
    // buckets must be a power of two.
    explicit ComplexTable(int buckets) : m_mask(static_cast<std::uint32_t>(buckets - 1)), m_buckets(new Node*[buckets]())
    {
    }
    ~ComplexTable() { clear(); }
    ComplexTable(const ComplexTable&) = delete;
    ComplexTable& operator=(const ComplexTable&) = delete;

    int bucketCount() const { return static_cast<int>(m_mask + 1); }
    int size() const { return m_size; }

    // The value of the first node of key's bucket whose key equals key, or null.
    Value* find(const Key& key) const
    {
        for (Node* n = m_buckets[key.hash(m_mask)]; n; n = n->next)
            if (n->key == key)
                return &n->value;
        return nullptr;
    }
    void add(const Key& key, const Value& value)
    {
        Node*& head = m_buckets[key.hash(m_mask)];
        head = new Node{key, value, head};
        ++m_size;
    }
    // Unlinks the first node of key's bucket whose key equals key, hands its value over and
    // destroys it: 1. 0 when there is none.
    int find_and_remove(Value& value, const Key& key)
    {
        for (Node** link = &m_buckets[key.hash(m_mask)]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Node* n = *link;
                *link = n->next;
                value = n->value;
                delete n;
                --m_size;
                return 1;
            }
        }
        return 0;
    }
    // Destroys every node.
    void clear()
    {
        for (std::uint32_t b = 0; b <= m_mask; ++b) {
            while (Node* n = m_buckets[b]) {
                m_buckets[b] = n->next;
                delete n;
            }
        }
        m_size = 0;
    }

private:
    struct Node {
        Key key;
        Value value;
        Node* next;
    };

    std::uint32_t m_mask;
    std::unique_ptr<Node*[]> m_buckets;
    int m_size = 0;
};
