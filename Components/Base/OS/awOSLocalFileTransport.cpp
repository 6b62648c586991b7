#include "awOSLocalFileTransport.h"

#include "awOSCopyFileImpl.h"
#include "awOSFile.h"
#include "awOSFileStatus.h"
#include "awOSFileUtils.h"
#include "awOSFilename.h"
#include "awOSSystemErrorImpl.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace awOS {

namespace {

// fopen mode for the open flags; empty when the flags ask for no access at all.
std::string fopenMode(int flags)
{
    std::string mode;
    if (flags & File::eAppend)
        mode = "a+";
    else if ((flags & File::eRead) && (flags & File::eWrite))
        mode = "r+";    // read and write without emptying the file
    else if (flags & File::eRead)
        mode = "r";
    else if (flags & File::eWrite)
        mode = "w";
    if (mode.empty())
        return mode;
    if ((flags & 3) != File::eText)
        mode += 'b';
    mode += 'e';        // close-on-exec: child processes must not inherit our files
    return mode;
}

// Opening a transport that is already open starts over: the old stream is closed first (File
// refuses to open an open handle, so only direct users of a transport get here). The fopen mode
// for flags, empty when they ask for no access at all.
std::string closeForReopen(std::FILE*& stream, int flags)
{
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    return fopenMode(flags);
}

awUtil::Error openError(int errorNumber)
{
    if (errorNumber == ENOENT)
        return File::getError(File::eFileDoesNotExist);
    if (errorNumber == EEXIST)
        return File::getError(File::eFileExists);
    return File::getError(File::eIOError);
}

// The path as given to stat and lstat: trailing "/" and "/." removed unless the path is "/" (or
// "/."), "link/./" becoming "link". Every one goes: "link//" or "link/." would make lstat look
// through the link, and a recursive delete would then empty the folder the link points to.
std::string statPath(const awString::IString& path)
{
    std::string p = path.asUTF8();
    for (;;) {
        if (p.size() > 1 && p.back() == '/')
            p.pop_back();
        else if (p.size() > 2 && p.compare(p.size() - 2, 2, "/.") == 0)
            p.erase(p.size() - 2);
        else
            return p;
    }
}

// Lower-case letters for made-up names; not a secret, so any decent generator serves.
std::string randomLetters(int count)
{
    thread_local std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, 25);
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('a' + letter(generator));
    return s;
}

// The folder of path for made-up names: its folder part, or the temporary folder.
std::string folderForTemp(const awString::IString& path)
{
    Filename name(path);
    awString::IString folder = name.dirname();
    if (folder.length() == 0)
        folder = getTempDirectory().path();
    return folder.asUTF8();
}

// The path with every link and "." or ".." resolved, also when its last component does not
// exist yet (its folder is resolved then); empty when that cannot be done.
std::string resolvedPathOf(std::string path)
{
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string out = resolved;
        std::free(resolved);
        return out;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string::size_type slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    if (out.back() != '/')
        out += '/';
    return out + name;
}

// path is folder or lies inside it; both resolved.
bool isWithin(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// The resolved source folders that folder copies on this thread are inside of, outermost first.
thread_local std::vector<std::string> tFoldersBeingCopied;

// Marks one source folder as being copied for the life of the scope.
class ActiveFolderCopyScopeImpl {
public:
    explicit ActiveFolderCopyScopeImpl(const std::string& source) { tFoldersBeingCopied.push_back(source); }
    ~ActiveFolderCopyScopeImpl() { tFoldersBeingCopied.pop_back(); }
    ActiveFolderCopyScopeImpl(const ActiveFolderCopyScopeImpl&) = delete;
    ActiveFolderCopyScopeImpl& operator=(const ActiveFolderCopyScopeImpl&) = delete;
};

} // namespace

LocalFileTransport::LocalFileTransport(const awString::IString& path)
    : m_path(path), m_stream(nullptr), m_directoryKnown(false), m_isDirectory(false), m_writeFailed(false),
      m_appending(false)
{
}

LocalFileTransport::~LocalFileTransport()
{
    if (m_stream)
        std::fclose(m_stream);
}

awUtil::Error LocalFileTransport::read(void* buffer, unsigned long count, unsigned long* done)
{
    if (!m_stream)
        return File::getError(File::eIOError);
    const size_t n = std::fread(buffer, 1, count, m_stream);
    if (done)
        *done = n;
    if (std::feof(m_stream))
        return File::getError(File::eEndOfFile);
    // A short read without end of file is a read error (a folder, a device, a stream opened for
    // writing only). Reporting it keeps copy loops from asking again forever.
    if (n < count || std::ferror(m_stream))
        return File::getError(File::eIOError);
    return awUtil::Error();
}

