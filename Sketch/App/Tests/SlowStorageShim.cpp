// Preloaded into the program by the save tests: storage that answers late. The first call of the
// kind VQ_SLOW_CALL ("create": an open that makes the file, "write", "fsync", "chmod" or
// "rename") on a file whose path
// holds VQ_SLOW_NAME sleeps VQ_SLOW_MILLISECONDS before it is made, as a network share that
// waits for its server does: no processor time, no byte written, the thread asleep. On falling
// asleep it makes the file VQ_SLOW_NOTE, so the test knows the save waits there now. Every other
// call goes straight through.

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> s_slept{false};

// The path fd names, from /proc; empty when it cannot be told.
void slowPathOf(int fd, char* path, std::size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = '\0';
}

// Sleeps once, for the first call named call on path.
void slowMaybeSleep(const char* call, const char* path)
{
    const char* wanted = std::getenv("VQ_SLOW_CALL");
    const char* name = std::getenv("VQ_SLOW_NAME");
    if (!wanted || !name || !path || std::strcmp(wanted, call) != 0 || !std::strstr(path, name))
        return;
    if (s_slept.exchange(true))
        return;
    const int saved = errno;
    if (const char* note = std::getenv("VQ_SLOW_NOTE")) {
        const int fd = ::open(note, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    const char* milliseconds = std::getenv("VQ_SLOW_MILLISECONDS");
    const long wait = milliseconds ? std::atol(milliseconds) : 0;
    timespec left{wait / 1000, (wait % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

template <class Function>
Function slowNext(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto next = slowNext<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
        slowMaybeSleep("create", path);
    }
    return next(path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = slowNext<ssize_t (*)(int, const void*, size_t)>("write");
    if (!s_slept.load() && std::getenv("VQ_SLOW_CALL") && std::strcmp(std::getenv("VQ_SLOW_CALL"), "write") == 0) {
        char path[4096];
        slowPathOf(fd, path, sizeof path);
        slowMaybeSleep("write", path);
    }
    return next(fd, data, size);
}

int fsync(int fd)
{
    static const auto next = slowNext<int (*)(int)>("fsync");
    char path[4096];
    slowPathOf(fd, path, sizeof path);
    slowMaybeSleep("fsync", path);
    return next(fd);
}

int chmod(const char* path, mode_t mode)
{
    static const auto next = slowNext<int (*)(const char*, mode_t)>("chmod");
    slowMaybeSleep("chmod", path);
    return next(path, mode);
}

int rename(const char* from, const char* to)
{
    static const auto next = slowNext<int (*)(const char*, const char*)>("rename");
    slowMaybeSleep("rename", from);
    return next(from, to);
}

} // extern "C"
