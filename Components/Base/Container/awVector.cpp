/*
 * Carries out array operations on raw bytes, taking the element size and the construct, destroy
 * and move steps from a descriptor that initialize must set before elements are stored. Single
 * appends and inserts first obtain a slot from appendSlot or openSlot, which enlarge a full block
 * through grownCapacity and reallocate. Between calls, elements below m_size are live and the
 * bytes above are raw, so the order of size changes and constructor calls matters. Positions
 * inside the block are kept as offsets across a reallocation, because the old block may be gone
 * afterwards.
 */
#include "awVector.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace aw {

namespace {

// Byte count of count elements; throws when it cannot be represented.
std::size_t vectorByteCount(int count, int elementSize)
{
    if (count < 0)
        throw std::bad_alloc();
    return static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize);
}

} // namespace

void VectorImpl::initialize(int count, void const* value, TypeUtil const* typeUtil)
{
    m_typeUtil = typeUtil;
    if (count <= 0)
        return;
    reallocate(count);
    char* p = m_data;
    for (int i = 0; i < count; ++i, p += m_typeUtil->elementSize) {
        m_typeUtil->copyConstruct(p, value);
        // Counted one by one, so that if a later copy throws, the destructor destroys just the
        // elements already built.
        ++m_size;
    }
}

