/*
 * Pins the conversions of TpUnits with fixed expected values. The first test takes unit names to
 * enum values and back, the second runs lengths and resolutions through a table of cases, and the
 * third compares printed text and formatter settings. The tests share no state, so they can run in
 * any order.
 */
#include "TpUnits.h"

#include <gtest/gtest.h>

TEST(TpUnits, KeysReadBackIgnoringCaseAndNamesAreNotKeys)
{
    EXPECT_EQ(TpUnits::lengthUnitFromString(L"CM"), TpUnits::eCentimeter);
    EXPECT_EQ(TpUnits::lengthUnitFromString(L"Inch"), TpUnits::eInch);
    // The display name is not accepted as a key: "pixels" is what a length prints with, yet it
    // reads back as no unit.
    EXPECT_EQ(TpUnits::lengthUnitFromString(L"pixels"), TpUnits::eNoLengthUnit);
    EXPECT_EQ(TpUnits::resolutionUnitFromString(L"PIXELS/MM"), TpUnits::ePixelsPerMillimeter);
    EXPECT_EQ(TpUnits::resolutionUnitFromString(L"dpi"), TpUnits::eNoResolutionUnit);
    // Values 0 to 3 must survive the round trip through their own key, so a new or renamed key has
    // to be changed in both directions.
    for (int u = 0; u <= 3; ++u)
        EXPECT_EQ(TpUnits::lengthUnitFromString(TpUnits::stringForLengthUnit(TpUnits::LengthUnit(u))), u);
    for (int u = 0; u <= 2; ++u)
        EXPECT_EQ(TpUnits::resolutionUnitFromString(TpUnits::stringForResolutionUnit(TpUnits::ResolutionUnit(u))), u);
    // Value 4, just past the round trip above, has an empty key instead of failing.
    EXPECT_EQ(TpUnits::stringForLengthUnit(TpUnits::LengthUnit(4)).length(), 0);
    EXPECT_EQ(TpUnits::stringForResolutionUnit(TpUnits::eNoResolutionUnit).length(), 0);
}

TEST(TpUnits, Conversions)
{
    using U = TpUnits;
    struct Case {
        const char* what;
        float got;
        float expected;
    };
    // The conversions run while the table is built, before the first check. A row can be followed
    // by hand: 254 px at 100 px/cm is 2.54 cm, which is 1 inch.
    const Case cases[] = {
        {"300 px at 150 px/inch", U::convertLength(300, U::ePixel, U::eInch, 150, U::ePixelsPerInch), 2.0f},
        {"2 inch at 150 px/inch", U::convertLength(2, U::eInch, U::ePixel, 150, U::ePixelsPerInch), 300.0f},
        {"2.5 cm at 100 px/cm", U::convertLength(2.5f, U::eCentimeter, U::ePixel, 100, U::ePixelsPerCentimeter), 250.0f},
        {"10 inch at 100 px/inch", U::convertLength(10, U::eInch, U::ePixel, 100, U::ePixelsPerInch), 1000.0f},
        {"254 px at 100 px/cm in inches", U::convertLength(254, U::ePixel, U::eInch, 100, U::ePixelsPerCentimeter), 1.0f},
        {"1 inch at 10 px/mm", U::convertLength(1, U::eInch, U::ePixel, 10, U::ePixelsPerMillimeter), 254.0f},
        {"10 cm in mm", U::convertLength(10, U::eCentimeter, U::eMillimeter), 100.0f},
        {"1 inch in cm", U::convertLength(1, U::eInch, U::eCentimeter), 2.54f},
        {"25.4 mm in inches", U::convertLength(25.4f, U::eMillimeter, U::eInch), 1.0f},
        {"pixels stay (three arguments)", U::convertLength(10, U::ePixel, U::eInch), 10.0f},
        {"no such unit", U::convertLength(10, U::LengthUnit(7), U::eInch, 100, U::ePixelsPerInch), 0.0f},
        {"100 px/cm per inch", U::convertResolution(100, U::ePixelsPerCentimeter, U::ePixelsPerInch), 254.0f},
        {"300 px/inch per mm", U::convertResolution(300, U::ePixelsPerInch, U::ePixelsPerMillimeter), 11.811024f},
        {"5 px/mm per inch", U::convertResolution(5, U::ePixelsPerMillimeter, U::ePixelsPerInch), 127.0f},
        {"bad resolution unit", U::convertResolution(5, U::ResolutionUnit(3), U::ePixelsPerInch), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tolerance grows with the expected value but never drops below 0.0001: 1000 may be
        // off by 0.1, while an expected 0 still allows 0.0001.
        EXPECT_NEAR(c.got, c.expected, 1e-4f * std::max(1.0f, c.expected));
    }
}

TEST(TpUnits, LengthsPrintWithTheUnitsDecimals)
{
    EXPECT_EQ(TpUnits::localizedStringForLength(2.5f, TpUnits::eInch), awString::IString(L"2.5 inches"));
    // Trailing zeros go together with the decimal point, so 3.0 prints as "3".
    EXPECT_EQ(TpUnits::localizedStringForLength(3.0f, TpUnits::eInch), awString::IString(L"3 inches"));
    EXPECT_EQ(TpUnits::localizedStringForLength(12.0f, TpUnits::ePixel), awString::IString(L"12 pixels"));
    EXPECT_EQ(TpUnits::localizedStringForLength(1.23456f, TpUnits::eMillimeter), awString::IString(L"1.23 mm"));
    EXPECT_EQ(TpUnits::localizedStringForResolution(300.0f, TpUnits::ePixelsPerInch), awString::IString(L"300 pixels/inch"));
    EXPECT_EQ(TpUnits::formatterForLengthUnit(TpUnits::eCentimeter).precision, 3);
    EXPECT_FALSE(TpUnits::formatterForLengthUnit(TpUnits::LengthUnit(9)).trimTrailingZeros);
}
