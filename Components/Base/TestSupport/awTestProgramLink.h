#pragma once
// A hard link of a program in a folder of the test's own beside it, for a program that reads its
// resources beside itself: the folder's "resources" links every resource of the program's own,
// and the test writes the ones it needs in their place. The folder goes, with everything in it,
// when the object does. One thread.

#include <string>

namespace awTest {

class ProgramLink {
public:
    // program: the program's path; name starts the folder's name (the process id ends it).
    ProgramLink(const std::string& program, const std::string& name);
    ~ProgramLink();
    ProgramLink(const ProgramLink&) = delete;
    ProgramLink& operator=(const ProgramLink&) = delete;

    // Empty when the link and its resources were made, else why not.
    const std::string& error() const { return m_error; }
    // The link's path, to run.
    std::string program() const;
    const std::string& folder() const { return m_folder; }
    // Writes resources/name with bytes in place of the program's own; false when it cannot.
    bool writeResource(const std::string& name, const std::string& bytes) const;

private:
    std::string m_folder;
    std::string m_name;
    std::string m_error;
};

} // namespace awTest
