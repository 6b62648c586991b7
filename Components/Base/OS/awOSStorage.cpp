/*
 * Wraps the POSIX write, flush and rename calls so that each holds a SaveInFlight mark while it
 * runs, which keeps the quit watchdog waiting, and reports failure as false.
 */
#include "awOSStorage.h"

#include "awOSQuitSignals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace awOS {

namespace {

std::atomic<Storage::SyncFunction> s_sync{&::fsync};

std::string storageFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.png" has its slash at 0, where substr would give an empty path, so the root is named
    // outright; "dir/a.png" gives "dir".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool Storage::sWrite(int fd, const char* data, std::size_t size)
{
    const QuitSignals::SaveInFlight call;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;   // nothing taken: storage would take nothing more
            return false;
        }
        // After 3 of 10 bytes are taken, the next turn writes the remaining 7 from offset 3.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Storage::sSync(int fd)
{
    const QuitSignals::SaveInFlight call;
    // Loaded once: a replacement made meanwhile does not affect this call's retries.
    const SyncFunction sync = s_sync.load();
    for (;;) {
        if (sync(fd) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool Storage::sSyncFolderOf(const std::string& path)
{
    const int folder = ::open(storageFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = sSync(folder);
    ::close(folder);
    return synced;
}

bool Storage::sRename(const std::string& from, const std::string& to)
{
    const QuitSignals::SaveInFlight call;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

Storage::SyncFunction Storage::sSetSyncFunction(SyncFunction sync)
{
    // Null is never stored, so sSync calls the pointer unchecked.
    return s_sync.exchange(sync ? sync : &::fsync);
}

} // namespace awOS
