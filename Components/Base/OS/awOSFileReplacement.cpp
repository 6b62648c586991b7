#include "awOSFileReplacement.h"

#include "awOSStorage.h"
#include "awOSTemporaryFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace awOS {

namespace {

std::string replacementFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string replacementBaseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t replacementUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(value);
    }
    return 022;
}

// What every temporary name for target starts and ends with: ".<trunk>-vq" and the suffix (the
// process id and the unique part go between).
struct ReplacementNameParts {
    std::string prefix, suffix;
};

ReplacementNameParts replacementNameParts(const std::string& target)
{
    const std::string base = replacementBaseOf(target);
    const std::size_t dot = base.rfind('.');
    std::string suffix = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    if (suffix.size() > 16)
        suffix.clear();
    // The name stays within the folder's limit of 255 bytes however long the target's is: the
    // trunk is cut, at the start of a UTF-8 character. Room for ".", "-vq", the id (10 digits),
    // "-XXXXXX" and the suffix.
    std::string trunk = base.substr(0, base.size() - suffix.size());
    constexpr std::size_t kLongestTrunk = 255 - 1 - 3 - 10 - 7 - 16;
    if (trunk.size() > kLongestTrunk) {
        std::size_t cut = kLongestTrunk;
        while (cut > 0 && (static_cast<unsigned char>(trunk[cut]) & 0xC0u) == 0x80u)
            --cut;
        trunk.resize(cut);
    }
    return {"." + trunk + "-vq", suffix};
}

