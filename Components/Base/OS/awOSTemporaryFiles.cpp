#include "awOSTemporaryFiles.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id a temporary name carries, or 0 when name is not one for prefix and suffix.
pid_t temporaryNameOwner(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    if (name.size() < prefix.size() + suffix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 || dash + 1 == middle.size())
        return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(middle[i])))
            return 0;
        pid = pid * 10 + (middle[i] - '0');
    }
    for (std::size_t i = dash + 1; i < middle.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(middle[i])))
            return 0;
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

} // namespace

bool awOS::temporaryOwnerGone(pid_t pid)
{
    // EPERM means the process exists but belongs to someone else.
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string awOS::temporaryNameStem(const std::string& prefix)
{
    return prefix + std::to_string(::getpid()) + "-";
}

namespace {

// Calls remove(path, status) for each entry of folder named as a stale temporary of this user;
// answers how many it removed.
template <typename Remove>
int removeStaleEntries(const std::string& folder, const std::string& prefix, const std::string& suffix, Remove remove)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = temporaryNameOwner(name, prefix, suffix);
        if (owner == 0 || !awOS::temporaryOwnerGone(owner))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && remove(path, st))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

int temporaryTreeRemoveOne(const char* path, const struct stat*, int type, struct FTW*)
{
    (void)(type == FTW_DP ? ::rmdir(path) : ::unlink(path));
    return 0;
}

} // namespace

int awOS::removeStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    return removeStaleEntries(folder, prefix, suffix, [](const std::string& path, const struct stat& st) {
        return S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
    });
}

int awOS::removeStaleTemporaryFolders(const std::string& folder, const std::string& prefix)
{
    return removeStaleEntries(folder, prefix, "", [](const std::string& path, const struct stat& st) {
        if (!S_ISDIR(st.st_mode))
            return false;
        (void)::nftw(path.c_str(), temporaryTreeRemoveOne, 16, FTW_DEPTH | FTW_PHYS);
        return ::access(path.c_str(), F_OK) != 0;
    });
}
