/*
 * Checks the exact text a trace writes to standard error, standard output or a log file, along
 * with its section depth. The tests open sections, print lines and compare the whole captured
 * output, so a stray blank or brace fails them.
 */
#include "awDebugOutput.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace awDebugOutputTestLocal {

using awDebugTools::awDebugOutput;

TEST(awDebugOutput, SectionsIndentByThreeBlanks)
{
    awDebugOutput trace("test", awDebugOutput::sm_Stderr);
    trace.setEnabled(true);
    testing::internal::CaptureStderr();
    trace.section("Title %d", 7);
    trace.printf("line %s\n", "L");
    trace.sectionI(awString::IString(L"Inner"));
    trace.printf("deep\n");
    trace.endSection();
    trace.endSection();
    trace.printf("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Title 7\n"
              "{\n"
              "   line L\n"
              "   Inner\n"
              "   {\n"
              "      deep\n"
              "   }\n"
              "}\n"
              "after\n");
    EXPECT_EQ(trace.depth(), 0);
}

TEST(awDebugOutput, DeepLinesShowTheLevelBeyondTen)
{
    awDebugOutput trace("test", "stdout");
    trace.setEnabled(true);
    // Opened before the capture starts, which keeps the twelve titles and braces out of the
    // compared text.
    for (int i = 0; i < 12; ++i)
        trace.section("s");
    testing::internal::CaptureStdout();
    trace.printf("x\n");
    trace.printfNoIndent("y\n");
    // Twelve levels would need 36 blanks, but the indent stops at ten levels (30 blanks) and the
    // prefix shows the excess, 12 - 10 = 2. printfNoIndent() gets neither prefix nor blanks.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-2->" + std::string(30, ' ') + "x\ny\n");
}

TEST(awDebugOutput, ADisabledTraceWritesNothingAndStaysAtDepthZero)
{
    awDebugOutput trace("test", "");
    EXPECT_FALSE(trace.isEnabled());
    testing::internal::CaptureStdout();
    {
        // The inner block ends the scope before the last checks, proving that its destructor does
        // not take the depth below zero when enter() opened nothing.
        awDebugTools::awDebugOutputSection scope(trace);
        scope.enter("section %d", 1);
        trace.printf("text\n");
        trace.printI(awString::IString(L"wide"));
        trace.sectionI(awString::IString(L"t"));
        EXPECT_EQ(trace.depth(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(trace.depth(), 0);
}

TEST(awDebugOutput, ALogFileStartsAfreshAndGetsEveryLine)
{
    awTest::TempFolder dir;
    const std::string path = dir / "trace.dbg";
    awTest::writeFile(path, "previous run\n");
    {
        awDebugOutput trace("test", path.c_str());
        // Checked before setEnabled(), so it is construction that removes the old log.
        EXPECT_EQ(::access(path.c_str(), F_OK), -1);   // the old log is gone
        trace.setEnabled(true);
        awDebugTools::awDebugOutputSection scope(trace);
        scope.enter("Section");
        // A line far longer than any fixed buffer arrives whole.
        trace.printf("%s\n", std::string(1000, 'z').c_str());
    }
    // The closing brace comes from the scope's destructor, which runs before the trace's own
    // because locals are destroyed in reverse order.
    EXPECT_EQ(awTest::readFile(path), "Section\n{\n   " + std::string(1000, 'z') + "\n}\n");
}

} // namespace awDebugOutputTestLocal
