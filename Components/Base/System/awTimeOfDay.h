#pragma once

#include "awStringIString.h"

#include <cstdint>

// A local calendar date and time with comparisons, whole-day arithmetic and a format language of
// its own (asString). Weekday and day of the year are derived from the date whenever a
// constructor or the day arithmetic sets it. Nothing checks the ranges. A value; any thread.
class awTimeOfDay {
public:
    // The current local date and time.
    static awTimeOfDay sNow();

    // year is the calendar year (2026), month 1 to 12, day 1 to 31; the time is 00:00:00.
    awTimeOfDay(unsigned year, unsigned month, unsigned day);
    awTimeOfDay(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);
    awTimeOfDay(awTimeOfDay const&) = default;
    awTimeOfDay& operator=(awTimeOfDay const&) = default;

    // Sets weekday and day of the year from day, month and year.
    void computeCache();

    // Order by year, then day of the year, then hour, minute and second.
    bool operator<(awTimeOfDay const& other) const;
    bool operator>(awTimeOfDay const& other) const { return other < *this; }
    bool operator>=(awTimeOfDay const& other) const { return !(*this < other); }
    bool operator<=(awTimeOfDay const& other) const { return !(other < *this); }
    // Equal year, month, day, hour, minute and second.
    bool operator==(awTimeOfDay const& other) const;
    bool operator!=(awTimeOfDay const& other) const { return !(*this == other); }

    // Whole days forward (negative n goes backward), across month and year ends.
    void addDays(int n);
    // Whole days backward (negative n goes forward).
    void subtractDays(int n);

    // The format with every code replaced, codes taken in this order, each occurrence of one
    // replaced before the next code is looked for:
    //   %y year mod 100 "%02d"   %Y year "%4d"      %m month "%d"        %M month "%02d"
    //   %d day "%d"              %D day "%02d"      %j day of year "%d"  %J day of year "%03d"
    //   %x "Mar"                 %X "March"         %w "Sat"             %W "Saturday"
    //   %H hour "%02d"           %N minute "%02d"   %S second "%02d"
    // There is no escape for '%'; other '%' sequences stay as they are.
    awString::IString asString(awString::IString const& format) const;

    int second() const { return m_second; }
    int minute() const { return m_minute; }
    int hour() const { return m_hour; }
    int day() const { return m_day; }
    int month() const { return m_month; }
    int year() const { return m_year + 1900; }  // calendar year
    int weekday() const { return m_weekday; }   // 0 Sunday to 6 Saturday
    int dayOfYear() const { return m_dayOfYear; }  // 1 for the first of January

private:
    // Whole days forward or back, then the day of the month brought into its month (only in the
    // direction of travel: a day past its month's end is left alone when going back).
    void moveForward(long days);
    void moveBack(long days);

    std::int32_t m_second = 0;
    std::int32_t m_minute = 0;
    std::int32_t m_hour = 0;
    std::int32_t m_day = 1;
    std::int32_t m_month = 1;
    std::int32_t m_year = 0;  // counted from 1900
    std::int32_t m_weekday = 0;
    std::int32_t m_dayOfYear = 1;
};
