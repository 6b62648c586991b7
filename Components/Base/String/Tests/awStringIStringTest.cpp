/*
 * Pins down the behaviour of the wide string type: conversion to and from UTF-8 and the locale
 * encoding, the cached narrow copy, formatting, searching, editing, copying, moving and comparing.
 * Tests that depend on the locale hold a ScopedTestLocale, which sets the process locale and puts
 * the old one back when the scope ends. Conversions hand back a success flag through a pointer,
 * and many checks first set that flag to the wrong answer, so that a call which never writes it
 * fails. Texts are compared through one helper that keeps the full length.
 */
#include "awStringIString.h"
#include "awStringTestLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

using awString::IString;

namespace {

// Passing the length keeps characters after an embedded NUL in the comparison; the pointer alone
// would stop at the first one.
std::wstring wide(const IString& s)
{
    return std::wstring(s.asWChar(), s.length());
}

} // namespace

// The conversion table of the text type, run once per process locale: UTF-8 conversions and
// wide formatting must not depend on it.
TEST(IString, ConversionTableUnderCAndUTF8Locales)
{
    // Decoding and encoding are switched on separately because some rows do not round trip: EF BB
    // BF followed by abc decodes to abc, but encoding abc does not bring the mark back.
    struct Case {
        const char* name;
        std::string utf8;        // narrow side
        std::wstring text;       // wide side
        bool decode;             // utf8 -> text is checked
        bool encode;             // text -> utf8 is checked
        bool report;             // expected report of each checked direction
    };
    // Literals are split after some hex escapes because a following a, b or c would be read as
    // further hex digits. On decoding, each undecodable byte gives its own question mark, so the
    // two bytes left of the truncated sequence give two and the encoded surrogate gives three. On
    // encoding, one bad character makes the whole result empty.
    const Case cases[] = {
        {"BMP and astral characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", L"\u00E9\u20AC\U0001D11E",
         true, true, true},
        {"ASCII", "plain text", L"plain text", true, true, true},
        {"byte order mark dropped", "\xEF\xBB\xBF" "abc", L"abc", true, false, true},
        {"invalid byte becomes ?", "a\xFF" "b", L"a?b", true, false, false},
        {"truncated sequence", "x\xE2\x82", L"x??", true, false, false},
        {"encoded surrogate rejected", "\xED\xA0\x80", L"???", true, false, false},
        {"valid characters kept around an invalid byte", "\xC3\xA9\xFF", L"\u00E9?", true, false, false},
        {"value above 0x10FFFF", "", std::wstring(L"a") + wchar_t(0x110000), false, true, false},
        {"lone surrogate", "", std::wstring(1, wchar_t(0xD800)), false, true, false},
    };

    for (const char* localeName : kTestLocales) {
        SCOPED_TRACE(localeName);
        ScopedTestLocale locale(localeName);
        // When setlocale fails the old locale stays in force, so going on would test the wrong
        // one.
        ASSERT_TRUE(locale.ok());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.decode) {
                // Starts as the opposite of the expected value, so the check below passes only if
                // the conversion writes the flag.
                bool report = !c.report;
                IString s(c.utf8.c_str(), awString::eUTF8, &report);
                EXPECT_EQ(wide(s), c.text);
                EXPECT_EQ(report, c.report);

                // The same input goes through assign as well, since construction and assignment
                // must agree on both text and report.
                report = !c.report;
                IString t;
                t.assign(awString::CString(c.utf8.c_str()), awString::eUTF8, &report);
                EXPECT_EQ(wide(t), c.text);
                EXPECT_EQ(report, c.report);
            }
            if (c.encode) {
                // Rows that fail to encode expect an empty string and not question marks;
                // substitution belongs to the locale encoding.
                IString s(c.text.c_str());
                bool report = !c.report;
                EXPECT_EQ(std::string(s.asUTF8(&report)), c.utf8);
                EXPECT_EQ(report, c.report);
            }
        }

        // The byte order mark stays when asked for.
        wchar_t kept[8] = {};
        bool report = false;
        // The count is in wide characters without the terminator: the mark, a and b make 3,
        // although the input has five bytes.
        EXPECT_EQ(awString::UTF8toWCS("\xEF\xBB\xBF" "ab", awString::kWholeText, kept, 8, true, &report), 3u);
        EXPECT_EQ(std::wstring(kept), L"\uFEFFab");
        EXPECT_TRUE(report);

        IString formatted;
        // %S takes wide text and %s takes UTF-8 bytes. The result counts characters: 4 + 1 + 2 + 1
        // + 5 = 13, with the two-byte \xC3\xAF counting once.
        EXPECT_EQ(formatted.format(L"%S-%d-%s", L"wide", 42, "na\xC3\xAFve"), 13);
        EXPECT_EQ(wide(formatted), L"wide-42-na\u00EFve");
    }
}

