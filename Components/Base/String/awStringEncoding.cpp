#include "awStringEncoding.h"

#include "awStringUTF8Impl.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <iconv.h>

// The iconv wide side is UTF-32 in the machine's order; glibc has no "UCS-4-INTERNAL", and its
// "WCHAR_T" would pass values above 0x10FFFF through, which must be refused here.
static_assert(sizeof(wchar_t) == 4, "wide characters are 32-bit");
static_assert(std::endian::native == std::endian::little, "the iconv wide encoding below is UTF-32LE");

namespace awString {

namespace {

constexpr const char* kWideCodeName = "UTF-32LE";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per direction and thread, opened on first use and closed when the thread ends.
// iconv descriptors keep shift state and must not be shared between threads.
class ThreadConverters {
public:
    ~ThreadConverters()
    {
        if (m_fromUTF8 != kNoConverter)
            iconv_close(m_fromUTF8);
        if (m_toUTF8 != kNoConverter)
            iconv_close(m_toUTF8);
    }

    iconv_t fromUTF8() { return ready(m_fromUTF8, kWideCodeName, "UTF-8"); }
    iconv_t toUTF8() { return ready(m_toUTF8, "UTF-8", kWideCodeName); }

private:
    static iconv_t ready(iconv_t& cd, const char* to, const char* from)
    {
        if (cd == kNoConverter)
            cd = iconv_open(to, from);
        if (cd != kNoConverter)
            iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return cd;
    }

    iconv_t m_fromUTF8 = kNoConverter;
    iconv_t m_toUTF8 = kNoConverter;
};

ThreadConverters& threadConverters()
{
    thread_local ThreadConverters converters;
    return converters;
}

std::uint32_t clampCount(std::size_t n)
{
    return n >= kWholeText ? kWholeText - 1 : static_cast<std::uint32_t>(n);
}

bool isScalarValue(wchar_t c)
{
    return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Decodes locale multibyte text byte-wise: a valid sequence gives its character, an undecodable
// byte gives '?' and advances one byte, a NUL stops. glibc's UTF-8 locale decodes sequences of
// values above 0x10FFFF; those count as undecodable too, so no such value enters a text.
// Produces at most maxCount characters; only counts when dest is null. valid (may be null)
// receives false when a byte was replaced.
std::size_t decodeMultibyteLeniently(const char* source, std::size_t length, wchar_t* dest,
                                     std::size_t maxCount, bool* valid)
{
    std::mbstate_t state{};
    std::size_t produced = 0;
    std::size_t pos = 0;
    bool clean = true;
    while (pos < length && produced < maxCount && source[pos] != '\0') {
        wchar_t c = 0;
        const std::size_t r = std::mbrtowc(&c, source + pos, length - pos, &state);
        if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2) || r == 0 ||
            !isScalarValue(c)) {
            state = std::mbstate_t{};
            c = L'?';
            pos += 1;
            clean = false;
        } else {
            pos += r;
        }
        if (dest)
            dest[produced] = c;
        ++produced;
    }
    if (valid)
        *valid = clean;
    return produced;
}

// The same over UTF-8, independent of the locale, so that UTF-8 input keeps its valid characters
// even when the process runs under a non-UTF-8 locale.
std::size_t decodeUTF8Leniently(const char* source, std::size_t length, wchar_t* dest,
                                std::size_t maxCount)
{
    const auto* p = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* end = p + length;
    std::size_t produced = 0;
    while (p < end && produced < maxCount && *p != 0) {
        wchar_t c = L'?';
        const std::size_t len = UTF8Impl::decodeOne(p, end, c);
        p += len ? len : 1;
        if (!len)
            c = L'?';
        if (dest)
            dest[produced] = c;
        ++produced;
    }
    return produced;
}

} // namespace

std::uint32_t MBStoWCS(const char* source, std::uint32_t sourceLength, wchar_t* dest,
                       std::uint32_t destCapacity, bool* report)
{
    if (report)
        *report = true;
    if (!source)
        return 0;
    const std::size_t byteLength = std::strlen(source);
    if (sourceLength != kWholeText && sourceLength < byteLength)
        return 0;

    bool valid = true;
    const std::size_t count = decodeMultibyteLeniently(source, byteLength, nullptr, SIZE_MAX, &valid);
    if (!valid && report)
        *report = false;
    if (!dest)
        return clampCount(count);
    if (count >= destCapacity)
        return 0;

    const std::size_t produced = decodeMultibyteLeniently(source, byteLength, dest, count, nullptr);
    for (std::size_t i = produced; i <= count; ++i)
        dest[i] = L'\0';
    return clampCount(produced);
}