// mkstemps in folder under ".<trunk>-vq<pid>-XXXXXX<suffix>"; empty when the folder refuses.
std::string replacementTemporaryIn(const std::string& folder, const std::string& target)
{
    const ReplacementNameParts parts = replacementNameParts(target);
    std::string pattern = folder + "/" + awOS::temporaryNameStem(parts.prefix) + "XXXXXX" + parts.suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemps(name.data(), static_cast<int>(parts.suffix.size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return std::string(name.data());
}

// What a file of this mode is when it is not one a writer may replace or a reader may read:
// null for a regular file.
const char* replacementNonRegularKind(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    if (S_ISFIFO(mode))
        return "it is a FIFO";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is not a regular file";
}

// Copies from over to (which is opened and cut, keeping its inode, owner and mode).
bool replacementCopyOver(const std::string& from, const std::string& to)
{
    const int in = openRegularFile(from);
    if (in < 0)
        return false;
    // Non-blocking, and checked before a byte is cut: a FIFO or device put in the target's place
    // since the check is neither waited on nor written.
    const int out = ::open(to.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (out < 0 || ::fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(out, 0) != 0 ||
        ::fcntl(out, F_SETFL, 0) != 0) {
        if (out >= 0)
            ::close(out);
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!Storage::sWrite(out, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = Storage::sSync(out) && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

// The folder of the records of temporaries made, one file a process named by its id; empty when
// there is no cache folder.
std::string replacementRecordsFolder()
{
    const std::string cache = FileReplacement::sCacheFolder();
    if (cache.empty())
        return {};
    const std::string records = cache + "/temporaries";
    if (::mkdir(records.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return records;
}

// Whether path's name is a temporary name of process owner: ".", then "-vq<owner>-" inside.
bool replacementNamedByProcess(const std::string& path, pid_t owner)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 1 && name[0] == '.' && name.find("-vq" + std::to_string(owner) + "-") != std::string::npos;
}

// Removes path when it is a temporary of owner's: a regular file of ours whose name carries
// owner's id (never what a damaged or foreign line names); whether it did.
bool replacementRemoveIfOurs(const std::string& path, pid_t owner)
{
    struct stat st;
    return replacementNamedByProcess(path, owner) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid() && ::unlink(path.c_str()) == 0;
}

// Calls each(line) for every line of the regular file at path, read a piece at a time so that a
// file of any size takes no more memory than one line; a line longer than longest is passed over.
// False when path cannot be opened or read to its end.
template <class Each>
bool replacementForEachLine(const std::string& path, std::size_t longest, Each&& each)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    std::vector<char> buffer(1 << 16);
    std::string line;
    bool overlong = false;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        const char* at = buffer.data();
        const char* const end = at + n;
        while (at < end) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* const stop = newline ? newline : end;
            overlong = overlong || line.size() + static_cast<std::size_t>(stop - at) > longest;
            if (!overlong)
                line.append(at, stop);
            if (!newline)
                break;
            if (!overlong)
                each(line);
            line.clear();
            overlong = false;
            at = newline + 1;
        }
    }
    ::close(fd);
    // A last line cut short of its line end still counts.
    if (ok && !overlong && !line.empty())
        each(line);
    return ok;
}

// Removes the temporaries record lists that are still there (only regular files of ours named by
// owner), then the record itself; the count of files removed. A record that cannot be read to its
// end stays, for a later sweep.
int replacementSweepRecord(const std::string& record, pid_t owner)
{
    int removed = 0;
    const bool read = replacementForEachLine(record, PATH_MAX - 1, [&](const std::string& path) {
        if (replacementRemoveIfOurs(path, owner))
            ++removed;
    });
    if (read)
        ::unlink(record.c_str());
    return removed;
}

// What a record's name ends with while it is being rewritten, before it is renamed into place.
constexpr const char* kReplacementFreshRecord = ".new";

// temporary as its record lists it: absolute (empty when the working folder cannot be told).
std::string replacementRecordedName(const std::string& temporary)
{
    if (!temporary.empty() && temporary[0] == '/')
        return temporary;
    char here[PATH_MAX];
    if (temporary.empty() || !::getcwd(here, sizeof here))
        return {};
    return std::string(here) + "/" + temporary;
}

// This process's temporaries in flight (made, not yet put in place or discarded), the truth its
// record in the cache folder is rewritten from on every change.
class ReplacementInFlight {
public:
    // Never destroyed: the exit handler and threads still saving at exit may use it.
    static ReplacementInFlight& sOfProcess()
    {
        static ReplacementInFlight& inFlight = *new ReplacementInFlight;
        return inFlight;
    }

    // Makes the record this process's (see claimLocked).
    void claim()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        claimLocked();
    }

    void add(const std::string& temporary)
    {
        const std::string name = replacementRecordedName(temporary);
        if (name.empty())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            claimLocked();
            m_temporaries.insert(name);
            rewriteLocked();
        }
        // A process that ends normally takes its temporaries and its record with it: only a
        // killed one leaves them, for the next save or start.
        static const bool removedAtExit = std::atexit(sRemoveAllAtExit) == 0;
        (void)removedAtExit;
    }

    // Nothing to do for a temporary not listed (one another writer made itself).
    void forget(const std::string& temporary)
    {
        const std::string name = replacementRecordedName(temporary);
        const std::lock_guard<std::mutex> lock(m_mutex);
        claimLocked();
        if (m_temporaries.erase(name) != 0)
            rewriteLocked();
    }

private:
    static void sRemoveAllAtExit()
    {
        ReplacementInFlight& inFlight = sOfProcess();
        const std::lock_guard<std::mutex> lock(inFlight.m_mutex);
        // A forked child that exits normally owns none of its parent's temporaries.
        if (inFlight.m_owner != ::getpid())
            return;
        for (const std::string& temporary : inFlight.m_temporaries)
            (void)replacementRemoveIfOurs(temporary, inFlight.m_owner);
        inFlight.m_temporaries.clear();
        inFlight.rewriteLocked();
    }

    // On first use in a process (a new one, or the child of a fork, which owns none of its
    // parent's temporaries): a record already under this id can only be an earlier process's that
    // had the same id, so its temporaries go before this process's record takes the name.
    void claimLocked()
    {
        const pid_t self = ::getpid();
        if (m_owner == self)
            return;
        m_owner = self;
        m_temporaries.clear();
        const std::string records = replacementRecordsFolder();
        if (records.empty())
            return;
        const std::string record = records + "/" + std::to_string(self);
        (void)replacementSweepRecord(record + kReplacementFreshRecord, self);
        (void)replacementSweepRecord(record, self);
    }

    // The record lists m_temporaries, one a line, or is gone when there is none. Written whole to
    // a new file first and renamed over the old: a kill at any moment leaves a whole list.
    void rewriteLocked() const
    {
        const std::string records = replacementRecordsFolder();
        if (records.empty())
            return;
        const std::string record = records + "/" + std::to_string(m_owner);
        if (m_temporaries.empty()) {
            (void)::unlink(record.c_str());
            return;
        }
        std::string text;
        for (const std::string& temporary : m_temporaries)
            text += temporary + '\n';
        const std::string fresh = record + kReplacementFreshRecord;
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        const bool written = Storage::sWrite(fd, text.data(), text.size());
        if (::close(fd) != 0 || !written || !Storage::sRename(fresh, record))
            (void)::unlink(fresh.c_str());
    }

    std::mutex m_mutex;
    pid_t m_owner = 0;
    std::set<std::string> m_temporaries;
};

} // namespace

int FileReplacement::sRemoveLeftTemporaries()
{
    ReplacementInFlight::sOfProcess().claim();
    const std::string records = replacementRecordsFolder();
    if (records.empty())
        return 0;
    DIR* dir = ::opendir(records.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A record, or the new one a process killed while rewriting it left.
        std::string digits = name;
        const std::string fresh = kReplacementFreshRecord;
        if (digits.size() > fresh.size() && digits.compare(digits.size() - fresh.size(), fresh.size(), fresh) == 0)
            digits.resize(digits.size() - fresh.size());
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long id = std::stoll(digits);
        const pid_t owner = static_cast<pid_t>(id);
        if (id <= 0 || id > 0x7FFFFFFF || !temporaryOwnerGone(owner))
            continue;
        removed += replacementSweepRecord(records + "/" + name, owner);
    }
    ::closedir(dir);
    return removed;
}

std::string FileReplacement::sResolveTarget(const std::string& target)
{
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved))
        return std::string(resolved);
    // A link to a file not made yet: the name it gives, relative to the link's folder.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::vector<char> link(PATH_MAX);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (n > 0) {
            const std::string named(link.data(), static_cast<std::size_t>(n));
            return named[0] == '/' ? named : replacementFolderOf(target) + "/" + named;
        }
    }
    return target;
}

