#include "awOSFileTransport.h"

#include "awOSFile.h"
#include "awOSFileStatus.h"

namespace awOS {

IOStream::~IOStream() = default;
FileTransport::~FileTransport() = default;
FileTransportFactory::~FileTransportFactory() = default;

bool FileTransport::isSymbolicLink()
{
    return false;
}

namespace {

bool endsWith(const awString::IString& text, wchar_t c)
{
    return text.length() > 0 && text[text.length() - 1] == c;
}

bool isDotOrDotDot(const awString::IString& name)
{
    return name.compare(awString::IString(L".")) == 0 || name.compare(awString::IString(L"..")) == 0;
}

// Whether path lies strictly inside folder (by text): copying a folder into itself would
// otherwise copy its own copy again, level after level.
bool liesInside(const awString::IString& path, const awString::IString& folder, wchar_t sep)
{
    awString::IString prefix = folder;
    if (!endsWith(prefix, sep))
        prefix.append(sep);
    return path.length() > prefix.length() && path.substr(0, prefix.length()).compare(prefix) == 0;
}

// Something is at the transport's path: a file, a folder or a link (even a dangling one).
bool entryExists(FileTransport& transport)
{
    if (transport.isSymbolicLink() || transport.isDirectory())
        return true;
    FileStatus status;
    return transport.query(status).ok() && status.exists();
}

// Removes the entry as File::deleteSelf does: a link or a file alone, a folder with its contents.
awUtil::Error deleteEntry(FileTransport& transport)
{
    if (transport.isSymbolicLink() || !transport.isDirectory())
        return transport.deleteSelf();
    return transport.recursiveDeleteSelf();
}

} // namespace

awUtil::Error FileTransport::copyTo(FileTransport& target)
{
    if (isOpen() || target.isOpen())
        return File::getError(File::eFileIsOpen);
    if (getFullName().compare(target.getFullName()) == 0)
        return File::getError(File::eNoOverwritePermission);
    // A link is copied as a link or not at all: following it would copy what lies outside the
    // tree being copied. Transports that can make links handle them before coming here.
    if (isSymbolicLink())
        return File::getError(File::eNotImplemented);

    if (isDirectory()) {
        if (liesInside(target.getFullName(), getFullName(), separator()))
            return File::getError(File::eNoOverwritePermission);
        awUtil::Error made = target.makeDirectory();
        if (made.code() != File::eNoError && made.code() != File::eFileExists)
            return made;
        return recreateDirStructure(target, false);
    }

    // The source is opened first: opening the target for writing empties it, which must not
    // happen when there is nothing to copy into it.
    awUtil::Error opened = open(File::eRead);   // binary
    if (opened.failed())
        return opened;
    if (target.open(File::eWrite | File::eCreate).failed()) {
        (void)close();   // the read side has nothing to flush
        return File::getError(File::eIOError);
    }

    awUtil::Error result;
    char buffer[4096];
    for (;;) {
        unsigned long got = 0;
        awUtil::Error r = read(buffer, sizeof buffer, &got);
        if (r.failed() && r.code() != File::eEndOfFile) {
            result = r;
            break;
        }
        if (got > 0) {
            awUtil::Error w = target.write(buffer, got, nullptr);
            if (w.failed()) {
                result = w;
                break;
            }
        }
        if (r.code() == File::eEndOfFile)
            break;
        if (got == 0) {
            // Neither data nor end of file nor an error: a transport that would make this loop
            // spin forever. Treat it as a failed read.
            result = File::getError(File::eIOError);
            break;
        }
    }

    (void)close();   // the read side has nothing to flush
    awUtil::Error closed = target.close();
    return result.failed() ? result : closed;
}

awUtil::Error FileTransport::moveTo(FileTransport& target)
{
    if (isOpen())
        return File::getError(File::eFileIsOpen);
    if (getFullName().compare(target.getFullName()) == 0)
        return File::getError(File::eNoOverwritePermission);
    const bool targetExisted = entryExists(target);
    awUtil::Error copied = copyTo(target);
    if (copied.failed()) {
        // The source is whole; a partial copy that this move made would be a second, damaged
        // one. What was at the target before is not the move's to delete.
        if (!targetExisted)
            (void)deleteEntry(target);
        return copied;
    }
    // Only a complete copy lets the source go: a folder with everything in it.
    return deleteEntry(*this);
}

awUtil::Error FileTransport::recursiveDeleteSelf()
{
    if (isSymbolicLink())
        return deleteSelf();
    awString::IString folder = getFullName();
    if (!endsWith(folder, separator()))
        folder.append(separator());
    aw::vector<awString::IString> names;
    awUtil::Error listed = readDir(names, false);
    if (listed.failed())
        return listed;
    for (const awString::IString& name : names) {
        if (isDotOrDotDot(name))
            continue;
        // File::deleteSelf removes links and files alone and recurses into real folders only.
        File child(folder + name);
        (void)child.deleteSelf(File::eDeleteRecursive);   // a stuck entry shows in the folder's rmdir
    }
    return deleteSelf();
}

awUtil::Error FileTransport::recreateDirStructure(FileTransport& target, bool move)
{
    if (!isDirectory() || !target.isDirectory())
        return File::getError(File::eNotADirectory);
    aw::vector<awString::IString> names;
    awUtil::Error listed = readDir(names, false);
    if (listed.failed())
        return listed;

    const wchar_t sourceSep = separator();
    const wchar_t targetSep = target.separator();
    awUtil::Error first;
    for (const awString::IString& name : names) {
        if (isDotOrDotDot(name))
            continue;
        awString::IString sourceChild = getFullName();
        if (!endsWith(sourceChild, sourceSep))
            sourceChild.append(sourceSep);
        sourceChild.append(name);
        awString::IString targetChild = target.getFullName();
        if (!endsWith(targetChild, targetSep))
            targetChild.append(targetSep);
        targetChild.append(name);
        if (sourceSep != targetSep && endsWith(targetChild, sourceSep))
            targetChild[targetChild.length() - 1] = targetSep;

        File from(sourceChild);
        File to(targetChild);
        awUtil::Error r = from.copyTo(to);
        if (r.ok() && move)
            r = from.deleteSelf(File::eDeleteOne);
        if (r.failed() && first.ok())
            first = r;
    }
    return first;
}

} // namespace awOS
