// The wrappers the linker routes the crash child's calls through (-Wl,--wrap=<symbol>): each
// passes the call on until armForbiddenCalls, and ends the process with status 99 afterwards.

#include "HVQCrashChildWraps.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// False at the start, so the child can allocate and print freely while it sets up. Nothing in
// these wrappers sets it back, so arming holds until the process ends.
std::atomic<bool> s_armed{false};
constexpr int kForbiddenCallStatus = 99;

// Each wrapper calls this before it looks at its arguments, so even free(nullptr) counts as a
// forbidden call once armed. _exit skips atexit handlers and stdio flushing, which could
// themselves reach wrapped functions; text still sitting in a stdio buffer is therefore lost.
void check()
{
    if (s_armed.load())
        ::_exit(kForbiddenCallStatus);
}

} // namespace

void armForbiddenCalls() { s_armed.store(true); }

extern "C" {

// With --wrap=malloc the linker sends undefined references to malloc to __wrap_malloc and resolves
// __real_malloc to the original. C linkage keeps these names unmangled so that they match, and the
// linker does not compare signatures, so each declaration has to agree with the real function by
// hand.
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);
// Mangled C++ operators: Znwm is new, Znam new[], ZdlPv delete, ZdaPv delete[]. The trailing m
// marks an unsigned long parameter, here the size, so these names fit only targets where
// std::size_t is that type.
void* __real__Znwm(std::size_t);
void* __real__Znam(std::size_t);
void __real__ZdlPv(void*);
void __real__ZdaPv(void*);
void __real__ZdlPvm(void*, std::size_t);
void __real__ZdaPvm(void*, std::size_t);
std::FILE* __real_fopen(const char*, const char*);
// glibc redirects fopen to this name in sources built with 64-bit file offsets, so wrapping fopen
// alone would miss those calls.
std::FILE* __real_fopen64(const char*, const char*);
struct tm* __real_localtime_r(const time_t*, struct tm*);
struct tm* __real_localtime(const time_t*);
std::size_t __real_strftime(char*, std::size_t, const char*, const struct tm*);
// Compilers may turn a printf of constant text into puts, or an fprintf into fwrite, so these need
// wrappers too.
int __real_puts(const char*);
int __real_fputs(const char*, std::FILE*);
std::size_t __real_fwrite(const void*, std::size_t, std::size_t, std::FILE*);

void* __wrap_malloc(std::size_t size) { check(); return __real_malloc(size); }
void* __wrap_calloc(std::size_t count, std::size_t size) { check(); return __real_calloc(count, size); }
void* __wrap_realloc(void* old, std::size_t size) { check(); return __real_realloc(old, size); }
void __wrap_free(void* block) { check(); __real_free(block); }
void* __wrap__Znwm(std::size_t size) { check(); return __real__Znwm(size); }
void* __wrap__Znam(std::size_t size) { check(); return __real__Znam(size); }
void __wrap__ZdlPv(void* block) { check(); __real__ZdlPv(block); }
void __wrap__ZdaPv(void* block) { check(); __real__ZdaPv(block); }
void __wrap__ZdlPvm(void* block, std::size_t size) { check(); __real__ZdlPvm(block, size); }
void __wrap__ZdaPvm(void* block, std::size_t size) { check(); __real__ZdaPvm(block, size); }
std::FILE* __wrap_fopen(const char* path, const char* mode) { check(); return __real_fopen(path, mode); }
std::FILE* __wrap_fopen64(const char* path, const char* mode) { check(); return __real_fopen64(path, mode); }
struct tm* __wrap_localtime_r(const time_t* when, struct tm* out) { check(); return __real_localtime_r(when, out); }
struct tm* __wrap_localtime(const time_t* when) { check(); return __real_localtime(when); }
std::size_t __wrap_strftime(char* out, std::size_t size, const char* format, const struct tm* when)
{
    check();
    return __real_strftime(out, size, format, when);
}
int __wrap_puts(const char* text) { check(); return __real_puts(text); }
int __wrap_fputs(const char* text, std::FILE* file) { check(); return __real_fputs(text, file); }
std::size_t __wrap_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* file)
{
    check();
    return __real_fwrite(data, size, count, file);
}

// A variadic call cannot be forwarded as it stands, so the arguments go to vprintf as a va_list
// and no __real_printf is needed.
int __wrap_printf(const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    return written;
}
// Fortified glibc headers call this in place of printf. The unnamed int is their checking flag,
// which vprintf has no parameter for.
int __wrap___printf_chk(int, const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    return written;
}
int __wrap_fprintf(std::FILE* file, const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(file, format, args);
    va_end(args);
    return written;
}
int __wrap___fprintf_chk(std::FILE* file, int, const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(file, format, args);
    va_end(args);
    return written;
}
int __wrap_snprintf(char* out, std::size_t size, const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    return written;
}
// The unnamed parameters are the fortify flag and the size of the destination object; only size is
// passed on as the limit.
int __wrap___snprintf_chk(char* out, std::size_t size, int, std::size_t, const char* format, ...)
{
    check();
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    return written;
}

} // extern "C"
