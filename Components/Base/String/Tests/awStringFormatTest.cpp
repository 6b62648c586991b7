/*
 * Checks the printf-style formatters, the retry loop that sizes their buffers, the process locale
 * set-up and the cut identifier. AL_vsnprintf and AL_vswprintf return -1 both for a full buffer
 * and for text they cannot convert, and errno tells the two apart: EOVERFLOW means a larger buffer
 * may help. formatWithRetries depends on that code to decide whether to try again, so the tests
 * clear errno before the calls whose error they examine.
 */
#include "awStringFormat.h"
#include "awStringFormatImpl.h"
#include "awStringCutIdentifier.h"
#include "awStringLocale.h"
#include "awStringTestLocale.h"
#include "awTestScopedEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The formatters take a va_list, so this helper and wideFormat turn a variable argument list into
// one.
int narrowFormat(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = AL_vsnprintf(buffer, size, format, args);
    va_end(args);
    return r;
}

int wideFormat(wchar_t* buffer, std::size_t size, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = AL_vswprintf(buffer, size, format, args);
    va_end(args);
    return r;
}

} // namespace

TEST(Format, NarrowBufferBoundary)
{
    char buffer[8];
    errno = 0;
    // 7 characters and their NUL would just fill the 8, yet the result is refused; 6 is the
    // longest accepted.
    EXPECT_EQ(narrowFormat(buffer, 8, "%s", "1234567"), -1);   // must fit in size - 2
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_EQ(narrowFormat(buffer, 8, "%s", "123456"), 6);
    EXPECT_STREQ(buffer, "123456");
    EXPECT_EQ(narrowFormat(buffer, 8, "%d", 42), 2);
    // An empty result is a success of length 0 here, though formatWithRetries reports it as a
    // failure.
    EXPECT_EQ(narrowFormat(buffer, 8, "%s", ""), 0);

    // A formatter failure is not an overflow, so no caller grows its buffer for it.
    const wchar_t invalid[] = {wchar_t(0x110000), 0};
    errno = 0;
    EXPECT_EQ(narrowFormat(buffer, 8, "%ls", invalid), -1);
    EXPECT_NE(errno, EOVERFLOW);
}

TEST(Format, WideBufferBoundaryAndFailures)
{
    wchar_t buffer[8];
    errno = 0;
    EXPECT_EQ(wideFormat(buffer, 8, L"%s", "1234567"), -1);
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_EQ(wideFormat(buffer, 8, L"%s", "123456"), 6);
    EXPECT_EQ(std::wstring(buffer), L"123456");
    // Characters, not bytes, count against the size.
    EXPECT_EQ(wideFormat(buffer, 8, L"%S", L"\u00E9\u20AC\U0001D11E"), 3);
    // These 3 characters take 2 + 3 + 4 = 9 bytes in UTF-8, which would not fit if bytes were
    // counted.
    EXPECT_EQ(std::wstring(buffer), L"\u00E9\u20AC\U0001D11E");
    EXPECT_EQ(wideFormat(buffer, 8, L"%.2f|%c", 1.5, 'x'), 6);
    EXPECT_EQ(std::wstring(buffer), L"1.50|x");

    const struct {
        const char* name;
        const wchar_t* format;
        const char* narrowArg;
    } failures[] = {
        {"narrow argument is not UTF-8", L"%s", "\xFF"},
        {"format is not a Unicode text", L"\xD800%s", "x"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        errno = 0;
        EXPECT_EQ(wideFormat(buffer, 8, f.format, f.narrowArg), -1);
        EXPECT_NE(errno, EOVERFLOW);
    }
    EXPECT_EQ(wideFormat(nullptr, 8, L"x"), -1);
    EXPECT_EQ(wideFormat(buffer, 0, L"x"), -1);
}

// The buffer loop behind every format call: it grows only on overflow, and never past 1 MB.
TEST(Format, RetriesOnlyOverflowsUpToTheCap)
{
    using awString::FormatImpl::formatWithRetries;
    using awString::FormatImpl::kMaxBufferBytes;
    std::vector<std::size_t> sizes;

    // A result that needs 3000 characters: each overflow grows the buffer until it fits.
    std::string text = "old";
    EXPECT_TRUE(formatWithRetries(text, 256, [&](char* buffer, std::size_t size) {
        sizes.push_back(size);
        // 3000 characters plus the 2 places the formatters hold back need a size of 3002, so 256,
        // 1280 and 2560 overflow and 5120 succeeds.
        if (size < 3002) {
            errno = EOVERFLOW;
            return -1;
        }
        std::memset(buffer, 'x', 3000);
        buffer[3000] = '\0';
        return 3000;
    }));
    EXPECT_EQ(text, std::string(3000, 'x'));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 1280, 2560, 5120}));

    // Failures that are not overflows, and empty results, are final after one attempt.
    for (int error : {EILSEQ, EINVAL, 0}) {
        SCOPED_TRACE(error);
        sizes.clear();
        EXPECT_FALSE(formatWithRetries(text, 256, [&](char*, std::size_t size) {
            sizes.push_back(size);
            errno = error;
            return error == 0 ? 0 : -1;
        }));
        EXPECT_EQ(sizes.size(), 1u);
        EXPECT_EQ(text, std::string(3000, 'x'));
    }

    // A result that never fits stops at the cap: 1 MB of characters of either width.
    sizes.clear();
    std::wstring wide = L"old";
    EXPECT_FALSE(formatWithRetries(wide, 0, [&](wchar_t*, std::size_t size) {
        sizes.push_back(size);
        errno = EOVERFLOW;
        return -1;
    }));
    EXPECT_EQ(wide, L"old");
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), 2u);
    // The cap is divided by the character size, so wide text gets a quarter as many characters
    // where wchar_t has 4 bytes.
    EXPECT_EQ(sizes.back(), kMaxBufferBytes / sizeof(wchar_t));
    // So few attempts require the size to grow by multiplying; fixed steps of 1024 would need
    // hundreds.
    EXPECT_LT(sizes.size(), 20u);
}

