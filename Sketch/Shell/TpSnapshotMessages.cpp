/*
 * Reads the line messages of a byte stream and converts capture times between text and seconds
 * since 1970. LineReader cuts incoming bytes into lines, carrying an unfinished one over to the
 * next feed, and parse turns one such line into a Message. parseTime and formatTime are inverses
 * built on the calendar helpers, which count days in 400-year eras with years starting in March.
 */
#include "TpSnapshotMessages.h"

#include <climits>
#include <cstdio>

namespace TpSnapshotMessages {

namespace {

constexpr std::string_view kReceiveSnapshot = "receiveSnapshot";
// The trailing space belongs to the prefix, so the number must follow it directly.
constexpr std::string_view kUpdatePromptResult = "updatePromptResult ";
constexpr std::int64_t kSecondsPerDay = 86400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number written by count digits at text[at]; -1 when one of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    // No bounds are checked here: at + count must lie within text, which parseTime ensures by
    // testing the length first.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    // The month must be 1 to 12, as it indexes the table.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // January and February count to the previous year, which puts the leap day at the year's end,
    // where it shifts no other month.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round the era down.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months from March follow a pattern of 153 days in five. 1 March gives 0; 1 January is month
    // 10 and gives (1530 + 2) / 5 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 lie between 0000-03-01 and 1970-01-01, so the latter
    // comes out as 0.
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term holds the era's final day,
    // 146096, in year 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// Rounds down also for negative values: second -1 falls in day -1, at 23:59:59, not in day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

Message parse(std::string_view line)
{
    // LineReader cuts at '\n' alone, so a line ended by "\r\n" still carries its '\r'.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line == kReceiveSnapshot)
        return {eReceiveSnapshot, 0};
    if (line.substr(0, kUpdatePromptResult.size()) != kUpdatePromptResult)
        return {};
    std::string_view number = line.substr(kUpdatePromptResult.size());
    const bool negative = !number.empty() && number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    // Ten digits hold any int and cannot overflow the 64-bit sum, so the range test below sees the
    // true value. A lone "-" is empty by now and refused.
    if (number.empty() || number.size() > 10)
        return {};
    std::int64_t value = 0;
    for (char c : number) {
        if (!isDigit(c))
            return {};
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return {};
    return {eUpdatePromptResult, static_cast<int>(value)};
}

bool LineReader::feed(std::string_view bytes, std::vector<std::string>& lines)
{
    // feed does not clear this mark itself; after an overlong line, further bytes are refused.
    if (m_broken)
        return false;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(std::move(m_pending));
            m_pending.clear();
            continue;
        }
        // Checked after the newline, so a line of exactly kMaxLine bytes still passes. Lines
        // completed earlier in the same call stay in lines.
        if (m_pending.size() == kMaxLine) {
            m_broken = true;
            m_pending.clear();
            return false;
        }
        m_pending.push_back(c);
    }
    return true;
}

std::optional<std::int64_t> parseTime(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // "YYYY-MM-DD HH:MM:SS +HHMM"
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != ' ' || (text[20] != '+' && text[20] != '-'))
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const int offsetHours = digits(text, 21, 2), offsetMinutes = digits(text, 23, 2);
    // The month is tested before daysInMonth uses it, and a -1 from digits fails its range here.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || offsetHours < 0 || offsetHours > 23 ||
        offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
    const std::int64_t local = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    // Local time is ahead of UTC for '+', so the offset is taken off: "1970-01-01 01:00:00 +0100"
    // gives 0.
    return text[20] == '+' ? local - offset : local + offset;
}

std::string formatTime(std::int64_t seconds, int offsetMinutes)
{
    const std::int64_t local = seconds + std::int64_t(offsetMinutes) * 60;
    const std::int64_t days = floorDiv(local, kSecondsPerDay);
    const std::int64_t inDay = local - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // The sign is printed separately, so that -90 becomes "-0130" without a minus in each part.
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Keeps the result at the 25 characters parseTime accepts; anything else gives an empty
    // string.
    if (year < 0 || year > 9999 || offset >= 24 * 60)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", static_cast<int>(year), month, day,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

} // namespace TpSnapshotMessages
