/*
 * Packs a child program's arguments into one fixed text buffer, starts the child, waits for it and
 * deletes the folder it was told to use. buildCommandLine must come before launchSender: it resets
 * the shared state, fills the pointer array and names the folder that launchSender later reads the
 * log from and removes. An argument that does not fit sets a failure flag, which stops the launch
 * but not the callback or the removal. The folder's date comes from plain integer arithmetic on
 * time() and an offset stored earlier by takeUtcOffset.
 */
#include "HVQHelper.h"
#include "awHVQEndProcess.h"

#include "awHVQFixedTextImpl.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using awHVQ::FixedTextImpl;

// Long enough for every path of the system at PATH_MAX and the product information.
constexpr std::size_t kTextBytes = 32 * 1024;
// The list built below needs at most 22 slots: the sender path, the option and text of -APPXML,
// nine option pairs and the closing null.
constexpr int kMaxArguments = 44;
// Deeper trees are not the sender's; the bound keeps the removal within the signal stack.
constexpr int kMaxRemovalDepth = 8;

// Stays 0 until takeUtcOffset has run, so folder names are in UTC before that.
long s_utcOffset = 0;

// Days since 1970-01-01 to a civil date (proleptic Gregorian); pure arithmetic.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its counted year.
    // Day 0 of 1970 becomes 719468: era 4, day 135080 of the era, year 369, day 306 of that year,
    // month index 10, which gives 1 January 1970.
    days += 719468;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative days are
    // shifted first to round down and keep dayOfEra from going negative.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, month lengths repeat in groups of five that total 153 days.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February end the counted year but belong to the next civil one.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Removes name in the folder parentFd with everything in it: depth first, sub-folders by the same
// steps. True when name itself is gone.
bool removeTree(int parentFd, const char* name, int depth)
{
    // O_NOFOLLOW keeps a symbolic link from being entered, so the contents of its target are not
    // deleted.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char entries[2048];
        for (;;) {
            const ssize_t got = ::getdents64(fd, entries, sizeof entries);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the folder and a negative value an error. Both end the loop, and
            // the final unlinkat shows whether anything was left.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* entryName = entry->d_name;
                if ((entryName[0] == '.' && entryName[1] == '\0') ||
                    (entryName[0] == '.' && entryName[1] == '.' && entryName[2] == '\0'))
                    continue;
                // Some file systems do not report a type. The unlink is then tried at once: EISDIR
                // reveals a folder, and anything else needs no second attempt below.
                const bool folder = entry->d_type == DT_DIR ||
                                    (entry->d_type == DT_UNKNOWN && ::unlinkat(fd, entryName, 0) != 0 && errno == EISDIR);
                if (folder) {
                    // A folder below the limit is left in place, which makes the removal of its
                    // parents fail and the outermost call return false.
                    if (depth < kMaxRemovalDepth)
                        (void)removeTree(fd, entryName, depth + 1);
                } else if (entry->d_type != DT_UNKNOWN) {
                    (void)::unlinkat(fd, entryName, 0);
                }
            }
        }
        ::close(fd);
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

class HVQHelperImpl final : public HVQHelper {
public:
    void buildCommandLine(const char* senderPath, const Params& params, LogCallback callback) override
    {
        m_callback = callback;
        m_sandbox = params.sandbox;
        m_used = 0;
        m_count = 0;
        m_failed = false;
        m_temporaryFolder.clear();

        addArgument(senderPath);
        addOption("-CALUPTIME", params.calUpTime);
        addOption("-SERVER", params.server);
        addOption("-REPORTSPATH", params.reportsPath);

        addArgument("-APPXML");
        // Writes directly into the free end of m_text. No other argument may be started before
        // finishArgument, because m_used moves only there.
        FixedTextImpl xml = startArgument();
        xml.append("<ProductInformation name=\"").append(params.productName).append("\" ");
        const struct { const char* name; const char* value; } attributes[] = {
            {"build_version", params.buildVersion},
            {"ui_language", params.uiLanguage},
            {"bundle_name", params.bundleName},
            {"session_start_count", params.sessionStartCount},
            {"session_clean_close_count", params.sessionCleanCloseCount},
            {"current_session_length", params.currentSessionLength},
            {"uptime", params.upTime},
        };
        for (const auto& attribute : attributes)
            if (attribute.value && *attribute.value)
                xml.append(attribute.name).append("=\"").append(attribute.value).append("\" ");
        xml.append("/>");
        finishArgument(xml);

        addOption("-APPLOCALEID", params.localeId);
        if (params.tempFileLocation && *params.tempFileLocation) {
            char folderName[32];
            formatFolderName(folderName, static_cast<std::int64_t>(::time(nullptr)), s_utcOffset);
            m_temporaryFolder.append(params.tempFileLocation).append("/").append(folderName);
            if (m_temporaryFolder.overflow())
                m_failed = true;
            addOption("-TEMPFILELOCATION", m_temporaryFolder.c_str());
        }
        addOption("-SAMPLEDESCALTPATH", params.resourcePath);
        addOption("-COUNT", params.count);
        addOption("-FORCEQUIT", params.forceQuit ? "true" : "false");
        addOption("-SANDBOX", params.sandbox ? "true" : "false");
        // finishArgument keeps m_count at 43 or less, so this slot exists even after a failure.
        m_arguments[m_count] = nullptr;
    }

