#include "awOSFileReplacement.h"

#include "awOSStorage.h"
#include "awOSTemporaryFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace awOS {

namespace {

std::string replacementFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string replacementBaseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t replacementUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(value);
    }
    return 022;
}

// What every temporary name for target starts and ends with: ".<trunk>-vq" and the suffix (the
// instance's id and the unique part go between).
struct ReplacementNameParts {
    std::string prefix, suffix;
};

ReplacementNameParts replacementNameParts(const std::string& target)
{
    const std::string base = replacementBaseOf(target);
    const std::size_t dot = base.rfind('.');
    std::string suffix = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    if (suffix.size() > 16)
        suffix.clear();
    // The name stays within the folder's limit of 255 bytes however long the target's is: the
    // trunk is cut, at the start of a UTF-8 character. Room for ".", "-vq", the id (16 hex
    // digits), "-XXXXXX" and the suffix.
    std::string trunk = base.substr(0, base.size() - suffix.size());
    constexpr std::size_t kLongestTrunk = 255 - 1 - 3 - 16 - 7 - 16;
    if (trunk.size() > kLongestTrunk) {
        std::size_t cut = kLongestTrunk;
        while (cut > 0 && (static_cast<unsigned char>(trunk[cut]) & 0xC0u) == 0x80u)
            --cut;
        trunk.resize(cut);
    }
    return {"." + trunk + "-vq", suffix};
}

