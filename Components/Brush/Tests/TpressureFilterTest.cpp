// The tablet pressure filter: the response table, threshold and smoothing, the environment
// defaults (in the C locale whatever the process locale), and the multiplier's raw range.

#include "TpressureFilter.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

// Each test starts from the class defaults (none of the three variables set); the environment
// is put back as it was afterwards.
class TpressureFilterTest : public ::testing::Test {
protected:
    void SetUp() override { TpressureFilter::sReloadDefaults(); }
    void TearDown() override { TpressureFilter::sReloadDefaults(); }
    awTest::ScopedEnv hardness{"SID_PRESSURE_HARDNESS", nullptr};
    awTest::ScopedEnv threshold{"SID_PRESSURE_THRESHOLD", nullptr};
    awTest::ScopedEnv smoothness{"SID_PRESSURE_SMOOTHNESS", nullptr};
};

TEST_F(TpressureFilterTest, FullPressureApproachesOneKeepingAFifthOfThePrevious)
{
    TpressureFilter f(0, 65535);
    EXPECT_EQ(f.getFilteredValue(0), 0.0f);
    EXPECT_EQ(f.hardness(), 0.5f);
    EXPECT_FLOAT_EQ(f.threshold(), 0.15f);
    EXPECT_FLOAT_EQ(f.smoothness(), 0.2f);
    EXPECT_NEAR(f.getFilteredValue(65535), 0.8f, 1e-4);
    EXPECT_NEAR(f.getFilteredValue(65535), 0.96f, 1e-4);
    EXPECT_NEAR(f.getFilteredValue(65535), 0.992f, 1e-4);
    EXPECT_NEAR(f.getFilteredValue(70000), 0.9984f, 1e-4); // limited to the range
    // Released: decays by the smoothness, then cut to 0 below the threshold.
    EXPECT_NEAR(f.getFilteredValue(0), 0.19968f, 1e-4);
    EXPECT_EQ(f.getFilteredValue(0), 0.0f);

    // Just above the threshold reads the table's first entry: nothing.
    TpressureFilter g(0, 65535);
    EXPECT_EQ(g.getFilteredValue(9831), 0.0f); // 15.0015 %
    EXPECT_EQ(g.tableAt(0), 0.0f);
    EXPECT_FLOAT_EQ(g.tableAt(65534), 1.0f);
    EXPECT_NEAR(g.tableAt(32767), std::pow(32767.0 / 65534.0, 2.1), 1e-6);
}

TEST_F(TpressureFilterTest, RangesAndLimits)
{
    TpressureFilter empty(0, 0);
    empty.init();
    EXPECT_EQ(empty.minimum(), 0);
    EXPECT_EQ(empty.maximum(), 1024);
    EXPECT_EQ(empty.tableSize(), 1024);
    EXPECT_NEAR(empty.getFilteredValue(1024), 0.8f, 2e-3);

    TpressureFilter reversed(100, 50); // would leave a negative table size
    EXPECT_NEAR(reversed.getFilteredValue(5000), 0.8f, 2e-3);
    EXPECT_EQ(reversed.tableSize(), 1024);

    TpressureFilter f(0, 1000);
    f.setThreshold(0.0f);
    EXPECT_FLOAT_EQ(f.threshold(), 0.003f);
    f.setThreshold(1.0f);
    EXPECT_FLOAT_EQ(f.threshold(), 0.999f);
    f.setThreshold(-2.0f); // outside [0, 1]: the default
    EXPECT_FLOAT_EQ(f.threshold(), 0.15f);
    f.setHardness(1.0f);
    EXPECT_NEAR(f.tableAt(500), std::pow(500.0 / 999.0, 8.1), 1e-7);
    f.setHardness(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.hardness(), 0.5f);
}

TEST_F(TpressureFilterTest, TheMultipliersRangeStaysWithin32Bits)
{
    const struct {
        float m;
        std::int32_t upper;
    } cases[] = {
        {1.0f, 65535},
        {2.0f, 32767},
        {0.5f, 131070},
        {0.0f, 65535},
        {-3.0f, 65535},
        {std::numeric_limits<float>::quiet_NaN(), 65535},
        {std::numeric_limits<float>::infinity(), 65535},
        {1e-9f, 1048560},
        {1e9f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        EXPECT_EQ(TpressureFilter::sRangeUpper(c.m), c.upper);
    }
    for (auto [unit, raw] : {std::pair{0.0, 0}, {1.0, 65535}, {0.5, 32768}, {-0.2, 0}, {1.7, 65535}, {std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(TpressureFilter::sRawFromUnit(unit), raw) << unit;
    // Slider 1.5, multiplier 0.5: the full raw range reaches half the filter's range.
    TpressureFilter half(0, TpressureFilter::sRangeUpper(0.5f));
    EXPECT_EQ(half.maximum(), 131070);
    const float v = half.getFilteredValue(65535);
    EXPECT_GT(v, 0.0f);
    EXPECT_LT(v, 0.8f * 0.2f);
}

TEST_F(TpressureFilterTest, EnvironmentReplacesTheDefaults)
{
    {
        awTest::ScopedEnv h("SID_PRESSURE_HARDNESS", "2");
        awTest::ScopedEnv t("SID_PRESSURE_THRESHOLD", "  +0.25");
        awTest::ScopedEnv s("SID_PRESSURE_SMOOTHNESS", "1.5");
        TpressureFilter::sReloadDefaults();
    }
    EXPECT_EQ(TpressureFilter::sDefaults().hardness, 2.0f);
    TpressureFilter f(0, 1024);
    f.init();
    EXPECT_EQ(f.hardness(), 2.0f); // used unchanged, though outside [0, 1]
    EXPECT_NEAR(f.tableAt(900), std::pow(900.0 / 1023.0, 32.1), 1e-6);
    EXPECT_FLOAT_EQ(f.threshold(), 0.25f);
    EXPECT_FLOAT_EQ(f.smoothness(), 0.95f);

    {
        awTest::ScopedEnv s("SID_PRESSURE_SMOOTHNESS", "-0.5");
        awTest::ScopedEnv h("SID_PRESSURE_HARDNESS", "soft");
        TpressureFilter::sReloadDefaults();
    }
    TpressureFilter g(0, 1024);
    g.init();
    EXPECT_EQ(g.smoothness(), 0.0f);
    EXPECT_EQ(g.hardness(), 0.0f); // not a number: 0, as atof reads it
}

TEST_F(TpressureFilterTest, EnvironmentIsReadWithADecimalPointInAnyLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const auto tryCommaLocale = [] {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name))
                return true;
        return false;
    };
    // Without an installed one, a German locale is compiled into a folder of the test's own.
    awTest::TempFolder folder("vqPressureLocale");
    std::optional<awTest::ScopedEnv> localePath;
    bool comma = tryCommaLocale();
    if (!comma && std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8") + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        localePath.emplace("LOCPATH", folder.path().c_str());
        comma = tryCommaLocale();
    }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma is available";
    ASSERT_EQ(std::atof("0.3"), 0.0); // what the plain reading gets here
    awTest::ScopedEnv t("SID_PRESSURE_THRESHOLD", "0.3");
    TpressureFilter::sReloadDefaults();
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_FLOAT_EQ(TpressureFilter::sDefaults().threshold, 0.3f);
}
