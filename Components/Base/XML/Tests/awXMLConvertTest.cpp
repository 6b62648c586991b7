/*
 * Checks how text read from XML turns into booleans, numbers and canonical number text, and how
 * values turn back into text. The value readers take a fallback, which comes back when the text
 * holds nothing they can use. The tests share no state and touch no files; the tables run under
 * SCOPED_TRACE so that a failure names its row, and narrow makes string results comparable as
 * UTF-8.
 */
#include "awXMLConvert.h"

#include <gtest/gtest.h>

namespace awXMLConvertTestLocal {

using awString::IString;

std::string narrow(const IString& s)
{
    return std::string(s.asUTF8());
}

TEST(awXMLConvert, StringIsIgnoresCase)
{
    EXPECT_TRUE(awXML::StringIs(IString(L"userPreferences"), L"USERPREFERENCES"));
    EXPECT_TRUE(awXML::StringIs(IString(L"BOOL"), L"bool"));
    EXPECT_FALSE(awXML::StringIs(IString(L"boo"), L"bool"));
    EXPECT_FALSE(awXML::StringIs(IString(L"bools"), L"bool"));
    EXPECT_TRUE(awXML::StringIs(IString(), L""));
}

TEST(awXMLConvert, BooleansReadTheWordsOfTheOtherValueOnly)
{
    // Only a word for the opposite value changes the answer: "maybe" and the empty text give false
    // when the default is false and true when it is true.
    const struct { const wchar_t* text; bool def; bool expected; } cases[] = {
        {L"YES", false, true},  {L"true", false, true},  {L"maybe", false, false},
        {L"No", true, false},   {L"FALSE", true, false}, {L"maybe", true, true},
        {L"", false, false},    {L"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(IString(c.text)));
        EXPECT_EQ(awXML::StringToBoolean(IString(c.text), c.def), c.expected);
    }
    EXPECT_EQ(narrow(awXML::BooleanToString(true)), "true");
    EXPECT_EQ(narrow(awXML::BooleanToString(false)), "false");
}

TEST(awXMLConvert, IntegerReaders)
{
    // The leading blank is skipped and reading ends at the first character that is no digit.
    EXPECT_EQ(awXML::StringToInteger(IString(L" -42x"), 7), -42);
    EXPECT_EQ(awXML::StringToInteger(IString(L"abc"), 7), 7);
    EXPECT_EQ(awXML::StringToInteger(IString(L""), 7), 7);
    // Too large for an int: the result stops at the largest int; neither wraparound nor the
    // fallback is accepted.
    EXPECT_EQ(awXML::StringToInteger(IString(L"99999999999"), 0), 2147483647);
    EXPECT_EQ(awXML::StringToUnsignedInteger(IString(L"4294967295"), 0), 4294967295u);
    EXPECT_EQ(awXML::StringToUnsignedInteger(IString(L"x"), 3), 3u);
    // A zero that was really read must not be taken for a failed read, which would give 5.
    EXPECT_EQ(awXML::StringToLongInteger(IString(L"0"), 5), 0);
    EXPECT_EQ(awXML::StringToLongInteger(IString(L"-"), 5), 5);

    // A byte out of range gives the fallback, not the nearest limit: 256 reads as 7, while 255
    // still fits. With "0x" the digits are hexadecimal, so 0x1F is 16 + 15 = 31.
    const struct { const wchar_t* text; unsigned char expected; } bytes[] = {
        {L"256", 7}, {L"0", 0}, {L"", 7}, {L"0x1F", 31}, {L"255", 255},
    };
    for (const auto& c : bytes) {
        SCOPED_TRACE(narrow(IString(c.text)));
        EXPECT_EQ(awXML::StringToByte(IString(c.text), 7), c.expected);
    }
    // "10x" holds "0x", so it is read in base 16.
    EXPECT_EQ(awXML::StringToUnsignedLongInteger(IString(L"10x"), 5), 16u);
    EXPECT_EQ(awXML::StringToUnsignedLongInteger(IString(L"10"), 5), 10u);
    EXPECT_EQ(awXML::StringToUnsignedLongInteger(IString(L"zz"), 5), 5u);

    EXPECT_EQ(narrow(awXML::IntegerToString(-12)), "-12");
    EXPECT_EQ(narrow(awXML::UnsignedIntegerToString(4000000000u)), "4000000000");
}

TEST(awXMLConvert, FloatsAcceptCommasAndThousandsSeparators)
{
    // With both signs present the dot groups thousands and the comma is the decimal sign; a lone
    // comma is decimal too. Text after the number is cut off, and "12abc" keeps a bare point at
    // its end.
    const struct { const wchar_t* text; const char* canonical; } forms[] = {
        {L"1.234,5", "1234.5"}, {L"1 234.5", "1234.5"}, {L"3,25", "3.25"},
        {L"12abc", "12."},      {L"-7e3", "-7e3"},      {L"42", "42"},
        {L" 0,25 ", "0.25"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.canonical);
        EXPECT_EQ(narrow(awXML::CanonicalizeFloatingPointNumber(IString(f.text))), f.canonical);
    }
    EXPECT_FLOAT_EQ(awXML::StringToFloat(IString(L"2,5"), 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(awXML::StringToFloat(IString(L"abc"), 1.0f), 1.0f);
    EXPECT_DOUBLE_EQ(awXML::StringToDouble(IString(L"1.234,5"), 0.0), 1234.5);
    EXPECT_DOUBLE_EQ(awXML::StringToDouble(IString(L"x"), 9.0), 9.0);
    EXPECT_EQ(narrow(awXML::FloatToString(0.25f, 6)), "0.250000");
    EXPECT_EQ(narrow(awXML::FloatToString(2.5f, 1)), "2.5");
}

TEST(awXMLConvert, UnescapeAmpersandsTurnsOnlyTheReferenceBack)
{
    const struct { const wchar_t* text; const char* expected; } cases[] = {
        {L"A &#38; B", "A & B"},
        {L"x#38;y", "x#38;y"},            // no ampersand: left alone
        {L"&#38;#38;", "&#38;"},          // the text "&#38;" written and read back
        {L"&#38;&#38;", "&&"},
        {L"&#3", "&#3"},
        {L"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(narrow(awXML::UnescapeAmpersands(IString(c.text))), c.expected);
    }
}

} // namespace awXMLConvertTestLocal
