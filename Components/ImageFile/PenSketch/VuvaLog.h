#pragma once
// The pen-sketch library's own log and lock. Its readers say why a pen file failed in the text
// file "vuva.log" in the working folder, one line per message:
//   [YYYY.MM.DD HH:MM:SS] [0x<thread>] LEVEL message<TAB>Class::function()
// Only levels up to _level are written (SEVERE and WARNING at first). When a write leaves the
// file at _maxFileSize bytes or more, the next line starts the file anew. Lines are composed
// without a lock and written whole under one, so threads never interleave within a line.

#include <pthread.h>

#include <ctime>
#include <string>

namespace Vuva {

// A recursive mutex: the thread that holds it may take it again.
class ThreadMutex {
public:
    ThreadMutex();
    ~ThreadMutex();
    ThreadMutex(const ThreadMutex&) = delete;
    ThreadMutex& operator=(const ThreadMutex&) = delete;

    bool Acquire();
    void Release();

private:
    pthread_mutex_t m_mutex;
};

class MutexGuard {
public:
    explicit MutexGuard(ThreadMutex& mutex) : m_mutex(mutex) { m_mutex.Acquire(); }
    ~MutexGuard() { m_mutex.Release(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    ThreadMutex& m_mutex;
};

// The system clock's calendar time when the object was made.
class DateTime {
public:
    DateTime() : m_time(std::time(nullptr)) {}
    explicit DateTime(std::time_t time) : m_time(time) {}
    // strftime in local time, at most 254 characters.
    std::string ToString(const char* format) const;

private:
    std::time_t m_time;
};

class Logger {
public:
    enum eLevel { SEVERE = 0, WARNING = 1, INFO = 2, FINE = 3, FINER = 4, FINEST = 5 };

    static int _level;
    static long _maxFileSize;
    static bool _truncate;

    // Null texts are written as "(null)". A file that cannot be opened loses the line.
    static void WriteLog(const char* className, const char* functionName, const char* message, eLevel level);
    // The name written for a level; empty for values outside the enumeration.
    static const char* LevelName(int level);
    // The line WriteLog writes, without the writing.
    static std::string ComposeLine(const char* className, const char* functionName, const char* message,
                                   eLevel level);
    // "vuva.log", relative to the working folder.
    static const std::string& LogPath();
};

} // namespace Vuva
