#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

namespace awTest {

namespace {

// Before removal: a folder the test made read-only (0555) would keep its entries from an
// unprivileged user.
int makeFolderWritable(const char* path, const struct stat* info, int kind, struct FTW*)
{
    if (kind == FTW_D || kind == FTW_DNR)
        ::chmod(path, (info->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

} // namespace

TempFolder::TempFolder(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + (prefix ? prefix : "vqTest") + ".XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
}

TempFolder::~TempFolder()
{
    if (m_path.empty())
        return;
    // FTW_PHYS: a link is removed as a link; what it points at is not the test's to delete.
    ::nftw(m_path.c_str(), &makeFolderWritable, 16, FTW_PHYS);
    ::nftw(m_path.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> TempFolder::entries() const
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(m_path.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace awTest
