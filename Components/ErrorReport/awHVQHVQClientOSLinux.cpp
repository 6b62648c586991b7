#include "awHVQHVQClientOSLinux.h"

#include "awHVQEndProcess.h"
#include "awHVQFixedTextImpl.h"
#include "awHVQIHVQInfo.h"
#include "awHVQUtilityOSLinux.h"
#include "awThreadSignalStack.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace awHVQ {

namespace {

constexpr int kHandledSignals[] = {SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGALRM};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
// Room for the handler, the launcher's removal and the sanitizers' own frames.
constexpr std::size_t kAlternateStackBytes = 256 * 1024;
// The status of a crash whose clean-up function did not end the process.
constexpr int kCrashStatus = 254;

struct sigaction s_previousActions[kSignalCount];
// The thread (kernel id) that is reporting a crash; 0 while none is.
std::atomic<pid_t> s_reportingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler may use only lock-free atomics");
std::atomic<HVQClientOSLinux::SessionLostCheck> s_sessionLostCheck{nullptr};

void writeOut(const char* text) { (void)writeAllImpl(STDOUT_FILENO, text, __builtin_strlen(text)); }

void ignoreCrashLog(const char*) {}

void formatNumber(char (&out)[24], std::int64_t value)
{
    FixedTextImpl text(out, sizeof out);
    text.appendInt(value);
}

} // namespace

void HVQClientOSLinux::initialize(IHVQInfo* info, Cleanup const& cleanup)
{
    m_info = info;
    m_cleanup = cleanup;
    if (!info)
        return;
    m_ignoreSendReport = info->ingoreSendReport();
    const auto narrow = [](const awString::IString& text) { return std::string(text.length() ? text.asUTF8() : ""); };
    m_senderPath = narrow(info->getBinPath()) + "/hvqpost";
    m_productName = narrow(info->getProductName());
    m_registryVersion = narrow(info->getRegistryVersion());
    m_configurePath = narrow(info->getConfigurePath());
    m_resourcePath = narrow(info->getResourcePath());
    m_localeId = std::to_string(info->getLocaleID());
    (void)getHVQClientInstance();
    HVQHelper::takeUtcOffset();

    UtilityOSLinux* store = UtilityOSLinux::getInstance();
    // No folder, no file: a counter file at "/HVQConfigure" is nobody's.
    store->setHVQConfigure(m_configurePath.empty()
                               ? awString::IString()
                               : awString::IString((m_configurePath + "/HVQConfigure").c_str(), awString::eUTF8));
    store->setSessionStartCount(store->getSessionStartCount() + 1);

    // The handler runs on the faulting thread's alternate stack: the main thread's is made here,
    // and every thread the application starts from now on makes its own as it begins.
    awThread::SignalStack::sEnable(kAlternateStackBytes);
    (void)awThread::SignalStack::sEnterThread();
    struct sigaction action {};
    action.sa_handler = &HVQClientOSLinux::Exceptionhandler;
    // SA_NODEFER: a fault inside the handler enters it again and ends the process there, instead
    // of the kernel killing a process whose signal is blocked.
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        (void)::sigaction(kHandledSignals[i], &action, m_installed ? nullptr : &s_previousActions[i]);
    m_installed = true;
}

void HVQClientOSLinux::finalize()
{
    // The session is over: a fault from here on (static destructors) is no crash of it.
    if (m_installed) {
        for (int i = 0; i < kSignalCount; ++i)
            (void)::sigaction(kHandledSignals[i], &s_previousActions[i], nullptr);
        m_installed = false;
    }
    UtilityOSLinux* store = UtilityOSLinux::getInstance();
    store->updateQueryUptime();
    store->setCleanCloseCount(store->getCleanCloseCount() + 1);
    store->writeConfigure();
}

HVQHelper::Params HVQClientOSLinux::getHVQparams()
{
    const UtilityOSLinux* store = UtilityOSLinux::getInstance();
    formatNumber(m_calUpTime, store->getCalUpTime());
    formatNumber(m_sessionStartCount, static_cast<std::int32_t>(store->getSessionStartCount()));
    formatNumber(m_cleanCloseCount, static_cast<std::int32_t>(store->getCleanCloseCount()));
    formatNumber(m_currentSessionLength, store->getCurrentSessionLength());
    formatNumber(m_upTime, store->getUpTime());
    formatNumber(m_crashCount, static_cast<std::int32_t>(store->getCrashCount()));

    HVQHelper::Params params;
    params.calUpTime = m_calUpTime;
    params.server = kServer;
    params.productName = m_productName.c_str();
    params.buildVersion = m_registryVersion.c_str();
    params.bundleName = m_productName.c_str();
    params.sessionStartCount = m_sessionStartCount;
    params.sessionCleanCloseCount = m_cleanCloseCount;
    params.currentSessionLength = m_currentSessionLength;
    params.upTime = m_upTime;
    params.localeId = m_localeId.c_str();
    params.tempFileLocation = m_configurePath.c_str();
    params.resourcePath = m_resourcePath.c_str();
    params.count = m_crashCount;
    params.forceQuit = true;
    params.sandbox = false;
    return params;
}

void HVQClientOSLinux::sendReport()
{
    HVQHelper* helper = getHVQClientInstance();
    writeOut("Send report!\r\n");
    writeOut(m_senderPath.c_str());
    writeOut("\r\n");
    const HVQHelper::Params params = getHVQparams();
    helper->buildCommandLine(m_senderPath.c_str(), params, ignoreCrashLog);
    (void)helper->launchSender(); // nothing to tell anyone: the process is ending
    if (m_cleanup)
        m_cleanup();
}

void HVQClientOSLinux::sSetSessionLostCheck(SessionLostCheck check) { s_sessionLostCheck = check; }

void HVQClientOSLinux::Exceptionhandler(int)
{
    if (const SessionLostCheck check = s_sessionLostCheck.load())
        check();
    const pid_t self = ::gettid();
    pid_t reporting = 0;
    if (!s_reportingThread.compare_exchange_strong(reporting, self)) {
        if (reporting == self)
            endProcess(kCrashStatus);
        // Another thread is reporting and will end the process.
        for (;;)
            ::pause();
    }
    auto* client = static_cast<HVQClientOSLinux*>(getHVQClient());
    writeOut("Application Crashed\r\n");
    UtilityOSLinux* store = UtilityOSLinux::getInstance();
    store->updateQueryUptime();
    store->setCrashCount(store->getCrashCount() + 1);
    store->writeConfigure();
    if (!client->m_ignoreSendReport)
        client->sendReport();
    endProcess(kCrashStatus);
}

void HVQClient::initialize(IHVQInfo*, Cleanup const&) {}
void HVQClient::finalize() {}
void HVQClient::sendReport() {}

HVQClient* HVQClient::getHVQClient()
{
    static HVQClient* const s_client = new HVQClientOSLinux();
    return s_client;
}

} // namespace awHVQ
