#pragma once
// The report sender's launcher: turns the report parameters into the sender's command line, runs
// the sender as a child process, waits for it and removes the temporary folder it made. Used only
// from the crash handler, so every operation is async-signal-safe: the command line is built in a
// fixed buffer made before any crash, the child starts with _Fork (no fork handlers) and execve,
// and the folder is removed with open, getdents64 and unlinkat.

#include <cstdint>
#include <ctime>

class HVQHelper {
public:
    // The report's values as narrow (UTF-8) texts; an empty text never reaches the command line.
    // The pointers must stay valid until launchSender has returned.
    struct Params {
        const char* calUpTime = "";
        const char* server = "";
        const char* reportsPath = "";
        const char* productName = "";
        const char* buildVersion = "";
        const char* uiLanguage = "";
        const char* bundleName = "";
        const char* sessionStartCount = "";
        const char* sessionCleanCloseCount = "";
        const char* currentSessionLength = "";
        const char* upTime = "";
        const char* localeId = "";
        const char* tempFileLocation = "";
        const char* resourcePath = "";
        const char* count = "";
        bool forceQuit = true;
        bool sandbox = false;
    };
    // Given the path of the sender's "crashLog.txt", or an empty text when it left none.
    using LogCallback = void (*)(const char* crashLogPath);

    virtual ~HVQHelper() = default;
    // Fills the argument list: senderPath, then each option with its value. The temporary folder
    // is named after the local time now.
    virtual void buildCommandLine(const char* senderPath, const Params& params, LogCallback callback) = 0;
    // Runs the sender and waits for it, gives the callback the crash log, removes the temporary
    // folder. 0 when the folder was removed, -1 otherwise (no folder, or it could not be removed).
    virtual int launchSender() = 0;

    // The argument list of the last buildCommandLine, ended by a null entry.
    virtual const char* const* arguments() const = 0;
    // The temporary folder the last buildCommandLine named; empty when none.
    virtual const char* temporaryFolder() const = 0;

    // Takes the UTC offset of the local time (seconds east of UTC) now, outside signal handling:
    // the folder's date is formed from time() and this offset, since localtime is not
    // async-signal-safe. Called by the client's initialize.
    static void takeUtcOffset();
    // "Varnholt_YYYY-MM-DD-HHMMSS" for the wall-clock time now (seconds since the epoch) shifted by
    // utcOffset seconds, into out (at least 32 bytes). Async-signal-safe.
    static void formatFolderName(char* out, std::int64_t now, long utcOffset);
};

// The process's one launcher, made on first use (the client makes it at initialize) and never freed.
HVQHelper* getHVQClientInstance();
