/*
 * Implements a narrow byte string as a handle to separately allocated storage that is created on
 * first need. Most methods reach the text through impl(), which makes the storage if there is
 * none, while length, asChar, copying and moving look at the pointer directly and so avoid
 * allocating for empty strings. Positions are 32-bit outside and std::size_t inside, and two small
 * helpers convert between them. The printf-style methods hand their arguments to the storage
 * object, and the free comparison and joining functions build on the public methods.
 */
#include "awStringCString.h"

#include "awStringCStringImpl.h"
#include "awStringCharClass.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace awString {

namespace {

// Both "not found" and a position too large for 32 bits come out as npos.
std::uint32_t toBytePosition(std::size_t pos)
{
    return pos == std::string::npos || pos >= CString::npos ? CString::npos
                                                            : static_cast<std::uint32_t>(pos);
}

// Saturates at npos - 1, 0xFFFFFFFE, so a count can never be mistaken for npos.
std::uint32_t toByteCount(std::size_t n)
{
    return n >= CString::npos ? CString::npos - 1 : static_cast<std::uint32_t>(n);
}

int signOf(int r)
{
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

CString::CString(const char* text)
{
    if (text)
        impl().m_text.assign(text);
}

CString::CString(const char* bytes, int count)
{
    if (bytes && count > 0)
        impl().m_text.assign(bytes, static_cast<std::size_t>(count));
}

CString::CString(char c)
{
    impl().m_text.assign(1, c);
}

// The storage is copied whole, so bytes after an embedded NUL survive. An empty source needs no
// storage in the copy.
CString::CString(const CString& other)
{
    if (other.m_impl && !other.m_impl->m_text.empty())
        m_impl = new CStringImpl(*other.m_impl);
}

CString::CString(CString&& other) noexcept : m_impl(other.m_impl)
{
    other.m_impl = nullptr;
}

// Even const methods may set the mutable pointer here, so reading one string from two threads
// needs outside locking.
CStringImpl& CString::impl() const
{
    if (!m_impl)
        m_impl = new CStringImpl;
    return *m_impl;
}

CString::~CString()
{
    delete m_impl;
}

CString& CString::assign(const char* text)
{
    if (text)
        impl().m_text.assign(text);
    else
        impl().m_text.clear();
    return *this;
}

CString& CString::operator=(const CString& other)
{
    if (&other != this)
        impl().m_text = other.impl().m_text;
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    // The source is left empty, as after a move construction, never holding this string's old text.
    if (&other != this) {
        // Taking over the pointer allocates nothing, which lets this be noexcept; the old storage
        // must go first or it would leak.
        delete m_impl;
        m_impl = std::exchange(other.m_impl, nullptr);
    }
    return *this;
}

std::uint32_t CString::length() const
{
    return m_impl ? toByteCount(m_impl->m_text.size()) : 0;
}

std::uint32_t CString::capacity() const
{
    return toByteCount(impl().m_text.capacity());
}

std::uint32_t CString::reserve(std::uint32_t count)
{
    impl().m_text.reserve(count);
    return capacity();
}

std::uint32_t CString::maxSize() const
{
    return toByteCount(impl().m_text.max_size());
}

// Returns a constant empty text when there is no storage, where asMultibyte creates it.
const char* CString::asChar() const
{
    return m_impl ? m_impl->m_text.c_str() : "";
}

const char* CString::asMultibyte() const
{
    return impl().m_text.c_str();
}

char CString::operator[](std::uint32_t pos) const
{
    return impl().m_text[pos];
}

char& CString::operator[](std::uint32_t pos)
{
    return impl().m_text[pos];
}

// Appending a string to itself is allowed, since std::string handles the overlap.
CString& CString::append(const CString& other)
{
    impl().m_text.append(other.impl().m_text);
    return *this;
}

CString& CString::append(const char* text)
{
    if (text)
        impl().m_text.append(text);
    return *this;
}

CString& CString::append(const char* bytes, std::uint32_t count)
{
    if (bytes && count > 0)
        impl().m_text.append(bytes, count);
    return *this;
}

CString& CString::append(char c)
{
    impl().m_text.push_back(c);
    return *this;
}

// A position equal to the length appends; anything larger is ignored before std::string could
// throw.
CString& CString::insert(std::uint32_t pos, const char* text)
{
    if (text && pos <= impl().m_text.size())
        impl().m_text.insert(pos, text);
    return *this;
}

CString& CString::erase(std::uint32_t pos, std::uint32_t count)
{
    std::string& text = impl().m_text;
    if (text.empty() || pos > text.size())
        return *this;
    // A count past the end is cut by std::string: erasing 100 bytes from position 2 of a six-byte
    // text removes 4.
    text.erase(pos, count == npos ? std::string::npos : count);
    return *this;
}

CString& CString::toLowerCase()
{
    for (char& c : impl().m_text)
        c = awString::toLower(c);
    return *this;
}

CString& CString::stripSpaces()
{
    std::string& text = impl().m_text;
    // Counts first and erases once, so the remaining bytes move only one time.
    std::size_t drop = 0;
    while (drop < text.size() && isSpace(text[drop]))
        ++drop;
    text.erase(0, drop);
    return *this;
}

CString& CString::rstripSpaces()
{
    std::string& text = impl().m_text;
    std::size_t keep = text.size();
    // Testing keep before reading keep - 1 stops the loop on empty or all-space text.
    while (keep > 0 && isSpace(text[keep - 1]))
        --keep;
    text.resize(keep);
    return *this;
}

std::uint32_t CString::find(char c, std::uint32_t start) const
{
    const std::string& text = impl().m_text;
    if (text.empty())
        return npos;
    return toBytePosition(text.find(c, start == npos ? std::string::npos : start));
}

// The start limits where a match may begin: in abcabc, searching bc from 3 gives 1, not 4.
std::uint32_t CString::rfind(const char* needle, std::uint32_t start) const
{
    const std::string& text = impl().m_text;
    if (text.empty() || !needle || !*needle)
        return npos;
    return toBytePosition(text.rfind(needle, start == npos ? std::string::npos : start));
}

CString CString::substr(std::uint32_t pos, std::uint32_t count) const
{
    const std::string& text = impl().m_text;
    CString part;
    // The check keeps the subtraction from wrapping. With five bytes, position 3 and count 10,
    // min(10, 2) copies 2.
    if (pos <= text.size())
        part.impl().m_text = text.substr(pos, std::min<std::size_t>(count, text.size() - pos));
    return part;
}

int CString::compare(const char* text) const
{
    return signOf(impl().m_text.compare(text ? text : ""));
}

int CString::compareNoCase(const CString& other) const
{
    // Lower-cases copies, so neither string is changed.
    std::string a = impl().m_text;
    std::string b = other.impl().m_text;
    for (char& c : a)
        c = awString::toLower(c);
    for (char& c : b)
        c = awString::toLower(c);
    return signOf(a.compare(b));
}

int CString::format(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    // The length is read only after formatting succeeded, so it is that of the new text.
    const int r = impl().doFormat(fmt, args, 256) ? static_cast<int>(length()) : -1;
    va_end(args);
    return r;
}

int CString::format(std::uint32_t initialSize, const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    const int r = impl().doFormat(fmt, args, initialSize) ? static_cast<int>(length()) : -1;
    va_end(args);
    return r;
}

int CString::vformat(const char* fmt, std::va_list args)
{
    return impl().doFormat(fmt, args, 256) ? static_cast<int>(length()) : -1;
}

bool equal(const CString& a, const CString& b)
{
    // The lengths are compared first, so memcmp never reads past the shorter text; embedded NULs
    // are compared like other bytes.
    return a.length() == b.length() && std::memcmp(a.asChar(), b.asChar(), a.length()) == 0;
}

bool equal(const CString& a, const char* b)
{
    return a.compare(b) == 0;
}

bool notEqual(const CString& a, const CString& b)
{
    return !equal(a, b);
}

bool less(const CString& a, const CString& b)
{
    // Bytes as unsigned values over the shorter length, then the length.
    const std::uint32_t n = std::min(a.length(), b.length());
    const int r = std::memcmp(a.asChar(), b.asChar(), n);
    // On equal leading bytes the shorter text comes first: ab sorts before abc.
    return r < 0 || (r == 0 && a.length() < b.length());
}

CString plus(const CString& a, const CString& b)
{
    CString sum(a);
    sum.append(b);
    return sum;
}

void plusEqual(CString& a, const CString& b)
{
    a.append(b);
}

} // namespace awString
