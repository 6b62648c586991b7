#include "awStringEncoding.h"
#include "awStringTestLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using awString::kWholeText;

TEST(Encoding, MeasureThenConvert)
{
    for (const char* localeName : kTestLocales) {
        SCOPED_TRACE(localeName);
        ScopedTestLocale locale(localeName);
        const char* utf8 = "a\xC3\xA9\xF0\x9D\x84\x9E";
        const wchar_t* text = L"a\u00E9\U0001D11E";

        bool report = false;
        ASSERT_EQ(awString::UTF8toWCS(utf8, kWholeText, nullptr, 0, false, &report), 3u);
        EXPECT_TRUE(report);
        wchar_t w[4];
        ASSERT_EQ(awString::UTF8toWCS(utf8, kWholeText, w, 4, false, &report), 3u);
        EXPECT_EQ(std::wstring(w), text);

        // An explicit length converts exactly that many bytes.
        EXPECT_EQ(awString::UTF8toWCS(utf8, 3, w, 4, false, &report), 2u);
        EXPECT_EQ(std::wstring(w), L"a\u00E9");

        ASSERT_EQ(awString::WCStoUTF8(text, kWholeText, nullptr, 0, &report), 7u);
        EXPECT_TRUE(report);
        char n[8];
        ASSERT_EQ(awString::WCStoUTF8(text, kWholeText, n, 8, &report), 7u);
        EXPECT_STREQ(n, utf8);
        EXPECT_EQ(awString::WCStoUTF8(text, 2, n, 8, &report), 3u);
        EXPECT_STREQ(n, "a\xC3\xA9");

        // Empty input converts to nothing, losslessly.
        report = false;
        EXPECT_EQ(awString::UTF8toWCS("", kWholeText, nullptr, 0, false, &report), 0u);
        EXPECT_TRUE(report);
        report = false;
        EXPECT_EQ(awString::WCStoUTF8(L"abc", 0, nullptr, 0, &report), 0u);
        EXPECT_TRUE(report);
        report = true;
        EXPECT_EQ(awString::UTF8toWCS(nullptr, kWholeText, nullptr, 0, false, &report), 0u);
        EXPECT_FALSE(report);
        EXPECT_EQ(awString::WCStoUTF8(nullptr, kWholeText, nullptr, 0, nullptr), 0u);
    }
}

TEST(Encoding, SmallDestinations)
{
    bool report = true;
    // UTF-8 to wide keeps what fits and reports the loss.
    wchar_t w[3];
    EXPECT_EQ(awString::UTF8toWCS("abcdef", kWholeText, w, 3, false, &report), 2u);
    EXPECT_EQ(std::wstring(w), L"ab");
    EXPECT_FALSE(report);
    EXPECT_EQ(awString::UTF8toWCS("abc", kWholeText, w, 0, false, &report), 0u);

    // Wide to UTF-8 gives nothing when the bytes do not fit with their NUL.
    char n[4];
    report = true;
    EXPECT_EQ(awString::WCStoUTF8(L"abcd", kWholeText, n, 4, &report), 0u);
    EXPECT_FALSE(report);
    EXPECT_EQ(awString::WCStoUTF8(L"abc", kWholeText, n, 4, &report), 3u);
    EXPECT_TRUE(report);

    // The locale conversions refuse a count that does not fit below the capacity.
    ScopedTestLocale locale("C.UTF-8");
    EXPECT_EQ(awString::MBStoWCS("abc", kWholeText, w, 3, &report), 0u);
    EXPECT_EQ(awString::MBStoWCS("ab", kWholeText, w, 3, &report), 2u);
    EXPECT_EQ(std::wstring(w), L"ab");
    EXPECT_EQ(awString::WCStoMBS(L"\u00E9\u00E9", kWholeText, n, 4, &report), 0u);
    EXPECT_EQ(awString::WCStoMBS(L"\u00E9", kWholeText, n, 4, &report), 2u);
    EXPECT_STREQ(n, "\xC3\xA9");
}

