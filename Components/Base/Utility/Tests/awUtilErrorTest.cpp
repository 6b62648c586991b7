/*
 * Checks how an error object pairs an integer code with an optional message, built from narrow or
 * wide formats, an argument list or ready text. Each test constructs errors directly or through a
 * small variadic helper, then reads back the code and the text. The text is checked in two forms:
 * a narrow C string and a wide string object that is null when there is no message. The tests
 * share no state and can run in any order.
 */
#include "awUtilError.h"

#include "awStringIString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <string>
#include <utility>

namespace {


TEST(awUtilError, NoMessageWithoutAFormat)
{
    const std::string empty; // a literal "" would draw the compiler's empty-format warning
    const char* const kEmptyFormat = empty.c_str();
    const awUtil::Error cases[] = {awUtil::Error(), awUtil::Error(1, kEmptyFormat), awUtil::Error(2, nullptr),
                                   awUtil::Error(3, L""), awUtil::Error(4, awString::IString()),
                                   awUtil::Error(5)};
    const int codes[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        // Adds the index to a failure report, since all six cases share the same expectations.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].code(), codes[i]);
        EXPECT_FALSE(cases[i].hasMessage());
        // Without a message the narrow form is still a readable empty string, whereas the string
        // object is null.
        EXPECT_STREQ(cases[i].message(), "");
        EXPECT_EQ(cases[i].messageString(), nullptr);
    }
    EXPECT_TRUE(awUtil::Error().ok());
    EXPECT_TRUE(awUtil::Error(-1).failed());
}

TEST(awUtilError, FormatsNarrowAndWideArguments)
{
    const awUtil::Error narrow(7, "Cannot open \"%s\": %S (%d)", "a.tif", L"no such file", 2);
    EXPECT_EQ(narrow.code(), 7);
    EXPECT_STREQ(narrow.message(), "Cannot open \"a.tif\": no such file (2)");

    // %S takes wide text and %s narrow text in both kinds of format, so the format's own width
    // does not change their meaning.
    const awUtil::Error wide(8, L"%S and %s", L"wide", "narrow");
    EXPECT_STREQ(wide.message(), "wide and narrow");
    ASSERT_NE(wide.messageString(), nullptr);
    EXPECT_EQ(*wide.messageString(), awString::IString(L"wide and narrow"));

    // Ready text is not run through formatting, so its percent sign survives.
    const awUtil::Error verbatim(9, awString::IString(L"100% sure"));
    EXPECT_STREQ(verbatim.message(), "100% sure");
}

// Wraps the va_list constructor the way a caller's own variadic helper would.
awUtil::Error makeError(int code, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // The text must be formatted during construction, because args is unusable after va_end.
    awUtil::Error error(code, format, args);
    va_end(args);
    return error;
}

TEST(awUtilError, FormatsFromAnArgumentList)
{
    const awUtil::Error error = makeError(3, "%s=%d", "x", 42);
    EXPECT_EQ(error.code(), 3);
    EXPECT_STREQ(error.message(), "x=42");
}

TEST(awUtilError, MessageIsInTheLocaleEncoding)
{
    const awUtil::Error error(1, "caf%s", "\xc3\xa9"); // "%s" text is UTF-8: one wide character
    ASSERT_NE(error.messageString(), nullptr);
    // Three letters plus one character decoded from two bytes give 4, not 5.
    EXPECT_EQ(error.messageString()->length(), 4u);
    // In the "C" locale the character has no one-byte form.
    EXPECT_STREQ(error.message(), "caf?");
}

TEST(awUtilError, CopiesAndAssignmentsKeepTheMessage)
{
    awUtil::Error original(4, "disk %s", "full");
    awUtil::Error copy(original);
    EXPECT_EQ(copy.code(), 4);
    EXPECT_STREQ(copy.message(), "disk full");
    EXPECT_NE(copy.messageString(), original.messageString());

    awUtil::Error& alias = original;
    // Self-assignment must not release the text before copying it.
    original = alias;
    EXPECT_EQ(original.code(), 4);
    EXPECT_STREQ(original.message(), "disk full");

    awUtil::Error target(1, "old");
    target = copy;
    EXPECT_STREQ(target.message(), "disk full");
    // Assigning an error without a message must also drop the old text.
    target = awUtil::Error();
    EXPECT_EQ(target.code(), 0);
    EXPECT_FALSE(target.hasMessage());

    awUtil::Error moved(std::move(copy));
    EXPECT_STREQ(moved.message(), "disk full");
}

} // namespace
