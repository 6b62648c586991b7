/*
 * Writes log lines to one file, opened and closed again for each message, with a single lock
 * keeping threads apart. A message passes the level filter, is composed into a full line and is
 * then written under the lock.
 */
#include "VuvaLog.h"

#include <cstdio>

namespace Vuva {

ThreadMutex::ThreadMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread already holding the mutex can acquire it again; each Acquire needs
    // its own Release.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

ThreadMutex::~ThreadMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

bool ThreadMutex::Acquire()
{
    pthread_mutex_lock(&m_mutex);
    return true;
}

void ThreadMutex::Release()
{
    pthread_mutex_unlock(&m_mutex);
}

std::string DateTime::ToString(const char* format) const
{
    std::tm local{};
    localtime_r(&m_time, &local);
    char text[255] = {};
    // A result that does not fit the buffer gives a length of 0 and so an empty string.
    const std::size_t n = std::strftime(text, sizeof text, format ? format : "", &local);
    return std::string(text, n);
}

// Levels above 1 are dropped, so SEVERE and WARNING are written but INFO is not.
int Logger::_level = 1;
long Logger::_maxFileSize = 10485760;
bool Logger::_truncate = false;

namespace {

ThreadMutex& logLock()
{
    static ThreadMutex lock;
    return lock;
}

const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

} // namespace

const std::string& Logger::LogPath()
{
    static const std::string path = "vuva.log";
    return path;
}

const char* Logger::LevelName(int level)
{
    static const char* const names[] = {"SEVERE", "WARNING", "INFO", "FINE", "FINER", "FINEST"};
    return level >= 0 && level <= 5 ? names[level] : "";
}

std::string Logger::ComposeLine(const char* className, const char* functionName, const char* message, eLevel level)
{
    char thread[32];
    std::snprintf(thread, sizeof thread, "%p", reinterpret_cast<void*>(pthread_self()));
    std::string line = DateTime().ToString("[%Y.%m.%d %H:%M:%S]");
    line += " [";
    line += thread;
    line += "] ";
    line += LevelName(level);
    line += ' ';
    line += orNull(message);
    line += '\t';
    line += orNull(className);
    line += "::";
    line += orNull(functionName);
    line += "()\n";
    return line;
}

void Logger::WriteLog(const char* className, const char* functionName, const char* message, eLevel level)
{
    if (static_cast<int>(level) > _level)
        return;
    const std::string line = ComposeLine(className, functionName, message, level);
    MutexGuard guard(logLock());
    std::FILE* file = std::fopen(LogPath().c_str(), _truncate ? "w" : "a");
    _truncate = false;
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
    // Takes effect at the next message, which starts the file afresh. The file can therefore pass
    // 10485760 bytes (10 MiB) by part of one line.
    if (std::ftell(file) >= _maxFileSize)
        _truncate = true;
    std::fclose(file);
}

} // namespace Vuva
