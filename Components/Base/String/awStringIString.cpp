/*
 * Implements a wide string whose text lives in a separate IStringImpl, created on first need, so a
 * null m_impl stands for the empty string. Narrow input enters through convertFrom() and narrow
 * output leaves through narrow(), while searches and edits work directly on m_text. Methods that
 * edit m_text of an existing string call textChanged() afterwards, except at(), which must call it
 * before handing out its reference. Positions and counts are 32-bit for callers and size_t inside;
 * the first helpers translate between the two.
 */
#include "awStringIString.h"

#include "awStringCharClass.h"
#include "awStringIStringImpl.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace awString {

namespace {

// A found position that reaches IString::npos could not be told apart from the marker, so it
// counts as not found as well.
std::uint32_t toPosition(std::size_t pos)
{
    return pos == std::wstring::npos || pos >= IString::npos ? IString::npos
                                                             : static_cast<std::uint32_t>(pos);
}

// The caller's npos becomes the full-width one, which rfind() reads as "from the end" and find()
// as a start past the end, giving no match.
std::size_t fromStart(std::uint32_t start)
{
    return start == IString::npos ? std::wstring::npos : start;
}

// Capped at npos - 1, so a size is never mistaken for the npos marker.
std::uint32_t toCount(std::size_t n)
{
    return n >= IString::npos ? IString::npos - 1 : static_cast<std::uint32_t>(n);
}

} // namespace

IString::IString(const wchar_t* text)
{
    if (text)
        impl().m_text.assign(text);
}

IString::IString(wchar_t c)
{
    impl().m_text.assign(1, c);
}

IString::IString(const char* text, Encoding encoding, bool* report)
{
    if (!text) {
        if (report)
            *report = true;
        return;
    }
    impl().convertFrom(text, std::strlen(text), encoding, report);
}

IString::IString(const CString& text, Encoding encoding, bool* report)
{
    impl().convertFrom(text.asChar(), text.length(), encoding, report);
}

// Copies NUL-terminated text: a source holding 'a', NUL, 'b' has length 3, its copy length 1. A
// source whose text is empty causes no allocation.
IString::IString(const IString& other)
{
    const wchar_t* text = other.asWChar();
    if (*text)
        impl().m_text.assign(text);
}

// Takes over the impl without allocating; the null left behind makes the source an empty string
// that can be used again.
IString::IString(IString&& other) noexcept : m_impl(other.m_impl)
{
    other.m_impl = nullptr;
}

// Const because readers such as find() and capacity() go through it, so even a const call may
// allocate and store m_impl. Where that is not wanted, test m_impl for null as length() and
// asWChar() do.
IStringImpl& IString::impl() const
{
    if (!m_impl)
        m_impl = new IStringImpl;
    return *m_impl;
}

IString::~IString()
{
    delete m_impl;
}

IString& IString::assign(const wchar_t* text)
{
    if (!text) {
        if (!impl().m_text.empty()) {
            impl().m_text.clear();
            impl().textChanged();
        }
        return *this;
    }
    impl().m_text.assign(text);   // std::wstring copes with text pointing into itself
    impl().textChanged();
    return *this;
}

// Stops at the first NUL like the copy constructor; the self test keeps a string assigned to
// itself from being cut there.
IString& IString::assign(const IString& other)
{
    if (&other == this)
        return *this;
    impl().m_text.assign(other.asWChar());
    impl().textChanged();
    return *this;
}

IString& IString::assign(const char* text, Encoding encoding, bool* report)
{
    if (!text) {
        impl().m_text.clear();
        impl().textChanged();
        if (report)
            *report = true;
        return *this;
    }
    // Converting into a temporary keeps the old text alive while the source is read, and leaves
    // this string as it was if the conversion throws. The swap hands the old impl to the
    // temporary, which deletes it on return, so pointers obtained earlier from asWChar() end here.
    IString converted(text, encoding, report);
    std::swap(m_impl, converted.m_impl);
    return *this;
}

