#pragma once
// The Linux error-report client. initialize reads every value the crash path needs from the
// information source and prepares the sender's path, the counter file's paths and the launcher,
// then handles SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGSYS and SIGALRM on an alternate stack (so a
// stack overflow is reported too). SIGINT, SIGTERM and SIGHUP stay the application's: they quit
// through the normal shutdown, a clean close.
//
// The handler runs on whichever thread faulted and uses only async-signal-safe steps: it counts
// the crash, writes the counter file, starts the sender and waits for it, then calls the clean-up
// function. The process then ends with status 254 (the clean-up function of the application ends
// it with 255 itself). A fault inside the handler ends the process with 254 at once; a fault on a
// second thread meanwhile waits for the first report to end the process.

#include "HVQHelper.h"
#include "awHVQHVQClient.h"

#include <string>

namespace awHVQ {

class HVQClientOSLinux final : public HVQClient {
public:
    void initialize(IHVQInfo* info, Cleanup const& cleanup) override;
    void finalize() override;
    void sendReport() override;

    // The report's values now; the texts stay valid until the next call.
    HVQHelper::Params getHVQparams();
    // The signal handler; the signal number is not used.
    static void Exceptionhandler(int signal);

    // A fault after the session has ended under the program (its display gone) is no crash of
    // it: libraries fault on a connection that died beneath them. When set, the handler first
    // calls sessionLost; it ends the process itself when the session is lost, and returns
    // otherwise. Called on the faulting thread, within the signal handler.
    using SessionLostCheck = void (*)();
    static void sSetSessionLostCheck(SessionLostCheck check);

    // The address the sender is told to send to (under the reserved ".invalid" domain: the
    // stand-in sender sends nothing).
    static constexpr const char* kServer = "https://hvq.velloquine.invalid/report";

private:
    IHVQInfo* m_info = nullptr;
    Cleanup m_cleanup = nullptr;
    bool m_ignoreSendReport = false;
    bool m_installed = false;
    // Read from the information source at initialize; the handler reads only their buffers.
    std::string m_senderPath;
    std::string m_productName;
    std::string m_registryVersion;
    std::string m_configurePath;
    std::string m_resourcePath;
    std::string m_localeId;
    // The formatted numbers of getHVQparams.
    char m_calUpTime[24] = {};
    char m_sessionStartCount[24] = {};
    char m_cleanCloseCount[24] = {};
    char m_currentSessionLength[24] = {};
    char m_upTime[24] = {};
    char m_crashCount[24] = {};
};

} // namespace awHVQ