void VectorImpl::initialize(VectorImpl const& other)
{
    m_typeUtil = other.m_typeUtil;
    if (other.m_size == 0)
        return;
    reallocate(other.m_size);
    m_typeUtil->copyConstructRange(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
}

// Steps from the current capacity, which an exact reserve may have set to any number: 20 gives 28,
// then 36, then 72.
int VectorImpl::grownCapacity() const
{
    if (m_capacity < 32)
        return m_capacity + 8;
    if (m_capacity > INT_MAX / 2)
        throw std::bad_alloc();
    return m_capacity * 2;
}

// Moves the storage to exactly capacity elements (capacity >= size). Trivially relocatable
// elements ride along with realloc; others are moved one by one into fresh storage.
void VectorImpl::reallocate(int capacity)
{
    std::size_t bytes = vectorByteCount(capacity, m_typeUtil->elementSize);
    char* data;
    // Without a block there is nothing to move and realloc of null acts as malloc, so both kinds
    // of element start here.
    if (m_typeUtil->relocateRange == nullptr || m_data == nullptr) {
        // The result is held apart from m_data, as a failed realloc leaves the old block valid and
        // still owned. At least one byte is requested because a zero size may yield null.
        data = static_cast<char*>(std::realloc(m_data, bytes ? bytes : 1));
        if (!data)
            throw std::bad_alloc();
    } else {
        data = static_cast<char*>(std::malloc(bytes ? bytes : 1));
        if (!data)
            throw std::bad_alloc();
        // This also ends the lifetime of the old elements, so the old block is freed without
        // running destructors.
        m_typeUtil->relocateRange(data, m_data, m_size);
        std::free(m_data);
    }
    m_data = data;
    m_capacity = capacity;
}

void VectorImpl::destroyRange(char* first, int count)
{
    if (count > 0 && m_typeUtil->destructRange)
        m_typeUtil->destructRange(first, count);
}

void VectorImpl::moveRange(char* dst, char* src, int count)
{
    if (count <= 0 || dst == src)
        return;
    // Source and destination overlap when a slot is opened or closed, so both branches must cope
    // with that; memcpy would not.
    if (m_typeUtil->relocateRange)
        m_typeUtil->relocateRange(dst, src, count);
    else
        std::memmove(dst, src, static_cast<std::size_t>(count) * m_typeUtil->elementSize);
}

// Makes room for one more element at the end. A value that lies in the old storage is
// re-pointed into the new one, so that v.append(v[0]) copies a live element.
char* VectorImpl::appendSlot(void const*& value)
{
    if (m_size == m_capacity) {
        char const* v = static_cast<char const*>(value);
        std::ptrdiff_t inside = -1;
        if (m_data && v >= m_data && v < m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize)
            inside = v - m_data;
        reallocate(grownCapacity());
        if (inside >= 0)
            value = m_data + inside;
    }
    // The size is not raised here but by the caller after construction, so a throwing constructor
    // leaves no raw slot counted.
    return m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize;
}

void VectorImpl::append(void const* value)
{
    append(value, m_typeUtil->copyConstruct);
}

void VectorImpl::append(void const* value, CopyFunction construct)
{
    char* slot = appendSlot(value);
    construct(slot, value);
    ++m_size;
}

void VectorImpl::appendAndAssignPtr(void const* ptr)
{
    void const* none = nullptr;
    char* slot = appendSlot(none);
    // Copies the bytes of the pointer variable, not what it points to, so the elements must be
    // pointer-sized.
    std::memcpy(slot, &ptr, sizeof ptr);
    ++m_size;
}

void VectorImpl::append(VectorImpl const& other)
{
    if (other.m_size == 0)
        return;
    int count = other.m_size;
    // Written as a subtraction because m_size + count could itself overflow.
    if (count > INT_MAX - m_size)
        throw std::bad_alloc();
    if (m_size + count > m_capacity)
        reallocate(m_size + count);
    // Appending a vector to itself reads the (possibly moved) storage of this one.
    char const* src = &other == this ? m_data : other.m_data;
    m_typeUtil->copyConstructRange(m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize, src, count);
    m_size += count;
}

// Opens an unconstructed slot before pos; the size already counts it.
char* VectorImpl::openSlot(char* pos)
{
    int es = m_typeUtil->elementSize;
    // Taken before growing, since pos points into the old block.
    std::ptrdiff_t index = m_data ? (pos - m_data) / es : 0;
    if (m_size == m_capacity)
        reallocate(grownCapacity());
    char* slot = m_data + index * es;
    // With 5 elements and index 2, elements 2 to 4 move to 3 to 5, last slot included, which is
    // why a full block had to grow first.
    moveRange(slot + es, slot, m_size - static_cast<int>(index));
    ++m_size;
    return slot;
}

void* VectorImpl::insert(void* pos)
{
    return openSlot(static_cast<char*>(pos));
}

void* VectorImpl::insert(void* pos, void const* value)
{
    return insert(pos, value, m_typeUtil->copyConstruct);
}

void* VectorImpl::insert(void* pos, void const* value, CopyFunction construct)
{
    int es = m_typeUtil->elementSize;
    char const* v = static_cast<char const*>(value);
    char* p = static_cast<char*>(pos);
    std::ptrdiff_t inside = -1;
    if (m_data && v >= m_data && v < m_data + static_cast<std::ptrdiff_t>(m_size) * es)
        inside = v - m_data;
    std::ptrdiff_t index = m_data ? (p - m_data) / es : 0;
    char* slot = openSlot(p);
    // With 4-byte elements and an insert at index 1, a value at byte 8 has moved to byte 12, while
    // one at byte 0 stays put.
    if (inside >= 0) {
        // The value was an element of this vector: find it after the move.
        if (inside >= index * es)
            inside += es;
        value = m_data + inside;
    }
    try {
        construct(slot, value);
    } catch (...) {
        // Close the slot again so the vector holds only live elements.
        --m_size;
        moveRange(slot, slot + es, m_size - static_cast<int>(index));
        throw;
    }
    return slot;
}

void* VectorImpl::erase(void* pos)
{
    char* p = static_cast<char*>(pos);
    return erase(p, p + m_typeUtil->elementSize);
}

void* VectorImpl::erase(void* first, void* last)
{
    char* f = static_cast<char*>(first);
    char* l = static_cast<char*>(last);
    int es = m_typeUtil->elementSize;
    int count = static_cast<int>((l - f) / es);
    if (count <= 0)
        return first;
    // Must precede the move, which fills these slots without destroying what they hold. Erasing 1
    // and 2 of 6 elements then moves three down and leaves 4.
    destroyRange(f, count);
    char* end = m_data + static_cast<std::ptrdiff_t>(m_size) * es;
    moveRange(f, l, static_cast<int>((end - l) / es));
    m_size -= count;
    return first;
}

void VectorImpl::eraseBack()
{
    if (m_size == 0)
        return;
    --m_size;
    if (m_typeUtil->destruct)
        m_typeUtil->destruct(m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize);
}

void VectorImpl::clear()
{
    if (m_size == 0)
        return;
    int n = m_size;
    // Zeroed before the destructors run, so one that looks at this vector finds it empty.
    m_size = 0;
    destroyRange(m_data, n);
}

void VectorImpl::freeStorage()
{
    // The test also lets a core that never received a descriptor be destroyed.
    if (m_data) {
        clear();
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void VectorImpl::reserve(int capacity)
{
    if (capacity > m_capacity)
        reallocate(capacity);
}

void VectorImpl::setSize(int size, FillFunction fill)
{
    if (size < 0)
        size = 0;
    if (size > m_size) {
        if (size > m_capacity)
            reallocate(size);
        int added = size - m_size;
        // A null fill would leave the added elements counted but raw; the typed resize passes null
        // only when the size does not grow.
        if (fill)
            fill(m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize, added);
        m_size = size;
    } else if (size < m_size) {
        int removed = m_size - size;
        m_size = size;
        destroyRange(m_data + static_cast<std::ptrdiff_t>(size) * m_typeUtil->elementSize, removed);
    }
}

void VectorImpl::assign(void const* first, void const* last)
{
    char const* f = static_cast<char const*>(first);
    // A range starting at the end pointer fails this test; being empty, it simply clears the
    // vector below.
    if (m_data && f >= m_data && f < m_data + static_cast<std::ptrdiff_t>(m_size) * m_typeUtil->elementSize) {
        // A range of this vector's own elements: copy it out before they are destroyed.
        VectorImpl tmp;
        tmp.initialize(m_typeUtil);
        // The temporary has no storage, so this call takes the ordinary path and recurses only
        // once.
        tmp.assign(first, last);
        clear();
        int count = tmp.m_size;
        if (count > m_capacity)
            reallocate(count);
        m_typeUtil->copyConstructRange(m_data, tmp.m_data, count);
        m_size = count;
        return;
    }
    clear();
    int count = m_typeUtil->rangeLength(first, last);
    if (count <= 0)
        return;
    if (count > m_capacity)
        reallocate(count);
    m_typeUtil->copyConstructRange(m_data, first, count);
    m_size = count;
}

void VectorImpl::copy(VectorImpl const& other)
{
    // Clearing would otherwise destroy the source before it is copied.
    if (&other == this)
        return;
    clear();
    append(other);
}

// Both sides must hold the same element type, as each keeps its own descriptor for the elements it
// receives.
void VectorImpl::swap(VectorImpl& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

} // namespace aw
