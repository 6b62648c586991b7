/*
 * Writes and reads test files as raw bytes, and runs each test in a temporary folder: SetUp notes
 * the current directory before it changes to the folder, and TearDown goes back there while the
 * folder member still exists.
 */
#include "PenSketchTestFiles.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace PenSketchTestFiles {

void writePenFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readPenFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WorkingFolderFixture::SetUp()
{
    char here[4096];
    if (getcwd(here, sizeof here))
        m_previous = here;
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
}

void WorkingFolderFixture::TearDown()
{
    if (!m_previous.empty())
        (void)chdir(m_previous.c_str());
}

} // namespace PenSketchTestFiles
