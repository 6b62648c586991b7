#pragma once
// A fresh folder under the system's temporary folder (TMPDIR, else /tmp) for one test, removed
// with everything in it when the object goes. Removal walks the tree itself, without following
// symbolic links and without the code under test, and first makes every folder writable again, so
// a test may leave read-only folders behind. A folder that cannot be made fails the test at once
// (ADD_FAILURE) and leaves path() empty. One thread per folder.
//
// A process that ends with exit() while folders it made are alive (a death test's child, which
// runs the test again up to the statement and never unwinds it) removes them at exit; folders a
// forked child inherited stay for the process that made them.

#include <string>
#include <vector>

namespace awTest {

class TempFolder {
public:
    // prefix starts the folder's name ("vqTest.XXXXXX" by default); it names the test in a listing
    // of the temporary folder when one is left behind by a crash.
    explicit TempFolder(const char* prefix = "vqTest");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder itself, without "." and "..", sorted.
    std::vector<std::string> entries() const;

private:
    std::string m_path;
};

// The names in folder itself, without "." and "..", sorted; empty when it cannot be read.
std::vector<std::string> entriesOf(const std::string& folder);

} // namespace awTest
