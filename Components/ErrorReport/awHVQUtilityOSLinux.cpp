#include "awHVQUtilityOSLinux.h"

#include "awHVQFixedTextImpl.h"
#include "awOSFileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/times.h>
#include <unistd.h>

namespace awHVQ {

namespace {

// A well-formed file is under 200 bytes; more is read only so that a damaged file's first lines
// still count, and nothing past this is looked at.
constexpr std::size_t kMaxConfigureBytes = 64 * 1024;

// Read once, outside signal handling: sysconf is not async-signal-safe.
const long s_ticksPerSecond = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;

std::int64_t systemWallSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

std::int64_t systemProcessorSeconds()
{
    struct tms usage {};
    if (::times(&usage) == static_cast<clock_t>(-1))
        return 0;
    return static_cast<std::int64_t>(usage.tms_utime / s_ticksPerSecond) +
           static_cast<std::int64_t>(usage.tms_stime / s_ticksPerSecond);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Matches "<key>=<decimal>" at text[pos] (after skipping white space) followed by white space or
// the end; the value must lie within [minimum, maximum].
bool matchLine(std::string_view text, std::size_t& pos, std::string_view key, std::int64_t minimum,
               std::int64_t maximum, std::int64_t& value)
{
    std::size_t at = pos;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (text.substr(at, key.size()) != key)
        return false;
    at += key.size();
    if (at >= text.size() || text[at] != '=')
        return false;
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative)
        ++at;
    const std::size_t digitsStart = at;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (magnitude > kLimit)
            return false;
        ++at;
    }
    if (at == digitsStart || (at < text.size() && !isBlank(text[at])))
        return false;
    if (!negative && magnitude == kLimit)
        return false;
    const std::int64_t parsed = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    pos = at;
    return true;
}

} // namespace

UtilityOSLinux::Clock UtilityOSLinux::systemClock() { return {systemWallSeconds, systemProcessorSeconds}; }

UtilityOSLinux::UtilityOSLinux(Clock clock) : m_clock(clock) {}

UtilityOSLinux* UtilityOSLinux::getInstance()
{
    static UtilityOSLinux* const s_store = new UtilityOSLinux();
    return s_store;
}

void UtilityOSLinux::setHVQConfigure(const awString::IString& path)
{
    // Resolved once, here: the crash handler may not. A link is followed, as by every writer of
    // the user's files (awOS::FileReplacement).
    m_path = path.length() ? awOS::FileReplacement::sResolveTarget(path.asUTF8()) : "";
    m_temporaryPath = m_path.empty() ? "" : m_path + ".new";
    m_sessionStartTime = m_clock.wallSeconds();
    if (m_path.empty())
        return;
    // A FIFO or device in the file's place is never waited on.
    const int fd = awOS::openRegularFile(m_path);
    if (fd < 0)
        return;
    std::string text(kMaxConfigureBytes, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(filled);
    readConfigureText(text);
}

void UtilityOSLinux::readConfigureText(std::string_view text)
{
    constexpr std::int64_t kCountMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kCountMax = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int64_t kTimeMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kTimeMax = std::numeric_limits<std::int64_t>::max();
    std::size_t pos = 0;
    std::int64_t value = 0;
    // Counts are written as signed 32-bit numbers, so a count past 2^31 comes back negative.
    if (!matchLine(text, pos, "CrashCount", kCountMin, kCountMax, value))
        return;
    m_crashCount = static_cast<std::uint32_t>(value);
    if (!matchLine(text, pos, "SessionStartCount", kCountMin, kCountMax, value))
        return;
    m_sessionStartCount = static_cast<std::uint32_t>(value);
    if (!matchLine(text, pos, "CleanCloseCount", kCountMin, kCountMax, value))
        return;
    m_cleanCloseCount = static_cast<std::uint32_t>(value);
    if (!matchLine(text, pos, "UpTime", kTimeMin, kTimeMax, value))
        return;
    m_upTime = value;
    if (!matchLine(text, pos, "CalUpTime", kTimeMin, kTimeMax, value))
        return;
    m_calUpTime = value;
}

std::size_t UtilityOSLinux::formatConfigure(char* buffer, std::size_t capacity) const
{
    FixedTextImpl text(buffer, capacity);
    text.append("CrashCount=").appendInt(static_cast<std::int32_t>(m_crashCount)).append("\n");
    text.append("SessionStartCount=").appendInt(static_cast<std::int32_t>(m_sessionStartCount)).append("\n");
    text.append("CleanCloseCount=").appendInt(static_cast<std::int32_t>(m_cleanCloseCount)).append("\n");
    text.append("UpTime=").appendInt(m_upTime).append("\n");
    text.append("CalUpTime=").appendInt(m_calUpTime).append("\n");
    return text.length();
}

void UtilityOSLinux::writeConfigure()
{
    if (m_path.empty())
        return;
    char buffer[256];
    const std::size_t length = formatConfigure(buffer, sizeof buffer);
    // Only a regular file is replaced: a device or FIFO in its place is left alone. The
    // temporary name is made afresh and never followed, so a link or FIFO left under it is
    // neither written through nor waited on.
    if (!awOS::FileReplacement::sIsReplaceable(m_path.c_str()))
        return;
    (void)::unlink(m_temporaryPath.c_str());
    const int fd = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = writeAllImpl(fd, buffer, length);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        ::unlink(m_temporaryPath.c_str());
}

void UtilityOSLinux::updateQueryUptime()
{
    m_currentSessionLength = m_clock.processorSeconds();
    m_upTime += m_currentSessionLength;
    m_calUpTime += m_clock.wallSeconds() - m_sessionStartTime;
}

bool writeAllImpl(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t done = ::write(fd, text, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        text += done;
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace awHVQ
