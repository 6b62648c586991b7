#pragma once
// aw::vector<T>: the growable array of the system, a thin typed layer over the untyped
// core aw::VectorImpl. Each instantiation adds only its descriptor (sTypeUtil).
//
// Growth: a full vector grows its capacity by 8 below 32 and doubles from 32 on
// (0, 8, 16, 24, 32, 64, 128, ...). reserve, setSize/resize, assign, append of a whole
// vector and copy size the storage exactly. Capacity never shrinks. Size and capacity are
// 32-bit signed. Storage comes from malloc/realloc/free; elements whose type is trivially
// relocatable (aw::is_trivially_relocatable) move as raw bytes, others by their own move
// constructor and destructor. Not synchronised.

#include "awTypeUtil.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace aw {

class VectorImpl {
public:
    struct TypeUtil {
        void (*copyConstruct)(void* dst, void const* src);
        void (*copyConstructRange)(void* dst, void const* src, int count);
        void (*destruct)(void* p);                 // null when trivially destructible
        void (*destructRange)(void* first, int count); // null when trivially destructible
        int (*rangeLength)(void const* first, void const* last);
        int elementSize;
        // Moves count elements (ranges may overlap) and ends the sources' lifetime; null
        // when the elements may be moved as raw bytes (then realloc is used to grow).
        void (*relocateRange)(void* dst, void* src, int count);
    };
    typedef void (*CopyFunction)(void* dst, void const* src);
    typedef void (*FillFunction)(void* first, int count);

    VectorImpl() noexcept = default;
    ~VectorImpl() { freeStorage(); }
    VectorImpl(VectorImpl const&) = delete;
    VectorImpl& operator=(VectorImpl const&) = delete;

    // Each initialize expects an empty core without storage (as constructed).
    void initialize(TypeUtil const* typeUtil) { m_typeUtil = typeUtil; }
    // count copies of value (count <= 0 gives an empty vector).
    void initialize(int count, void const* value, TypeUtil const* typeUtil);
    // The other's descriptor and a copy of its elements; capacity exactly its size.
    void initialize(VectorImpl const& other);

    // Copy-constructs a new last element, growing by the policy when full. value may
    // point into this vector.
    void append(void const* value);
    void append(void const* value, CopyFunction construct);
    // For vectors of pointers: stores the pointer ptr itself as the new last element.
    void appendAndAssignPtr(void const* ptr);
    // Appends copies of other's elements, reallocating to exactly the sum of both sizes.
    void append(VectorImpl const& other);

    // Opens an unconstructed slot before pos (growing if full) and returns it; the caller
    // must construct an element there. pos may be the end.
    void* insert(void* pos);
    // The same, copy-constructing value (or calling construct) in the slot. value may
    // point into this vector.
    void* insert(void* pos, void const* value);
    void* insert(void* pos, void const* value, CopyFunction construct);

    // Destroys the element at pos and moves the tail down; returns pos.
    void* erase(void* pos);
    // Destroys [first, last) and moves the tail down; returns first.
    void* erase(void* first, void* last);
    void eraseBack();
    // Destroys every element; the storage is kept.
    void clear();
    // Destroys every element and frees the storage.
    void freeStorage();

    // Grows the storage to exactly capacity when it is smaller; never shrinks.
    void reserve(int capacity);
    // Growing: reallocates to exactly size if needed and lets fill construct the new
    // elements; shrinking: destroys the tail.
    void setSize(int size, FillFunction fill);
    // Replaces the elements by copies of [first, last) (which may lie in this vector),
    // reallocating to exactly its length when the capacity is smaller.
    void assign(void const* first, void const* last);
    // Replaces the elements by copies of other's; nothing when other is this.
    void copy(VectorImpl const& other);
    // Exchanges storage, size and capacity; the descriptors stay.
    void swap(VectorImpl& other) noexcept;

    void* data() const noexcept { return m_data; }
    void* at(int index) const noexcept { return m_data + static_cast<std::ptrdiff_t>(index) * m_typeUtil->elementSize; }
    void* endPtr() const noexcept { return m_data + static_cast<std::ptrdiff_t>(m_size) * (m_typeUtil ? m_typeUtil->elementSize : 0); }
    int size() const noexcept { return m_size; }
    int capacity() const noexcept { return m_capacity; }
    TypeUtil const* typeUtil() const noexcept { return m_typeUtil; }

private:
    int grownCapacity() const;
    void reallocate(int capacity);
    void destroyRange(char* first, int count);
    void moveRange(char* dst, char* src, int count);
    char* openSlot(char* pos);
    char* appendSlot(void const*& value);

    char* m_data = nullptr;
    std::int32_t m_size = 0;
    std::int32_t m_capacity = 0;
    TypeUtil const* m_typeUtil = nullptr;
};

template <class T>
class vector {
    static_assert(alignof(T) <= alignof(std::max_align_t), "aw::vector storage comes from malloc");

public:
    typedef T value_type;
    typedef int size_type;
    typedef std::ptrdiff_t difference_type;
    typedef T& reference;
    typedef T const& const_reference;
    typedef T* pointer;
    typedef T const* const_pointer;
    typedef T* iterator;
    typedef T const* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    static constexpr VectorImpl::TypeUtil sTypeUtil = {
        copy_construct_ptr<T>(),
        copy_construct_range_ptr<T>(),
        destruct_ptr<T>(),
        destruct_range_ptr<T>(),
        &range_length_impl<T>,
        static_cast<int>(sizeof(T)),
        is_trivially_relocatable_v<T> ? nullptr : &relocate_range_impl<T>,
    };

