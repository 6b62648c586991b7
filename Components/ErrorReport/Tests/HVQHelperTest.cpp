/*
 * Checks how the crash report sender is prepared and run: the fixed-buffer text, the name of the
 * temporary folder, the argument list, and the launch with its clean-up. Tests that use a helper
 * call buildCommandLine first and only then read the arguments or the folder, or launch. The
 * launch tests run real programs in a temporary data folder and look at what is left on disk. The
 * crash log path comes back through a callback into a string that the tests share.
 */
#include "HVQHelper.h"

#include "awHVQFixedTextImpl.h"
#include "HVQRecordLines.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Walks the argv-style array up to its null pointer; an empty string would be kept as an entry.
// The copies stay valid whatever the helper does later.
std::vector<std::string> argumentList(const HVQHelper& helper)
{
    std::vector<std::string> list;
    for (const char* const* at = helper.arguments(); *at; ++at)
        list.emplace_back(*at);
    return list;
}



// Leaves reportsPath at its default, so lists built from these values have no -REPORTSPATH option.
// The calendar up time is larger than 32 bits can hold.
HVQHelper::Params systemParams(const char* tempFileLocation)
{
    HVQHelper::Params params;
    params.calUpTime = "5000000000";
    params.server = "https://hvq.velloquine.invalid/report";
    params.productName = "Velloquine Pro";
    params.buildVersion = "6.0";
    params.bundleName = "Velloquine Pro";
    params.sessionStartCount = "3";
    params.sessionCleanCloseCount = "2";
    params.currentSessionLength = "7";
    params.upTime = "120";
    params.localeId = "1033";
    params.tempFileLocation = tempFileLocation;
    params.count = "1";
    return params;
}

// Starts as neither a path nor empty, so in a fresh process a value of "" can only come from a
// call of keepCrashLog.
std::string s_lastCrashLog = "unset";
// Copies the text, so path need not outlive the call, but it must not be null.
void keepCrashLog(const char* path) { s_lastCrashLog = path; }

TEST(FixedTextImpl, WritesEveryIntegerInFullAndStopsAtItsEnd)
{
    const struct { std::int64_t value; const char* text; } cases[] = {
        {0, "0"}, {-1, "-1"}, {5000000000LL, "5000000000"}, {INT64_MIN, "-9223372036854775808"}, {INT64_MAX, "9223372036854775807"},
    };
    for (const auto& c : cases) {
        // The longest value, INT64_MIN, takes 20 characters and a terminator, so 24 bytes hold
        // every case without overflow.
        awHVQ::FixedTextBufferImpl<24> text;
        text.appendInt(c.value);
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_FALSE(text.overflow());
    }
    // Four bytes hold three characters and the terminator: at 'd' the length is 3, 3 + 1 reaches
    // the capacity, and the overflow flag is set instead of storing it.
    awHVQ::FixedTextBufferImpl<4> small;
    small.append("abcdef");
    EXPECT_STREQ(small.c_str(), "abc");
    EXPECT_TRUE(small.overflow());
}