TEST(IString, LocaleEncodingFallsBackToQuestionMarks)
{
    {
        ScopedTestLocale locale("C");
        ASSERT_TRUE(locale.ok());
        IString s(L"a\u00E9\u20AC");
        bool report = true;
        // Under the C locale neither non-ASCII character has a form, so each becomes one question
        // mark, and the report turns false although a usable text is returned.
        EXPECT_STREQ(s.asMultibyte(awString::eMultibyte, &report), "a??");
        EXPECT_FALSE(report);

        // Locale bytes that do not decode become '?' one byte at a time.
        IString t("x\xC3\xA9", awString::eMultibyte, &report);
        EXPECT_EQ(wide(t), L"x??");
        EXPECT_FALSE(report);
    }
    {
        ScopedTestLocale locale("C.UTF-8");
        ASSERT_TRUE(locale.ok());
        bool report = false;
        IString ok(L"a\u00E9");
        EXPECT_STREQ(ok.asMultibyte(awString::eMultibyte, &report), "a\xC3\xA9");
        EXPECT_TRUE(report);

        // When the text cannot be converted as a whole, every character becomes one byte and
        // every character whose form is not a single byte becomes '?'.
        IString bad(std::wstring(L"a\u00E9").append(1, wchar_t(0x110000)).c_str());
        report = true;
        // U+00E9 alone would convert under this locale, as shown above, but the bad last character
        // forces the one-byte-per-character path, where its two-byte form is not allowed.
        EXPECT_STREQ(bad.asMultibyte(awString::eMultibyte, &report), "a??");
        EXPECT_FALSE(report);

        IString back("a\xC3\xA9", awString::eMultibyte, &report);
        EXPECT_EQ(wide(back), L"a\u00E9");
        EXPECT_TRUE(report);
    }
}

// The narrow copy is cached, so each kind of edit is followed by a read that would show stale
// bytes if that edit did not drop the cache.
TEST(IString, NarrowCopyFollowsEveryChange)
{
    ScopedTestLocale locale("C.UTF-8");
    IString s(L"abc");
    EXPECT_STREQ(s.asMultibyte(), "abc");

    s.append(L'd');
    EXPECT_STREQ(s.asMultibyte(), "abcd");
    // The write happens through the returned reference after at() has finished, so handing out the
    // reference must already make the cached copy invalid.
    s.at(0) = L'X';
    EXPECT_STREQ(s.asMultibyte(), "Xbcd");
    s[1] = L'Y';
    EXPECT_STREQ(s.asUTF8(), "XYcd");
    s.erase(0, 1);
    EXPECT_STREQ(s.asUTF8(), "Ycd");
    ASSERT_EQ(s.format(L"n=%d", 7), 3);
    EXPECT_STREQ(s.asMultibyte(), "n=7");
    s.toUpperCase();
    EXPECT_STREQ(s.asMultibyte(), "N=7");
    s.assign(L"\u00E9");
    EXPECT_STREQ(s.asMultibyte(), "\xC3\xA9");

    // Switching encodings rebuilds the copy; the report reflects the latest conversion.
    s.append(wchar_t(0x110000));
    bool report = true;
    // U+00E9 followed by an invalid character cannot become UTF-8 as a whole, so the text is empty
    // and the store size below is 1, for the terminator alone.
    EXPECT_STREQ(s.asUTF8(&report), "");
    EXPECT_FALSE(report);
    EXPECT_EQ(s.asMultibyteStoreSize(awString::eUTF8), 1u);
    // The same two characters now go through the locale encoding, which substitutes one byte for
    // each instead of giving up.
    EXPECT_STREQ(s.asMultibyte(awString::eMultibyte, &report), "??");
    EXPECT_FALSE(report);
    // Erasing from position 1 to the end removes the invalid character, after which the conversion
    // must succeed again and the report must turn back to true.
    s.erase(1);
    EXPECT_STREQ(s.asUTF8(&report), "\xC3\xA9");
    EXPECT_TRUE(report);
}