// A new empty file in folder named ".<trunk>-vq<id>-XXXXXX<suffix>", listed in the instance's
// record when it is a temporary for the sweep to take should the save be killed (the copy of the
// old bytes is not: after a kill it may be all that is left of them); empty when the folder refuses.
std::string replacementTemporaryIn(const std::string& folder, const std::string& target, bool listed)
{
    const ReplacementNameParts parts = replacementNameParts(target);
    if (listed) {
        std::string path;
        const int fd = makeTemporaryFile(folder, parts.prefix, parts.suffix, 0600, path);
        if (fd < 0)
            return {};
        ::close(fd);
        return path;
    }
    std::string pattern = folder + "/" + temporaryNameStem(parts.prefix) + "XXXXXX" + parts.suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemps(name.data(), static_cast<int>(parts.suffix.size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return std::string(name.data());
}

// What a file of this mode is when it is not one a writer may replace or a reader may read:
// null for a regular file.
const char* replacementNonRegularKind(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    if (S_ISFIFO(mode))
        return "it is a FIFO";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is not a regular file";
}

// Copies from over to (which is opened and cut, keeping its inode, owner and mode).
bool replacementCopyOver(const std::string& from, const std::string& to)
{
    const int in = openRegularFile(from);
    if (in < 0)
        return false;
    // Non-blocking, and checked before a byte is cut: a FIFO or device put in the target's place
    // since the check is neither waited on nor written.
    const int out = ::open(to.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (out < 0 || ::fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(out, 0) != 0 ||
        ::fcntl(out, F_SETFL, 0) != 0) {
        if (out >= 0)
            ::close(out);
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!Storage::sWrite(out, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = Storage::sSync(out) && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

} // namespace

int FileReplacement::sRemoveLeftTemporaries()
{
    return removeTemporariesOfEndedInstances();
}

std::string FileReplacement::sResolveTarget(const std::string& target)
{
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved))
        return std::string(resolved);
    // A link to a file not made yet: the name it gives, relative to the link's folder.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::vector<char> link(PATH_MAX);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (n > 0) {
            const std::string named(link.data(), static_cast<std::size_t>(n));
            return named[0] == '/' ? named : replacementFolderOf(target) + "/" + named;
        }
    }
    return target;
}

std::string FileReplacement::sRefusal(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return {};
    const char* kind = replacementNonRegularKind(st.st_mode);
    return kind ? std::string(kind) : std::string();
}

bool FileReplacement::sIsReplaceable(const char* target)
{
    struct stat st;
    return ::stat(target, &st) != 0 || S_ISREG(st.st_mode);
}

std::string FileReplacement::sMakeTemporary(const std::string& target)
{
    // Only a regular file is ever replaced (a folder, a device or a FIFO never becomes a file):
    // refused before anything is written.
    if (!sRefusal(target).empty())
        return {};
    // The temporaries killed saves left go first.
    (void)sRemoveLeftTemporaries();
    std::string temporary = replacementTemporaryIn(replacementFolderOf(target), target, true);
    if (temporary.empty() && ::access(target.c_str(), W_OK) == 0) {
        const std::string cache = sCacheFolder();
        if (!cache.empty())
            temporary = replacementTemporaryIn(cache, target, true);
    }
    return temporary;
}

bool FileReplacement::sReplace(const std::string& temporary, const std::string& target, std::string* note)
{
    if (!sPutInPlace(temporary, target, note))
        return false;
    // Renamed into place, or copied over target and removed: no longer a temporary to sweep.
    forgetTemporary(temporary);
    return true;
}

void FileReplacement::sDiscardTemporary(const std::string& temporary)
{
    if (temporary.empty())
        return;
    // Removed first, then forgotten: a kill between leaves a line naming nothing, never a file
    // no record lists.
    (void)::unlink(temporary.c_str());
    forgetTemporary(temporary);
}

bool FileReplacement::sPutInPlace(const std::string& temporary, const std::string& target, std::string* note)
{
    auto tell = [note](const std::string& line) {
        if (note)
            *note = line;
    };
    // Checked again at the last moment: something else may have taken the name since the
    // temporary was made.
    const std::string refusal = sRefusal(target);
    if (!refusal.empty()) {
        tell(target + ": not replaced: " + refusal);
        return false;
    }
    if (replacementFolderOf(temporary) == replacementFolderOf(target)) {
        struct stat st;
        const bool existed = ::stat(target.c_str(), &st) == 0;
        const mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~replacementUmask());
        // The owner and group stay too where we may give them (as the owner, the group only
        // when we belong to it); otherwise the new file is ours, as any new file would be.
        if (existed)
            (void)!::chown(temporary.c_str(), st.st_uid, st.st_gid);
        // The written bytes reach the disk before the name points at them.
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = Storage::sSync(fd);
        ::close(fd);
        if (!synced || ::chmod(temporary.c_str(), mode) != 0 || !Storage::sRename(temporary, target))
            return false;
        // The rename itself reaches the disk; a folder that cannot be flushed changes nothing
        // above.
        (void)Storage::sSyncFolderOf(target);
        return true;
    }
    tell(target + ": its folder takes no new file; saved by copying over it (not atomic)");
    // The old bytes are kept aside until the new ones are whole, and put back if they are not.
    const std::string cache = sCacheFolder();
    const std::string kept = cache.empty() ? std::string() : replacementTemporaryIn(cache, target, false);
    if (kept.empty())
        return false;
    if (!replacementCopyOver(target, kept)) {
        ::unlink(kept.c_str());
        return false;
    }
    if (replacementCopyOver(temporary, target)) {
        ::unlink(kept.c_str());
        ::unlink(temporary.c_str());
        return true;
    }
    if (replacementCopyOver(kept, target))
        ::unlink(kept.c_str());
    else
        tell(target + ": damaged by a failed save; its old contents are in " + kept);
    return false;
}

std::string FileReplacement::sCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (xdg && xdg[0] == '/')
        folder = xdg;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.cache";
    else
        return {};
    for (const char* part : {"", "/Velloquine Pro"}) {
        folder += part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return folder;
}

int openRegularFile(const std::string& path, std::string* why)
{
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer that may never
    // come. The descriptor is checked before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    const char* kind = ::fstat(fd, &st) != 0 ? "its kind cannot be told" : replacementNonRegularKind(st.st_mode);
    if (kind || ::fcntl(fd, F_SETFL, 0) != 0) {
        if (why)
            *why = kind ? kind : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* why)
{
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    std::string read;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        // One byte past the bound tells a file that is too long from one that fits exactly.
        const std::size_t room = maxBytes - read.size() + 1;
        const ssize_t n = ::read(fd, buffer.data(), room < buffer.size() ? room : buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (why)
                *why = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        read.append(buffer.data(), static_cast<std::size_t>(n));
        if (read.size() > maxBytes) {
            if (why)
                *why = "it is larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok)
        bytes = std::move(read);
    return ok;
}

} // namespace awOS
