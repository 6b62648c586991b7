/*
 * Tests the calendar type awTimeOfDay through tables of dates: day arithmetic, weekday and day of
 * the year, formatting, ordering and the current time. The weekday and day of the year are derived
 * from the date, so the tests also check that they keep up when the date moves. The helpers at the
 * top turn a formatted result into a std::wstring and compare year, month and day in one step,
 * printing the actual date on a mismatch.
 */
#include "awTimeOfDay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring text(awTimeOfDay const& date, wchar_t const* format)
{
    awString::IString const result = date.asString(format);
    return result.asWChar();
}

struct Date {
    int year, month, day;
};

::testing::AssertionResult sameDate(awTimeOfDay const& actual, Date expected)
{
    if (actual.year() == expected.year && actual.month() == expected.month && actual.day() == expected.day)
        return ::testing::AssertionSuccess();
    // Shows the date that was found; the caller's trace names the row it belongs to.
    return ::testing::AssertionFailure() << "got " << actual.year() << "-" << actual.month() << "-" << actual.day();
}

}  // namespace

TEST(awTimeOfDay, DayArithmeticCrossesMonthLeapYearAndCenturyEnds)
{
    struct Case {
        char const* name;
        Date from;
        int days;  // added with addDays
        Date to;
    };
    // Century years are leap years only when divisible by 400, hence the different rows for 2000
    // and 2100. "Many months" needs 28 days to reach February 28 and 31 more to reach March 31,
    // which makes 59. Four centuries hold 400 * 365 + 97 = 146097 days.
    Case const cases[] = {
        {"leap day of a 400-year", {2000, 2, 28}, 1, {2000, 2, 29}},
        {"no leap day in a plain century", {2100, 2, 28}, 1, {2100, 3, 1}},
        {"no leap day in 1900", {1900, 2, 28}, 1, {1900, 3, 1}},
        {"leap day of an ordinary leap year", {2024, 2, 28}, 1, {2024, 2, 29}},
        {"year end", {2025, 12, 31}, 1, {2026, 1, 1}},
        {"back over a leap day", {2024, 3, 1}, -1, {2024, 2, 29}},
        {"back over a plain February", {2023, 3, 1}, -1, {2023, 2, 28}},
        {"back over new year", {2026, 1, 1}, -1, {2025, 12, 31}},
        {"back over a century", {2000, 1, 1}, -1, {1999, 12, 31}},
        {"zero", {2026, 3, 7}, 0, {2026, 3, 7}},
        {"a leap year ahead", {2024, 1, 1}, 366, {2025, 1, 1}},
        {"a plain year ahead", {2025, 1, 1}, 365, {2026, 1, 1}},
        {"many months", {2026, 1, 31}, 59, {2026, 3, 31}},
        {"four centuries back", {2400, 3, 1}, -146097, {2000, 3, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A time other than midnight shows that moving the day leaves hour, minute and second
        // alone.
        awTimeOfDay added(c.from.year, c.from.month, c.from.day, 13, 14, 15);
        added.addDays(c.days);
        EXPECT_TRUE(sameDate(added, c.to));
        EXPECT_EQ(added.hour(), 13);
        EXPECT_EQ(added.minute(), 14);
        EXPECT_EQ(added.second(), 15);

        awTimeOfDay subtracted(c.from.year, c.from.month, c.from.day);
        // Subtracting the negated count must land on the same date as adding it, so each row tests
        // both directions and both signs.
        subtracted.subtractDays(-c.days);
        EXPECT_TRUE(sameDate(subtracted, c.to));

        // The derived fields follow the new date.
        awTimeOfDay const fresh(c.to.year, c.to.month, c.to.day);
        // The moved object is compared with one built directly on the target date; stale derived
        // fields would differ.
        EXPECT_EQ(added.weekday(), fresh.weekday());
        EXPECT_EQ(added.dayOfYear(), fresh.dayOfYear());

        // Going back restores the start.
        added.subtractDays(c.days);
        EXPECT_TRUE(sameDate(added, c.from));
    }
}

TEST(awTimeOfDay, WeekdayAndDayOfYear)
{
    struct Case {
        Date date;
        int weekday;
        int dayOfYear;
    };
    // Weekdays run from 1 for Monday to 6 for Saturday in these rows, and January 1 is day 1.
    // March 1 is day 31 + 29 + 1 = 61 in 2024 but day 60 in 2023.
    Case const cases[] = {
        {{2026, 1, 1}, 4, 1},    {{2024, 3, 1}, 5, 61},   {{2023, 3, 1}, 3, 60},  {{2026, 3, 7}, 6, 66},
        {{2000, 2, 29}, 2, 60},  {{2024, 12, 31}, 2, 366}, {{1900, 1, 1}, 1, 1},  {{2100, 12, 31}, 5, 365},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" + std::to_string(c.date.day));
        awTimeOfDay const date(c.date.year, c.date.month, c.date.day);
        EXPECT_EQ(date.weekday(), c.weekday);
        EXPECT_EQ(date.dayOfYear(), c.dayOfYear);
    }
}

TEST(awTimeOfDay, FormatCodes)
{
    // The three dates differ in width: single-digit month and day show the zero padding, and the
    // year 999 shows what happens below four digits.
    awTimeOfDay const saturday(2026, 3, 7, 9, 5, 0);
    awTimeOfDay const late(2009, 11, 23, 23, 59, 58);
    awTimeOfDay const early(999, 1, 5, 7, 8, 9);
    struct Case {
        awTimeOfDay const* date;
        wchar_t const* format;
        wchar_t const* expected;
    };
    // Capital %M, %D and %J pad with zeros where %m, %d and %j do not, so March 7 gives 03, 07 and
    // 066 against 3, 7 and 66. For names, %W and %X give the full form and %w and %x the short
    // one.
    Case const cases[] = {
        {&saturday, L"%Y-%M-%D:%H:%N:%S", L"2026-03-07:09:05:00"},
        {&saturday, L"%W, %X %d", L"Saturday, March 7"},
        {&saturday, L"%w %x %m/%d/%y", L"Sat Mar 3/7/26"},
        {&saturday, L"%j %J", L"66 066"},
        {&late, L"%y%M%D %H%N%S", L"091123 235958"},
        {&late, L"%W %w %X %x", L"Monday Mon November Nov"},
        {&late, L"%j|%J", L"327|327"},
        {&saturday, L"%d%d%d", L"777"},  // every occurrence
        {&early, L"%Y|%y|%M|%J|%H%N%S", L" 999|99|01|005|070809"},  // "%4d" pads with blanks
        // Codes are taken one after another in the table's order, so text made by one code can
        // form a later one: "%%w" gives "%Sat", whose "%S" is then the second.
        {&saturday, L"%%w", L"00at"},
        {&saturday, L"%%y", L"%26"},  // "%y" comes first; "%2" is no code
        {&late, L"%%D", L"%23"},
        {&saturday, L"100% %q %", L"100% %q %"},  // unknown sequences stay
        {&saturday, L"", L""},
        {&saturday, L"no codes", L"no codes"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
        EXPECT_EQ(text(*c.date, c.format), c.expected);
    }
}

TEST(awTimeOfDay, ComparisonsOrderByYearDayAndTime)
{
    // Month, day and hour are all larger on New Year's Eve, so only comparing the year first gives
    // the right order.
    awTimeOfDay const newYearsEve(2025, 12, 31, 23, 0, 0);
    awTimeOfDay const newYear(2026, 1, 1, 1, 0, 0);
    EXPECT_TRUE(newYearsEve < newYear);
    EXPECT_TRUE(newYear > newYearsEve);
    EXPECT_TRUE(newYear >= newYearsEve);
    EXPECT_FALSE(newYearsEve >= newYear);

    // Here the later time belongs to the earlier day, so the day must be compared before the time.
    awTimeOfDay const firstMarchLate(2026, 3, 1, 23, 59, 59);
    awTimeOfDay const secondMarchEarly(2026, 3, 2, 0, 0, 0);
    EXPECT_TRUE(firstMarchLate < secondMarchEarly);

    awTimeOfDay const a(2026, 3, 7, 9, 5, 0);
    // One second later than a: the smallest difference the constructor can express.
    awTimeOfDay b(2026, 3, 7, 9, 5, 1);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a >= b);
}

TEST(awTimeOfDay, NowHasConsistentDerivedFields)
{
    awTimeOfDay const now = awTimeOfDay::sNow();
    // Only a lower bound, since the real clock is read.
    EXPECT_GE(now.year(), 2024);
    awTimeOfDay recomputed(now);
    // Recomputing on a copy must give the same derived fields, which shows that sNow had already
    // filled them.
    recomputed.computeCache();
    EXPECT_EQ(recomputed.weekday(), now.weekday());
    EXPECT_EQ(recomputed.dayOfYear(), now.dayOfYear());
}