awUtil::Error LocalFileTransport::write(const void* data, unsigned long count, unsigned long* done)
{
    if (done)
        *done = 0;
    // Once a write has failed the file has a hole where that block should be: nothing written
    // after it would make a sound file.
    if (!m_stream || m_writeFailed)
        return File::getError(File::eIOError);
    const long long before = writtenLength();
    // Each block goes out at once: left in the stream's buffer, a failure to write it would be
    // reported against a later block, and stdio would take the blocks after that as if nothing
    // had happened.
    const size_t n = std::fwrite(data, 1, count, m_stream);
    if (n == count && std::fflush(m_stream) == 0) {
        if (done)
            *done = n;
        return awUtil::Error();
    }
    m_writeFailed = true;
    const long long after = writtenLength();
    if (done && before >= 0 && after > before)
        *done = static_cast<unsigned long>(std::min<long long>(after - before, static_cast<long long>(count)));
    // What did not reach the file must not reach it later, when close writes the buffer out.
    ::__fpurge(m_stream);
    return File::getError(File::eIOError);
}

long long LocalFileTransport::writtenLength()
{
    const int fd = ::fileno(m_stream);
    if (m_appending) {
        struct stat entry;
        return ::fstat(fd, &entry) == 0 ? static_cast<long long>(entry.st_size) : -1;
    }
    return static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
}

awUtil::Error LocalFileTransport::open(int flags)
{
    const std::string mode = closeForReopen(m_stream, flags);
    m_writeFailed = false;
    m_appending = (flags & File::eAppend) != 0;
    if (mode.empty())
        return File::getError(File::eIOError);
    m_stream = std::fopen(m_path.asUTF8(), mode.c_str());
    if (!m_stream)
        return openError(errno);
    return awUtil::Error();
}

awUtil::Error LocalFileTransport::openTemp(int flags)
{
    const std::string mode = closeForReopen(m_stream, flags);
    m_writeFailed = false;
    m_appending = (flags & File::eAppend) != 0;
    if (mode.empty())
        return File::getError(File::eIOError);

    Filename name(m_path);
    std::string stem;
    if (name.basename().length() == 0 || name.basename().compare(awString::IString(L".")) == 0)
        stem = "ASTMP" + std::to_string(::getpid());
    else
        stem = name.baseTrunk().asUTF8();
    const std::string suffix =
        name.baseSuffix().length() ? std::string(".") + name.baseSuffix().asUTF8() : std::string();
    const std::string folder = folderForTemp(m_path);

    int lastError = EEXIST;
    for (int attempt = 0; attempt < 10 && lastError == EEXIST; ++attempt) {
        if (attempt > 0)
            stem = randomLetters(5);
        std::string templ = folder + "/" + stem + "XXXXXX" + suffix;
        const int fd = ::mkostemps(templ.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        m_stream = ::fdopen(fd, mode.c_str());
        if (!m_stream) {
            lastError = errno;
            ::close(fd);
            ::unlink(templ.c_str());
            return File::getError(File::eIOError);
        }
        m_path.assign(templ.c_str(), awString::eUTF8);
        m_directoryKnown = false;
        return awUtil::Error();
    }
    return openError(lastError);
}

awUtil::Error LocalFileTransport::close()
{
    if (!m_stream)
        return awUtil::Error();
    const int rc = std::fclose(m_stream);
    m_stream = nullptr;
    // A write that failed leaves the file incomplete whatever fclose says; fclose itself fails
    // when a full disk stops it writing out what is still buffered.
    const bool writeFailed = m_writeFailed;
    m_writeFailed = false;
    if (rc != 0 || writeFailed)
        return File::getError(File::eIOError);
    return awUtil::Error();
}

awUtil::Error LocalFileTransport::makeDirectory()
{
    if (::mkdir(m_path.asUTF8(), 0777) != 0)
        return errno == EEXIST ? File::getError(File::eFileExists) : File::getError(File::eIOError);
    m_directoryKnown = false;
    return awUtil::Error();
}

awUtil::Error LocalFileTransport::makeTempDirectory()
{
    const std::string folder = folderForTemp(m_path);
    int lastError = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Ten characters: four chosen here, six by mkdtemp, which also makes the folder
        // (mode 0700) atomically.
        std::string templ = folder + "/" + randomLetters(4) + "XXXXXX";
        if (::mkdtemp(templ.data())) {
            m_path.assign(templ.c_str(), awString::eUTF8);
            m_directoryKnown = false;
            return awUtil::Error();
        }
        lastError = errno;
    }
    return lastError == EEXIST ? File::getError(File::eFileExists) : File::getError(File::eIOError);
}