std::uint32_t WCStoMBS(const wchar_t* source, std::uint32_t sourceLength, char* dest,
                       std::uint32_t destCapacity, bool* report)
{
    if (report)
        *report = true;
    if (!source)
        return 0;
    const std::size_t wideLength = std::wcslen(source);
    if (sourceLength != kWholeText && sourceLength < wideLength)
        return 0;

    // glibc's UTF-8 locale would write values above 0x10FFFF as invalid byte sequences: only
    // Unicode scalar values are convertible.
    bool valid = std::all_of(source, source + wideLength, isScalarValue);
    std::mbstate_t state{};
    const wchar_t* p = source;
    std::size_t count = valid ? std::wcsrtombs(nullptr, &p, 0, &state) : static_cast<std::size_t>(-1);
    valid = count != static_cast<std::size_t>(-1);
    if (!valid) {
        count = wideLength;   // one byte per character in the fallback below
        if (report)
            *report = false;
    }
    if (!dest)
        return clampCount(count);
    if (count >= destCapacity)
        return 0;

    if (valid) {
        state = std::mbstate_t{};
        p = source;
        const std::size_t done = std::wcsrtombs(dest, &p, destCapacity, &state);
        if (done != static_cast<std::size_t>(-1))
            return clampCount(done);
    }
    // Keep every position: a character whose form is a single byte stays, all others become '?'.
    for (std::size_t i = 0; i < wideLength; ++i) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t one{};
        const std::size_t r = std::wcrtomb(bytes, source[i], &one);
        dest[i] = r == 1 ? bytes[0] : '?';
    }
    dest[wideLength] = '\0';
    if (report)
        *report = false;
    return clampCount(wideLength);
}

std::uint32_t UTF8toWCS(const char* source, std::uint32_t sourceLength, wchar_t* dest,
                        std::uint32_t destCapacity, bool keepMark, bool* report)
{
    if (report)
        *report = false;
    if (!source)
        return 0;
    std::size_t length = sourceLength == kWholeText ? std::strlen(source) : sourceLength;
    if (length == 0) {
        if (dest && destCapacity > 0)
            dest[0] = L'\0';
        if (report)
            *report = true;
        return 0;
    }
    if (!keepMark && length >= 3 && std::memcmp(source, "\xEF\xBB\xBF", 3) == 0) {
        source += 3;
        length -= 3;
    }
    if (dest && destCapacity == 0)
        return 0;

    // Plain ASCII (names, numbers, most of every settings file) is its own code points: no
    // converter is needed, and start-up reads a great deal of it.
    if (std::all_of(source, source + length, [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; })) {
        const std::size_t count = dest ? std::min(length, static_cast<std::size_t>(destCapacity) - 1) : length;
        if (dest) {
            std::transform(source, source + count, dest, [](char c) { return static_cast<wchar_t>(c); });
            dest[count] = L'\0';
        }
        if (report)
            *report = count == length;
        return clampCount(count);
    }

    iconv_t cd = threadConverters().fromUTF8();
    if (cd == kNoConverter)
        return 0;

    char* in = const_cast<char*>(source);
    std::size_t inLeft = length;
    std::size_t produced = 0;
    bool converted = true;
    if (dest) {
        // One slot stays free for the terminating NUL.
        char* out = reinterpret_cast<char*>(dest);
        std::size_t outLeft = (static_cast<std::size_t>(destCapacity) - 1) * sizeof(wchar_t);
        converted = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
        produced = (reinterpret_cast<wchar_t*>(out) - dest);
    } else {
        // Measure through a small scratch buffer instead of one sized for the whole text.
        wchar_t scratch[512];
        for (;;) {
            char* out = reinterpret_cast<char*>(scratch);
            std::size_t outLeft = sizeof(scratch);
            const std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
            produced += reinterpret_cast<wchar_t*>(out) - scratch;
            if (r != static_cast<std::size_t>(-1))
                break;
            if (errno != E2BIG) {
                converted = false;
                break;
            }
        }
    }

    if (!converted) {
        // Invalid or truncated input, or no room: decode leniently with '?' per bad byte.
        const std::size_t maxCount = dest ? destCapacity - 1 : length;
        produced = decodeUTF8Leniently(source, length, dest, maxCount);
    } else if (report) {
        *report = true;
    }
    if (dest)
        dest[produced] = L'\0';
    return clampCount(produced);
}

std::uint32_t WCStoUTF8(const wchar_t* source, std::uint32_t sourceLength, char* dest,
                        std::uint32_t destCapacity, bool* report)
{
    if (report)
        *report = false;
    if (!source)
        return 0;
    const std::size_t length = sourceLength == kWholeText ? std::wcslen(source) : sourceLength;
    if (length == 0) {
        if (dest && destCapacity > 0)
            dest[0] = '\0';
        if (report)
            *report = true;
        return 0;
    }
    if (dest && destCapacity == 0)
        return 0;

    iconv_t cd = threadConverters().toUTF8();
    if (cd == kNoConverter)
        return 0;

    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(source));
    std::size_t inLeft = length * sizeof(wchar_t);
    std::size_t produced = 0;
    if (dest) {
        char* out = dest;
        std::size_t outLeft = static_cast<std::size_t>(destCapacity) - 1;   // room for the NUL
        const std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            dest[0] = '\0';
            return 0;
        }
        produced = static_cast<std::size_t>(out - dest);
        dest[produced] = '\0';
    } else {
        char scratch[2048];
        for (;;) {
            char* out = scratch;
            std::size_t outLeft = sizeof(scratch);
            const std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
            produced += static_cast<std::size_t>(out - scratch);
            if (r != static_cast<std::size_t>(-1))
                break;
            if (errno != E2BIG)
                return 0;
        }
    }
    if (report)
        *report = produced != 0;
    return clampCount(produced);
}

} // namespace awString
