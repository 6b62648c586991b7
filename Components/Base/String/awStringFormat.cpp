#include "awStringFormat.h"

#include "awStringEncoding.h"
#include "awStringUTF8Impl.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>

namespace {

// A UTF-8 character-type locale for wide formatting, made once and shared: a locale_t may be
// installed in several threads at a time. Null when the system has none, and then the thread's
// own locale is used.
locale_t utf8CharacterTypeLocale()
{
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))
                return l;
        }
        return static_cast<locale_t>(0);
    }();
    return loc;
}

// Installs a locale for the calling thread only and restores the previous one.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(locale_t loc) : m_previous(loc ? uselocale(loc) : static_cast<locale_t>(0)) {}
    ~ThreadLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t m_previous;
};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

} // namespace

extern "C" int AL_vsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args)
{
    if (!buffer || size == 0 || !format) {
        errno = EINVAL;
        return -1;
    }
    const int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) {
        // A formatter failure (unconvertible wide argument, result beyond INT_MAX) is final:
        // keep EOVERFLOW for results that a larger buffer would hold.
        if (errno == EOVERFLOW)
            errno = EINVAL;
        return -1;
    }
    if (static_cast<std::size_t>(n) >= size - 1) {
        errno = EOVERFLOW;
        return -1;
    }
    return n;
}

extern "C" int AL_vswprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args)
{
    if (!buffer || size == 0 || !format) {
        errno = EINVAL;
        return -1;
    }

    // The narrow printf does the formatting: the wide format goes to UTF-8 first.
    bool ok = false;
    const std::uint32_t formatBytes = awString::WCStoUTF8(format, awString::kWholeText, nullptr, 0, &ok);
    if (!ok) {
        errno = EILSEQ;
        return -1;
    }
    std::string utf8Format(formatBytes, '\0');
    if (formatBytes != 0 &&
        awString::WCStoUTF8(format, awString::kWholeText, utf8Format.data(), formatBytes + 1, &ok) != formatBytes) {
        errno = EILSEQ;
        return -1;
    }

    char* formatted = nullptr;
    int formattedBytes;
    {
        // "%S" arguments are converted by the thread's character-type locale: make it UTF-8 for
        // this thread only, so other threads never see the change.
        ThreadLocaleScope scope(utf8CharacterTypeLocale());
        formattedBytes = vasprintf(&formatted, utf8Format.c_str(), args);
    }
    if (formattedBytes < 0) {
        errno = errno == EOVERFLOW ? EINVAL : errno;
        return -1;
    }
    std::unique_ptr<char, FreeDeleter> owner(formatted);

    // Decode up to the first NUL. The whole result is counted so that an overflow is told apart
    // from a decoding failure.
    const auto* p = reinterpret_cast<const unsigned char*>(formatted);
    const unsigned char* end = p + formattedBytes;
    std::size_t count = 0;
    while (p < end && *p != 0) {
        wchar_t c = 0;
        const std::size_t len = awString::UTF8Impl::decodeOne(p, end, c);
        if (len == 0) {
            errno = EILSEQ;
            return -1;
        }
        if (count < size)
            buffer[count] = c;
        ++count;
        p += len;
    }
    // The text must fit in size - 2 characters, as for AL_vsnprintf.
    if (count >= size - 1) {
        buffer[size - 1] = L'\0';
        errno = EOVERFLOW;
        return -1;
    }
    buffer[count] = L'\0';
    return static_cast<int>(count);
}
