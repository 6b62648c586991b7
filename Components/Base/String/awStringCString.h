#ifndef AW_STRING_CSTRING_H
#define AW_STRING_CSTRING_H

#include "awStringString.h"

#include <cstdarg>
#include <cstdint>

namespace awString {

class CStringImpl;

// A narrow byte string for byte text (web replies, XML writer output). Value semantics: copying
// copies the bytes; moving leaves the source empty. Lengths and positions count bytes. Not
// synchronised: one thread at a time.
//
// Positions out of range never throw: erase with a position beyond the end leaves the string
// unchanged, substr with such a position returns an empty string, and insert with such a
// position changes nothing. Indexing with operator[] is unchecked: keep the position below length().
class CString : public String {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    CString() noexcept = default;
    CString(const char* text);                  // NUL-terminated; null gives an empty string
    CString(const char* bytes, int count);      // the first count bytes; null or count <= 0 gives empty
    explicit CString(char c);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString() override;

    CString& assign(const char* text);          // null empties the string
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text) { return assign(text); }

    std::uint32_t length() const override;
    std::uint32_t capacity() const override;
    std::uint32_t reserve(std::uint32_t count) override;
    std::uint32_t maxSize() const override;

    // The bytes with a terminating NUL, valid until the next change. Both return the same.
    const char* asChar() const;
    const char* asMultibyte() const;

    char operator[](std::uint32_t pos) const;
    char& operator[](std::uint32_t pos);

    virtual CString& append(const CString& other);
    CString& append(const char* text);          // NUL-terminated; null appends nothing
    CString& append(const char* bytes, std::uint32_t count);
    CString& append(char c);
    CString& insert(std::uint32_t pos, const char* text);
    CString& erase(std::uint32_t pos, std::uint32_t count = npos);   // min(count, length - pos) bytes
    CString& toLowerCase();                     // every byte through awString::toLower(char)
    CString& stripSpaces();                     // leading white space (awString::isSpace(char))
    CString& rstripSpaces();                    // trailing white space

    // npos when the string or the needle is empty or nothing matches.
    std::uint32_t find(char c, std::uint32_t start = 0) const;
    std::uint32_t rfind(const char* text, std::uint32_t start = npos) const;
    CString substr(std::uint32_t pos, std::uint32_t count = npos) const;

    int compare(const char* text) const;              // strcmp order; null compares as ""
    int compareNoCase(const CString& other) const;    // bytes lower-cased, then lengths

    // Replace the text by printf-formatted text. Return the new length, or -1 with the text
    // unchanged when formatting fails or gives an empty result. The buffer starts at 256 bytes
    // (or initialSize) and grows only while the result overflows, up to 1 MB.
    int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int format(std::uint32_t initialSize, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    int vformat(const char* fmt, std::va_list args);

private:
    // Made on first use, so that empty and moved-from strings cost no allocation and moves
    // cannot throw.
    CStringImpl& impl() const;

    mutable CStringImpl* m_impl = nullptr;
};

// Orderings of compare: bytes over the shorter length, then the length.
bool equal(const CString& a, const CString& b);
bool equal(const CString& a, const char* b);         // a.compare(b) == 0
bool notEqual(const CString& a, const CString& b);
bool less(const CString& a, const CString& b);
CString plus(const CString& a, const CString& b);
void plusEqual(CString& a, const CString& b);          // a.append(b)

inline bool operator==(const CString& a, const CString& b) { return equal(a, b); }
inline bool operator==(const CString& a, const char* b) { return equal(a, b); }
inline bool operator!=(const CString& a, const CString& b) { return notEqual(a, b); }
inline bool operator<(const CString& a, const CString& b) { return less(a, b); }
inline CString operator+(const CString& a, const CString& b) { return plus(a, b); }
inline CString& operator+=(CString& a, const CString& b) { plusEqual(a, b); return a; }

} // namespace awString

#endif
