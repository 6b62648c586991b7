/*
 * Keeps a local date and time as separate fields and derives the weekday and the day of the year
 * from them. The constructors and the day arithmetic finish with computeCache(), while sNow()
 * takes both derived values from the C library. Ordering and formatting read the derived fields
 * without recomputing them, so code that changes the date must refresh them before returning. Day
 * arithmetic walks month by month, and asString() replaces one kind of code at a time.
 */
#include "awTimeOfDay.h"

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <string>

namespace {

wchar_t const* const kShortMonthNames[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
wchar_t const* const kFullMonthNames[12] = {L"January", L"February", L"March",     L"April",
                                            L"May",     L"June",     L"July",      L"August",
                                            L"September", L"October", L"November", L"December"};
wchar_t const* const kShortWeekdayNames[7] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
wchar_t const* const kFullWeekdayNames[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                             L"Thursday", L"Friday", L"Saturday"};
int const kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeapYear(long calendarYear)
{
    // Century years are leap years only when 400 divides them: 2000 and 2024 are, 1900 is not.
    return (calendarYear % 4 == 0 && calendarYear % 100 != 0) || calendarYear % 400 == 0;
}

// month 1 to 12 of a calendar year.
int monthLength(int month, long calendarYear)
{
    if (month < 1 || month > 12)
        return 31;  // out-of-range months are not checked anywhere; keep the loops finite
    return kMonthLengths[month - 1] + (month == 2 && isLeapYear(calendarYear) ? 1 : 0);
}

// Names are looked up with unchecked fields; an out-of-range value gives "?" rather than a wild read.
wchar_t const* tableName(wchar_t const* const* table, int count, int index)
{
    return index >= 0 && index < count ? table[index] : L"?";
}

std::wstring formatNumber(wchar_t const* format, long value)
{
    wchar_t buffer[32];
    // swprintf returns a negative value when the text does not fit, which ends up as an empty
    // string here.
    int const length = std::swprintf(buffer, 32, format, value);
    return length > 0 ? std::wstring(buffer, static_cast<std::size_t>(length)) : std::wstring();
}

void replaceEvery(std::wstring& text, wchar_t const* code, std::wstring const& replacement)
{
    // Searching again from the start after each replacement is the defined behaviour.
    for (std::size_t at = text.find(code); at != std::wstring::npos; at = text.find(code))
        text.replace(at, 2, replacement);
}

}  // namespace

awTimeOfDay awTimeOfDay::sNow()
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only a placeholder: all eight fields are overwritten below.
    awTimeOfDay result(0, 1, 1);
    result.m_second = local.tm_sec;
    result.m_minute = local.tm_min;
    result.m_hour = local.tm_hour;
    result.m_day = local.tm_mday;
    // struct tm counts months and days of the year from 0, but this class counts both from 1. Its
    // year is already counted from 1900, as m_year is.
    result.m_month = local.tm_mon + 1;
    result.m_year = local.tm_year;
    result.m_weekday = local.tm_wday;
    result.m_dayOfYear = local.tm_yday + 1;
    return result;
}

awTimeOfDay::awTimeOfDay(unsigned year, unsigned month, unsigned day) : awTimeOfDay(year, month, day, 0, 0, 0) {}

awTimeOfDay::awTimeOfDay(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                         unsigned second)
    : m_second(static_cast<std::int32_t>(second)),
      m_minute(static_cast<std::int32_t>(minute)),
      m_hour(static_cast<std::int32_t>(hour)),
      m_day(static_cast<std::int32_t>(day)),
      m_month(static_cast<std::int32_t>(month)),
      m_year(static_cast<std::int32_t>(year) - 1900)
{
    computeCache();
}

void awTimeOfDay::computeCache()
{
    long const calendarYear = static_cast<long>(m_year) + 1900;
    // Starts from the day of the month and adds the lengths of the months before it: 1 March 2024
    // gives 1 + 31 + 29 = 61.
    int dayOfYear = m_day;
    for (int month = 1; month < m_month && month <= 12; ++month)
        dayOfYear += monthLength(month, calendarYear);
    m_dayOfYear = dayOfYear;

    // Gregorian weekday (Sakamoto's method), 0 for Sunday.
    static int const kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int const month = m_month >= 1 && m_month <= 12 ? m_month : 1;
    // January and February count with the year before, so that a leap day affects only the dates
    // after it. For 15 March 2024 the sum below is 2024 + 506 - 20 + 5 + 2 + 15 = 2532, and 2532 %
    // 7 = 5, a Friday.
    long y = calendarYear - (month < 3 ? 1 : 0);
    long weekday = (y + y / 4 - y / 100 + y / 400 + kMonthOffsets[month - 1] + m_day) % 7;
    // The remainder takes the sign of the sum, so a negative one is moved up into 0 to 6 for the
    // name table.
    if (weekday < 0)
        weekday += 7;
    m_weekday = static_cast<std::int32_t>(weekday);
}

