#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

// Removes the tree at path without following links.
void removeTree(const std::string& path)
{
    // FTW_PHYS: a link is removed as a link; what it points at is not the test's to delete.
    ::nftw(path.c_str(), &makeFolderWritable, 16, FTW_PHYS);
    ::nftw(path.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The folders alive, with the process that made each, for the exit handler. Never destroyed:
// exit() may run the handler after static destructors have begun.
struct LiveFolder {
    const TempFolder* folder;
    std::string path;
    pid_t maker;
};
struct LiveFolders {
    std::mutex lock;
    std::vector<LiveFolder> folders;
};

LiveFolders& liveFolders()
{
    static LiveFolders* const live = new LiveFolders;
    return *live;
}

// At exit(), a folder still alive was never unwound: a death test's child ends that way. A
// forked child's copies of its parent's folders are the parent's to remove.
void removeFoldersLeftAtExit()
{
    LiveFolders& live = liveFolders();
    std::vector<LiveFolder> left;
    {
        const std::lock_guard<std::mutex> guard(live.lock);
        left.swap(live.folders);
    }
    for (const LiveFolder& f : left)
        if (f.maker == ::getpid())
            removeTree(f.path);
}

void registerFolder(const TempFolder* folder)
{
    static const bool handlerInstalled = std::atexit(&removeFoldersLeftAtExit) == 0;
    (void)handlerInstalled;
    LiveFolders& live = liveFolders();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.folders.push_back(LiveFolder{folder, folder->path(), ::getpid()});
}

void unregisterFolder(const TempFolder* folder)
{
    LiveFolders& live = liveFolders();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.folders.erase(std::remove_if(live.folders.begin(), live.folders.end(),
                                      [folder](const LiveFolder& f) { return f.folder == folder; }),
                       live.folders.end());
}

} // namespace

TempFolder::TempFolder(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + (prefix ? prefix : "vqTest") + ".XXXXXX";
    if (::mkdtemp(pattern.data())) {
        m_path = pattern;
        registerFolder(this);
    } else {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    }
}

TempFolder::~TempFolder()
{
    if (m_path.empty())
        return;
    unregisterFolder(this);
    removeTree(m_path);
}

std::vector<std::string> TempFolder::entries() const
{
    return entriesOf(m_path);
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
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