    int launchSender() override
    {
        // A cut argument list would start the sender with a wrong path: better no report.
        if (!m_failed && m_count > 0) {
            const pid_t child = ::_Fork();
            if (child == 0) {
                // The sender starts with no signal blocked: this thread blocks the quit signals
                // (and the crash may have blocked more), and a mask passes through exec.
                sigset_t none;
                ::sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::execve(m_arguments[0], m_arguments, environ);
                // Reached only when execve fails; the child must not run on into the parent's
                // callback and folder removal.
                awHVQ::endProcess(1);
            }
            if (child > 0) {
                int status = 0;
                // A signal can interrupt the wait, so EINTR repeats it; otherwise the folder could
                // be removed while the sender still uses it.
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        // Must precede the removal, since the log lies inside the temporary folder. The callback
        // runs even when no sender was started.
        if (m_callback) {
            FixedTextBuffer log;
            if (m_temporaryFolder.length())
                log.append(m_temporaryFolder.c_str()).append("/crashLog.txt");
            const bool exists = log.length() && !log.overflow() && ::access(log.c_str(), F_OK) == 0;
            m_callback(exists ? log.c_str() : "");
        }
        // A path that overflowed is not the intended folder's, so nothing is removed by it.
        if (m_temporaryFolder.length() == 0 || m_temporaryFolder.overflow())
            return -1;
        return removeTree(AT_FDCWD, m_temporaryFolder.c_str(), 0) ? 0 : -1;
    }

    const char* const* arguments() const override { return m_arguments; }
    const char* temporaryFolder() const override { return m_temporaryFolder.c_str(); }

private:
    using FixedTextBuffer = awHVQ::FixedTextBufferImpl<4200>;

    FixedTextImpl startArgument() { return FixedTextImpl(m_text + m_used, kTextBytes - m_used); }
    void finishArgument(const FixedTextImpl& text)
    {
        // Neither counter moves on failure, so the rejected text is overwritten by the next
        // argument. The second test reserves the last slot for the null.
        if (text.overflow() || m_count + 1 >= kMaxArguments) {
            m_failed = true;
            return;
        }
        m_arguments[m_count++] = m_text + m_used;
        // The extra byte keeps the terminator: "-COUNT" has 6 characters and advances m_used by 7.
        m_used += text.length() + 1;
    }
    void addArgument(const char* value)
    {
        FixedTextImpl text = startArgument();
        text.append(value);
        finishArgument(text);
    }
    // The option and its value as two entries; nothing when the value is empty.
    void addOption(const char* option, const char* value)
    {
        if (!value || !*value)
            return;
        addArgument(option);
        addArgument(value);
    }

    LogCallback m_callback = nullptr;
    // m_arguments points into this buffer, so a new buildCommandLine overwrites the texts of the
    // previous list.
    char m_text[kTextBytes];
    std::size_t m_used = 0;
    char* m_arguments[kMaxArguments] = {};
    int m_count = 0;
    bool m_failed = false;
    bool m_sandbox = false;
    FixedTextBuffer m_temporaryFolder;
};

} // namespace

void HVQHelper::takeUtcOffset()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local))
        s_utcOffset = local.tm_gmtoff;
}

void HVQHelper::formatFolderName(char* out, std::int64_t now, long utcOffset)
{
    const std::int64_t local = now + utcOffset;
    std::int64_t days = local / 86400;
    std::int64_t seconds = local % 86400;
    // The remainder is negative before 1970. With now 0 and offset -3600, seconds goes from -3600
    // to 82800 and days from 0 to -1, giving 23:00 on 31 December 1969.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // With a four-digit year the name takes 26 characters and a terminator, within the 32 bytes.
    FixedTextImpl text(out, 32);
    text.append("Varnholt_").appendInt(year).append("-").appendUnsigned(month, 2).append("-").appendUnsigned(day, 2);
    text.append("-").appendUnsigned(static_cast<std::uint64_t>(seconds / 3600), 2);
    text.appendUnsigned(static_cast<std::uint64_t>(seconds / 60 % 60), 2).appendUnsigned(static_cast<std::uint64_t>(seconds % 60), 2);
}

HVQHelper* getHVQClientInstance()
{
    // The first call allocates, which a signal handler must not do; later calls only return the
    // stored pointer.
    static HVQHelper* const s_helper = new HVQHelperImpl();
    return s_helper;
}
