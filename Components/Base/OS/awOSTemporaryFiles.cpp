#include "awOSTemporaryFiles.h"

#include "awOSFileReplacement.h"
#include "awOSStorage.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace awOS {

namespace {

constexpr std::size_t kTemporaryIdLength = 16;
// What a record's name ends with while it is being rewritten, before it is renamed into place.
constexpr const char* kTemporaryFreshRecord = ".new";
constexpr const char* kTemporaryLockFile = ".lock";

bool temporaryIsId(const std::string& text)
{
    return text.size() == kTemporaryIdLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void temporaryRandomBytes(unsigned char* bytes, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
}

std::string temporaryNewId()
{
    unsigned char bytes[kTemporaryIdLength / 2] = {};
    temporaryRandomBytes(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 0xF];
    }
    return id;
}

// The six letters or digits that tell one temporary of an instance from its others.
std::string temporaryUniquePart()
{
    unsigned char bytes[6] = {};
    temporaryRandomBytes(bytes, sizeof bytes);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (const unsigned char byte : bytes)
        part += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return part;
}

// The folder of the instances' lock files and records; empty when there is no cache folder.
std::string temporaryRecordsFolder()
{
    const std::string cache = FileReplacement::sCacheFolder();
    if (cache.empty())
        return {};
    const std::string records = cache + "/temporaries";
    if (::mkdir(records.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return records;
}

// Whether path still names the file open as fd (a sweeper may have removed it meanwhile).
bool temporaryStillNamed(int fd, const std::string& path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Takes the exclusive lock on fd's whole file without waiting; whether it got it.
bool temporaryTryLock(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// path as a record lists it: absolute (empty when the working folder cannot be told).
std::string temporaryRecordedName(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char here[PATH_MAX];
    if (path.empty() || !::getcwd(here, sizeof here))
        return {};
    return std::string(here) + "/" + path;
}

int temporaryTreeRemoveOne(const char* path, const struct stat*, int type, struct FTW*)
{
    (void)(type == FTW_DP ? ::rmdir(path) : ::unlink(path));
    return 0;
}

// Removes the folder at path with everything in it, links inside removed, never followed;
// whether it is gone.
bool temporaryRemoveTree(const std::string& path)
{
    (void)::nftw(path.c_str(), temporaryTreeRemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    return ::access(path.c_str(), F_OK) != 0;
}

// Removes the temporary a record's line names when it is one of instance id's: a regular file of
// ours whose name carries the id, or such a folder when the line ends with '/' (never what a
// damaged or foreign line names); whether it did.
bool temporaryRemoveIfOurs(const std::string& line, const std::string& id)
{
    const bool folder = !line.empty() && line.back() == '/';
    const std::string path = folder ? line.substr(0, line.size() - 1) : line;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st;
    if (name.size() < 2 || name[0] != '.' || name.find(id + "-") == std::string::npos ||
        ::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if (folder)
        return S_ISDIR(st.st_mode) && temporaryRemoveTree(path);
    return S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

// This instance: its id, the lock that says it runs, and its temporaries in flight (made, not yet
// in place or removed), the truth its record is rewritten from on every change.
class TemporaryInstance {
public:
    // Never destroyed: the exit handler and threads still saving at exit may use it.
    static TemporaryInstance& sOfProcess()
    {
        static TemporaryInstance& instance = *new TemporaryInstance;
        return instance;
    }

    std::string id()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        takeUpLocked();
        return m_id;
    }

    // The id this instance holds now, without taking one: empty when it has none yet.
    std::string heldId()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_process == ::getpid() ? m_id : std::string();
    }

    // Lists the path of a new temporary in folder (not yet made; a folder's line ends with '/')
    // and answers it.
    std::string listNew(const std::string& folder, const std::string& prefix, const std::string& suffix, bool isFolder)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        takeUpLocked();
        const std::string path = folder + "/" + prefix + m_id + "-" + temporaryUniquePart() + suffix;
        const std::string name = temporaryRecordedName(path);
        if (!name.empty()) {
            m_temporaries.insert(isFolder ? name + "/" : name);
            rewriteLocked();
        }
        return path;
    }

    // Takes path out of the record: always, or only once nothing is left under its name.
    void unlist(const std::string& path, bool onlyWhenGone)
    {
        struct stat st;
        if (onlyWhenGone && ::lstat(path.c_str(), &st) == 0)
            return;
        const std::string name = temporaryRecordedName(path);
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_process == ::getpid() && m_temporaries.erase(name) + m_temporaries.erase(name + "/") != 0)
            rewriteLocked();
    }

private:
    // A process that ends normally takes its temporaries, record and lock file with it: only a
    // killed one leaves them, for the next instance's sweep.
    static void sRemoveAllAtExit()
    {
        TemporaryInstance& instance = sOfProcess();
        const std::lock_guard<std::mutex> lock(instance.m_mutex);
        // A forked child that exits normally owns none of its parent's temporaries.
        if (instance.m_process != ::getpid() || instance.m_id.empty())
            return;
        for (auto it = instance.m_temporaries.begin(); it != instance.m_temporaries.end();) {
            (void)temporaryRemoveIfOurs(*it, instance.m_id);
            const std::string path = it->back() == '/' ? it->substr(0, it->size() - 1) : *it;
            struct stat st;
            it = ::lstat(path.c_str(), &st) != 0 ? instance.m_temporaries.erase(it) : std::next(it);
        }
        instance.rewriteLocked();
        // One that could not be removed keeps the record and the lock file, for a later sweep.
        if (instance.m_temporaries.empty())
            instance.giveUpLocked();
    }

    // Makes sure this process holds an id, and a lock in the cache folder in use, before any name
    // carries the id.
    void takeUpLocked()
    {
        const pid_t self = ::getpid();
        if (m_process != self) {
            // A new process, or the child of a fork. The parent's lock descriptor stays open in the
            // child (closing it by number could close another file the child opened since): the
            // parent's temporaries are then taken for live ones while the child runs, never the
            // other way round.
            m_process = self;
            m_id.clear();
            m_lockFd = -1;
            m_records.clear();
            m_temporaries.clear();
        }
        // While nothing carries the id, a lock that is no longer in the cache folder in use (the
        // folder was changed or emptied) is given up for a new one.
        if (!m_id.empty() && m_temporaries.empty() &&
            (m_lockFd < 0 || m_records != temporaryRecordsFolder() || !temporaryStillNamed(m_lockFd, m_lockPath)))
            giveUpLocked();
        if (!m_id.empty())
            return;
        m_records = temporaryRecordsFolder();
        for (int attempt = 0; attempt < 100 && !m_records.empty(); ++attempt) {
            const std::string id = temporaryNewId();
            const std::string path = m_records + "/" + id + kTemporaryLockFile;
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                break;
            // A sweeper may have found the new file before it was locked, taken it for an ended
            // instance's and removed it (or be about to): then another id.
            const bool locked = temporaryTryLock(fd);
            const bool refused = !locked && errno != EAGAIN && errno != EACCES;
            if (locked && temporaryStillNamed(fd, path)) {
                m_id = id;
                m_lockFd = fd;
                m_lockPath = path;
                static const bool removedAtExit = std::atexit(sRemoveAllAtExit) == 0;
                (void)removedAtExit;
                return;
            }
            // A file system that takes no locks: the file would only say nothing.
            if (refused && temporaryStillNamed(fd, path))
                (void)::unlink(path.c_str());
            ::close(fd);
            if (refused)
                break;
        }
        // No lock: the id is in no lock file, so no sweeper ever takes this instance for ended.
        // Its temporaries are not recorded either (a record without a lock file is never swept).
        m_id = temporaryNewId();
        m_records.clear();
    }

    // Removes the lock file, while it is still this instance's, and lets the lock go.
    void giveUpLocked()
    {
        if (m_lockFd >= 0) {
            if (temporaryStillNamed(m_lockFd, m_lockPath))
                (void)::unlink(m_lockPath.c_str());
            ::close(m_lockFd);
        }
        m_lockFd = -1;
        m_id.clear();
        m_lockPath.clear();
    }

    // The record lists m_temporaries, one a line, or is gone when there is none. Written whole to
    // a new file first and renamed over the old: a kill at any moment leaves a whole list.
    void rewriteLocked() const
    {
        if (m_records.empty() || m_id.empty())
            return;
        const std::string record = m_records + "/" + m_id;
        if (m_temporaries.empty()) {
            (void)::unlink(record.c_str());
            return;
        }
        std::string text;
        for (const std::string& temporary : m_temporaries)
            text += temporary + '\n';
        const std::string fresh = record + kTemporaryFreshRecord;
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        const bool written = Storage::sWrite(fd, text.data(), text.size());
        if (::close(fd) != 0 || !written || !Storage::sRename(fresh, record))
            (void)::unlink(fresh.c_str());
    }

    std::mutex m_mutex;
    pid_t m_process = 0;     // the process this state is of
    std::string m_id;        // empty until first needed
    int m_lockFd = -1;       // holds the lock while this instance runs
    std::string m_lockPath;  // the lock file, in m_records
    std::string m_records;   // where the lock file and record are (empty: neither)
    std::set<std::string> m_temporaries;
};

// The lock of an instance found to have surely ended, held while what it left is removed: its
// lock file was found (a regular file of this user) and its lock taken. No instance runs under the
// id then, and none can take the id up while this is held.
class TemporaryEndedInstance {
public:
    TemporaryEndedInstance(const std::string& records, const std::string& id, const std::string& self)
        : m_path(records + "/" + id + kTemporaryLockFile)
    {
        if (records.empty() || id == self)
            return;
        const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && temporaryTryLock(fd) &&
            temporaryStillNamed(fd, m_path))
            m_fd = fd;
        else
            ::close(fd);
    }
    ~TemporaryEndedInstance()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TemporaryEndedInstance(const TemporaryEndedInstance&) = delete;
    TemporaryEndedInstance& operator=(const TemporaryEndedInstance&) = delete;

    bool ended() const { return m_fd >= 0; }
    // Last, once nothing the instance left is listed anywhere.
    void removeLockFile() const
    {
        if (m_fd >= 0)
            (void)::unlink(m_path.c_str());
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// The id a temporary name carries, or empty when name is not one for prefix and suffix. A name of
// an earlier version (a process id in place of the id) is not one.
std::string temporaryNameOwner(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    if (name.size() < prefix.size() + suffix.size() + kTemporaryIdLength + 2 ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::string id = middle.substr(0, kTemporaryIdLength);
    if (!temporaryIsId(id) || middle[kTemporaryIdLength] != '-')
        return {};
    for (std::size_t i = kTemporaryIdLength + 1; i < middle.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(middle[i])))
            return {};
    return id;
}

// Calls remove(path, status) for each entry of folder named as a temporary of this user's whose
// instance has surely ended (its lock held meanwhile); answers how many it removed.
template <typename Remove>
int temporaryRemoveStaleEntries(const std::string& folder, const std::string& prefix, const std::string& suffix,
                                Remove remove)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const std::string records = temporaryRecordsFolder();
    const std::string self = TemporaryInstance::sOfProcess().heldId();
    std::map<std::string, std::unique_ptr<TemporaryEndedInstance>> owners;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string id = temporaryNameOwner(name, prefix, suffix);
        if (id.empty())
            continue;
        std::unique_ptr<TemporaryEndedInstance>& owner = owners[id];
        if (!owner)
            owner = std::make_unique<TemporaryEndedInstance>(records, id, self);
        if (!owner->ended())
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && remove(path, st))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Calls each(line) for every line of the regular file at path, read a piece at a time so that a
// file of any size takes no more memory than one line; a line longer than longest is passed over.
// False when path cannot be opened or read to its end.
template <class Each>
bool temporaryForEachLine(const std::string& path, std::size_t longest, Each&& each)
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

// Removes the temporaries of instance id that record lists and are still there, then the record
// itself; adds the count of those removed to removed. False when a record there cannot be read to
// its end: it stays, for a later sweep.
bool temporarySweepRecord(const std::string& record, const std::string& id, int& removed)
{
    struct stat st;
    if (::lstat(record.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    const bool read = temporaryForEachLine(record, PATH_MAX - 1, [&](const std::string& path) {
        if (temporaryRemoveIfOurs(path, id))
            ++removed;
    });
    if (read)
        (void)::unlink(record.c_str());
    return read;
}

} // namespace

std::string temporaryNameStem(const std::string& prefix)
{
    return prefix + TemporaryInstance::sOfProcess().id() + "-";
}

namespace {

// Lists a new temporary's name in folder, then makes it with make(path), which answers a
// descriptor (or 0) or -1 with errno set; on failure the name is taken out of the record again,
// and a name that is taken already is followed by another.
template <class Make>
int temporaryMakeListed(const std::string& folder, const std::string& prefix, const std::string& suffix,
                        bool isFolder, Make make, std::string& path)
{
    TemporaryInstance& instance = TemporaryInstance::sOfProcess();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string listed = instance.listNew(folder, prefix, suffix, isFolder);
        const int made = make(listed);
        if (made >= 0) {
            path = listed;
            return made;
        }
        const int error = errno;
        instance.unlist(listed, false);
        errno = error;
        if (error != EEXIST)
            break;
    }
    return -1;
}

} // namespace

int makeTemporaryFile(const std::string& folder, const std::string& prefix, const std::string& suffix, mode_t mode,
                      std::string& path)
{
    return temporaryMakeListed(folder, prefix, suffix, false, [mode](const std::string& listed) {
        return ::open(listed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    }, path);
}

std::string makeTemporaryFolder(const std::string& folder, const std::string& prefix)
{
    std::string path;
    return temporaryMakeListed(folder, prefix, "", true, [](const std::string& listed) {
        return ::mkdir(listed.c_str(), 0700);
    }, path) < 0 ? std::string() : path;
}

void forgetTemporary(const std::string& path)
{
    if (!path.empty())
        TemporaryInstance::sOfProcess().unlist(path, true);
}

int removeStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    return temporaryRemoveStaleEntries(folder, prefix, suffix, [](const std::string& path, const struct stat& st) {
        return S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
    });
}

int removeStaleTemporaryFolders(const std::string& folder, const std::string& prefix)
{
    return temporaryRemoveStaleEntries(folder, prefix, "", [](const std::string& path, const struct stat& st) {
        return S_ISDIR(st.st_mode) && temporaryRemoveTree(path);
    });
}

int removeTemporariesOfEndedInstances()
{
    const std::string records = temporaryRecordsFolder();
    if (records.empty())
        return 0;
    // The instances named there: by a lock file, a record, or the new record a kill left.
    std::set<std::string> ids;
    if (DIR* dir = ::opendir(records.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            for (const std::string ending : {kTemporaryFreshRecord, kTemporaryLockFile})
                if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                    name.resize(name.size() - ending.size());
            if (temporaryIsId(name))
                ids.insert(name);
        }
        ::closedir(dir);
    }
    const std::string self = TemporaryInstance::sOfProcess().heldId();
    int removed = 0;
    for (const std::string& id : ids) {
        const TemporaryEndedInstance owner(records, id, self);
        if (!owner.ended())
            continue;
        const std::string record = records + "/" + id;
        const bool fresh = temporarySweepRecord(record + kTemporaryFreshRecord, id, removed);
        if (temporarySweepRecord(record, id, removed) && fresh)
            owner.removeLockFile();
    }
    return removed;
}

} // namespace awOS