IString& IString::assign(const CString& text, Encoding encoding, bool* report)
{
    IString converted(text, encoding, report);
    std::swap(m_impl, converted.m_impl);
    return *this;
}

IString& IString::operator=(IString&& other) noexcept
{
    // The source is left empty, as after a move construction, never holding this string's old text.
    if (&other != this) {
        // Without the self test above, a self-move would delete the impl and then keep the
        // dangling pointer.
        delete m_impl;
        m_impl = std::exchange(other.m_impl, nullptr);
    }
    return *this;
}

std::uint32_t IString::length() const
{
    return m_impl ? toCount(m_impl->m_text.size()) : 0;
}

std::uint32_t IString::capacity() const
{
    return toCount(impl().m_text.capacity());
}

// Returns the capacity reached, which may exceed count. The text stays the same, so textChanged()
// is not needed, but a reallocation invalidates pointers from asWChar().
std::uint32_t IString::reserve(std::uint32_t count)
{
    impl().m_text.reserve(count);
    return capacity();
}

std::uint32_t IString::maxSize() const
{
    return toCount(impl().m_text.max_size());
}

const wchar_t* IString::asWChar() const
{
    return m_impl ? m_impl->m_text.c_str() : L"";
}

// The caller owns the block and must release it with free(), since it comes from malloc. The size
// includes the terminator: "abc" takes 4 characters.
wchar_t* IString::copyAsWChar() const
{
    const std::size_t n = impl().m_text.size() + 1;
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, impl().m_text.c_str(), n * sizeof(wchar_t));
    return copy;
}

const char* IString::asMultibyte(Encoding encoding, bool* report) const
{
    return impl().narrow(encoding, report).c_str();
}

// Performs the conversion to learn the size, then adds the NUL: a narrow form of 3 bytes gives 4.
std::uint32_t IString::asMultibyteStoreSize(Encoding encoding) const
{
    return toCount(impl().narrow(encoding, nullptr).size() + 1);
}

char* IString::copyAsMultibyte(Encoding encoding, bool* report) const
{
    const std::string& narrow = impl().narrow(encoding, report);
    auto* copy = static_cast<char*>(std::malloc(narrow.size() + 1));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
    return copy;
}

wchar_t IString::at(std::uint32_t pos) const
{
    return impl().m_text[pos];
}

// pos is not checked and must not exceed length(). At exactly length() the reference is to the
// terminator, which may only be overwritten with NUL.
wchar_t& IString::at(std::uint32_t pos)
{
    // The caller may write through the reference.
    impl().textChanged();
    return impl().m_text[pos];
}

// Appends the whole text, embedded NULs included, unlike the pointer overload, which stops at the
// first one. other may be this same string.
IString& IString::append(const IString& other)
{
    impl().m_text.append(other.impl().m_text);
    impl().textChanged();
    return *this;
}

IString& IString::append(const wchar_t* text)
{
    if (text) {
        impl().m_text.append(text);
        impl().textChanged();
    }
    return *this;
}

IString& IString::append(wchar_t c)
{
    impl().m_text.push_back(c);
    impl().textChanged();
    return *this;
}

IString& IString::prepend(const IString& other)
{
    return insert(0, other);
}

IString& IString::prepend(wchar_t c)
{
    return insert(0, c);
}

// pos may equal the length, which appends. Beyond it the call changes nothing, where std::wstring
// would throw std::out_of_range; the other overloads, erase() and replace() keep the same rule.
IString& IString::insert(std::uint32_t pos, const IString& other)
{
    if (pos > impl().m_text.size())
        return *this;
    impl().m_text.insert(pos, other.impl().m_text);
    impl().textChanged();
    return *this;
}