bool awTimeOfDay::operator<(awTimeOfDay const& other) const
{
    if (m_year != other.m_year)
        return m_year < other.m_year;
    // Stands in for comparing month and day, and so relies on m_dayOfYear being up to date.
    if (m_dayOfYear != other.m_dayOfYear)
        return m_dayOfYear < other.m_dayOfYear;
    if (m_hour != other.m_hour)
        return m_hour < other.m_hour;
    if (m_minute != other.m_minute)
        return m_minute < other.m_minute;
    return m_second < other.m_second;
}

bool awTimeOfDay::operator==(awTimeOfDay const& other) const
{
    return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day && m_hour == other.m_hour &&
           m_minute == other.m_minute && m_second == other.m_second;
}

void awTimeOfDay::addDays(int n)
{
    // In long, so that going back by INT_MIN days has a positive count.
    if (n < 0)
        moveBack(-static_cast<long>(n));
    else
        moveForward(n);
}

void awTimeOfDay::subtractDays(int n)
{
    if (n < 0)
        moveForward(-static_cast<long>(n));
    else
        moveBack(n);
}

void awTimeOfDay::moveForward(long days)
{
    long day = static_cast<long>(m_day) + days;
    // The length is looked up again after each step because month and year have changed. 30
    // January 2024 plus 31 days starts as day 61, becomes 30 in February, then 1 in March.
    for (int length = monthLength(m_month, m_year + 1900L); day > length; length = monthLength(m_month, m_year + 1900L)) {
        day -= length;
        if (++m_month > 12) {
            m_month = 1;
            ++m_year;
        }
    }
    m_day = static_cast<std::int32_t>(day);
    computeCache();
}

void awTimeOfDay::moveBack(long days)
{
    long day = static_cast<long>(m_day) - days;
    while (day <= 0) {
        // The month steps back first, since the length to add is that of the month being entered.
        // 1 March 2024 less 1 day gives day 0, then 0 + 29 = 29 February.
        if (--m_month < 1) {
            m_month = 12;
            --m_year;
        }
        day += monthLength(m_month, m_year + 1900L);
    }
    m_day = static_cast<std::int32_t>(day);
    computeCache();
}

awString::IString awTimeOfDay::asString(awString::IString const& format) const
{
    wchar_t const* source = format.asWChar();
    std::wstring text = source != nullptr ? source : L"";
    long const calendarYear = static_cast<long>(m_year) + 1900;
    // The order of these calls is part of the result, because each one searches text that already
    // holds the earlier replacements. No replacement contains '%', so every substitution uses one
    // up and the search ends.
    replaceEvery(text, L"%y", formatNumber(L"%02ld", calendarYear % 100));
    replaceEvery(text, L"%Y", formatNumber(L"%4ld", calendarYear));
    replaceEvery(text, L"%m", formatNumber(L"%ld", m_month));
    replaceEvery(text, L"%M", formatNumber(L"%02ld", m_month));
    replaceEvery(text, L"%d", formatNumber(L"%ld", m_day));
    replaceEvery(text, L"%D", formatNumber(L"%02ld", m_day));
    replaceEvery(text, L"%j", formatNumber(L"%ld", m_dayOfYear));
    replaceEvery(text, L"%J", formatNumber(L"%03ld", m_dayOfYear));
    // The name table starts at index 0, the month at 1; m_weekday already starts at 0 and needs no
    // shift.
    replaceEvery(text, L"%x", tableName(kShortMonthNames, 12, m_month - 1));
    replaceEvery(text, L"%X", tableName(kFullMonthNames, 12, m_month - 1));
    replaceEvery(text, L"%w", tableName(kShortWeekdayNames, 7, m_weekday));
    replaceEvery(text, L"%W", tableName(kFullWeekdayNames, 7, m_weekday));
    replaceEvery(text, L"%H", formatNumber(L"%02ld", m_hour));
    replaceEvery(text, L"%N", formatNumber(L"%02ld", m_minute));
    replaceEvery(text, L"%S", formatNumber(L"%02ld", m_second));
    return awString::IString(text.c_str());
}
