#ifndef AW_STRING_ENCODING_H
#define AW_STRING_ENCODING_H

#include <cstdint>

namespace awString {

// Narrow encoding of a conversion. Every value other than eUTF8 behaves as eMultibyte, the
// multibyte encoding of the calling thread's current locale (unconvertible characters become '?').
enum Encoding : std::int32_t {
    eMultibyte = 0,
    eUTF8 = 1
};

// Source length meaning "the whole NUL-terminated text" for the conversions below.
constexpr std::uint32_t kWholeText = 0xFFFFFFFFu;

// The four conversions share one shape: source, source length (in source units), destination,
// destination capacity (in destination units, room for the terminating NUL included) and an
// optional report that receives true only when no character was replaced or dropped.
// With a null destination they return the number of units the conversion produces, without
// the terminator; with a destination they convert, write a terminating NUL and return the number
// of units produced (again without the terminator). They never throw and never fail hard.

// Locale multibyte to wide. Always converts the whole NUL-terminated source: sourceLength must be
// kWholeText or at least strlen(source), otherwise the result is 0. A count that does not fit
// below destCapacity gives 0. Undecodable bytes become '?' and the report false.
std::uint32_t MBStoWCS(const char* source, std::uint32_t sourceLength, wchar_t* dest,
                       std::uint32_t destCapacity, bool* report = nullptr);

// Wide to locale multibyte. Same length rules as MBStoWCS. When the text cannot be converted as a
// whole, every character becomes one byte: its own form when that form is a single byte, else '?'.
std::uint32_t WCStoMBS(const wchar_t* source, std::uint32_t sourceLength, char* dest,
                       std::uint32_t destCapacity, bool* report = nullptr);

// UTF-8 to wide. Converts exactly sourceLength bytes (kWholeText: the text and its NUL). A leading
// byte-order mark EF BB BF is skipped unless keepMark is set. Invalid or truncated input is
// decoded byte by byte with '?' for each undecodable byte, and the report is false. A destination
// too small for the whole text receives its first destCapacity - 1 characters; the report is false.
std::uint32_t UTF8toWCS(const char* source, std::uint32_t sourceLength, wchar_t* dest,
                        std::uint32_t destCapacity, bool keepMark, bool* report = nullptr);

// Wide to UTF-8. Converts exactly sourceLength characters (kWholeText: the text and its NUL).
// Any character that is not a Unicode scalar value (a surrogate or a value above 0x10FFFF), or a
// destination too small, gives 0 and a false report: there is no replacement character.
std::uint32_t WCStoUTF8(const wchar_t* source, std::uint32_t sourceLength, char* dest,
                        std::uint32_t destCapacity, bool* report = nullptr);

} // namespace awString

#endif
