#ifndef AW_STRING_ISTRING_H
#define AW_STRING_ISTRING_H

#include "awStringCString.h"
#include "awStringEncoding.h"
#include "awStringString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace awString {

class IStringImpl;

// The text type of the whole system: one 32-bit wide character per position, with a cached
// narrow copy in the locale's multibyte encoding (eMultibyte) or in UTF-8 (eUTF8). The narrow copy
// is rebuilt lazily by the const accessors, at most once per change and requested encoding, so
// even const use is not thread-safe: an IString is used by one thread at a time.
//
// Copying (constructor and assignment) copies the text as a NUL-terminated wide string: characters
// after an embedded NUL are not copied. Moving keeps the whole text and leaves the source empty.
//
// Positions out of range never throw. erase/remove with a position beyond the end leave the string
// unchanged; substr with such a position returns an empty string; insert and replace with such a
// position change nothing. at() and operator[] are unchecked: keep the position below length().
class IString : public String {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    IString() noexcept = default;
    IString(const wchar_t* text);                        // null gives an empty string
    explicit IString(wchar_t c);
    // Conversions from narrow text; a null text gives an empty string. report (may be null)
    // receives true only when no character was replaced or dropped.
    IString(const char* text, Encoding encoding, bool* report = nullptr);
    IString(const CString& text, Encoding encoding, bool* report = nullptr);
    IString(const IString& other);
    IString(IString&& other) noexcept;
    ~IString() override;

    IString& assign(const wchar_t* text);                // null empties the string
    IString& assign(const IString& other);
    IString& assign(const char* text, Encoding encoding, bool* report = nullptr);
    IString& assign(const CString& text, Encoding encoding, bool* report = nullptr);
    IString& operator=(const IString& other) { return assign(other); }
    IString& operator=(IString&& other) noexcept;
    IString& operator=(const wchar_t* text) { return assign(text); }

    std::uint32_t length() const override;
    std::uint32_t capacity() const override;
    std::uint32_t reserve(std::uint32_t count) override;
    std::uint32_t maxSize() const override;

    // NUL-terminated wide text, valid until the next change.
    const wchar_t* asWChar() const;
    // A malloc'ed copy of the text and its NUL; the caller frees it with free().
    wchar_t* copyAsWChar() const;
    // The narrow copy in the encoding, valid until the next change or the next request in another
    // encoding. eMultibyte: unconvertible characters become '?'. eUTF8: a text holding a character
    // that is not a Unicode scalar value gives an empty copy. report as for the constructors.
    const char* asMultibyte(Encoding encoding = eMultibyte, bool* report = nullptr) const;
    const char* asUTF8(bool* report = nullptr) const { return asMultibyte(eUTF8, report); }
    // Length of the narrow copy plus 1 (room for its NUL).
    std::uint32_t asMultibyteStoreSize(Encoding encoding = eMultibyte) const;
    // A malloc'ed copy of the narrow copy with its NUL; the caller frees it with free().
    char* copyAsMultibyte(Encoding encoding = eMultibyte, bool* report = nullptr) const;

    wchar_t at(std::uint32_t pos) const;
    wchar_t& at(std::uint32_t pos);                       // marks the narrow copy stale
    wchar_t operator[](std::uint32_t pos) const { return at(pos); }
    wchar_t& operator[](std::uint32_t pos) { return at(pos); }

    virtual IString& append(const IString& other);
    IString& append(const wchar_t* text);                 // null appends nothing
    IString& append(wchar_t c);
    IString& prepend(const IString& other);
    IString& prepend(wchar_t c);
    IString& insert(std::uint32_t pos, const IString& other);   // before pos
    IString& insert(std::uint32_t pos, const wchar_t* text);
    IString& insert(std::uint32_t pos, wchar_t c);
    IString& erase(std::uint32_t pos, std::uint32_t count = npos);   // min(count, length - pos)
    IString& remove(std::uint32_t pos, std::uint32_t count = npos);  // same as erase
    IString& replace(std::uint32_t pos, std::uint32_t count, const IString& with);
    IString& replace(std::uint32_t pos, std::uint32_t count, const wchar_t* with);
    IString& toLowerCase();                               // awString::toLower per character
    IString& toUpperCase();                               // awString::toUpper per character
    IString& strip(wchar_t c);                            // every leading c
    IString& stripSpaces();                               // leading white space only
    IString& rstripSpaces();                              // trailing white space

    // Replace the text by formatted text: the narrow printf conventions, "%s" a narrow UTF-8 text
    // and "%S" a wide text. Return the new length, or -1 with the text unchanged when formatting
    // fails or gives an empty result. A narrow format is first converted with encoding 0.
    int format(const wchar_t* fmt, ...);
    int format(const IString* fmt, ...);
    int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int vformat(const wchar_t* fmt, std::va_list args);
    int vformat(const char* fmt, std::va_list args);

    // First position at or after start where the needle begins (find), or last position at or
    // before start (rfind); npos when the string or the needle is empty or nothing matches.
    std::uint32_t find(const IString& needle, std::uint32_t start = 0) const;
    std::uint32_t find(const wchar_t* needle, std::uint32_t start = 0) const;
    std::uint32_t find(wchar_t c, std::uint32_t start = 0) const;
    std::uint32_t rfind(const IString& needle, std::uint32_t start = npos) const;
    std::uint32_t rfind(const wchar_t* needle, std::uint32_t start = npos) const;
    std::uint32_t rfind(wchar_t c, std::uint32_t start = npos) const;
    IString substr(std::uint32_t pos, std::uint32_t count = npos) const;

    // Negative, 0 or positive: 32-bit character values over the shorter length, then the length.
    int compare(const IString& other) const;
    int compareNoCase(const IString& other) const;         // both sides through awString::toLower

private:
    // Made on first use, so that empty and moved-from strings cost no allocation and moves
    // cannot throw.
    IStringImpl& impl() const;

    mutable IStringImpl* m_impl = nullptr;
};

bool equal(const IString& a, const IString& b);
bool notEqual(const IString& a, const IString& b);
bool less(const IString& a, const IString& b);
IString plus(const IString& a, const IString& b);
void plusEqual(IString& a, const IString& b);              // a.append(b)
// aw::hashfunction over the length() 32-bit characters.
std::uint32_t hashfunction(const IString& s);

inline bool operator==(const IString& a, const IString& b) { return equal(a, b); }
inline bool operator!=(const IString& a, const IString& b) { return notEqual(a, b); }
inline bool operator<(const IString& a, const IString& b) { return less(a, b); }
inline IString operator+(const IString& a, const IString& b) { return plus(a, b); }
inline IString& operator+=(IString& a, const IString& b) { plusEqual(a, b); return a; }

// Found by argument-dependent lookup from aw::hash<awString::IString> (aw::unordered_map keys).
inline unsigned int awHashValue(const IString& s) { return hashfunction(s); }

// For std::unordered_map keys.
struct IStringHash {
    std::size_t operator()(const IString& s) const { return hashfunction(s); }
};

} // namespace awString

#endif
