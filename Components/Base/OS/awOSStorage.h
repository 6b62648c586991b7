#pragma once
// The system calls that put a save's bytes on storage: writing them, flushing a file or its
// folder to the disk, renaming a finished file into place. On a USB stick or a network share the
// flush of a large drawing can take many seconds; each call counts as a save in flight
// (awOS::QuitSignals::SaveInFlight), so a quit signal waits for it however long it takes. Every
// writer of a user's file goes through these instead of the bare calls, and marks its whole save
// in flight besides (the codecs write through their own calls).
//
// Paths are UTF-8. Thread-safe.

#include <cstddef>
#include <string>

namespace awOS {

class Storage {
public:
    // Writes all of data to fd, retrying short writes and EINTR; false (errno set) on failure.
    static bool sWrite(int fd, const char* data, std::size_t size);
    // Flushes fd's file to the disk (fsync, retried on EINTR); false (errno set) on failure.
    static bool sSync(int fd);
    // Flushes the folder holding path to the disk, so that a rename into it lasts through a
    // power loss; false when the folder cannot be opened or flushed.
    static bool sSyncFolderOf(const std::string& path);
    // rename(from, to); false (errno set) on failure.
    static bool sRename(const std::string& from, const std::string& to);

    // Replaces the flush to the disk (fsync unless replaced; null restores it) and answers the
    // one it replaced: lets tests make storage slow or failing.
    using SyncFunction = int (*)(int fd);
    static SyncFunction sSetSyncFunction(SyncFunction sync);
};

} // namespace awOS
