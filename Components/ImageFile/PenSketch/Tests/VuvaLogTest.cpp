// The pen library's log: which levels are written, the line's form, the restart at the size
// limit, whole lines from two threads; its recursive lock.

#include "PenSketch/VuvaLog.h"
#include "PenSketchTestFiles.h"

#include <cctype>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PenSketchTestFiles;

class VuvaLogTest : public WorkingFolderFixture {
protected:
    // The flag is static and outlives the test, so it is cleared here; otherwise the value one
    // test leaves behind would reach the next test's log.
    void TearDown() override
    {
        Vuva::Logger::_truncate = false;
        WorkingFolderFixture::TearDown();
    }
};

namespace {

// Splits at each newline and drops it: "a\nb\n" gives "a" and "b". Text after the last newline is
// not returned but fails the expectation below; an empty text passes and gives no lines.
std::vector<std::string> logLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the log ends inside a line";
    return out;
}

// line is "[YYYY.MM.DD HH:MM:SS] [0x<hex>] " followed by rest.
bool stampedLine(const std::string& line, const std::string& rest)
{
    // A 'd' here stands for one decimal digit and every other character for itself, so the form
    // can hold no literal 'd'.
    const std::string form = "[dddd.dd.dd dd:dd:dd] [0x";
    if (line.size() < form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != form[i])
            return false;
    std::size_t i = form.size();
    const std::size_t digits = i;
    while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])))
        ++i;
    // At least one hex digit is required, and the comparison runs to the end of the line, so extra
    // text after rest fails as well.
    return i > digits && line.compare(i, std::string::npos, "] " + rest) == 0;
}

} // namespace

TEST_F(VuvaLogTest, OnlySevereAndWarningAreWrittenInTheirForm)
{
    Vuva::Logger::WriteLog("WpiParser", "parse", "not written", Vuva::Logger::INFO);
    // The INFO call must not even create the file.
    EXPECT_EQ(access("vuva.log", F_OK), -1);
    const std::string missing = path("a.wpi");
    Vuva::Logger::WriteLog("WpiParser", "parse", ("file not found" + missing).c_str(), Vuva::Logger::SEVERE);
    Vuva::Logger::WriteLog("TraceFormat", "DeSerialize", "w", Vuva::Logger::WARNING);
    Vuva::Logger::WriteLog(nullptr, nullptr, nullptr, Vuva::Logger::SEVERE);
    const std::vector<std::string> written = logLines(log());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_TRUE(stampedLine(written[0], "SEVERE file not found" + missing + "\tWpiParser::parse()")) << written[0];
    EXPECT_TRUE(stampedLine(written[1], "WARNING w\tTraceFormat::DeSerialize()")) << written[1];
    // Null arguments are accepted and appear as the text "(null)".
    EXPECT_TRUE(stampedLine(written[2], "SEVERE (null)\t(null)::(null)()")) << written[2];
    EXPECT_STREQ(Vuva::Logger::LevelName(5), "FINEST");
    EXPECT_STREQ(Vuva::Logger::LevelName(6), "");
}

TEST_F(VuvaLogTest, TheLineAfterTheSizeLimitStartsTheFileAnew)
{
    // The sizes below are written out as numbers, so this stops the test if the limit is changed
    // without them.
    ASSERT_EQ(Vuva::Logger::_maxFileSize, 10485760);
    // Ten bytes below the limit: the time stamp of the next line alone is longer than that, so the
    // line must cross it.
    writePenFile("vuva.log", std::string(10485760 - 10, 'x'));
    Vuva::Logger::WriteLog("C", "f", "reaches the limit", Vuva::Logger::SEVERE);
    struct stat info {};
    ASSERT_EQ(stat("vuva.log", &info), 0);
    // The line that crosses the limit is still appended to the old content; only the write after
    // it starts anew.
    EXPECT_GE(info.st_size, 10485760);
    Vuva::Logger::WriteLog("C", "f", "alone", Vuva::Logger::SEVERE);
    const std::vector<std::string> written = logLines(log());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("SEVERE alone\tC::f()"), std::string::npos);
}

// Run again under ThreadSanitizer (the "Threads" suites).
using VuvaLogThreads = VuvaLogTest;

TEST_F(VuvaLogThreads, TwoThreadsWriteWholeLines)
{
    // Each text is one unbroken run of 5000 letters, so a write from the other thread landing
    // inside it would split the run and the search below would fail.
    const std::string a(5000, 'a'), b(5000, 'b');
    auto writer = [](const std::string* text) {
        for (int i = 0; i < 20; ++i)
            Vuva::Logger::WriteLog("T", "run", text->c_str(), Vuva::Logger::WARNING);
    };
    std::thread first(writer, &a), second(writer, &b);
    first.join();
    second.join();
    const std::vector<std::string> written = logLines(log());
    ASSERT_EQ(written.size(), 40u);
    for (const std::string& line : written)
        EXPECT_TRUE(line.find(a) != std::string::npos || line.find(b) != std::string::npos);
}

TEST(VuvaMutexThreads, TheSameThreadLocksTwiceAndFreesItWithTwoReleases)
{
    Vuva::ThreadMutex mutex;
    EXPECT_TRUE(mutex.Acquire());
    EXPECT_TRUE(mutex.Acquire());
    mutex.Release();
    mutex.Release();
    bool taken = false;
    // A second thread is needed, since the lock is recursive and its holder could take it again
    // anyway. If two releases did not free it, the guard would block and join would hang rather
    // than fail. The flag is read after join, so the threads do not race on it.
    std::thread other([&] {
        Vuva::MutexGuard guard(mutex);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}
