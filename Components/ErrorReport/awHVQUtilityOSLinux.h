#pragma once
// The counters of the error-report client and their file "HVQConfigure": five lines, a key, "="
// and a decimal value each ("CrashCount", "SessionStartCount", "CleanCloseCount", "UpTime",
// "CalUpTime"). One store per process (getInstance). setHVQConfigure runs once on the main thread;
// updateQueryUptime and writeConfigure are async-signal-safe, since the crash handler calls them
// on whichever thread faulted: they format into fixed buffers and use only time, times, open,
// write, close, rename, unlink and stat. The file is found through a symbolic link and replaced
// only while it is a regular file (awOS::FileReplacement's rules).

#include "awStringIString.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace awHVQ {

class UtilityOSLinux {
public:
    // The clocks the times are taken from: wall-clock seconds since the epoch, and this process's
    // processor seconds (user plus system, the fractions of each dropped). Injected by tests.
    struct Clock {
        std::int64_t (*wallSeconds)();
        std::int64_t (*processorSeconds)();
    };
    // The system's clocks; both async-signal-safe.
    static Clock systemClock();

    explicit UtilityOSLinux(Clock clock = systemClock());
    UtilityOSLinux(const UtilityOSLinux&) = delete;
    UtilityOSLinux& operator=(const UtilityOSLinux&) = delete;

    static UtilityOSLinux* getInstance();

    // Takes the counter file's path (empty: nothing is read or written), records the session's
    // start time and reads the file; a missing or unreadable file leaves the counters as they are.
    void setHVQConfigure(const awString::IString& path);
    // Writes the five lines to a file beside the counter file and renames it over, so a crash
    // during the write leaves the previous file whole. A file that cannot be written is skipped.
    void writeConfigure();
    // Current session length from the processor clock; adds it to the up time and the wall-clock
    // time since the session started to the calendar up time.
    void updateQueryUptime();

    // Reads counter file text into the counters: the lines in order, key by key, white space
    // between lines skipped. The first line that does not match (another key, no "=", a value
    // that is not a whole decimal number or does not fit) ends the reading; every value not read
    // keeps its current value.
    void readConfigureText(std::string_view text);
    // The file's text for the current counters, into buffer (at least 128 bytes); its length.
    std::size_t formatConfigure(char* buffer, std::size_t capacity) const;

    unsigned getCrashCount() const { return m_crashCount; }
    void setCrashCount(unsigned count) { m_crashCount = count; }
    unsigned getSessionStartCount() const { return m_sessionStartCount; }
    void setSessionStartCount(unsigned count) { m_sessionStartCount = count; }
    unsigned getCleanCloseCount() const { return m_cleanCloseCount; }
    void setCleanCloseCount(unsigned count) { m_cleanCloseCount = count; }
    std::int64_t getCurrentSessionLength() const { return m_currentSessionLength; }
    std::int64_t getUpTime() const { return m_upTime; }
    std::int64_t getCalUpTime() const { return m_calUpTime; }
    const std::string& path() const { return m_path; }

private:
    Clock m_clock;
    // Both fixed once set; the handler reads their buffers.
    std::string m_path;
    std::string m_temporaryPath;
    std::uint32_t m_crashCount = 0;
    std::uint32_t m_sessionStartCount = 0;
    std::uint32_t m_cleanCloseCount = 0;
    std::int64_t m_currentSessionLength = 0;
    std::int64_t m_upTime = 0;
    std::int64_t m_calUpTime = 0;
    std::int64_t m_sessionStartTime = 0;
};

} // namespace awHVQ
