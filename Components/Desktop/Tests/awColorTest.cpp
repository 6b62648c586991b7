/*
 * Tests the conversion between RGB and HSL, then the log's filtering and its console output. Both
 * subjects keep state between calls: awColor remembers a hue, and awLog holds a switch, a writer
 * and a set of enabled categories. The order of calls inside a test is therefore part of what it
 * checks, and awLogTest resets the log after each of its tests.
 */
#include "awColor.h"
#include "awConsoleLogWriter.h"
#include "awLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each call can also change the remembered hue, which is why some callers ignore the result.
awColor::HSL toHSL(float r, float g, float b)
{
    awColor::HSL hsl;
    awColor::RGBtoHSL({r, g, b}, hsl);
    return hsl;
}

}  // namespace

TEST(awColor, PrimariesConvertBothWays)
{
    // Hue is in degrees, the other values run from 0 to 1. For muted orange the largest and
    // smallest channels are 0.8 and 0.4: lightness is their mean, 0.6, saturation 0.4 / (1 - 0.2)
    // = 0.5, and hue 60 * (0.6 - 0.4) / 0.4 = 30.
    const struct { const char* name; awColor::RGB rgb; float hue, saturation, lightness; } cases[] = {
        {"red", {1, 0, 0}, 0, 1, 0.5f},
        {"green", {0, 1, 0}, 120, 1, 0.5f},
        {"blue", {0, 0, 1}, 240, 1, 0.5f},
        {"dark cyan", {0, 0.5f, 0.5f}, 180, 1, 0.25f},
        {"light magenta", {1, 0.5f, 1}, 300, 1, 0.75f},
        {"muted orange", {0.8f, 0.6f, 0.4f}, 30, 0.5f, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awColor::HSL hsl;
        awColor::RGBtoHSL(c.rgb, hsl);
        EXPECT_NEAR(hsl.hue, c.hue, 1e-3);
        EXPECT_NEAR(hsl.saturation, c.saturation, 1e-5);
        EXPECT_NEAR(hsl.lightness, c.lightness, 1e-6);
        EXPECT_FLOAT_EQ(awColor::lastHue(), hsl.hue);
        awColor::RGB back;
        awColor::HSLtoRGB(hsl, back);
        EXPECT_NEAR(back.red, c.rgb.red, 1e-5);
        EXPECT_NEAR(back.green, c.rgb.green, 1e-5);
        EXPECT_NEAR(back.blue, c.rgb.blue, 1e-5);
    }
}

TEST(awColor, GreyKeepsTheHueOfTheColourBeforeIt)
{
    // Blue leaves 240 behind, and the grey, having no hue of its own, reports it.
    toHSL(0, 0, 1);
    const awColor::HSL grey = toHSL(0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(grey.hue, 240.0f);
    EXPECT_EQ(grey.saturation, 0.0f);
    EXPECT_FLOAT_EQ(grey.lightness, 0.5f);

    toHSL(0, 1, 0);
    EXPECT_FLOAT_EQ(toHSL(1, 1, 1).hue, 120.0f);
    EXPECT_FLOAT_EQ(toHSL(0, 0, 0).hue, 120.0f);  // a grey does not change the last hue
}

TEST(awColor, NoSaturationOrNoHueGivesGrey)
{
    const struct { const char* name; awColor::HSL hsl; } cases[] = {
        {"saturation 0", {200, 0, 0.3f}},
        {"saturation within a millionth", {200, 0.0000005f, 0.3f}},
        {"hue -1", {-1, 1, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 9, a channel the conversion failed to write would show up in the checks.
        awColor::RGB rgb{9, 9, 9};
        awColor::HSLtoRGB(c.hsl, rgb);
        EXPECT_FLOAT_EQ(rgb.red, 0.3f);
        EXPECT_FLOAT_EQ(rgb.green, 0.3f);
        EXPECT_FLOAT_EQ(rgb.blue, 0.3f);
    }
}

namespace logTest {

// Collects what reaches the writer, so the log's filtering is seen without standard output.
class RecordingWriter : public awLogWriter {
public:
    void log(const char* category, const char* format, std::va_list args) override
    {
        char buffer[256];
        // Longer messages are cut to 255 characters and the NUL.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        lines.push_back(std::string(category) + " - " + buffer);
    }
    // Records that a wide message arrived but does not format it, so its text is not checked here.
    void wlog(const char* category, const wchar_t*, std::va_list) override { lines.push_back(std::string(category) + " wide"); }
    std::vector<std::string> lines;
};

class awLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The log's state is global: left alone, it would let later tests log through a writer
        // that is gone.
        awLog::disable();
        awLog::setLogWriter(nullptr);
        awLog::sm_enabledCategories.clear();
    }
};

}  // namespace logTest
using namespace logTest;

// Each message carries its own number, so the surviving x=4 identifies the call that passed.
TEST_F(awLogTest, MessagesPassOnlyWhenSwitchCategoryAndWriterAllow)
{
    RecordingWriter writer;
    awLog::log("ZazevaDero", "x=%d", 1);  // nothing set up yet
    awLog::setLogWriter(&writer);
    awLog::enableCategory("ZazevaDero");
    awLog::log("ZazevaDero", "x=%d", 2);  // switched off
    awLog::enable();
    awLog::log("Other", "x=%d", 3);       // category not enabled
    // The map compares names by content, not by pointer.
    const std::string sameName = "ZazevaDero";
    awLog::log(sameName.c_str(), "x=%d", 4);
    awLog::wlog("ZazevaDero", L"y=%d", 5);
    ASSERT_EQ(writer.lines.size(), 2u);
    EXPECT_EQ(writer.lines[0], "ZazevaDero - x=4");
    EXPECT_EQ(writer.lines[1], "ZazevaDero wide");
}

TEST_F(awLogTest, ConsoleWriterPrintsCategoryDashMessage)
{
    awConsoleLogWriter console;
    awLog::setLogWriter(&console);
    awLog::enableCategory("ZazevaDero");
    awLog::enable();
    testing::internal::CaptureStdout();
    awLog::log("ZazevaDero", "x=%d", 3);
    // In standard wide formats %s takes a narrow string and %S a wide one; Microsoft's convention
    // is the reverse.
    awLog::wlog("ZazevaDero", L"%S and %s", L"wide", "narrow");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZazevaDero - x=3\nZazevaDero - wide and narrow\n");
}
