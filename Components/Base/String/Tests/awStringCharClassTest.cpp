/*
 * Checks the character classes and case mappings, first under each locale in kTestLocales, where
 * the answers must be the same, then under C.UTF-8 alone for characters beyond ASCII.
 */
#include "awStringCharClass.h"
#include "awStringTestLocale.h"

#include <gtest/gtest.h>

TEST(CharClass, ClassesAndCaseMappings)
{
    for (const char* localeName : kTestLocales) {
        SCOPED_TRACE(localeName);
        ScopedTestLocale locale(localeName);
        for (wchar_t c = L'0'; c <= L'9'; ++c)
            EXPECT_TRUE(awString::isDigit(c));
        EXPECT_FALSE(awString::isDigit(L'a'));
        EXPECT_FALSE(awString::isDigit(wchar_t(0x0663)));   // Arabic-Indic three: not a digit here

        for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
            EXPECT_TRUE(awString::isSpace(c));
            EXPECT_TRUE(awString::isSpace(static_cast<wchar_t>(c)));
        }
        EXPECT_FALSE(awString::isSpace('x'));
        EXPECT_FALSE(awString::isSpace(L'x'));
        EXPECT_FALSE(awString::isSpace(L'\0'));
        // 0xA0 is the no-break space in Latin-1, but as a lone narrow byte it must not be classed
        // as a space.
        EXPECT_FALSE(awString::isSpace(static_cast<char>(0xA0)));

        EXPECT_TRUE(awString::isNewLine('\n'));
        EXPECT_TRUE(awString::isNewLine('\r'));
        EXPECT_FALSE(awString::isNewLine(' '));
        EXPECT_TRUE(awString::isNewLine(L'\r'));

        EXPECT_EQ(awString::toUpper(L'a'), L'A');
        EXPECT_EQ(awString::toLower(L'Q'), L'q');
        EXPECT_EQ(awString::toLower('Q'), 'q');
        EXPECT_EQ(awString::toLower('1'), '1');
        // 0xC9 is a capital E with acute in Latin-1; as a single byte it must come back unchanged.
        EXPECT_EQ(awString::toLower(static_cast<char>(0xC9)), static_cast<char>(0xC9));
    }

    ScopedTestLocale locale("C.UTF-8");
    EXPECT_TRUE(awString::isSpace(wchar_t(0x3000)));      // ideographic space
    EXPECT_EQ(awString::toUpper(L'\u00E9'), L'\u00C9');
    EXPECT_EQ(awString::toLower(L'\u0130'), L'i');
}