awUtil::Error LocalFileTransport::makeDirectoryAll()
{
    if (isDirectory())
        return awUtil::Error();
    // Trailing separators name the same folder; they must not make it its own parent.
    awString::IString text = m_path;
    while (text.length() > 1 && text[text.length() - 1] == L'/')
        text.erase(text.length() - 1, 1);
    const std::uint32_t slash = text.rfind(L'/');
    if (slash != awString::IString::npos && slash > 0) {
        LocalFileTransport parent(text.substr(0, slash));
        awUtil::Error made = parent.makeDirectoryAll();
        if (made.failed())
            return made;
    }
    awUtil::Error made = makeDirectory();
    // Made meanwhile by someone else, or a spelling such as "a/." that names a folder made a
    // step earlier: the folder is there, which is all that was asked.
    if (made.code() == File::eFileExists && isDirectory())
        return awUtil::Error();
    return made;
}

awUtil::Error LocalFileTransport::readDir(aw::vector<awString::IString>& out, bool fullPaths)
{
    out.clear();
    awString::IString folder = m_path;
    if (folder.length() > 0 && folder[folder.length() - 1] != L'/')
        folder.append(L'/');
    DIR* dir = ::opendir(folder.asUTF8());
    if (!dir)
        return awUtil::Error();
    bool allNamed = true;
    while (const struct dirent* entry = ::readdir(dir)) {
        awString::IString name(entry->d_name, awString::eUTF8);
        // A name that does not come back byte for byte (not UTF-8, or a lone byte-order mark
        // that decodes to nothing) would make the caller act on another entry, or on the folder
        // itself. Leave it out and say that the list is incomplete.
        if (std::strcmp(name.asUTF8(), entry->d_name) != 0) {
            allNamed = false;
            continue;
        }
        out.push_back(fullPaths ? folder + name : name);
    }
    ::closedir(dir);
    return allNamed ? awUtil::Error() : File::getError(File::eIOError);
}

awUtil::Error LocalFileTransport::copyTo(FileTransport& target)
{
    LocalFileTransport* local = dynamic_cast<LocalFileTransport*>(&target);
    if (!local || isOpen() || target.isOpen())
        return FileTransport::copyTo(target);
    if (isSymbolicLink()) {
        // The link itself, never what it points to: a folder copy must not take in files from
        // outside its tree (or report success for them).
        if (getFullName().compare(target.getFullName()) == 0)
            return File::getError(File::eNoOverwritePermission);
        const CopyFileOutcomeImpl outcome = copyLinkImpl(statPath(m_path).c_str(), statPath(local->m_path).c_str());
        local->m_directoryKnown = false;
        if (outcome.stage == CopyFileOutcomeImpl::eDone)
            return awUtil::Error();
        if (outcome.stage == CopyFileOutcomeImpl::eSourceMissing)
            return openError(outcome.errorNumber);
        return File::getError(File::eIOError);
    }
    if (isDirectory()) {
        // Links can make a folder copy reach a folder it is already copying, or write into one
        // it is reading; compared by resolved path, such a step is refused.
        const std::string source = resolvedPathOf(m_path.asUTF8());
        const std::string into = resolvedPathOf(local->m_path.asUTF8());
        if (source.empty() || into.empty())
            return FileTransport::copyTo(target);   // it reports what is missing
        if (isWithin(into, source))
            return File::getError(File::eNoOverwritePermission);
        for (const std::string& outer : tFoldersBeingCopied)
            if (source == outer || isWithin(into, outer))
                return File::getError(File::eNoOverwritePermission);
        const ActiveFolderCopyScopeImpl scope(source);
        return FileTransport::copyTo(target);
    }
    if (getFullName().compare(target.getFullName()) == 0)
        return File::getError(File::eNoOverwritePermission);

    const std::string from = m_path.asUTF8();
    const std::string to = local->m_path.asUTF8();
    const CopyFileOutcomeImpl outcome = copyFileImpl(from.c_str(), to.c_str(), true);
    switch (outcome.stage) {
    case CopyFileOutcomeImpl::eDone:
        return awUtil::Error();
    case CopyFileOutcomeImpl::eSameFile:
        // Another name of the same file: writing it would empty the source.
        return File::getError(File::eNoOverwritePermission);
    case CopyFileOutcomeImpl::eSourceMissing:
    case CopyFileOutcomeImpl::eSourceOpen:
        return openError(outcome.errorNumber);
    default:
        return File::getError(File::eIOError);
    }
}