TEST(HVQHelper, FolderNameIsTheLocalTimeOfTheOffset)
{
    const struct { std::int64_t now; long offset; } cases[] = {
        {0, 0}, {951782400, 0} /* 2000-02-29 */, {1709164799, 3600} /* 2024-02-28 23:59:59 UTC */,
        {4107542400, -18000} /* 2100-03-01, before midnight in the west */, {1765584000, 19800}, {-86401, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        // The reference adds the offset and reads the sum as UTC, so the result does not depend on
        // the machine's time zone. 1709164799 + 3600 gives 2024-02-29 00:59:59, a leap day;
        // 4107542400 - 18000 gives 2100-02-28 19:00:00, as 2100 has none.
        const time_t shifted = static_cast<time_t>(c.now + c.offset);
        struct tm expected {};
        ASSERT_TRUE(gmtime_r(&shifted, &expected));
        char reference[64];
        std::strftime(reference, sizeof reference, "Varnholt_%Y-%m-%d-%H%M%S", &expected);
        // The name takes 26 characters for a four-digit year, 27 bytes with the terminator.
        char name[32];
        HVQHelper::formatFolderName(name, c.now, c.offset);
        EXPECT_STREQ(name, reference);
    }
}

TEST(HVQHelper, CommandLineHoldsTheOptionsWithValuesInOrder)
{
    HVQHelper* helper = getHVQClientInstance();
    helper->buildCommandLine("/opt/vq/hvqpost", systemParams("/data/vq"), keepCrashLog);
    const std::string folder = helper->temporaryFolder();
    // The folder carries the time of the run, so only its prefix and its length are compared;
    // searching from position 0 accepts a match at the very start only.
    ASSERT_EQ(folder.rfind("/data/vq/Varnholt_", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), std::string("/data/vq/Varnholt_2026-12-12-194100").size());
    // An option and its value are separate entries, so the spaces and quotes inside the XML need
    // no shell quoting.
    const std::vector<std::string> expected = {
        "/opt/vq/hvqpost",
        "-CALUPTIME", "5000000000",
        "-SERVER", "https://hvq.velloquine.invalid/report",
        "-APPXML",
        "<ProductInformation name=\"Velloquine Pro\" build_version=\"6.0\" bundle_name=\"Velloquine Pro\" "
        "session_start_count=\"3\" session_clean_close_count=\"2\" current_session_length=\"7\" uptime=\"120\" />",
        "-APPLOCALEID", "1033",
        "-TEMPFILELOCATION", folder,
        "-COUNT", "1",
        "-FORCEQUIT", "true",
        "-SANDBOX", "false",
    };
    EXPECT_EQ(argumentList(*helper), expected);
}

TEST(HVQHelper, EmptyValuesLeaveTheirOptionsOut)
{
    HVQHelper* helper = getHVQClientInstance();
    HVQHelper::Params params;
    // Just two values are set: the XML then holds the name attribute alone, and options without a
    // value vanish together with their names. -FORCEQUIT and -SANDBOX stay, as they come from no
    // parameter set here.
    params.productName = "P";
    params.reportsPath = "/reports";
    helper->buildCommandLine("/x/hvqpost", params, nullptr);
    EXPECT_EQ(argumentList(*helper), (std::vector<std::string>{"/x/hvqpost", "-REPORTSPATH", "/reports", "-APPXML",
                                                               "<ProductInformation name=\"P\" />", "-FORCEQUIT",
                                                               "true", "-SANDBOX", "false"}));
    EXPECT_STREQ(helper->temporaryFolder(), "");
    // No folder named, none removed.
    EXPECT_EQ(helper->launchSender(), -1);
}

TEST(HVQHelper, SenderRunsWithTheListAndItsFolderIsRemoved)
{
    awTest::TempFolder data;
    HVQHelper* helper = getHVQClientInstance();
    const std::string sender = std::string(VQ_HVQPOST_DIR) + "/hvqpost";
    helper->buildCommandLine(sender.c_str(), systemParams(data.path().c_str()), keepCrashLog);
    // Taken before the launch, to be compared with the arguments the sender records in the data
    // folder, outside the folder that is removed.
    const std::vector<std::string> arguments = argumentList(*helper);
    const std::string folder = helper->temporaryFolder();
    EXPECT_EQ(helper->launchSender(), 0);
    EXPECT_EQ(readRecordLines(data / "hvqpost-report.txt"), arguments);
    EXPECT_EQ(s_lastCrashLog, folder + "/crashLog.txt");
    EXPECT_FALSE(awTest::exists(folder));
}

TEST(HVQHelper, RemovesANestedFolderTheSenderLeft)
{
    awTest::TempFolder data;
    const std::string sender = data / "sender.sh";
    // The temporary stream closes the file at the end of this statement; Linux refuses to execute
    // a file still open for writing. The script finds its folder after -TEMPFILELOCATION and fills
    // it with nested folders, a link and dot names. "..odd" is there because only the exact names
    // "." and ".." may be skipped: any entry left behind makes removing the folder fail.
    std::ofstream(sender) << "#!/bin/sh\n"
                             "while [ $# -gt 0 ]; do [ \"$1\" = -TEMPFILELOCATION ] && d=$2; shift; done\n"
                             "mkdir -p \"$d/sub/deeper\" && touch \"$d/..odd\" \"$d/.hidden\" \"$d/sub/f\" \"$d/sub/deeper/g\"\n"
                             "ln -s /etc \"$d/link\"\n";
    // A file made through ofstream has no execute permission.
    ASSERT_EQ(::chmod(sender.c_str(), 0755), 0);
    HVQHelper* helper = getHVQClientInstance();
    helper->buildCommandLine(sender.c_str(), systemParams(data.path().c_str()), keepCrashLog);
    const std::string folder = helper->temporaryFolder();
    EXPECT_EQ(helper->launchSender(), 0);
    EXPECT_FALSE(awTest::exists(folder));
    EXPECT_EQ(s_lastCrashLog, ""); // the sender left no crash log
    EXPECT_TRUE(awTest::exists("/etc/passwd")); // a link is removed, never followed
}

TEST(HVQHelper, MissingSenderStillEndsTheLaunch)
{
    awTest::TempFolder data;
    HVQHelper* helper = getHVQClientInstance();
    // The program does not exist, so the launch reports -1, yet the callback still runs with an
    // empty path and no folder stays behind.
    helper->buildCommandLine((data / "no-such-sender").c_str(), systemParams(data.path().c_str()), keepCrashLog);
    EXPECT_EQ(helper->launchSender(), -1);
    EXPECT_EQ(s_lastCrashLog, "");
    EXPECT_TRUE(data.entries().empty());
}

} // namespace
