#pragma once
// PaintList<T>: the paint engine's growable array (observer lists, resource lists, page lists,
// stroke points). It is kept as a gap buffer: elements 0 to gap - 1 sit at the front of the
// storage and elements gap to count - 1 at its end, so that runs of insertions or removals at one
// place move no elements. Storage grows through the byte sizes 2^(k+6) - 16 (48, 112, 240, ...)
// rather than by doubling the element count.
//
// T is a plain value (pointers, plain records): it must be default-constructible and copyable.
// An index outside 0 to count - 1 is a programming error and ends the process with a message.
// Not synchronised.

#include <algorithm>
#include <cstdint>

// The capacity for count elements of size bytes: the first byte size 2^(k+6) - 16 (k = 0 to 20,
// that is 48 to 67108848) larger than count * size, divided by size (rounded down); count itself
// when count * size is 67108848 or more.
int ListImpl_best_new_count(int count, unsigned size);
// Prints "internal error: list index %d out of range\n" on the standard error and aborts.
[[noreturn]] void ListImpl_range_error(int index);

template <class T>
class PaintList {
public:
    // An empty list with room for capacity elements (none when capacity is not positive).
    explicit PaintList(int capacity = 0)
    {
        if (capacity > 0) {
            m_storage = new T[static_cast<std::size_t>(capacity)];
            m_capacity = capacity;
        }
    }
    // A copy of other's elements, in a storage sized for their count.
    PaintList(const PaintList& other) : PaintList(ListImpl_best_new_count(other.m_count, sizeof(T)))
    {
        for (int i = 0; i < other.m_count; ++i)
            m_storage[i] = other[i];
        m_count = other.m_count;
        m_gap = m_count;
    }
    PaintList& operator=(const PaintList& other)
    {
        if (this != &other) {
            PaintList copy(other);
            swap(copy);
        }
        return *this;
    }
    ~PaintList() { delete[] m_storage; }

    int getCount() const { return m_count; }
    int getCapacity() const { return m_capacity; }
    // The number of elements stored before the gap (the position of the last edit).
    int getGap() const { return m_gap; }

    T& operator[](int i)
    {
        if (i < 0 || i >= m_count)
            ListImpl_range_error(i);
        return m_storage[slot(i)];
    }
    const T& operator[](int i) const
    {
        if (i < 0 || i >= m_count)
            ListImpl_range_error(i);
        return m_storage[slot(i)];
    }

    // Inserts value before element p (p == count appends). A full list grows first, even when p
    // is out of range; then nothing is inserted for p below 0 or above the count.
    void insert(int p, const T& value)
    {
        if (m_count == m_capacity)
            grow();
        if (p < 0 || p > m_count)
            return;
        // value may be an element of this list: copy it before the gap moves.
        const T v = value;
        moveGap(p);
        m_storage[p] = v;
        ++m_gap;
        ++m_count;
    }
    void append(const T& value) { insert(m_count, value); }
    // Removes element p.
    void remove(int p)
    {
        if (p < 0 || p >= m_count)
            ListImpl_range_error(p);
        // With the gap at p, element p is the first one after the gap: dropping the count
        // absorbs it into the gap.
        moveGap(p);
        --m_count;
    }
    // The index of the first element equal to value, or -1.
    int find(const T& value) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_storage[slot(i)] == value)
                return i;
        return -1;
    }
    // Drops every element; the storage stays.
    void clear()
    {
        m_count = 0;
        m_gap = 0;
    }
    void swap(PaintList& other)
    {
        std::swap(m_storage, other.m_storage);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_count, other.m_count);
        std::swap(m_gap, other.m_gap);
    }

private:
    // Storage index of element i.
    int slot(int i) const { return i < m_gap ? i : i + m_capacity - m_count; }

    void grow()
    {
        const int newCapacity = std::max(ListImpl_best_new_count(m_count + 1, sizeof(T)), m_count + 1);
        T* storage = new T[static_cast<std::size_t>(newCapacity)];
        const int after = m_count - m_gap;
        std::copy(m_storage, m_storage + m_gap, storage);
        std::copy(m_storage + m_capacity - after, m_storage + m_capacity, storage + newCapacity - after);
        delete[] m_storage;
        m_storage = storage;
        m_capacity = newCapacity;
    }

    // Moves the gap so that exactly p elements precede it.
    void moveGap(int p)
    {
        const int hole = m_capacity - m_count; // elements the gap spans
        if (p < m_gap) {
            // Elements p to gap - 1 move from the front to just before the back part.
            std::copy_backward(m_storage + p, m_storage + m_gap, m_storage + m_gap + hole);
        } else if (p > m_gap) {
            // Elements gap to p - 1 move from the back part to the front.
            std::copy(m_storage + m_gap + hole, m_storage + p + hole, m_storage + m_gap);
        }
        m_gap = p;
    }

    T* m_storage = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    std::int32_t m_gap = 0;
};
