#ifndef AW_OS_FILE_H
#define AW_OS_FILE_H

#include "awOSFileTransport.h"
#include "awOSIOStream.h"
#include "awStringIString.h"
#include "awUtilError.h"
#include "awVector.h"

namespace awOS {

class FileStatus;
class Filename;

// A handle on one file or folder over a pluggable transport (the local file system for plain
// paths and "file:" URLs). Owns its transport; destroying the handle closes an open stream.
// Used by one thread at a time. Every result carries a code of ErrMsgs:
//
//   0 ""                              10 "Resource is not a directory"
//   1 "Not Implemented"               11 "Resource is not a file"
//   2 "File Exists"                   12 "The path is too long"
//   3 "End Of File"                   13 "The directory is not empty"
//   4 "An I/O problem has occurred"   14 "ErrSyscall"
//   5 "No write permission"           15 "The URL is invalid"
//   6 "No read permission"            16 "Permission Denied"
//   7 "No Overwrite permission"       17 "Authentication Failed"
//   8 "File is not open"              18 "File does not exist"
//   9 "File is open"                  19 "Cannot become the parent of a root directory"
//
// The local transport never returns 5, 6, 11, 12, 14, 15, 16, 17 or 19. A failed status query
// carries code 4 with the system's reason instead of the table text.
class File : public IOStream {
public:
    enum Code {
        eNoError = 0,
        eNotImplemented = 1,
        eFileExists = 2,
        eEndOfFile = 3,
        eIOError = 4,
        eNoWritePermission = 5,
        eNoReadPermission = 6,
        eNoOverwritePermission = 7,
        eFileNotOpen = 8,
        eFileIsOpen = 9,
        eNotADirectory = 10,
        eNotAFile = 11,
        ePathTooLong = 12,
        eDirectoryNotEmpty = 13,
        eSyscall = 14,
        eInvalidURL = 15,
        ePermissionDenied = 16,
        eAuthenticationFailed = 17,
        eFileDoesNotExist = 18,
        eRootHasNoParent = 19,
        eCodeCount = 20
    };

    // Open flags. The low two bits equal to eText select text mode, anything else binary.
    // Typical sets: eText|eRead (5) read text, eText|eWrite|eCreate (41) write text,
    // eWrite (8) write binary (truncates), eAppend (16) read and append binary.
    enum OpenFlags {
        eText = 1,
        eRead = 4,
        eWrite = 8,
        eAppend = 16,
        eCreate = 32     // documents that the caller creates the file; the local transport ignores it
    };

    // deleteSelf flags: eDeleteOne removes one file or an empty folder; eDeleteRecursive (or no
    // flag) removes a folder with everything in it.
    enum DeleteFlags {
        eDeleteOne = 64,
        eDeleteRecursive = 128
    };

    static const char* const ErrMsgs[eCodeCount];

    // Asks the file factory for a transport for path.
    explicit File(const awString::IString& path);
    explicit File(const Filename& path);
    // Takes ownership of transport.
    explicit File(FileTransport* transport);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] awUtil::Error read(void* buffer, unsigned long count, unsigned long* done) override;
    [[nodiscard]] awUtil::Error write(const void* data, unsigned long count, unsigned long* done) override;

    // 9 when already open; 18 missing file, 2 exists, 4 other failures.
    [[nodiscard]] awUtil::Error open(int flags);
    // 8 when not open; 4 when buffered data could not be written out.
    [[nodiscard]] awUtil::Error close();
    // 10 when this is not a folder. out is emptied first; "." and ".." are included. 4 when some
    // names could not be decoded; they are left out and the others listed.
    [[nodiscard]] awUtil::Error readDir(aw::vector<awString::IString>& out, bool fullPaths);
    // 9 when this file is open; otherwise the transport's copy (see FileTransport::copyTo): links
    // are copied as links.
    [[nodiscard]] awUtil::Error copyTo(File& target);
    // 9 when either file is open; otherwise the transport's move (see FileTransport::moveTo).
    [[nodiscard]] awUtil::Error moveTo(File& target);
    // 9 when open. A file, a symbolic link, or any entry with eDeleteOne, is removed alone;
    // a folder otherwise with everything in it (links inside are removed, never followed).
    // "link/" and "link/." name the link itself.
    [[nodiscard]] awUtil::Error deleteSelf(int flags);
    // 9 when open; 2 exists, 4 other failures.
    [[nodiscard]] awUtil::Error makeDirectory();
    // 9 when open; makes every missing parent; an existing folder is no error.
    [[nodiscard]] awUtil::Error makeDirectoryAll();

    bool isOpen() const;
    bool isDirectory() const;
    awString::IString getFullName() const;
    FileTransport* transport() const { return m_transport; }

    // Resets status and fills it for path. A missing entry is no error (exists false); 1 when no
    // transport handles the path; 4 with the system's reason when the query itself fails.
    [[nodiscard]] static awUtil::Error query(const awString::IString& path, FileStatus& status);
    [[nodiscard]] static awUtil::Error query(const Filename& path, FileStatus& status);

    // An error with code and the table's text (no message for 0 or a code outside the table).
    static awUtil::Error getError(int code);

private:
    FileTransport* m_transport;   // owned
};

} // namespace awOS

#endif
