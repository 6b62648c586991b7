/*
 * Checks how the command line is parsed: what is printed, which exit status results, and which
 * recording and image files end up in the test harness. parseArgs builds an argv as main would get
 * it, runs the parser and gathers the outcome, both streams and the harness state in one value,
 * which the table-driven tests compare field by field. The harness is a singleton that the parser
 * writes to, so it is reset before and after each run. The remaining tests cover a save image
 * without a recording, and the cleanup that ends the process.
 */
#include "TpCommandLine.h"

#include "TpTestHarness.h"
#include "TpVersionManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parsed {
    TpCommandLine::Outcome outcome;
    std::string out, err;
    std::string recording, saveImage;
    std::vector<std::string> argvAfter;
};

// Takes the arguments by value because argv needs writable characters; the pointers refer to this
// copy, which must not be resized while they are in use.
Parsed parseArgs(std::vector<std::string> args)
{
    TpTestHarness::theOne()->reset();
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // main's argv ends in a null pointer that argc does not count, so the count passed below is
    // the size of args, one less than that of argv.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    Parsed parsed;
    parsed.outcome = TpCommandLine::parse(static_cast<int>(args.size()), argv.data(), out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    // Copied out before the reset further down, which would lose them.
    parsed.recording = TpTestHarness::theOne()->recordingFile().asUTF8();
    parsed.saveImage = TpTestHarness::theOne()->saveImageFile().asUTF8();
    // Reads back through the pointer array, so both reordered entries and altered characters would
    // show.
    for (size_t i = 0; i < args.size(); ++i)
        parsed.argvAfter.push_back(argv[i]);
    TpTestHarness::theOne()->reset();
    return parsed;
}

// Compared as a whole, blanks and final empty line included. The program name is fixed text: it
// stays the same when argv[0] is a full path.
const char* const kUsage = "Usage: velloquine [options] [filename]\nOptions:\n"
                           "  -h, --help              Print this message and exit.\n"
                           "  -v, --version           Print the version information and exit.\n"
                           "  --testrecording=FILE    Perform a test with the actions in FILE.\n"
                           "  --testsaveimage=FILE    Save the results of the above test to FILE.\n\n";

} // namespace

TEST(TpCommandLine, HelpAndVersionPrintAndEnd)
{
    // The next line uses _theOne directly, so the instance has to be made first.
    TpVersionManager::makeMeTheOne();
    const std::string version = TpVersionManager::_theOne->consoleVersionString().asUTF8();
    struct Case {
        std::vector<std::string> args;
        bool exitNow;
        std::string out;
    };
    // -hv is two short options in one argument. A file name after -v does not keep the application
    // from ending.
    const Case cases[] = {
        {{"/usr/local/bin/velloquine", "--help"}, true, kUsage},
        {{"velloquine", "-h"}, true, kUsage},
        // Help wins over version, in either order.
        {{"/opt/x/velloquine", "-v", "-h"}, true, kUsage},
        {{"velloquine", "-hv"}, true, kUsage},
        {{"velloquine", "--version"}, true, version},
        {{"velloquine", "-v", "drawing.tif"}, true, version},
        // Unknown options are skipped; nothing to print, the application starts.
        {{"velloquine", "--bogus", "-x", "drawing.tif"}, false, ""},
        {{"velloquine"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Parsed parsed = parseArgs(c.args);
        EXPECT_EQ(parsed.outcome.exitNow, c.exitNow);
        EXPECT_EQ(parsed.outcome.status, 0);
        EXPECT_EQ(parsed.out, c.out);
        // The caller's argv goes on to the application unchanged.
        EXPECT_EQ(parsed.argvAfter, c.args);
    }
}

TEST(TpCommandLine, TestOptionsAndTheRevisionsDebugPair)
{
    // status and err have defaults, so rows that name neither expect status 0 and an empty error
    // stream. exitNow alone does not mean failure: help ends with 0, a missing recording with 2.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string recording, saveImage;
        bool exitNow;
        int status = 0;
        std::string err = "";
    };
    const std::string noRecording = "velloquine: out.tif: no recording to play (--testrecording FILE is missing); "
                                    "nothing saved\n";
    // An option takes its value after = or as the next argument. r.xml on its own is not taken as
    // a recording, so that row fails as if it were absent. Help goes before the check for a
    // recording and ends with 0. An option without its value leaves the field empty and the
    // application starts.
    const Case cases[] = {
        {"both", {"v", "--testrecording=r.xml", "--testsaveimage", "out.tif"}, "r.xml", "out.tif", false},
        // A save image without a recording would wait for ever: one line and status 2.
        {"save image alone", {"v", "--testsaveimage=out.tif"}, "", "out.tif", true, 2, noRecording},
        {"save image with the recording as a file", {"v", "--testsaveimage", "out.tif", "r.xml"}, "", "out.tif", true, 2, noRecording},
        {"help first", {"v", "--testsaveimage=out.tif", "-h"}, "", "out.tif", true},
        {"missing argument", {"v", "--testrecording"}, "", "", false},
        // The first pair is invisible to the parser, value included.
        {"pair hides its value", {"v", "-NSDocumentRevisionsDebugMode", "--testrecording=r.xml"}, "", "", false},
        {"pair in the middle",
         {"v", "--testrecording=a.xml", "-NSDocumentRevisionsDebugMode", "YES", "--testsaveimage=b.tif"},
         "a.xml",
         "b.tif",
         false},
        // A second one is parsed: its letters hold a 'v'.
        {"second pair parsed",
         {"v", "-NSDocumentRevisionsDebugMode", "YES", "-NSDocumentRevisionsDebugMode", "YES"},
         "",
         "",
         true},
        {"pair at the end without value", {"v", "-NSDocumentRevisionsDebugMode"}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The standard output text is not compared in this test, so a row that prints help or the
        // version shows it only by exitNow.
        const Parsed parsed = parseArgs(c.args);
        EXPECT_EQ(parsed.recording, c.recording);
        EXPECT_EQ(parsed.saveImage, c.saveImage);
        EXPECT_EQ(parsed.outcome.exitNow, c.exitNow);
        EXPECT_EQ(parsed.outcome.status, c.status);
        EXPECT_EQ(parsed.err, c.err);
        // Holds for the hidden pair too: it is skipped in parsing but must still be in the
        // caller's array.
        EXPECT_EQ(parsed.argvAfter, c.args);
    }
}

TEST(TpCommandLine, SaveImageAloneRunsNoTest)
{
    TpTestHarness::theOne()->reset();
    TpTestHarness::theOne()->setSaveImageFile(L"out.tif");
    // An image file name says where results go, not what to play, so by itself it gives no test.
    EXPECT_FALSE(TpTestHarness::theOne()->haveTestToPerformAtStartup());
    // The harness outlives the test, so the file name must not be left in it.
    TpTestHarness::theOne()->reset();
}

TEST(TpCommandLineDeathTest, CleanupShowsNothingAndEndsWith255)
{
    // gtest runs the statement in a child process, so ending it does not end the tests. The
    // pattern is matched against the child's standard error, which has to be empty; standard
    // output is not looked at.
    EXPECT_EXIT(TpCommandLine::cleanup(), testing::ExitedWithCode(255), "^$");
}
