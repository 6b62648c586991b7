#pragma once
// The word hash of the container family and the hash customisation point aw::hash.

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace aw {

// Hash of count 32-bit words, mixed with the four CAST-128 S-boxes; 0 when count <= 0.
// The value is part of the system's behaviour (hash-table layout), so it never changes.
unsigned int hashfunction(unsigned int const* words, int count);
// The same over 32-bit wide characters (wchar_t is 32 bits on our platforms).
unsigned int hashfunction(wchar_t const* chars, int count);

// The hash of a key of aw::unordered_map. Integers, enumerations and pointers are built in.
// Another component gives its own key type a hash either by specialising aw::hash for it
// (template <> struct aw::hash<awString::IString> { unsigned int operator()(...) const; };)
// or by declaring a function awHashValue(T const&) returning unsigned int in T's namespace,
// which the primary template finds by argument-dependent lookup.
template <class T>
struct hash {
    unsigned int operator()(T const& v) const
        requires requires {
            { awHashValue(v) } -> std::convertible_to<unsigned int>;
        }
    {
        return static_cast<unsigned int>(awHashValue(v));
    }
};

template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
struct hash<T> {
    unsigned int operator()(T v) const
    {
        auto u = static_cast<std::uint64_t>(v);
        return static_cast<unsigned int>(u ^ (u >> 32));
    }
};

template <class T>
struct hash<T*> {
    unsigned int operator()(T* p) const
    {
        auto u = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<unsigned int>(u ^ (u >> 32));
    }
};

} // namespace aw
