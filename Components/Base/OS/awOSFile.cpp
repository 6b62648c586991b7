/*
 * Puts one handle in front of a transport that does the actual work. Each operation first checks
 * that a transport exists and, where it matters, whether the stream is open, then forwards the
 * call and passes the transport's result back unchanged. Refusals made here take their text from
 * ErrMsgs through getError. The static query needs no handle: it makes a transport for the one
 * call and deletes it.
 */
#include "awOSFile.h"

#include "awOSFileFactory.h"
#include "awOSFileStatus.h"
#include "awOSFilename.h"

namespace awOS {

// Indexed by File::Code, so the order must match the enum. A code added there without a text here
// would leave a null pointer at the end of the table, which getError would hand to "%s".
const char* const File::ErrMsgs[File::eCodeCount] = {
    "",
    "Not Implemented",
    "File Exists",
    "End Of File",
    "An I/O problem has occurred",
    "No write permission",
    "No read permission",
    "No Overwrite permission",
    "File is not open",
    "File is open",
    "Resource is not a directory",
    "Resource is not a file",
    "The path is too long",
    "The directory is not empty",
    "ErrSyscall",
    "The URL is invalid",
    "Permission Denied",
    "Authentication Failed",
    "File does not exist",
    "Cannot become the parent of a root directory",
};

// The factory may give no transport; the handle then still exists, and its methods have to check
// for null.
File::File(const awString::IString& path)
    : m_transport(FileFactory::getFileFactory().createTransport(path))
{
}

File::File(const Filename& path) : File(path.path()) {}

File::File(FileTransport* transport) : m_transport(transport) {}

File::~File()
{
    delete m_transport;
}

awUtil::Error File::getError(int code)
{
    // 0 has no text to show, and a code of 20 or more would read past the table. getError(8)
    // passes and carries "File is not open".
    if (code <= 0 || code >= eCodeCount)
        return awUtil::Error(code);
    return awUtil::Error(code, "%s", ErrMsgs[code]);
}

awUtil::Error File::read(void* buffer, unsigned long count, unsigned long* done)
{
    if (!m_transport)
        return getError(eNotImplemented);
    return m_transport->read(buffer, count, done);
}

awUtil::Error File::write(const void* data, unsigned long count, unsigned long* done)
{
    if (!m_transport)
        return getError(eNotImplemented);
    return m_transport->write(data, count, done);
}

awUtil::Error File::open(int flags)
{
    if (!m_transport)
        return getError(eNotImplemented);
    if (m_transport->isOpen())
        return getError(eFileIsOpen);
    return m_transport->open(flags);
}

awUtil::Error File::close()
{
    // A handle without a transport counts as not open, so this gives 8 where the other operations
    // give 1.
    if (!m_transport || !m_transport->isOpen())
        return getError(eFileNotOpen);
    return m_transport->close();
}

awUtil::Error File::readDir(aw::vector<awString::IString>& out, bool fullPaths)
{
    // Checked before out is emptied, so a refusal with code 10 leaves the caller's list as it was.
    if (!m_transport || !m_transport->isDirectory())
        return getError(eNotADirectory);
    out.clear();
    return m_transport->readDir(out, fullPaths);
}

awUtil::Error File::copyTo(File& target)
{
    if (!m_transport || !target.m_transport)
        return getError(eNotImplemented);
    if (m_transport->isOpen())
        return getError(eFileIsOpen);
    return m_transport->copyTo(*target.m_transport);
}

awUtil::Error File::moveTo(File& target)
{
    if (!m_transport || !target.m_transport)
        return getError(eNotImplemented);
    // Both ends must be closed here, while copyTo checks only the source.
    if (m_transport->isOpen() || target.m_transport->isOpen())
        return getError(eFileIsOpen);
    return m_transport->moveTo(*target.m_transport);
}

awUtil::Error File::deleteSelf(int flags)
{
    if (!m_transport)
        return getError(eNotImplemented);
    if (m_transport->isOpen())
        return getError(eFileIsOpen);
    // A link to a folder is removed as a link: its target's contents are not ours to delete.
    if ((flags & eDeleteOne) || m_transport->isSymbolicLink() || !m_transport->isDirectory())
        return m_transport->deleteSelf();
    // Reached only by a real folder without eDeleteOne: flags 0 and 128 both arrive here, while
    // 192 (both flags) has the 64 bit set and removes one entry.
    return m_transport->recursiveDeleteSelf();
}

awUtil::Error File::makeDirectory()
{
    if (!m_transport)
        return getError(eNotImplemented);
    if (m_transport->isOpen())
        return getError(eFileIsOpen);
    return m_transport->makeDirectory();
}

awUtil::Error File::makeDirectoryAll()
{
    if (!m_transport)
        return getError(eNotImplemented);
    if (m_transport->isOpen())
        return getError(eFileIsOpen);
    return m_transport->makeDirectoryAll();
}

bool File::isOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool File::isDirectory() const
{
    return m_transport && m_transport->isDirectory();
}

awString::IString File::getFullName() const
{
    return m_transport ? m_transport->getFullName() : awString::IString();
}

awUtil::Error File::query(const awString::IString& path, FileStatus& status)
{
    FileTransport* transport = FileFactory::getFileFactory().createTransport(path);
    if (!transport)
        return getError(eNotImplemented);
    // Clears what an earlier query left, so a reused status can't mix old and new values. Without
    // a transport, status is left untouched.
    status.reset();
    awUtil::Error result = transport->query(status);
    delete transport;
    return result;
}

awUtil::Error File::query(const Filename& path, FileStatus& status)
{
    return query(path.path(), status);
}

} // namespace awOS