IString& IString::insert(std::uint32_t pos, const wchar_t* text)
{
    if (!text || pos > impl().m_text.size())
        return *this;
    impl().m_text.insert(pos, text);
    impl().textChanged();
    return *this;
}

IString& IString::insert(std::uint32_t pos, wchar_t c)
{
    if (pos > impl().m_text.size())
        return *this;
    impl().m_text.insert(impl().m_text.begin() + pos, c);
    impl().textChanged();
    return *this;
}

// A count past the end is cut to what is left, and npos means the rest: erase(3, npos) on "hello"
// leaves "hel".
IString& IString::erase(std::uint32_t pos, std::uint32_t count)
{
    std::wstring& text = impl().m_text;
    if (text.empty() || pos > text.size())
        return *this;
    text.erase(pos, count == npos ? std::wstring::npos : count);
    impl().textChanged();
    return *this;
}

IString& IString::remove(std::uint32_t pos, std::uint32_t count)
{
    return erase(pos, count);
}

// The replacement may be longer or shorter than the part removed: replace(1, 2, "X") on "abcd"
// gives "aXd". A count of 0 only inserts.
IString& IString::replace(std::uint32_t pos, std::uint32_t count, const IString& with)
{
    if (pos > impl().m_text.size())
        return *this;
    impl().m_text.replace(pos, count == npos ? std::wstring::npos : count, with.impl().m_text);
    impl().textChanged();
    return *this;
}

IString& IString::replace(std::uint32_t pos, std::uint32_t count, const wchar_t* with)
{
    if (!with || pos > impl().m_text.size())
        return *this;
    impl().m_text.replace(pos, count == npos ? std::wstring::npos : count, with);
    impl().textChanged();
    return *this;
}

// Maps one character to one character, so the length never changes.
IString& IString::toLowerCase()
{
    for (wchar_t& c : impl().m_text)
        c = awString::toLower(c);
    impl().textChanged();
    return *this;
}

IString& IString::toUpperCase()
{
    for (wchar_t& c : impl().m_text)
        c = awString::toUpper(c);
    impl().textChanged();
    return *this;
}

// Removes c from the front only: for "aab" and 'a' the first other character is at 2, so "b"
// remains. A text made up entirely of c has no such character, and its full size is dropped.
IString& IString::strip(wchar_t c)
{
    std::wstring& text = impl().m_text;
    const std::size_t keep = text.find_first_not_of(c);
    const std::size_t drop = keep == std::wstring::npos ? text.size() : keep;
    if (drop != 0) {
        text.erase(0, drop);
        impl().textChanged();
    }
    return *this;
}

IString& IString::stripSpaces()
{
    std::wstring& text = impl().m_text;
    std::size_t drop = 0;
    while (drop < text.size() && isSpace(text[drop]))
        ++drop;
    if (drop != 0) {
        text.erase(0, drop);
        impl().textChanged();
    }
    return *this;
}

IString& IString::rstripSpaces()
{
    std::wstring& text = impl().m_text;
    std::size_t keep = text.size();
    // keep ends one past the last character that is not a space: "ab" plus two spaces goes from 4
    // to 2. Testing keep first stops an all-space text from indexing before its start.
    while (keep > 0 && isSpace(text[keep - 1]))
        --keep;
    if (keep != text.size()) {
        text.resize(keep);
        impl().textChanged();
    }
    return *this;
}

int IString::format(const wchar_t* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    const int r = vformat(fmt, args);
    va_end(args);
    return r;
}

// The format comes by pointer because va_start must not be given a parameter of reference type. It
// also has to name the last declared parameter, so it takes fmt and not the copy.
int IString::format(const IString* fmt, ...)
{
    if (!fmt)
        return -1;
    // The format may be this very string: format from a copy so the text it reads stays put.
    const IString formatCopy(*fmt);
    std::va_list args;
    va_start(args, fmt);
    const int r = vformat(formatCopy.asWChar(), args);
    va_end(args);
    return r;
}