TEST(IString, ReportAfterUnreportedConversionConvertsAgain)
{
    ScopedTestLocale locale("C");
    IString s(L"\u00E9");
    EXPECT_STREQ(s.asMultibyte(), "?");          // no report asked: status stays undetermined
    bool report = true;
    // The cached question mark does not say whether it was in the text or stands for a lost
    // character, so the flag has to be worked out now.
    EXPECT_STREQ(s.asMultibyte(awString::eMultibyte, &report), "?");
    EXPECT_FALSE(report);
    report = true;
    EXPECT_STREQ(s.asMultibyte(awString::eMultibyte, &report), "?");   // from the cache now
    EXPECT_FALSE(report);

    IString empty;
    // An empty text counts as a successful conversion, and its store size still includes the
    // terminator.
    report = false;
    EXPECT_STREQ(empty.asMultibyte(awString::eMultibyte, &report), "");
    EXPECT_TRUE(report);
    EXPECT_EQ(empty.asMultibyteStoreSize(), 1u);
}

TEST(IString, CopiesOfWideAndNarrowText)
{
    ScopedTestLocale locale("C.UTF-8");
    IString s(L"h\u00E9");
    // The caller owns the returned buffers and releases them with std::free, not delete.
    wchar_t* w = s.copyAsWChar();
    EXPECT_EQ(std::wstring(w), L"h\u00E9");
    std::free(w);

    bool report = false;
    char* n = s.copyAsMultibyte(awString::eUTF8, &report);
    EXPECT_STREQ(n, "h\xC3\xA9");
    EXPECT_TRUE(report);
    std::free(n);
    // One byte for h, two for U+00E9 and one for the terminator make 4.
    EXPECT_EQ(s.asMultibyteStoreSize(awString::eUTF8), 4u);
}

