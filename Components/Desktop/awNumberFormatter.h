#pragma once
// Turns numbers into display text for the panes and dialogs: plain decimals, percentages,
// angles in degrees and byte sizes. A plain record filled in by its users; the layer pane, for
// example, shows opacity with kind ePercent, precision 0 and no trimming.
//
// Localized texts use the user's decimal separator. The Qt layer installs the separator of the
// user's locale at start-up (setDecimalSeparator); until then the C library's current numeric
// locale is asked. Unlocalized texts always use '.'. Main thread only for the setter; formatting
// itself keeps no state.

#include "awStringIString.h"

#include <cstdint>

struct awNumberFormatter {
    enum Kind : std::int32_t { eNumber = 0, ePercent = 1, eDegrees = 2, eByteSize = 3 };

    std::int32_t kind = eNumber;
    std::int32_t precision = 0;      // decimals
    bool trimTrailingZeros = false;  // "1.50" -> "1.5", "2.00" -> "2"

    // The display text of value: a byte size for eByteSize; otherwise the decimal text, trimmed
    // when asked, followed by "%" (ePercent) or "\u00b0" (eDegrees).
    awString::IString format(double value, bool localized) const;

    // value with precision decimals ("%.*f"); a negative precision means 6, as in printf.
    // Empty when the value cannot be written.
    static awString::IString formatDecimal(double value, int precision, bool localized);
    // The byte size of value rounded to a whole number and limited to 0 .. 2^64 - 1.
    static awString::IString formatByteSize(double value);
    // Up to 1023999 bytes: KB with one decimal below 100 KB and none from 100 KB on; up to
    // 1048575999: MB with one decimal; above: GB with one decimal. Always localized.
    static awString::IString formattedByteSize(std::uint64_t bytes);

    // The decimal separator of localized texts; 0 returns to asking the C library.
    static void setDecimalSeparator(wchar_t separator);
    static wchar_t decimalSeparator();
};

// Compares two NUL-terminated wide texts ignoring case (awString::toLower per character): the
// difference of the first two mapped characters that differ (the terminator counting as 0), or 0
// for equal texts.
int wcsicmp(const wchar_t* a, const wchar_t* b);
