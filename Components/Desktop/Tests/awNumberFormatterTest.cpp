/*
 * Pins the exact texts awNumberFormatter makes of byte counts and plain values, and the results of
 * the case-insensitive comparison wcsicmp. The decimal separator is set through a static call and
 * also reaches formatters made later, so the fixture puts a point in place before each formatter
 * test. A test that wants another separator sets it in its own body. The wcsicmp test touches no
 * such state and needs no fixture.
 */
#include "awNumberFormatter.h"

#include <gtest/gtest.h>

#include <limits>

using awString::IString;

namespace numberFormatterTest {

class awNumberFormatterTest : public ::testing::Test {
protected:
    void SetUp() override { awNumberFormatter::setDecimalSeparator(L'.'); }
    // Runs even after a failed assertion, so a separator set in a test body does not outlast that
    // test.
    void TearDown() override { awNumberFormatter::setDecimalSeparator(0); }
};

}  // namespace numberFormatterTest
using namespace numberFormatterTest;

TEST_F(awNumberFormatterTest, ByteSizesUseKBMBAndGB)
{
    // Units are powers of 1024, but the next one takes over at 1000: 1024000 bytes are exactly
    // 1000 KB and show as 0.977 MB, rounded to 1.0. The choice is made before rounding, so 1023999
    // bytes stay in KB and read 1000. From 100 KB on the decimal is dropped; MB and GB keep
    // theirs.
    const struct { std::uint64_t bytes; const wchar_t* text; } cases[] = {
        {0, L"0.0 KB"},
        {50000, L"48.8 KB"},
        {102399, L"100.0 KB"},  // 99.999 KB still has its decimal, then rounds
        {102400, L"100 KB"},
        {1023999, L"1000 KB"},
        {1024000, L"1.0 MB"},
        {5u * 1048576u + 524288u, L"5.5 MB"},
        {1048575999, L"1000.0 MB"},
        {1048576000, L"1.0 GB"},
        {0xFFFFFFFFu, L"4.0 GB"},
        {5000000000u, L"4.7 GB"},
        {UINT64_MAX, L"17179869184.0 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(awNumberFormatter::formattedByteSize(c.bytes), IString(c.text));
    }
    // Rounded to whole bytes and shown at their true size past 4 GiB; values without a 64-bit
    // byte count are clamped, not wrapped.
    EXPECT_EQ(awNumberFormatter::formatByteSize(1023998.6), IString(L"1000 KB"));
    EXPECT_EQ(awNumberFormatter::formatByteSize(5e9), IString(L"4.7 GB"));
    EXPECT_EQ(awNumberFormatter::formatByteSize(1e12), IString(L"931.3 GB"));
    EXPECT_EQ(awNumberFormatter::formatByteSize(-5.0), IString(L"0.0 KB"));
    EXPECT_EQ(awNumberFormatter::formatByteSize(1e30), IString(L"17179869184.0 GB"));
    // NaN compares false with any bound, so a plain range check would let it through to an integer
    // conversion that C++ leaves undefined.
    EXPECT_EQ(awNumberFormatter::formatByteSize(std::numeric_limits<double>::quiet_NaN()), IString(L"0.0 KB"));
}

TEST_F(awNumberFormatterTest, KindsPrecisionAndTrimming)
{
    // Trimming works on the digits before the sign is appended (12.50% becomes 12.5%), and takes
    // the point too when no decimals remain.
    const struct {
        const char* name;
        int kind, precision;
        bool trim;
        double value;
        const wchar_t* text;
    } cases[] = {
        {"opacity", awNumberFormatter::ePercent, 0, false, 75.0, L"75%"},
        {"angle", awNumberFormatter::eDegrees, 1, false, 90.0, L"90.0\u00b0"},
        {"trimmed whole", awNumberFormatter::eNumber, 1, true, 90.0, L"90"},
        {"trimmed one zero", awNumberFormatter::eNumber, 2, true, 1.5, L"1.5"},
        {"trimmed both zeros", awNumberFormatter::eNumber, 2, true, 2.0, L"2"},
        {"nothing to trim", awNumberFormatter::eNumber, 2, true, 3.14159, L"3.14"},
        {"zeros before the point stay", awNumberFormatter::eNumber, 1, true, 100.0, L"100"},
        {"trimmed percent", awNumberFormatter::ePercent, 2, true, 12.5, L"12.5%"},
        {"untrimmed", awNumberFormatter::eNumber, 3, false, 2.0, L"2.000"},
        {"negative", awNumberFormatter::eDegrees, 0, false, -45.4, L"-45\u00b0"},
        {"byte size ignores precision", awNumberFormatter::eByteSize, 3, true, 50000.0, L"48.8 KB"},
        {"rounding", awNumberFormatter::eNumber, 1, false, 0.25, L"0.2"},  // the binary value is exact: ties to even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awNumberFormatter f;
        f.kind = c.kind;
        f.precision = c.precision;
        f.trimTrailingZeros = c.trim;
        EXPECT_EQ(f.format(c.value, false), IString(c.text));
    }
    EXPECT_EQ(awNumberFormatter::formatDecimal(1.0 / 3.0, -1, false), IString(L"0.333333"));  // printf's default
}

TEST_F(awNumberFormatterTest, LocalizedTextsUseTheUsersSeparator)
{
    awNumberFormatter::setDecimalSeparator(L',');
    awNumberFormatter f;
    f.precision = 2;
    f.trimTrailingZeros = true;
    EXPECT_EQ(f.format(1.5, true), IString(L"1,5"));
    // The comma must go with the zeros: 2,00 becomes 2.
    EXPECT_EQ(f.format(2.0, true), IString(L"2"));
    EXPECT_EQ(f.format(1.5, false), IString(L"1.5"));
    // This call has no localized argument and follows the separator that is set.
    EXPECT_EQ(awNumberFormatter::formattedByteSize(50000), IString(L"48,8 KB"));
    EXPECT_EQ(awNumberFormatter::decimalSeparator(), L',');
}

TEST(awWcsicmp, ComparesIgnoringCase)
{
    EXPECT_EQ(wcsicmp(L"Abc", L"aBC"), 0);
    // A prefix sorts first.
    EXPECT_LT(wcsicmp(L"ab", L"abc"), 0);
    EXPECT_GT(wcsicmp(L"abd", L"ABC"), 0);
    EXPECT_EQ(wcsicmp(L"", L""), 0);
    // Requires exactly 1, where the cases above accept any positive value.
    EXPECT_EQ(wcsicmp(L"b", L"a"), 1);
}
