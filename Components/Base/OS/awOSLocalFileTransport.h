#ifndef AW_OS_LOCALFILETRANSPORT_H
#define AW_OS_LOCALFILETRANSPORT_H

#include "awOSFileTransport.h"

#include <cstdio>

namespace awOS {

// The local file system. The path is handed to the system as UTF-8 exactly as given (no
// normalisation); folder entries are decoded as UTF-8. Copies of a regular file onto another
// local file are written beside the target and renamed over it, so a failed copy leaves the
// old target untouched.
class LocalFileTransport : public FileTransport {
public:
    explicit LocalFileTransport(const awString::IString& path);
    ~LocalFileTransport() override;

    [[nodiscard]] awUtil::Error read(void* buffer, unsigned long count, unsigned long* done) override;
    // Every block is written out before the call returns. After a failed write, every later
    // write fails too (done 0) and close reports the failure; done counts only the bytes that
    // reached the file.
    [[nodiscard]] awUtil::Error write(const void* data, unsigned long count, unsigned long* done) override;
    [[nodiscard]] awUtil::Error open(int flags) override;
    // The file is made in the path's folder (the temporary folder when the path has none), named
    // after the path's last component and suffix (or "ASTMP" and the process id) plus six
    // unique characters.
    [[nodiscard]] awUtil::Error openTemp(int flags) override;
    [[nodiscard]] awUtil::Error close() override;
    [[nodiscard]] awUtil::Error makeDirectory() override;
    // A folder of ten characters in the path's folder (the temporary folder when none).
    [[nodiscard]] awUtil::Error makeTempDirectory() override;
    [[nodiscard]] awUtil::Error makeDirectoryAll() override;
    // A folder that cannot be opened gives no error and an empty list. Names that do not decode
    // from UTF-8 byte for byte are left out, and the result is then 4.
    [[nodiscard]] awUtil::Error readDir(aw::vector<awString::IString>& out, bool fullPaths) override;
    // A symbolic link becomes a link with the same text (replacing a file or link at the target;
    // 4 for a folder there). A folder copy that would write, through links, into a folder it is
    // copying is refused with 7 at that step.
    [[nodiscard]] awUtil::Error copyTo(FileTransport& target) override;
    // rename when both are local and of the same kind (or the target is missing); else copy and
    // delete, as FileTransport::moveTo (across file systems, or onto a folder that is not empty).
    [[nodiscard]] awUtil::Error moveTo(FileTransport& target) override;
    [[nodiscard]] awUtil::Error deleteSelf() override;
    // Follows symbolic links; the answer is remembered once the entry could be examined.
    bool isDirectory() override;
    bool isSymbolicLink() override;
    bool isOpen() override;
    awString::IString getFullName() override;
    awString::IString getParentPath() override;
    awString::IString getBaseName() override;
    wchar_t separator() override;
    awString::IString getTransportName() override;      // "LocalFileTransport"
    [[nodiscard]] awUtil::Error query(FileStatus& status) override;
    // Owner and group are "Unknown".
    [[nodiscard]] awUtil::Error queryOwner(FileStatus& status) override;

private:
    // Bytes in the file as far as the system has them: the descriptor's offset, or the file's
    // size for a stream that appends; -1 when it cannot be asked.
    long long writtenLength();

    awString::IString m_path;
    std::FILE* m_stream;      // null while closed
    bool m_directoryKnown;
    bool m_isDirectory;
    bool m_writeFailed;       // a write of the open stream failed
    bool m_appending;         // opened with File::eAppend
};

// Makes LocalFileTransport objects. "file:" URLs (file:///a/b, file:/a/b) become the path /a/b;
// every other text is taken as a path unchanged. Never returns null.
class LocalFileTransportFactory : public FileTransportFactory {
public:
    FileTransport* create(const awString::IString& path) override;
    // Referencing this keeps the local transport linked into programs; it only returns true.
    static bool s_forceTransportLoad();
};

} // namespace awOS

#endif