    vector() noexcept { m_impl.initialize(&sTypeUtil); }
    explicit vector(int count)
        requires std::is_default_constructible_v<T>
    {
        m_impl.initialize(&sTypeUtil);
        resize(count);
    }
    vector(int count, T const& value)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(count, &value, &sTypeUtil);
    }
    vector(vector const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(other.m_impl);
    }
    vector(vector&& other) noexcept
    {
        m_impl.initialize(&sTypeUtil);
        m_impl.swap(other.m_impl);
    }
    vector(std::initializer_list<T> values)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(&sTypeUtil);
        m_impl.assign(values.begin(), values.end());
    }
    vector(T const* first, T const* last)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.initialize(&sTypeUtil);
        m_impl.assign(first, last);
    }
    ~vector() = default;

    vector& operator=(vector const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.copy(other.m_impl);
        return *this;
    }
    vector& operator=(vector&& other) noexcept
    {
        if (this != &other) {
            m_impl.clear();
            m_impl.swap(other.m_impl);
        }
        return *this;
    }
    vector& operator=(std::initializer_list<T> values)
        requires std::is_copy_constructible_v<T>
    {
        assign(values.begin(), values.end());
        return *this;
    }

    // Iterators and element access. Iterators are plain pointers, invalidated by growth.
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    T* data() noexcept { return static_cast<T*>(m_impl.data()); }
    T const* data() const noexcept { return static_cast<T const*>(m_impl.data()); }
    T& operator[](int i) noexcept { return data()[i]; }
    T const& operator[](int i) const noexcept { return data()[i]; }
    T& front() noexcept { return data()[0]; }
    T const& front() const noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }
    T const& back() const noexcept { return data()[size() - 1]; }

    int size() const noexcept { return m_impl.size(); }
    int capacity() const noexcept { return m_impl.capacity(); }
    bool empty() const noexcept { return m_impl.size() == 0; }

    // Adding elements. value may be an element of this vector.
    void push_back(T const& value)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.append(&value);
    }
    void push_back(T&& value) { m_impl.append(&value, &move_construct_impl<T>); }
    void append(T const& value)
        requires std::is_copy_constructible_v<T>
    {
        push_back(value);
    }
    void append(vector const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.append(other.m_impl);
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T tmp(std::forward<Args>(args)...);
        m_impl.append(&tmp, &move_construct_impl<T>);
        return back();
    }
    // Inserts before pos (which may be end()); returns the new element's position.
    iterator insert(const_iterator pos, T const& value)
        requires std::is_copy_constructible_v<T>
    {
        return static_cast<T*>(m_impl.insert(const_cast<T*>(pos), &value));
    }
    iterator insert(const_iterator pos, T&& value)
    {
        return static_cast<T*>(m_impl.insert(const_cast<T*>(pos), &value, &move_construct_impl<T>));
    }
    iterator insert(int index, T const& value)
        requires std::is_copy_constructible_v<T>
    {
        return insert(begin() + index, value);
    }

    // Removing elements; erase returns the position after the removed ones (same address).
    iterator erase(const_iterator pos) { return static_cast<T*>(m_impl.erase(const_cast<T*>(pos))); }
    iterator erase(const_iterator first, const_iterator last)
    {
        return static_cast<T*>(m_impl.erase(const_cast<T*>(first), const_cast<T*>(last)));
    }
    void eraseAt(int index) { erase(begin() + index); }
    void pop_back() { m_impl.eraseBack(); }
    void eraseBack() { m_impl.eraseBack(); }
    void clear() { m_impl.clear(); }
    // Destroys the elements and releases the storage (capacity 0).
    void freeStorage() { m_impl.freeStorage(); }

    // Sizing (exact, never shrinking the capacity).
    void reserve(int capacity) { m_impl.reserve(capacity); }
    void resize(int count)
        requires std::is_default_constructible_v<T>
    {
        m_impl.setSize(count, &construct_range_impl<T>);
    }
    void setSize(int count)
        requires std::is_default_constructible_v<T>
    {
        resize(count);
    }
    void resize(int count, T const& value)
        requires std::is_copy_constructible_v<T>
    {
        if (count <= size()) {
            m_impl.setSize(count, nullptr);
            return;
        }
        T copy(value);  // value may be an element that the reallocation moves
        reserve(count);
        while (size() < count)
            m_impl.append(&copy);
    }
    void assign(T const* first, T const* last)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.assign(first, last);
    }
    template <class It>
        requires(!std::is_convertible_v<It, T const*> && std::is_copy_constructible_v<T>)
    void assign(It first, It last)
    {
        vector tmp;
        tmp.reserve(static_cast<int>(std::distance(first, last)));
        for (; first != last; ++first)
            tmp.push_back(*first);
        m_impl.assign(tmp.begin(), tmp.end());
    }
    void copy(vector const& other)
        requires std::is_copy_constructible_v<T>
    {
        m_impl.copy(other.m_impl);
    }
    void swap(vector& other) noexcept { m_impl.swap(other.m_impl); }

    // Searching with ==; find returns end() when absent, indexOf -1.
    iterator find(T const& value)
    {
        for (T* p = begin(); p != end(); ++p)
            if (*p == value)
                return p;
        return end();
    }
    const_iterator find(T const& value) const { return const_cast<vector*>(this)->find(value); }
    int indexOf(T const& value) const
    {
        const_iterator it = find(value);
        return it == end() ? -1 : static_cast<int>(it - begin());
    }
    bool contains(T const& value) const { return find(value) != end(); }

    bool operator==(vector const& other) const
    {
        if (size() != other.size())
            return false;
        for (int i = 0; i < size(); ++i)
            if (!((*this)[i] == other[i]))
                return false;
        return true;
    }

    VectorImpl& impl() noexcept { return m_impl; }
    VectorImpl const& impl() const noexcept { return m_impl; }

private:
    VectorImpl m_impl;
};

} // namespace aw
