/*
 * Runs the narrow and wide separator splits and the line splitter on short texts and compares the
 * pieces with literal lists. The results are first copied into standard strings and vectors, which
 * gtest can compare and print.
 */
#include "awUtilSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by pointer and length, so a piece is taken whole even if it held a null character.
std::vector<std::string> toStd(const aw::vector<awString::CString>& pieces)
{
    std::vector<std::string> out;
    for (const awString::CString& piece : pieces)
        out.emplace_back(piece.asChar(), piece.length());
    return out;
}

std::vector<std::wstring> toStd(const aw::vector<awString::IString>& pieces)
{
    std::vector<std::wstring> out;
    for (const awString::IString& piece : pieces)
        out.emplace_back(piece.asWChar(), piece.length());
    return out;
}

using Pieces = std::vector<std::string>;

TEST(awUtilSplit, SplitsNarrowTextAtASeparator)
{
    const struct {
        const char* text;
        bool skipEmpty;
        bool keepSeparators;
        Pieces expected;
    } cases[] = {
        {"a,,b", false, false, {"a", "", "b"}},
        {"a,,b", true, false, {"a", "b"}},
        {"a,b,", false, false, {"a", "b"}},
        {",a", false, false, {"", "a"}},
        {",a", true, false, {"a"}},
        {",,", false, false, {"", ""}},
        {",,", true, false, {}},
        {"", false, false, {}},
        {"abc", false, false, {"abc"}},
        {"a,,b", false, true, {"a", ",", ",", "b"}},
        {",a,", true, true, {",", "a", ","}},
        {"/usr/bin::/bin:", true, false, {"/usr/bin", "/bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" skip=" << c.skipEmpty << " keep=" << c.keepSeparators);
        // Rows whose text starts with '/' are split at ':', the rest at ','. The empty row reads
        // its terminating null here and so gets ','.
        const char separator = c.text[0] == '/' ? ':' : ',';
        EXPECT_EQ(toStd(awUtil::split(awString::CString(c.text), separator, c.skipEmpty, c.keepSeparators)),
                  c.expected);
    }
}

TEST(awUtilSplit, SplitsWideTextLikeNarrowText)
{
    const awString::IString text(L"\u00e9=1==x=");
    // The doubled '=' gives the empty piece between 1 and x, while the final '=' gives none. With
    // keepSeparators below, all four separators come back as pieces.
    EXPECT_EQ(toStd(awUtil::split(text, L'=')), (std::vector<std::wstring>{L"\u00e9", L"1", L"", L"x"}));
    EXPECT_EQ(toStd(awUtil::split(text, L'=', true)), (std::vector<std::wstring>{L"\u00e9", L"1", L"x"}));
    EXPECT_EQ(toStd(awUtil::split(text, L'=', false, true)),
              (std::vector<std::wstring>{L"\u00e9", L"=", L"1", L"=", L"=", L"x", L"="}));
}

TEST(awUtilSplit, SplitsLinesAtEveryLineEnd)
{
    // Unlike split, a final line end counts: "\r\n" holds two line ends and so gives three empty
    // lines, one before, one between and one after them.
    const struct {
        const char* text;
        Pieces expected;
    } cases[] = {
        {"", {""}},
        {"x", {"x"}},
        {"x\n", {"x", ""}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\nb", {"a", "", "b"}},
        {"\r\n", {"", "", ""}},
        {"\n\nz", {"", "", "z"}},
        {"version=2\nurl=x\n", {"version=2", "url=x", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(toStd(awUtil::splitMultiLines(awString::CString(c.text))), c.expected);
    }
}

} // namespace
