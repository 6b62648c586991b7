#ifndef AW_OS_FILESTATUS_H
#define AW_OS_FILESTATUS_H

#include "awStringCString.h"

#include <cstdint>

namespace awOS {

// What a file query reports about one entry. exists means a directory or a regular file: other
// kinds of entries (FIFOs, devices, sockets) count as not existing. Times are seconds since 1970
// and, like the size, 64-bit. A plain value, filled by awOS::File::query.
class FileStatus {
public:
    FileStatus();

    // Every flag false, size and times 0, owner and group empty.
    void reset();

    bool exists() const { return m_exists; }
    bool isReadable() const { return m_readable; }
    bool isWritable() const { return m_writable; }
    bool isDirectory() const { return m_directory; }
    bool isFile() const { return m_file; }              // a regular file
    bool isRemote() const { return m_remote; }           // always false on the local file system
    std::int64_t size() const { return m_size; }         // bytes
    // The local file system has no creation time: it reports the status-change time.
    std::int64_t creationDate() const { return m_creationDate; }
    std::int64_t lastModification() const { return m_lastModification; }
    const awString::CString& owner() const { return m_owner; }
    const awString::CString& group() const { return m_group; }

    void setExists(bool v) { m_exists = v; }
    void setIsReadable(bool v) { m_readable = v; }
    void setIsWritable(bool v) { m_writable = v; }
    void setIsDirectory(bool v) { m_directory = v; }
    void setIsFile(bool v) { m_file = v; }
    void setIsRemote(bool v) { m_remote = v; }
    void setSize(long long bytes) { m_size = bytes; }
    void setCreationDate(std::int64_t seconds) { m_creationDate = seconds; }
    void setLastModification(std::int64_t seconds) { m_lastModification = seconds; }
    void setOwner(const awString::CString& owner) { m_owner = owner; }
    void setGroup(const awString::CString& group) { m_group = group; }

private:
    bool m_exists;
    bool m_readable;
    bool m_writable;
    bool m_directory;
    bool m_file;
    bool m_remote;
    std::int64_t m_size;
    std::int64_t m_creationDate;
    std::int64_t m_lastModification;
    awString::CString m_owner;
    awString::CString m_group;
};

} // namespace awOS

#endif
