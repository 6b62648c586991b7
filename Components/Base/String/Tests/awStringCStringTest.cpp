/*
 * Checks CString through its visible text: construction and moves, editing and searching,
 * printf-style formatting, and comparison. The bytes helper copies a CString into a std::string by
 * length, so comparisons cover embedded NULs. Within a test many steps build on the same string,
 * so changing one edit shifts the positions and texts expected after it.
 */
#include "awStringCString.h"

#include <gtest/gtest.h>

#include <string>

using awString::CString;

namespace {

std::string bytes(const CString& s)
{
    return std::string(s.asChar(), s.length());
}

} // namespace

TEST(CString, ConstructionAndAccess)
{
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).isEmpty());
    // A length does not rescue a null pointer, and a negative length gives an empty text, not the
    // whole one.
    EXPECT_TRUE(CString(nullptr, 4).isEmpty());
    EXPECT_TRUE(CString("abc", -1).isEmpty());
    EXPECT_EQ(bytes(CString("abcdef", 3)), "abc");
    EXPECT_EQ(bytes(CString('z')), "z");

    // Byte text may hold NULs; copies keep them.
    CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.length(), 3u);
    CString copy(withNul);
    EXPECT_EQ(bytes(copy), std::string("a\0b", 3));

    CString s("hey");
    EXPECT_EQ(s[1], 'e');
    s[1] = 'a';
    EXPECT_STREQ(s.asMultibyte(), "hay");
    // Both accessors return the same pointer: EXPECT_EQ on char pointers compares addresses, not
    // text.
    EXPECT_EQ(s.asChar(), s.asMultibyte());
    s.assign(nullptr);
    EXPECT_TRUE(s.isEmpty());
    s = "again";
    // last is the index of the final character, so 5 characters give 4.
    EXPECT_EQ(s.last(), 4u);

    CString moved(std::move(s));
    EXPECT_EQ(bytes(moved), "again");
    EXPECT_TRUE(s.isEmpty());   // NOLINT(bugprone-use-after-move)
    CString target("old");
    target = std::move(moved);
    EXPECT_EQ(bytes(target), "again");
    EXPECT_TRUE(moved.isEmpty());   // NOLINT(bugprone-use-after-move)
    moved = std::move(target);
    EXPECT_GE(moved.reserve(64), 64u);
    EXPECT_GT(moved.maxSize(), 64u);
}

TEST(CString, EditingSearchingAndOutOfRange)
{
    CString s("  Hello World \n");
    s.stripSpaces();
    // Only the leading spaces are gone here; the trailing space and newline wait for rstripSpaces.
    EXPECT_EQ(bytes(s), "Hello World \n");
    s.rstripSpaces();
    EXPECT_EQ(bytes(s), "Hello World");
    s.toLowerCase();
    EXPECT_EQ(bytes(s), "hello world");
    // The null append at the end adds nothing, and the append after it takes only the first 2
    // characters of its text.
    s.insert(5, ",").append('!').append(CString(" ok")).append(static_cast<const char*>(nullptr));
    s.append("xyz", 2);
    EXPECT_EQ(bytes(s), "hello, world! okxy");
    // The text up to the exclamation mark is 13 characters long, so erasing from 13 drops
    // everything appended after it.
    s.erase(13);
    EXPECT_EQ(bytes(s), "hello, world!");

    EXPECT_EQ(s.find('o'), 4u);
    EXPECT_EQ(s.find('o', 5), 8u);
    EXPECT_EQ(s.find('q'), CString::npos);
    EXPECT_EQ(s.rfind("o"), 8u);
    // The position bounds where a match may begin: the o at 8 lies past 7, so the one at 4 is
    // found.
    EXPECT_EQ(s.rfind("o", 7), 4u);
    // An empty pattern is not found, unlike with std::string::rfind, which would return the
    // length.
    EXPECT_EQ(s.rfind(""), CString::npos);
    EXPECT_EQ(s.rfind(nullptr), CString::npos);
    EXPECT_EQ(CString().find('a'), CString::npos);
    EXPECT_EQ(CString().rfind("a"), CString::npos);
    EXPECT_EQ(bytes(s.substr(7, 5)), "world");
    EXPECT_EQ(bytes(s.substr(7, 500)), "world!");

    // Positions beyond the end change nothing instead of throwing.
    s.erase(14, 1);
    s.insert(14, "x");
    EXPECT_EQ(bytes(s), "hello, world!");
    EXPECT_TRUE(s.substr(14).isEmpty());
    CString empty;
    empty.erase(0, 3);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(CString, FormatAndFailures)
{
    CString s("keep");
    EXPECT_EQ(s.format("%s-%d", "n", 5), 3);
    EXPECT_EQ(bytes(s), "n-5");
    // An empty result counts as a failure and leaves the old text in place.
    EXPECT_EQ(s.format("%s", ""), -1);
    EXPECT_EQ(bytes(s), "n-5");

    // A tiny initial buffer grows while the result overflows.
    EXPECT_EQ(s.format(4, "%s", "a longer text than four"), 23);
    EXPECT_EQ(bytes(s), "a longer text than four");
    const std::string big(3000, 'q');
    EXPECT_EQ(s.format("%s", big.c_str()), 3000);
    EXPECT_EQ(bytes(s), big);

    // A wide argument that has no multibyte form is a formatter failure, not an overflow.
    const wchar_t invalid[] = {wchar_t(0x110000), 0};
    EXPECT_EQ(s.format("%ls", invalid), -1);
    EXPECT_EQ(bytes(s), big);
    // Results beyond the 1 MB cap are refused.
    EXPECT_EQ(s.format("%*d", 2000000, 1), -1);
    EXPECT_EQ(bytes(s), big);
}

TEST(CString, CompareAndOperators)
{
    const CString abc("abc");
    const CString abcd("abcd");
    EXPECT_LT(abc.compare("abcd"), 0);
    EXPECT_GT(abcd.compare("abc"), 0);
    EXPECT_EQ(abc.compare("abc"), 0);
    EXPECT_GT(abc.compare(nullptr), 0);
    EXPECT_EQ(CString("ABC").compareNoCase(abc), 0);
    EXPECT_LT(CString("ABC").compareNoCase(abcd), 0);
    // The third letter decides, d against c, before the lengths matter.
    EXPECT_GT(CString("ABD").compareNoCase(abcd), 0);

    EXPECT_TRUE(awString::equal(abc, CString("abc")));
    EXPECT_TRUE(awString::equal(abc, "abc"));
    EXPECT_FALSE(awString::equal(abc, "ab"));
    EXPECT_TRUE(awString::notEqual(abc, abcd));
    EXPECT_TRUE(awString::less(abc, abcd));
    EXPECT_FALSE(awString::less(abcd, abc));
    // Bytes compare as unsigned values.
    EXPECT_TRUE(awString::less(CString("a"), CString("\xE9")));
    EXPECT_EQ(bytes(awString::plus(abc, abcd)), "abcabcd");
    CString sum("x");
    awString::plusEqual(sum, abc);
    sum += CString("!");
    EXPECT_EQ(bytes(sum), "xabc!");
    EXPECT_TRUE(abc + CString("d") == abcd);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(abc != abcd);
    EXPECT_TRUE(abc < abcd);
}
