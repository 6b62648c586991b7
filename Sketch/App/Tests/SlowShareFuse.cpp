// A network share that answers late, for the save tests: a FUSE file system passing every call
// through to a backing folder, except that the first write into a file whose name holds the given
// part waits for the given time before it is made, as a share waiting for its server does. The
// writing thread sleeps in the kernel meanwhile (no processor time, no byte written, not waiting
// for a disk). On falling asleep it makes the note file, so the test knows the save waits now.
//
//   slow_share_fuse BACKING MOUNTPOINT NAME_PART MILLISECONDS NOTE
//
// Runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT).

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::string s_backing;
std::string s_namePart;
long s_milliseconds = 0;
std::string s_note;
std::atomic<bool> s_slept{false};

std::string real(const char* path) { return s_backing + path; }

int fail() { return -errno; }

int slowGetattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    if (fi)
        return ::fstat(static_cast<int>(fi->fh), st) == 0 ? 0 : fail();
    return ::lstat(real(path).c_str(), st) == 0 ? 0 : fail();
}

int slowReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir)
        return fail();
    while (const dirent* entry = ::readdir(dir))
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    ::closedir(dir);
    return 0;
}

int slowOpen(const char* path, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0)
        return fail();
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int slowCreate(const char* path, mode_t mode, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return fail();
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int slowRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : static_cast<int>(n);
}

int slowWrite(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    if (std::strstr(path, s_namePart.c_str()) && !s_slept.exchange(true)) {
        const int note = ::open(s_note.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (note >= 0)
            ::close(note);
        ::usleep(static_cast<useconds_t>(s_milliseconds) * 1000);
    }
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : static_cast<int>(n);
}

int slowRelease(const char*, fuse_file_info* fi) { return ::close(static_cast<int>(fi->fh)) == 0 ? 0 : fail(); }

int slowFsync(const char*, int, fuse_file_info* fi) { return ::fsync(static_cast<int>(fi->fh)) == 0 ? 0 : fail(); }

int slowTruncate(const char* path, off_t size, fuse_file_info* fi)
{
    if (fi)
        return ::ftruncate(static_cast<int>(fi->fh), size) == 0 ? 0 : fail();
    return ::truncate(real(path).c_str(), size) == 0 ? 0 : fail();
}

int slowRename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL;
    return ::rename(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail();
}

int slowUnlink(const char* path) { return ::unlink(real(path).c_str()) == 0 ? 0 : fail(); }
int slowMkdir(const char* path, mode_t mode) { return ::mkdir(real(path).c_str(), mode) == 0 ? 0 : fail(); }
int slowRmdir(const char* path) { return ::rmdir(real(path).c_str()) == 0 ? 0 : fail(); }
int slowAccess(const char* path, int mode) { return ::access(real(path).c_str(), mode) == 0 ? 0 : fail(); }

int slowChmod(const char* path, mode_t mode, fuse_file_info*)
{
    return ::chmod(real(path).c_str(), mode) == 0 ? 0 : fail();
}

int slowChown(const char* path, uid_t uid, gid_t gid, fuse_file_info*)
{
    return ::lchown(real(path).c_str(), uid, gid) == 0 ? 0 : fail();
}

int slowUtimens(const char* path, const timespec times[2], fuse_file_info*)
{
    return ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

int slowStatfs(const char* path, struct statvfs* st) { return ::statvfs(real(path).c_str(), st) == 0 ? 0 : fail(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT NAME_PART MILLISECONDS NOTE\n", argv[0]);
        return 2;
    }
    s_backing = argv[1];
    s_namePart = argv[3];
    s_milliseconds = std::atol(argv[4]);
    s_note = argv[5];
    fuse_operations ops{};
    ops.getattr = slowGetattr;
    ops.readdir = slowReaddir;
    ops.open = slowOpen;
    ops.create = slowCreate;
    ops.read = slowRead;
    ops.write = slowWrite;
    ops.release = slowRelease;
    ops.fsync = slowFsync;
    ops.truncate = slowTruncate;
    ops.rename = slowRename;
    ops.unlink = slowUnlink;
    ops.mkdir = slowMkdir;
    ops.rmdir = slowRmdir;
    ops.access = slowAccess;
    ops.chmod = slowChmod;
    ops.chown = slowChown;
    ops.utimens = slowUtimens;
    ops.statfs = slowStatfs;
    // Foreground, one thread: the test ends it by unmounting.
    char* fuseArgs[] = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-s"), argv[2], nullptr};
    return fuse_main(4, fuseArgs, &ops, nullptr);
}