// After each kind of failure the old text must still be there, so a caller may ignore a -1 without
// losing what the string held.
TEST(IString, FormatFailureKeepsText)
{
    IString s(L"keep");
    EXPECT_EQ(s.format(L"%s", ""), -1);                 // an empty result is a failure
    EXPECT_EQ(wide(s), L"keep");
    EXPECT_EQ(s.format(L"%s", "bad \xFF utf-8"), -1);   // result is not valid UTF-8
    EXPECT_EQ(wide(s), L"keep");
    EXPECT_EQ(s.format(L"%S", std::wstring(1, wchar_t(0x110000)).c_str()), -1);
    EXPECT_EQ(wide(s), L"keep");
    EXPECT_EQ(s.format(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(wide(s), L"keep");
    // Beyond the 1 MB buffer cap the result is refused rather than allocated without limit.
    EXPECT_EQ(s.format(L"%*d", 2000000, 1), -1);
    EXPECT_EQ(wide(s), L"keep");
}

TEST(IString, FormatGrowsPastTheInitialBuffer)
{
    IString s;
    const std::wstring longText(5000, L'x');
    // 5000 characters plus the two brackets give 5002, far past the first buffer, so this result
    // needs at least one retry.
    ASSERT_EQ(s.format(L"[%S]", longText.c_str()), 5002);
    EXPECT_EQ(wide(s), L"[" + longText + L"]");

    // 255 characters do not fit the first 256-character buffer (room for size - 2 only).
    ASSERT_EQ(s.format(L"%*d", 255, 5), 255);
    // The number is right-aligned in 255 columns, so its single digit lands at index 254; a
    // cut-off result would lose it.
    EXPECT_EQ(s.at(254), L'5');

    IString narrowFormat;
    // A narrow format also returns wide characters, not bytes: the input word takes five bytes but
    // four characters, and =3 adds two.
    ASSERT_EQ(narrowFormat.format("%s=%d", "caf\xC3\xA9", 3), 6);
    EXPECT_EQ(wide(narrowFormat), L"caf\u00E9=3");

    IString fmt(L"<%d>");
    ASSERT_EQ(s.format(&fmt, 12), 4);
    EXPECT_EQ(wide(s), L"<12>");
    // The format may be the string being replaced.
    ASSERT_EQ(fmt.format(&fmt, 3), 3);
    // The format has to be read in full before the text is replaced; otherwise the string would
    // overwrite its own format.
    EXPECT_EQ(wide(fmt), L"<3>");
}

// stripSpaces and strip trim only the front, and rstripSpaces only the back, so each expected text
// keeps its other end untouched.
TEST(IString, StripFunctions)
{
    IString s(L"  a  ");
    s.stripSpaces();
    EXPECT_EQ(wide(s), L"a  ");
    IString t(L"  a  ");
    t.rstripSpaces();
    EXPECT_EQ(wide(t), L"  a");
    IString u(L"xxaxx");
    u.strip(L'x');
    EXPECT_EQ(wide(u), L"axx");
    IString all(L" \t\r\n");
    all.stripSpaces();
    EXPECT_TRUE(all.isEmpty());
    IString none;
    // Chaining on a string that never held text checks that each call copes with empty input and
    // returns the string itself.
    none.rstripSpaces().stripSpaces().strip(L'x');
    EXPECT_TRUE(none.isEmpty());
}

TEST(IString, FindAndRfind)
{
    const IString s(L"abcabc");
    EXPECT_EQ(s.find(L"bc"), 1u);
    // The start position is included in the search: from index 2 the match at 1 is behind, so the
    // next one at 4 is found.
    EXPECT_EQ(s.find(L"bc", 2), 4u);
    EXPECT_EQ(s.find(IString(L"c"), 3), 5u);
    EXPECT_EQ(s.find(L'a', 1), 3u);
    EXPECT_EQ(s.find(L"zz"), IString::npos);
    EXPECT_EQ(s.find(L"a", 100), IString::npos);
    EXPECT_EQ(s.rfind(L"bc"), 4u);
    // For rfind the start limits where a match may begin. Matches begin at 1 and 4, and with a
    // limit of 3 only the one at 1 qualifies.
    EXPECT_EQ(s.rfind(L"bc", 3), 1u);
    EXPECT_EQ(s.rfind(L'a'), 3u);
    EXPECT_EQ(s.rfind(IString(L"abc"), 0), 0u);

    // An empty needle or an empty string finds nothing.
    EXPECT_EQ(s.find(L""), IString::npos);
    EXPECT_EQ(s.find(IString()), IString::npos);
    EXPECT_EQ(s.find(static_cast<const wchar_t*>(nullptr)), IString::npos);
    EXPECT_EQ(s.rfind(L""), IString::npos);
    EXPECT_EQ(IString().find(L"a"), IString::npos);
    EXPECT_EQ(IString().find(L'a'), IString::npos);
    EXPECT_EQ(IString().rfind(L'a'), IString::npos);
}

TEST(IString, EditingAndOutOfRangePositions)
{
    IString s(L"world");
    s.prepend(L' ').prepend(IString(L"hello"));
    EXPECT_EQ(wide(s), L"hello world");
    s.insert(5, L",");
    // A position equal to the length is still valid and appends; only larger ones are ignored.
    s.insert(s.length(), L'!');
    s.insert(0, IString(L">"));
    EXPECT_EQ(wide(s), L">hello, world!");
    s.replace(1, 5, L"goodbye");
    EXPECT_EQ(wide(s), L">goodbye, world!");
    s.replace(0, 1, IString(L""));
    EXPECT_EQ(wide(s), L"goodbye, world!");
    // The count is cut to what is left: 15 characters less the first 7 leaves 8 to remove, not
    // 100.
    s.remove(7, 100);
    EXPECT_EQ(wide(s), L"goodbye");
    EXPECT_EQ(wide(s.substr(4)), L"bye");
    EXPECT_EQ(wide(s.substr(0, 4)), L"good");
    // Starting exactly at the end gives an empty string, just like a start beyond it.
    EXPECT_EQ(wide(s.substr(7)), L"");

    // Positions beyond the end change nothing and give empty results instead of throwing.
    s.erase(8, 1);
    s.remove(100);
    s.insert(8, L"x");
    s.insert(9, L'x');
    s.replace(8, 1, L"x");
    EXPECT_EQ(wide(s), L"goodbye");
    EXPECT_TRUE(s.substr(8).isEmpty());
    IString empty;
    empty.erase(0, 5);
    EXPECT_TRUE(empty.isEmpty());

    // Null and empty arguments append nothing and still return the string, so the chain goes on to
    // the exclamation mark.
    s.append(static_cast<const wchar_t*>(nullptr)).append(L"").append(IString(L"!"));
    EXPECT_EQ(wide(s), L"goodbye!");
}

TEST(IString, CopyStopsAtEmbeddedNul)
{
    IString s(L"ab");
    s.append(L'\0').append(L'c');
    ASSERT_EQ(s.length(), 4u);
    EXPECT_STREQ(s.asUTF8(), "ab");   // the narrow copy is that of the NUL-terminated text
    EXPECT_EQ(s.asMultibyteStoreSize(awString::eUTF8), 3u);

    // Copying takes the text up to the first NUL, so a, b, NUL, c shrinks from 4 characters to 2.
    // Use a move where the whole text must survive.
    IString copy(s);
    EXPECT_EQ(copy.length(), 2u);
    EXPECT_EQ(wide(copy), L"ab");
    IString assigned;
    assigned = s;
    EXPECT_EQ(assigned.length(), 2u);

    // A move keeps the whole text and leaves a usable empty string behind.
    IString moved(std::move(s));
    EXPECT_EQ(moved.length(), 4u);
    EXPECT_TRUE(s.isEmpty());   // NOLINT(bugprone-use-after-move)
    s.append(L"again");
    EXPECT_EQ(wide(s), L"again");

    // Move assignment too leaves the source empty, not holding the target's old text.
    IString target(L"old");
    target = std::move(s);
    EXPECT_EQ(wide(target), L"again");
    EXPECT_TRUE(s.isEmpty());   // NOLINT(bugprone-use-after-move)
    s.append(L'x');
    EXPECT_EQ(wide(s), L"x");

    // Containers move strings when they grow; the move must not throw or truncate.
    static_assert(std::is_nothrow_move_constructible_v<IString>);
    static_assert(std::is_nothrow_move_assignable_v<IString>);
    // std::vector copies its elements when growing if their move constructor may throw, and a copy
    // would cut the four-character entry at index 20 down to two.
    std::vector<IString> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(moved);   // copies: 2 characters each
    many.push_back(std::move(moved));
    many.resize(100);
    EXPECT_EQ(many[20].length(), 4u);
    EXPECT_EQ(many[0].length(), 2u);
}

TEST(IString, ConstructionAndAssignment)
{
    EXPECT_TRUE(IString(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_EQ(wide(IString(L'q')), L"q");

    bool report = false;
    // A null pointer is treated as empty text, which converts successfully.
    IString fromNull(static_cast<const char*>(nullptr), awString::eUTF8, &report);
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_TRUE(report);

    IString s(L"text");
    s.assign(static_cast<const char*>(nullptr), awString::eUTF8, &report);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(report);

    s = L"abc";
    s = s;   // self-assignment keeps the text
    EXPECT_EQ(wide(s), L"abc");
    s.assign(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(s.isEmpty());

    // Every encoding value other than UTF-8 means the locale encoding.
    ScopedTestLocale locale("C");
    // Read as UTF-8 these two bytes would be one character; under the C locale they are two
    // undecodable bytes, which shows which path was taken.
    IString other("\xC3\xA9", static_cast<awString::Encoding>(7), &report);
    EXPECT_EQ(wide(other), L"??");
    EXPECT_FALSE(report);
}

TEST(IString, BaseQueries)
{
    IString empty;
    const awString::String& base = empty;
    EXPECT_TRUE(base.isEmpty());
    EXPECT_TRUE(base.isNull());
    // last() gives 0 both here and for a string of one character, so check isEmpty() before using
    // either index.
    EXPECT_EQ(base.first(), 0u);
    EXPECT_EQ(base.last(), 0u);

    IString s(L"abc");
    const awString::String& b = s;
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(b.last(), 2u);
    EXPECT_GE(s.reserve(100), 100u);
    EXPECT_GE(s.capacity(), 100u);
    EXPECT_GT(s.maxSize(), 100u);
    // Staying below npos keeps a real length or position from being mistaken for "not found".
    EXPECT_LT(s.maxSize(), IString::npos);
}

TEST(IString, CompareAndOperators)
{
    const IString abc(L"abc");
    const IString abcd(L"abcd");
    EXPECT_LT(abc.compare(abcd), 0);
    EXPECT_GT(abcd.compare(abc), 0);
    EXPECT_EQ(abc.compare(IString(L"abc")), 0);
    // The third characters decide, d against c, so the shorter string is greater here; length
    // counts only when one text is a prefix of the other.
    EXPECT_LT(IString(L"abd").compare(abcd) * -1, 0);
    EXPECT_EQ(IString(L"ABC").compareNoCase(abc), 0);
    EXPECT_NE(IString(L"ABC").compare(abc), 0);
    EXPECT_LT(IString(L"ABC").compareNoCase(abcd), 0);

    EXPECT_TRUE(awString::equal(abc, IString(L"abc")));
    EXPECT_TRUE(awString::notEqual(abc, abcd));
    EXPECT_TRUE(awString::less(abc, abcd));
    EXPECT_FALSE(awString::less(abcd, abc));
    EXPECT_EQ(wide(awString::plus(abc, abcd)), L"abcabcd");
    IString sum(L"x");
    awString::plusEqual(sum, abc);
    sum += IString(L"!");
    EXPECT_EQ(wide(sum), L"xabc!");
    EXPECT_TRUE(abc + IString(L"d") == abcd);
    EXPECT_TRUE(abc != abcd);
    EXPECT_TRUE(abc < abcd);
}

TEST(IString, CaseMappingUnderUTF8Locale)
{
    ScopedTestLocale locale("C.UTF-8");
    IString s(L"Stra\u00DFe \u00C9t\u00E9");
    s.toLowerCase();
    // U+00DF stays as it is in both directions because the mapping replaces one character by one
    // character, so the length never changes.
    EXPECT_EQ(wide(s), L"stra\u00DFe \u00E9t\u00E9");
    s.toUpperCase();
    EXPECT_EQ(wide(s), L"STRA\u00DFE \u00C9T\u00C9");
    EXPECT_EQ(IString(L"\u00C9T\u00C9").compareNoCase(IString(L"\u00E9t\u00E9")), 0);
}
