#pragma once
// Per-type helper functions from which the typed containers build their descriptors
// (one static record per instantiation). The untyped cores only ever see these through
// function pointers, so the container code itself exists once.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace aw {

template <class T>
void copy_construct_impl(void* dst, void const* src)
{
    ::new (dst) T(*static_cast<T const*>(src));
}

// Takes the source by move; used where the typed layer hands the core a temporary.
template <class T>
void move_construct_impl(void* dst, void const* src)
{
    ::new (dst) T(std::move(*static_cast<T*>(const_cast<void*>(src))));
}

template <class T>
void copy_construct_range_impl(void* dst, void const* src, int count)
{
    T* d = static_cast<T*>(dst);
    T const* s = static_cast<T const*>(src);
    for (int i = 0; i < count; ++i)
        ::new (d + i) T(s[i]);
}

template <class T>
void construct_impl(void* dst)
{
    ::new (dst) T();
}

template <class T>
void construct_range_impl(void* dst, int count)
{
    T* d = static_cast<T*>(dst);
    for (int i = 0; i < count; ++i)
        ::new (d + i) T();
}

template <class T>
void destruct_impl(void* p)
{
    static_cast<T*>(p)->~T();
}

template <class T>
void destruct_range_impl(void* first, int count)
{
    T* p = static_cast<T*>(first);
    for (int i = 0; i < count; ++i)
        p[i].~T();
}

template <class T>
int range_length_impl(void const* first, void const* last)
{
    return static_cast<int>(static_cast<T const*>(last) - static_cast<T const*>(first));
}

// Moves count objects from src to dst and ends the source objects' lifetime. The ranges may
// overlap (the vector opens and closes gaps with it), so the walk direction follows memmove.
template <class T>
void relocate_range_impl(void* dst, void* src, int count)
{
    T* d = static_cast<T*>(dst);
    T* s = static_cast<T*>(src);
    if (d == s || count <= 0)
        return;
    if (d < s) {
        for (int i = 0; i < count; ++i) {
            ::new (d + i) T(std::move(s[i]));
            s[i].~T();
        }
    } else {
        for (int i = count - 1; i >= 0; --i) {
            ::new (d + i) T(std::move(s[i]));
            s[i].~T();
        }
    }
}

// Null for types that cannot be copied or default-constructed, so that move-only element
// types and values without a default still instantiate; the typed layers only offer the
// operations that need these functions when the type has them.
template <class T>
constexpr void (*copy_construct_ptr())(void*, void const*)
{
    if constexpr (std::is_copy_constructible_v<T>)
        return &copy_construct_impl<T>;
    else
        return nullptr;
}

template <class T>
constexpr void (*copy_construct_range_ptr())(void*, void const*, int)
{
    if constexpr (std::is_copy_constructible_v<T>)
        return &copy_construct_range_impl<T>;
    else
        return nullptr;
}

template <class T>
constexpr void (*construct_ptr())(void*)
{
    if constexpr (std::is_default_constructible_v<T>)
        return &construct_impl<T>;
    else
        return nullptr;
}

// Null when destruction does nothing; the cores test for that before calling.
template <class T>
constexpr void (*destruct_ptr())(void*)
{
    if constexpr (std::is_trivially_destructible_v<T>)
        return nullptr;
    else
        return &destruct_impl<T>;
}

template <class T>
constexpr void (*destruct_range_ptr())(void*, int)
{
    if constexpr (std::is_trivially_destructible_v<T>)
        return nullptr;
    else
        return &destruct_range_impl<T>;
}

// Whether a T may be moved to another address as raw bytes (no constructor or destructor
// runs). True for trivially copyable types. Specialise it as true for handle types whose
// copy plus destroy is not equivalent to a byte move (for example scoped access records
// whose destructor ends an access) or for types known to be position independent; every
// other type is moved by its own move constructor and destructor.
template <class T>
struct is_trivially_relocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};

template <class T>
inline constexpr bool is_trivially_relocatable_v = is_trivially_relocatable<T>::value;

// The default orderings and equalities of the family. Specialise them for a key type whose
// natural operators are missing or unsuitable.
template <class T>
struct less {
    bool operator()(T const& a, T const& b) const { return a < b; }
};

template <class T>
struct equal_to {
    bool operator()(T const& a, T const& b) const { return a == b; }
};

// A stateless binary predicate F on T, callable through a plain function pointer.
template <class F, class T>
bool binary_function_as_pointer(void const* a, void const* b)
{
    return F()(*static_cast<T const*>(a), *static_cast<T const*>(b));
}

// The element of aw::map and aw::unordered_map nodes: the key and its value, reached as
// it->first and it->second like the standard library's pairs.
template <class K, class V>
struct key_value {
    K const first;
    V second;
};

// The value type of ordered sets: nothing is stored beside the key.
struct empty_value {
    bool operator==(empty_value const&) const { return true; }
};

} // namespace aw