std::string FileReplacement::sRefusal(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return {};
    const char* kind = replacementNonRegularKind(st.st_mode);
    return kind ? std::string(kind) : std::string();
}

bool FileReplacement::sIsReplaceable(const char* target)
{
    struct stat st;
    return ::stat(target, &st) != 0 || S_ISREG(st.st_mode);
}

std::string FileReplacement::sMakeTemporary(const std::string& target)
{
    // Only a regular file is ever replaced (a folder, a device or a FIFO never becomes a file):
    // refused before anything is written.
    if (!sRefusal(target).empty())
        return {};
    // The temporaries killed saves left go first.
    (void)sRemoveLeftTemporaries();
    std::string temporary = replacementTemporaryIn(replacementFolderOf(target), target);
    if (temporary.empty() && ::access(target.c_str(), W_OK) == 0) {
        const std::string cache = sCacheFolder();
        if (!cache.empty())
            temporary = replacementTemporaryIn(cache, target);
    }
    if (!temporary.empty())
        ReplacementInFlight::sOfProcess().add(temporary);
    return temporary;
}

bool FileReplacement::sReplace(const std::string& temporary, const std::string& target, std::string* note)
{
    if (!sPutInPlace(temporary, target, note))
        return false;
    // Renamed into place, or copied over target and removed: no longer a temporary to sweep.
    ReplacementInFlight::sOfProcess().forget(temporary);
    return true;
}

void FileReplacement::sDiscardTemporary(const std::string& temporary)
{
    if (temporary.empty())
        return;
    // Removed first, then forgotten: a kill between leaves a line naming nothing, never a file
    // no record lists.
    (void)::unlink(temporary.c_str());
    ReplacementInFlight::sOfProcess().forget(temporary);
}

bool FileReplacement::sPutInPlace(const std::string& temporary, const std::string& target, std::string* note)
{
    auto tell = [note](const std::string& line) {
        if (note)
            *note = line;
    };
    // Checked again at the last moment: something else may have taken the name since the
    // temporary was made.
    const std::string refusal = sRefusal(target);
    if (!refusal.empty()) {
        tell(target + ": not replaced: " + refusal);
        return false;
    }
    if (replacementFolderOf(temporary) == replacementFolderOf(target)) {
        struct stat st;
        const bool existed = ::stat(target.c_str(), &st) == 0;
        const mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~replacementUmask());
        // The owner and group stay too where we may give them (as the owner, the group only
        // when we belong to it); otherwise the new file is ours, as any new file would be.
        if (existed)
            (void)!::chown(temporary.c_str(), st.st_uid, st.st_gid);
        // The written bytes reach the disk before the name points at them.
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = Storage::sSync(fd);
        ::close(fd);
        if (!synced || ::chmod(temporary.c_str(), mode) != 0 || !Storage::sRename(temporary, target))
            return false;
        // The rename itself reaches the disk; a folder that cannot be flushed changes nothing
        // above.
        (void)Storage::sSyncFolderOf(target);
        return true;
    }
    tell(target + ": its folder takes no new file; saved by copying over it (not atomic)");
    // The old bytes are kept aside until the new ones are whole, and put back if they are not.
    const std::string cache = sCacheFolder();
    const std::string kept = cache.empty() ? std::string() : replacementTemporaryIn(cache, target);
    if (kept.empty())
        return false;
    if (!replacementCopyOver(target, kept)) {
        ::unlink(kept.c_str());
        return false;
    }
    if (replacementCopyOver(temporary, target)) {
        ::unlink(kept.c_str());
        ::unlink(temporary.c_str());
        return true;
    }
    if (replacementCopyOver(kept, target))
        ::unlink(kept.c_str());
    else
        tell(target + ": damaged by a failed save; its old contents are in " + kept);
    return false;
}

std::string FileReplacement::sCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (xdg && xdg[0] == '/')
        folder = xdg;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.cache";
    else
        return {};
    for (const char* part : {"", "/Velloquine Pro"}) {
        folder += part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return folder;
}

int openRegularFile(const std::string& path, std::string* why)
{
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer that may never
    // come. The descriptor is checked before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    const char* kind = ::fstat(fd, &st) != 0 ? "its kind cannot be told" : replacementNonRegularKind(st.st_mode);
    if (kind || ::fcntl(fd, F_SETFL, 0) != 0) {
        if (why)
            *why = kind ? kind : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* why)
{
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    std::string read;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        // One byte past the bound tells a file that is too long from one that fits exactly.
        const std::size_t room = maxBytes - read.size() + 1;
        const ssize_t n = ::read(fd, buffer.data(), room < buffer.size() ? room : buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (why)
                *why = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        read.append(buffer.data(), static_cast<std::size_t>(n));
        if (read.size() > maxBytes) {
            if (why)
                *why = "it is larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok)
        bytes = std::move(read);
    return ok;
}

} // namespace awOS
