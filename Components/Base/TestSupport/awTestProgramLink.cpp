/*
 * The constructor builds the folder step by step and stops at the first failure, leaving the
 * reason in m_error. Later writes replace single resource links with real files, and the
 * destructor removes the links without touching what they point at.
 */
#include "awTestProgramLink.h"

#include "awTestFiles.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace awTest {

ProgramLink::ProgramLink(const std::string& program, const std::string& name)
    : m_name(fs::path(program).filename().string())
{
    const fs::path source(program);
    const fs::path folder = source.parent_path() / (name + "-" + std::to_string(::getpid()));
    m_folder = folder.string();
    std::error_code error;
    // Something left under the same name would make create_directories() report nothing created,
    // which counts as a failure here.
    fs::remove_all(folder, error);
    if (!fs::create_directories(folder / "resources", error)) {
        m_error = "the folder: " + error.message();
        return;
    }
    // A hard link: a symbolic one would show the program its own folder.
    fs::create_hard_link(source, folder / m_name, error);
    if (error) {
        m_error = "the program's link: " + error.message();
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(source.parent_path() / "resources", error)) {
        fs::create_symlink(entry.path(), folder / "resources" / entry.path().filename(), error);
        if (error) {
            m_error = "the resource " + entry.path().filename().string() + ": " + error.message();
            return;
        }
    }
    // A resources folder that cannot be opened gives an empty loop, so its error shows only here.
    if (error)
        m_error = "the program's resources: " + error.message();
}

ProgramLink::~ProgramLink()
{
    std::error_code error;
    fs::remove_all(m_folder, error);
}

std::string ProgramLink::program() const { return m_folder + "/" + m_name; }

bool ProgramLink::writeResource(const std::string& name, const std::string& bytes) const
{
    std::error_code error;
    // Removes the link itself; writing through it would change the program's own resource.
    fs::remove(fs::path(m_folder) / "resources" / name, error);
    return writeFile(m_folder + "/resources/" + name, bytes);
}

} // namespace awTest
