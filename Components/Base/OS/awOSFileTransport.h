#ifndef AW_OS_FILETRANSPORT_H
#define AW_OS_FILETRANSPORT_H

#include "awOSIOStream.h"
#include "awStringIString.h"
#include "awVector.h"

namespace awOS {

class FileStatus;

// The back end that really touches the storage for one path; awOS::File forwards to it. Every
// result uses the codes of awOS::File::ErrMsgs. A transport is used by one thread at a time;
// destroying it closes an open stream.
class FileTransport : public IOStream {
public:
    ~FileTransport() override;

    // flags: awOS::File::eRead, eWrite, eAppend, eCreate, and eText in the low two bits.
    [[nodiscard]] virtual awUtil::Error open(int flags) = 0;
    // Makes and opens a new, uniquely named file; the transport's path becomes its name.
    [[nodiscard]] virtual awUtil::Error openTemp(int flags) = 0;
    [[nodiscard]] virtual awUtil::Error close() = 0;
    [[nodiscard]] virtual awUtil::Error makeDirectory() = 0;
    // Makes a new, uniquely named folder; the transport's path becomes its name.
    [[nodiscard]] virtual awUtil::Error makeTempDirectory() = 0;
    // Makes the folder and every missing parent; an existing folder is no error.
    [[nodiscard]] virtual awUtil::Error makeDirectoryAll() = 0;
    // The folder's entries, "." and ".." included, as full paths or bare names. 4 when some
    // entries could not be named (they are left out).
    [[nodiscard]] virtual awUtil::Error readDir(aw::vector<awString::IString>& out, bool fullPaths) = 0;
    // Copies this file, or this folder with everything in it, onto target. A symbolic link, at
    // the top or inside the folder, is copied as a link and never followed; this base refuses
    // links with 1, as it cannot make one. 9 either side open, 7 the same path, 10 a folder copy
    // whose target is not a folder.
    [[nodiscard]] virtual awUtil::Error copyTo(FileTransport& target);
    // Copies, then deletes this entry (a folder with everything in it) once the copy is
    // complete. A failed copy removes what it made at the target, unless something was there
    // before, and leaves the source as it was. 9 this side open, 7 the same path.
    [[nodiscard]] virtual awUtil::Error moveTo(FileTransport& target);
    // Deletes this entry alone: a file, a symbolic link or an empty folder (13 when not empty).
    [[nodiscard]] virtual awUtil::Error deleteSelf() = 0;
    virtual bool isDirectory() = 0;
    // A symbolic link, whatever it points at. Deleting and walking never enter a link.
    virtual bool isSymbolicLink();
    virtual bool isOpen() = 0;
    virtual awString::IString getFullName() = 0;
    virtual awString::IString getParentPath() = 0;    // up to and including the last separator
    virtual awString::IString getBaseName() = 0;      // after the last separator
    virtual wchar_t separator() = 0;
    virtual awString::IString getTransportName() = 0;
    // Fills status (which the caller has reset). A missing entry is no error.
    [[nodiscard]] virtual awUtil::Error query(FileStatus& status) = 0;
    [[nodiscard]] virtual awUtil::Error queryOwner(FileStatus& status) = 0;

    // Deletes this folder with everything in it. Symbolic links inside are removed, never
    // followed. Errors of single entries are skipped; the result is that of removing the folder.
    [[nodiscard]] awUtil::Error recursiveDeleteSelf();
    // Copies every entry of this folder into the folder target (both must be folders, else 10);
    // with move, each copied entry is deleted here. Goes on after a failed entry and returns the
    // first error.
    [[nodiscard]] awUtil::Error recreateDirStructure(FileTransport& target, bool move);
};

// Makes transports for the paths it handles. Registered with awOS::FileFactory.
class FileTransportFactory {
public:
    virtual ~FileTransportFactory();
    // A new transport owned by the caller, or null when this factory does not handle path.
    virtual FileTransport* create(const awString::IString& path) = 0;
};

} // namespace awOS

#endif