TEST(Encoding, LocaleConversionsTakeWholeTexts)
{
    ScopedTestLocale locale("C.UTF-8");
    bool report = false;
    // The source length must cover the whole NUL-terminated text.
    EXPECT_EQ(awString::MBStoWCS("abc", 2, nullptr, 0, &report), 0u);
    EXPECT_EQ(awString::MBStoWCS("abc", 3, nullptr, 0, &report), 3u);
    EXPECT_EQ(awString::MBStoWCS("abc", 10, nullptr, 0, &report), 3u);
    EXPECT_EQ(awString::WCStoMBS(L"abc", 2, nullptr, 0, &report), 0u);
    EXPECT_EQ(awString::WCStoMBS(L"abc", kWholeText, nullptr, 0, &report), 3u);
    EXPECT_EQ(awString::MBStoWCS(nullptr, kWholeText, nullptr, 0, &report), 0u);
    EXPECT_EQ(awString::WCStoMBS(nullptr, kWholeText, nullptr, 0, &report), 0u);

    // Undecodable bytes: one '?' per byte, counted the same way as converted.
    const char* bad = "a\xFF\xC3";
    EXPECT_EQ(awString::MBStoWCS(bad, kWholeText, nullptr, 0, &report), 3u);
    EXPECT_FALSE(report);
    wchar_t w[8];
    report = true;
    EXPECT_EQ(awString::MBStoWCS(bad, kWholeText, w, 8, &report), 3u);
    EXPECT_EQ(std::wstring(w), L"a??");
    EXPECT_FALSE(report);

    // The UTF-8 locale would decode a value above 0x10FFFF; it is refused byte by byte.
    report = true;
    EXPECT_EQ(awString::MBStoWCS("\xF4\x90\x80\x80z", kWholeText, w, 8, &report), 5u);
    EXPECT_EQ(std::wstring(w), L"????z");
    EXPECT_FALSE(report);

    // Wide text that cannot be converted as a whole: one byte per character.
    const wchar_t unconvertible[] = {L'x', 0x00E9, 0x110000, L'y', 0};
    EXPECT_EQ(awString::WCStoMBS(unconvertible, kWholeText, nullptr, 0, &report), 4u);
    char n[8];
    report = true;
    EXPECT_EQ(awString::WCStoMBS(unconvertible, kWholeText, n, 8, &report), 4u);
    EXPECT_STREQ(n, "x??y");
    EXPECT_FALSE(report);
}

TEST(Encoding, AsciiTextConvertsByteForByte)
{
    const std::string longText(1500, 'x'); // past the measuring pass's scratch buffer
    struct Case {
        std::string bytes;
        std::uint32_t capacity; // 0: measure only
        std::wstring expected;
        bool lossless;
    };
    const Case cases[] = {
        {"name=\"Pencil 2B\" size=\"0.25\"", 64, L"name=\"Pencil 2B\" size=\"0.25\"", true},
        {std::string("a\0b", 3), 8, std::wstring(L"a\0b", 3), true},
        {"\xEF\xBB\xBF" "abc", 8, L"abc", true}, // the byte-order mark goes
        {"abc", 4, L"abc", true},                 // exactly fits with its NUL
        {"abcd", 4, L"abc", false},               // one short: what fits, reported
        {longText, 0, std::wstring(1500, L'x'), true},
        // A character past ASCII at the end still goes through the converter.
        {"abc\xC3\xA9", 8, L"abc\u00E9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        bool report = !c.lossless;
        const auto length = static_cast<std::uint32_t>(c.bytes.size());
        if (c.capacity == 0) {
            EXPECT_EQ(awString::UTF8toWCS(c.bytes.data(), length, nullptr, 0, false, &report), c.expected.size());
            EXPECT_EQ(report, c.lossless);
            continue;
        }
        std::wstring out(c.capacity, L'#');
        const std::uint32_t count = awString::UTF8toWCS(c.bytes.data(), length, out.data(), c.capacity, false, &report);
        EXPECT_EQ(out.substr(0, count), c.expected);
        EXPECT_EQ(out[count], L'\0');
        EXPECT_EQ(report, c.lossless);
    }
}
