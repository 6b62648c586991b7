#pragma once
// aw::Reference<T>: the smart pointer of intrusively counted objects. It holds one pointer;
// copying raises the count, destroying or reassigning lowers it, and the holder that lowers
// it from 1 to 0 deletes the object (through its virtual destructor) and clears its pointer.
//
// T provides `void ref() const` and `bool unref() const` (true when the count reached 0),
// as aw::ReferenceCount does; image classes whose count is a field of their own provide the
// same two members. A type with other counting calls specialises aw::ReferencePolicy.

#include "awHashFunction.h"
#include "awReferenceCount.h"
#include "awTypeUtil.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace aw {

template <class T>
struct ReferencePolicy {
    static void ref(T* p) noexcept { p->ref(); }
    // Deletes the object when this was its last holder.
    static void unref(T* p)
    {
        if (p->unref())
            delete p;
    }
};

template <class T>
class Reference {
public:
    typedef T element_type;

    Reference() noexcept = default;
    Reference(std::nullptr_t) noexcept {}
    // Takes a new holder's count on p (p may be null).
    Reference(T* p) noexcept : m_ptr(p)
    {
        if (m_ptr)
            ReferencePolicy<T>::ref(m_ptr);
    }
    Reference(Reference const& other) noexcept : Reference(other.m_ptr) {}
    Reference(Reference&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Reference(Reference<U> const& other) noexcept : Reference(other.get())
    {
    }
    ~Reference() { release(); }

    // The new object's count is raised before the old one's is lowered, so assigning a
    // reference to the object it already holds (or to one the old object owns) is safe.
    Reference& operator=(Reference const& other)
    {
        reset(other.m_ptr);
        return *this;
    }
    Reference& operator=(Reference&& other)
    {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old)
                ReferencePolicy<T>::unref(old);
        }
        return *this;
    }
    Reference& operator=(T* p)
    {
        reset(p);
        return *this;
    }
    Reference& operator=(std::nullptr_t)
    {
        release();
        return *this;
    }

    void reset(T* p = nullptr)
    {
        if (p)
            ReferencePolicy<T>::ref(p);
        T* old = m_ptr;
        m_ptr = p;
        if (old)
            ReferencePolicy<T>::unref(old);
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    bool isNull() const noexcept { return m_ptr == nullptr; }

    void swap(Reference& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    template <class U>
    bool operator==(Reference<U> const& other) const noexcept
    {
        return m_ptr == other.get();
    }
    bool operator==(T const* p) const noexcept { return m_ptr == p; }
    bool operator==(std::nullptr_t) const noexcept { return m_ptr == nullptr; }

private:
    void release()
    {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old)
            ReferencePolicy<T>::unref(old);
    }

    T* m_ptr = nullptr;
};

// A reference is one pointer whose count travels with it: moving it as raw bytes is exact.
template <class T>
struct is_trivially_relocatable<Reference<T>> : std::true_type {};

// References order and hash by the raw pointer.
template <class T>
struct less<Reference<T>> {
    bool operator()(Reference<T> const& a, Reference<T> const& b) const { return a.get() < b.get(); }
};

template <class T>
struct hash<Reference<T>> {
    unsigned int operator()(Reference<T> const& r) const { return hash<T*>()(r.get()); }
};

} // namespace aw
