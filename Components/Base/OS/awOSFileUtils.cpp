/*
 * Offers path-level helpers for deleting, copying, testing and making temporary entries, followed
 * by C-callable wrappers. Paths arrive as normalised Filename objects or raw text that is wrapped
 * in one, and go to system calls as UTF-8. Copying runs in copyFileImpl, whose outcome is
 * translated here into numbered errors, while the existence tests ask File::query. Both temporary
 * makers share one name template built on the temporary folder, and let the system fill in its
 * unique part.
 */
#include "awOSFileUtils.h"

#include "awOSCopyFileImpl.h"
#include "awOSFile.h"
#include "awOSFileFactory.h"
#include "awOSFileStatus.h"
#include "awOSSystemErrorImpl.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace awOS {

// Because unlink works on the directory entry, a symbolic link is removed itself and its target
// stays. A folder is not removed and comes back as an error.
awUtil::Error fileDelete(const Filename& path)
{
    if (::unlink(path.path().asUTF8()) != 0)
        return awUtil::Error(1, "%s", systemMessageImpl(errno));
    return awUtil::Error();
}

awUtil::Error fileCopy(const Filename& from, const Filename& to, bool overwrite)
{
    const std::string source = from.path().asUTF8();
    const std::string target = to.path().asUTF8();
    const CopyFileOutcomeImpl outcome = copyFileImpl(source.c_str(), target.c_str(), overwrite);
    // Paths go in as arguments, never as part of the format, so a '%' in a name stays as it is.
    const wchar_t* fromText = from.path().asWChar();
    const wchar_t* toText = to.path().asWChar();
    switch (outcome.stage) {
    case CopyFileOutcomeImpl::eDone:
        return awUtil::Error();
    case CopyFileOutcomeImpl::eSourceMissing:
        // The error number comes from the outcome, not from errno, which later calls may have
        // changed by now.
        return awUtil::Error(2, "%s", systemMessageImpl(outcome.errorNumber));
    case CopyFileOutcomeImpl::eSameFile:
        return awUtil::Error(5, "Can't copy %S to itself.", fromText);
    case CopyFileOutcomeImpl::eTargetIsFolder:
        return awUtil::Error(4, "Qualified destination file %S is a directory.", toText);
    case CopyFileOutcomeImpl::eTargetNotRegular:
        return awUtil::Error(4, "Destination %S is a device or FIFO, not a regular file.", toText);
    case CopyFileOutcomeImpl::eTargetExists:
        return awUtil::Error(3, "File %S exists, and 'overwrite' flag is not specified.", toText);
    case CopyFileOutcomeImpl::eSourceOpen:
        return awUtil::Error(1, "Can't open %S for reading", fromText);
    case CopyFileOutcomeImpl::eTargetCreate:
        return awUtil::Error(1, "Can't create %S", toText);
    case CopyFileOutcomeImpl::eRead:
        return awUtil::Error(1, "Error reading file %S.", fromText);
    case CopyFileOutcomeImpl::eWrite:
        return awUtil::Error(1, "Error writing file %S.", toText);
    }
    // Reached only when the stage matches none of the cases above, so an unknown outcome is still
    // reported as a failure.
    return awUtil::Error(1, "Error writing file %S.", toText);
}

bool doesFileExist(const Filename& path)
{
    FileStatus status;
    // Both checks are needed: a local transport's query of a missing entry succeeds and merely
    // leaves the status unfilled.
    return File::query(path, status).ok() && status.exists();
}

Filename getTempDirectory()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)   // an empty value would put temporary files in the working folder
        return Filename(awString::IString(L"/tmp"));
    return Filename(awString::IString(folder, awString::eUTF8));
}

namespace {

// "<folder>/<prefix>.<pid>XXXXXX": the name every temporary entry starts from. Empty when the
// prefix holds a separator: the entry would be made outside the temporary folder.
std::string tempTemplate(const wchar_t* prefix)
{
    if (prefix && std::wcschr(prefix, L'/'))
        return std::string();
    awString::IString stem;
    stem.format(L"%S.%d", prefix ? prefix : L"ASTMP", static_cast<int>(::getpid()));
    const Filename folder = getTempDirectory();
    // The six X characters go on after the join so that they end the name, where mkdtemp requires
    // them. With a null prefix, process id 4711 and no TMPDIR the result is
    // "/tmp/ASTMP.4711XXXXXX".
    return std::string(Filename::join(folder.path(), stem).asUTF8()) + "XXXXXX";
}

} // namespace

Filename createTmpFilename(awString::IString extension, const wchar_t* prefix)
{
    std::string name = tempTemplate(prefix);
    if (name.empty() || extension.find(L'/') != awString::IString::npos)
        return Filename();
    int suffixLength = 0;
    if (extension.length() > 0) {
        const std::string suffix = std::string(".") + extension.asUTF8();
        name += suffix;
        // Counted in UTF-8 bytes with the dot included, since mkostemps uses it to find the X
        // characters in front of the suffix: "rtf" gives 4, and "é" gives 3.
        suffixLength = static_cast<int>(suffix.size());
    }
    // mkstemps picks the name and makes the file in one step: a name that is only guessed to
    // be free could be taken (or planted as a link) before the caller opens it.
    const int fd = ::mkostemps(name.data(), suffixLength, O_CLOEXEC);
    if (fd < 0)
        return Filename();
    ::close(fd);
    // The call has replaced the X characters inside name, so this is the real file's path. The
    // empty file stays on disk, and removing it is left to the caller.
    return Filename(awString::IString(name.c_str(), awString::eUTF8));
}

Filename createTmpDirectory(const wchar_t* prefix)
{
    std::string name = tempTemplate(prefix);
    // The empty test comes first, so a refused prefix never reaches mkdtemp, which also writes the
    // final name into the string.
    if (name.empty() || !::mkdtemp(name.data()))
        return Filename();
    return Filename(awString::IString(name.c_str(), awString::eUTF8));
}

} // namespace awOS

bool awOS_DoesFileExistW(const wchar_t* path)
{
    if (!path)
        return false;
    return awOS::doesFileExist(awOS::Filename(awString::IString(path)));
}

bool awOS_DoesDirectoryExist(const char* path)
{
    if (!path)
        return false;
    awOS::FileStatus status;
    const awOS::Filename name(awString::IString(path, awString::eMultibyte));
    return awOS::File::query(name, status).ok() && status.isDirectory();
}

int awOS_CopyFileToW(const wchar_t* from, const wchar_t* to)
{
    if (!from || !to)
        return 0;
    awOS::FileFactory& factory = awOS::FileFactory::getFileFactory();
    std::unique_ptr<awOS::File> source(factory.createFile(awString::IString(from)));
    std::unique_ptr<awOS::File> target(factory.createFile(awString::IString(to)));
    if (!source || !target)
        return 0;
    // Between local transports this replaces an existing target file without asking, unlike
    // fileCopy with its overwrite flag, and copies a symbolic link as a link.
    return source->transport()->copyTo(*target->transport()).failed() ? 1 : 0;
}
