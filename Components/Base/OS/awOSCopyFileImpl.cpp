#include "awOSCopyFileImpl.h"

#include "awOSFileReplacement.h"
#include "awOSQuitSignals.h"
#include "awOSStorage.h"

#include "awOSTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace awOS {

namespace {

ssize_t readRetrying(int fd, char* buffer, size_t count)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Copies everything from in to out in blocks of 4096 bytes.
CopyFileOutcomeImpl pump(int in, int out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = readRetrying(in, buffer, sizeof buffer);
        if (n < 0)
            return {CopyFileOutcomeImpl::eRead, errno};
        if (n == 0)
            return {CopyFileOutcomeImpl::eDone, 0};
        if (!Storage::sWrite(out, buffer, static_cast<size_t>(n)))
            return {CopyFileOutcomeImpl::eWrite, errno};
    }
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target does not exist: make it, copy, and remove it again on failure. O_EXCL keeps a file
// that appeared since the check from being truncated. A dangling link as target is followed: the
// file is made where it points, and on failure that file goes, not the user's link.
CopyFileOutcomeImpl copyToNewFile(int in, const char* to, bool danglingLink)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (danglingLink ? O_TRUNC : O_EXCL);
    const int out = ::open(to, flags, 0666);
    if (out < 0)
        return {CopyFileOutcomeImpl::eTargetCreate, errno};
    std::string made = to;
    if (danglingLink) {
        char* resolved = ::realpath(to, nullptr);   // the link resolves now that its file exists
        made = resolved ? resolved : "";
        std::free(resolved);
    }
    CopyFileOutcomeImpl outcome = pump(in, out);
    // On disk before the caller may delete the original (a move is a copy, then a delete).
    if (outcome.stage == CopyFileOutcomeImpl::eDone && !Storage::sSync(out))
        outcome = {CopyFileOutcomeImpl::eWrite, errno};
    if (::close(out) != 0 && outcome.stage == CopyFileOutcomeImpl::eDone)
        outcome = {CopyFileOutcomeImpl::eWrite, errno};
    if (outcome.stage != CopyFileOutcomeImpl::eDone && !made.empty())
        ::unlink(made.c_str());
    return outcome;
}

// The target exists and may be overwritten: write a replacement beside it and rename it over
// the target once it is complete and on disk.
CopyFileOutcomeImpl replaceFile(int in, const std::string& target, const struct stat& old)
{
    // Without write permission on the old file the copy is refused, as writing in place would be.
    if (::access(target.c_str(), W_OK) != 0)
        return {CopyFileOutcomeImpl::eTargetCreate, errno};

    // ".<name>.vq<id>-XXXXXX" (awOSTemporaryFiles.h), with the name cut so that the whole stays
    // within the system's limit of 255 bytes for one component. The replacements a killed copy
    // left go first.
    const std::string prefix = "." + lastComponentOf(target).substr(0, 200) + ".vq";
    (void)removeStaleTemporaries(folderOf(target), prefix, "");
    std::string temp;
    const int out = makeTemporaryFile(folderOf(target), prefix, "", 0600, temp);
    if (out < 0)
        return {CopyFileOutcomeImpl::eTargetCreate, errno};
    // Keep the old file's permissions and, where allowed, its owner.
    (void)::fchmod(out, old.st_mode & 07777);
    if (::geteuid() == 0)
        (void)::fchown(out, old.st_uid, old.st_gid);   // best effort: only root may give files away

    CopyFileOutcomeImpl outcome = pump(in, out);
    if (outcome.stage == CopyFileOutcomeImpl::eDone && !Storage::sSync(out))
        outcome = {CopyFileOutcomeImpl::eWrite, errno};
    if (::close(out) != 0 && outcome.stage == CopyFileOutcomeImpl::eDone)
        outcome = {CopyFileOutcomeImpl::eWrite, errno};
    if (outcome.stage == CopyFileOutcomeImpl::eDone && !Storage::sRename(temp, target))
        outcome = {CopyFileOutcomeImpl::eWrite, errno};
    if (outcome.stage != CopyFileOutcomeImpl::eDone)
        ::unlink(temp.c_str());
    forgetTemporary(temp);
    return outcome;
}

} // namespace

CopyFileOutcomeImpl copyFileImpl(const char* from, const char* to, bool overwrite)
{
    // A copy over a user's file is a save: a quit waits for it, from the first step to the last.
    const QuitSignals::SaveInFlight inFlight;
    struct stat source;
    if (::stat(from, &source) != 0)
        return {CopyFileOutcomeImpl::eSourceMissing, errno};

    struct stat target;
    const bool targetExists = ::stat(to, &target) == 0;
    if (targetExists) {
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
            return {CopyFileOutcomeImpl::eSameFile, 0};
        if (S_ISDIR(target.st_mode))
            return {CopyFileOutcomeImpl::eTargetIsFolder, 0};
        if (!overwrite)
            return {CopyFileOutcomeImpl::eTargetExists, 0};
    }

    // Only a regular file is read: a FIFO as source would wait for a writer for ever.
    if (!S_ISREG(source.st_mode))
        return {CopyFileOutcomeImpl::eSourceOpen, 0};
    const int in = openRegularFile(from);
    if (in < 0)
        return {CopyFileOutcomeImpl::eSourceOpen, errno};

    CopyFileOutcomeImpl outcome;
    if (targetExists && S_ISREG(target.st_mode)) {
        // Replace the file a link points to, not the link.
        std::string real = to;
        struct stat entry;
        if (::lstat(to, &entry) == 0 && S_ISLNK(entry.st_mode)) {
            char* resolved = ::realpath(to, nullptr);
            if (resolved) {
                real = resolved;
                std::free(resolved);
            }
        }
        outcome = replaceFile(in, real, target);
    } else if (targetExists) {
        // A device, a FIFO or a socket is never written nor replaced (FileReplacement's rule):
        // a FIFO would block the copy, a device would take the bytes.
        outcome = {CopyFileOutcomeImpl::eTargetNotRegular, 0};
    } else {
        struct stat entry;
        const bool dangling = ::lstat(to, &entry) == 0 && S_ISLNK(entry.st_mode);
        outcome = copyToNewFile(in, to, dangling);
    }
    ::close(in);
    return outcome;
}

CopyFileOutcomeImpl copyLinkImpl(const char* from, const char* to)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(from, text.data(), text.size());
        if (n < 0)
            return {CopyFileOutcomeImpl::eSourceMissing, errno};
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            break;
        }
        text.resize(text.size() * 2);   // possibly cut: ask again with more room
    }
    struct stat target;
    if (::lstat(to, &target) == 0 && S_ISDIR(target.st_mode))
        return {CopyFileOutcomeImpl::eTargetIsFolder, 0};

    // symlink cannot take over a name that mkstemp made, so fresh names are tried until one is
    // free: ".<name>.<process>.<count>" beside the target.
    static std::atomic<unsigned> sCount{0};
    const std::string stem = folderOf(to) + "/." + lastComponentOf(to).substr(0, 200) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = stem + std::to_string(sCount++);
        if (::symlink(text.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return {CopyFileOutcomeImpl::eTargetCreate, errno};
        }
        if (::rename(temp.c_str(), to) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            return {CopyFileOutcomeImpl::eWrite, err};
        }
        return {CopyFileOutcomeImpl::eDone, 0};
    }
    return {CopyFileOutcomeImpl::eTargetCreate, EEXIST};
}

} // namespace awOS