int IString::format(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    const int r = vformat(fmt, args);
    va_end(args);
    return r;
}

// Uses up args: afterwards the caller may only call va_end on it. Returns the new length, or -1
// when doFormat() fails.
int IString::vformat(const wchar_t* fmt, std::va_list args)
{
    if (!impl().doFormat(fmt, args, 256))
        return -1;
    return static_cast<int>(length());
}

int IString::vformat(const char* fmt, std::va_list args)
{
    if (!fmt)
        return -1;
    // The format is widened by the current locale, not as UTF-8. This local must outlive the call
    // below, which reads it through a plain pointer.
    const IString wideFormat(fmt, eMultibyte);
    return vformat(wideFormat.asWChar(), args);
}

// An empty needle is never found, whereas std::wstring would report a match at start.
std::uint32_t IString::find(const IString& needle, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    const std::wstring& what = needle.impl().m_text;
    if (text.empty() || what.empty())
        return npos;
    return toPosition(text.find(what, fromStart(start)));
}

std::uint32_t IString::find(const wchar_t* needle, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    if (text.empty() || !needle || !*needle)
        return npos;
    return toPosition(text.find(needle, fromStart(start)));
}

std::uint32_t IString::find(wchar_t c, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    if (text.empty())
        return npos;
    return toPosition(text.find(c, fromStart(start)));
}

// start is the last position at which a match may begin: in "abcabc", searching "abc" with start 2
// gives 0, with start 3 gives 3.
std::uint32_t IString::rfind(const IString& needle, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    const std::wstring& what = needle.impl().m_text;
    if (text.empty() || what.empty())
        return npos;
    return toPosition(text.rfind(what, fromStart(start)));
}

std::uint32_t IString::rfind(const wchar_t* needle, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    if (text.empty() || !needle || !*needle)
        return npos;
    return toPosition(text.rfind(needle, fromStart(start)));
}

std::uint32_t IString::rfind(wchar_t c, std::uint32_t start) const
{
    const std::wstring& text = impl().m_text;
    if (text.empty())
        return npos;
    return toPosition(text.rfind(c, fromStart(start)));
}

IString IString::substr(std::uint32_t pos, std::uint32_t count) const
{
    const std::wstring& text = impl().m_text;
    if (pos > text.size())
        return IString();
    // Limits count to what is left, which also covers npos: for "hello", pos 3 and count 10 give
    // min(10, 2) = 2, so "lo". pos equal to the length gives an empty string.
    const std::size_t n = std::min<std::size_t>(count, text.size() - pos);
    // Taken as NUL-terminated text, like a copy: an embedded NUL ends the result.
    const std::wstring part = text.substr(pos, n);
    return IString(part.c_str());
}

// Compares by character value, not by the locale's sorting order, and a prefix sorts before the
// longer text. The result is reduced to exactly -1, 0 or 1.
int IString::compare(const IString& other) const
{
    const int r = impl().m_text.compare(other.impl().m_text);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Lower-cases copies, so neither operand changes; the outcome depends on the current locale's case
// mapping.
int IString::compareNoCase(const IString& other) const
{
    std::wstring a = impl().m_text;
    std::wstring b = other.impl().m_text;
    for (wchar_t& c : a)
        c = awString::toLower(c);
    for (wchar_t& c : b)
        c = awString::toLower(c);
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool equal(const IString& a, const IString& b)
{
    return a.compare(b) == 0;
}

bool notEqual(const IString& a, const IString& b)
{
    return a.compare(b) != 0;
}

// Shares compare() with equal(), so two strings are equal exactly when neither is less than the
// other.
bool less(const IString& a, const IString& b)
{
    return a.compare(b) < 0;
}

IString plus(const IString& a, const IString& b)
{
    IString sum(a);
    sum.append(b);
    return sum;
}

void plusEqual(IString& a, const IString& b)
{
    a.append(b);
}

} // namespace awString
