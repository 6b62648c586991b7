#include "WQJUtil.h"

#include "awOSUuid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kWQJFolderName = "QVX790407AITIFF";
constexpr const char* kWQJTag = ".aicd_dcia.";
constexpr const char* kWQJPlaceholder = "_";

awString::IString& wqjFolder()
{
    static awString::IString folder;
    return folder;
}

WQJUtil::Unlinker& wqjUnlinker()
{
    static WQJUtil::Unlinker unlinker = &::unlinkat;
    return unlinker;
}

// A real folder (no link) owned by this user.
bool wqjIsOwnFolder(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid(); }

// Makes path and its missing parents with 0700; true when path ends up a folder.
bool wqjMakeParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && ::stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// The folder that holds the exchange folder; empty when the environment names none.
std::string wqjBase()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    const char* caches = std::getenv("XDG_CACHE_HOME");
    if (caches && caches[0] == '/')
        return caches;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache";
    return {};
}

std::string wqjFind()
{
    const std::string base = wqjBase();
    if (base.empty() || !wqjMakeParents(base))
        return {};
    const std::string folder = base + "/" + kWQJFolderName;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0 || ::lstat(folder.c_str(), &st) != 0)
            return {};
    }
    if (!wqjIsOwnFolder(st))
        return {};
    // A folder of ours left open to others by an earlier run is closed again.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

// Deletes everything in the open folder fd (closed here), depth first; links are removed, never
// followed. False when a deletion failed.
bool wqjEmpty(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0 || !wqjEmpty(inner))
                ok = false;
            if (wqjUnlinker()(fd, name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (wqjUnlinker()(fd, name, 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

const awString::IString& WQJUtil::exchangeFolder()
{
    awString::IString& folder = wqjFolder();
    if (folder.isEmpty()) {
        const std::string found = wqjFind();
        if (!found.empty())
            folder = awString::IString(found.c_str(), awString::eUTF8);
    }
    return folder;
}

awString::IString WQJUtil::tmpFilenameExchanging(const awString::IString& documentPath)
{
    const awString::IString& folder = exchangeFolder();
    if (folder.isEmpty())
        return {};
    std::string base = kWQJPlaceholder;
    const std::string path = documentPath.asUTF8();
    if (!path.empty()) {
        const std::size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
        if (!name.empty())
            base = name;
    }
    awOS::Uuid uuid;
    uuid.generate();
    std::string name = std::string(folder.asUTF8()) + "/" + uuid.asString().asChar() + kWQJTag + base + ".tiff";
    return awString::IString(name.c_str(), awString::eUTF8);
}

bool WQJUtil::cleanup()
{
    awString::IString& remembered = wqjFolder();
    if (remembered.isEmpty())
        return false;
    const std::string folder = remembered.asUTF8();
    remembered = awString::IString();
    // Opened without following a link, then checked through the descriptor: what is emptied is
    // the folder that was checked, whatever has been renamed into its place since.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !wqjIsOwnFolder(st)) {
        ::close(fd);
        return false;
    }
    const bool emptied = wqjEmpty(fd);
    return ::rmdir(folder.c_str()) == 0 && emptied;
}

void WQJUtil::sForgetFolder() { wqjFolder() = awString::IString(); }

void WQJUtil::sSetUnlinker(Unlinker unlinker) { wqjUnlinker() = unlinker ? unlinker : &::unlinkat; }