TEST(Format, WideFormattingLeavesOtherThreadsLocaleAlone)
{
    ScopedTestLocale locale("C");
    ASSERT_TRUE(locale.ok());
    // Copied at once, because a later nl_langinfo or setlocale call may overwrite the returned
    // text.
    const std::string before = nl_langinfo(CODESET);
    std::wstring result;
    std::thread worker([&] {
        wchar_t buffer[32];
        if (wideFormat(buffer, 32, L"%S|%s", L"\u00E9", "\xE2\x82\xAC") > 0)
            result = buffer;
    });
    // The join comes before result is read, so the two threads do not touch it at the same time.
    worker.join();
    EXPECT_EQ(result, L"\u00E9|\u20AC");
    wchar_t buffer[32];
    EXPECT_EQ(wideFormat(buffer, 32, L"%S", L"\u00E9"), 1);
    EXPECT_EQ(std::string(nl_langinfo(CODESET)), before);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

TEST(Locale, SetUpProcessLocaleMakesTheCharacterTypeUTF8)
{
    ScopedTestLocale restore("C");
    bool utf8 = false;
    {
        // LC_ALL overrides the other locale variables, so the environment asks for plain C and the
        // UTF-8 character type must come from the function itself.
        awTest::ScopedEnv all("LC_ALL", "C");
        utf8 = awString::setUpProcessLocale();
    }

    EXPECT_TRUE(utf8);
    const std::string codeset = nl_langinfo(CODESET);
    EXPECT_EQ(codeset, "UTF-8");
    // Number formatting stays in the C locale, which keeps the decimal point a full stop.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(CutIdentifier, TwelveDigitsOfADate)
{
    // Fatal on failure, since the loop and the substr calls below rely on there being 12
    // characters.
    ASSERT_EQ(std::strlen(gCutIdentifier), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(gCutIdentifier[i] >= '0' && gCutIdentifier[i] <= '9') << gCutIdentifier;
    const std::string id(gCutIdentifier);
    const int year = std::stoi(id.substr(0, 4));
    const int month = std::stoi(id.substr(4, 2));
    const int day = std::stoi(id.substr(6, 2));
    const int hour = std::stoi(id.substr(8, 2));
    const int minute = std::stoi(id.substr(10, 2));
    EXPECT_GE(year, 2020);
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_TRUE(day >= 1 && day <= 31);
    EXPECT_TRUE(hour >= 0 && hour <= 23);
    EXPECT_TRUE(minute >= 0 && minute <= 59);
}