awUtil::Error LocalFileTransport::moveTo(FileTransport& target)
{
    FileStatus source, destination;
    awUtil::Error queried = query(source);
    if (queried.failed())
        return queried;
    (void)target.query(destination);   // a target that cannot be asked is treated as missing
    // A link is moved as a link, also one whose target is missing.
    if (!source.exists() && !isSymbolicLink())
        return File::getError(File::eFileDoesNotExist);

    LocalFileTransport* local = dynamic_cast<LocalFileTransport*>(&target);
    if (local && getTransportName().compare(target.getTransportName()) == 0 && !isOpen() &&
        (!destination.exists() || source.isDirectory() == destination.isDirectory())) {
        if (::rename(m_path.asUTF8(), local->m_path.asUTF8()) == 0) {
            m_directoryKnown = false;
            local->m_directoryKnown = false;
            return awUtil::Error();
        }
    }
    awUtil::Error moved = FileTransport::moveTo(target);
    m_directoryKnown = false;
    return moved;
}

awUtil::Error LocalFileTransport::deleteSelf()
{
    // lstat, not stat: a link to a folder is removed as a link.
    const std::string p = statPath(m_path);
    struct stat entry;
    const bool isFolder = ::lstat(p.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
    m_directoryKnown = false;
    if (isFolder) {
        if (::rmdir(p.c_str()) != 0) {
            if (errno == EEXIST || errno == ENOTEMPTY)
                return File::getError(File::eDirectoryNotEmpty);
            return File::getError(File::eIOError);
        }
        return awUtil::Error();
    }
    if (::unlink(p.c_str()) != 0)
        return File::getError(File::eIOError);
    return awUtil::Error();
}

bool LocalFileTransport::isDirectory()
{
    if (m_directoryKnown)
        return m_isDirectory;
    struct stat entry;
    if (::stat(statPath(m_path).c_str(), &entry) != 0)
        return false;
    m_isDirectory = S_ISDIR(entry.st_mode);
    m_directoryKnown = true;
    return m_isDirectory;
}

bool LocalFileTransport::isSymbolicLink()
{
    struct stat entry;
    return ::lstat(statPath(m_path).c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

bool LocalFileTransport::isOpen()
{
    return m_stream != nullptr;
}

awString::IString LocalFileTransport::getFullName()
{
    return m_path;
}

awString::IString LocalFileTransport::getParentPath()
{
    const std::uint32_t slash = m_path.rfind(L'/');
    return slash == awString::IString::npos ? awString::IString() : m_path.substr(0, slash + 1);
}

awString::IString LocalFileTransport::getBaseName()
{
    const std::uint32_t slash = m_path.rfind(L'/');
    return slash == awString::IString::npos ? awString::IString() : m_path.substr(slash + 1);
}

wchar_t LocalFileTransport::separator()
{
    return Filename::separator();
}

awString::IString LocalFileTransport::getTransportName()
{
    return awString::IString(L"LocalFileTransport");
}

awUtil::Error LocalFileTransport::query(FileStatus& status)
{
    struct stat entry;
    const char* p = m_path.asUTF8();
    if (::stat(p, &entry) != 0) {
        const int err = errno;
        // A missing entry, or a path through something that is not a folder, is simply absent.
        if (err == ENOENT || err == ENOTDIR)
            return awUtil::Error();
        return awUtil::Error(File::eIOError, "%s", systemMessageImpl(err));
    }
    status.setIsDirectory(S_ISDIR(entry.st_mode));
    status.setIsFile(S_ISREG(entry.st_mode));
    status.setExists(status.isDirectory() || status.isFile());
    status.setSize(static_cast<long long>(entry.st_size));
    status.setLastModification(static_cast<std::int64_t>(entry.st_mtime));
    status.setCreationDate(static_cast<std::int64_t>(entry.st_ctime));
    status.setIsRemote(false);
    if (status.exists()) {
        status.setIsReadable(::access(p, R_OK) == 0);
        status.setIsWritable(::access(p, W_OK) == 0);
    }
    return awUtil::Error();
}

awUtil::Error LocalFileTransport::queryOwner(FileStatus& status)
{
    status.setOwner(awString::CString("Unknown"));
    status.setGroup(awString::CString("Unknown"));
    return awUtil::Error();
}

FileTransport* LocalFileTransportFactory::create(const awString::IString& path)
{
    const std::uint32_t colon = path.find(L':');
    if (colon != awString::IString::npos && path.substr(0, colon).compare(awString::IString(L"file")) == 0) {
        awString::IString rest = path.substr(colon + 1);
        rest.strip(L'/');
        rest.prepend(L'/');
        return new LocalFileTransport(rest);
    }
    return new LocalFileTransport(path);
}

bool LocalFileTransportFactory::s_forceTransportLoad()
{
    return true;
}

} // namespace awOS
