/*
 * Tests the two process-wide singletons AppMain and AppOutput. The folder test compares AppMain
 * with what /proc/self/exe says. The writing test attaches an AppOutputStream of its own to a file
 * in memory, so the shared streams stay silent and the exact bytes can be compared. Its expected
 * text grows from check to check, because the memory file is not rewound.
 */
#include "awOSAppMain.h"
#include "awOSAppOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

TEST(awOSAppMain, BaseLocationIsTheExecutablesFolder)
{
    std::string const expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    awOS::AppMain& app = awOS::AppMain::getInstance();
    EXPECT_EQ(&app, &awOS::AppMain::getInstance());
    awString::IString const first = app.getBaseLocation();
    EXPECT_STREQ(first.asUTF8(), expected.c_str());
    // Once a folder is found, later calls answer from the remembered copy, which must be the same
    // text.
    awString::IString const second = app.getBaseLocation();
    EXPECT_STREQ(second.asUTF8(), expected.c_str());
    EXPECT_GE(app.getStopWatch().check(), 0.0);
    EXPECT_TRUE(app.getStopWatch().running());
}

namespace {

// An output stream writing into memory for the length of one test.
class MemoryOutput {
public:
    MemoryOutput() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~MemoryOutput()
    {
        // Closing comes before freeing, because the stream may still write to or move the buffer
        // until it is closed.
        if (m_file != nullptr)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    std::FILE* file() const { return m_file; }
    std::string text()
    {
        // m_buffer and m_size are only up to date after a flush or close.
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    // Declared last, so that the initializers of m_buffer and m_size run before open_memstream
    // stores into them.
    std::FILE* m_file;
};

}  // namespace

TEST(awOSAppOutput, StreamsHaveNoFileByDefault)
{
    awOS::AppOutput& output = awOS::AppOutput::getInstance();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(output.stream(i).file(), nullptr);
        output.stream(i)(0, "silent %d\n", i);  // no file: nothing happens
    }
    EXPECT_STREQ(awOS::AppOutputStream::aBool(true), "true");
    EXPECT_STREQ(awOS::AppOutputStream::aBool(false), "false");
}

TEST(awOSAppOutput, WritesUpToItsLevelWithLinePrefixes)
{
    MemoryOutput memory;
    ASSERT_NE(memory.file(), nullptr);
    awOS::AppOutputStream stream;
    // MemoryOutput closes the file itself, so the stream must not own it.
    stream.setFile(memory.file(), false);
    stream.setLevel(2);

    stream(3, "too detailed\n");
    stream(2, "level %d\n", 2);
    stream(0, "%s and %S\n", "narrow", L"wide");
    EXPECT_EQ(memory.text(), "level 2\nnarrow and wide\n");

    stream.setLinePrefix("> ");
    stream(1, "no indent, no prefix\n");
    stream.setIndent(1);
    stream(1, "a\nb\n");
    stream(1, "c");
    stream(1, " continued\n");  // not at a line start: no prefix
    EXPECT_EQ(memory.text(), "level 2\nnarrow and wide\nno indent, no prefix\n> a\n> b\n> c continued\n");
    stream.setFile(nullptr, false);
}
