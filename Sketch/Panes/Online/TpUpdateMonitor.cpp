/*
 * Asks the server for the latest revision, remembers it in updateCheck.xml and offers it to the
 * user. The synchronous check fetches while the main thread waits, then asks through alerts; the
 * asynchronous one leaves an idle task polling its thread and hands the question to the updater,
 * whose answer returns through onAsyncUpdatePromptResult. Both feed the reply to
 * processServerResponse, and both judge an update by comparing the latest revision with the one
 * last opened. The stored values are changed on the main thread, as the workers only fetch.
 */
#include "TpUpdateMonitor.h"

#include "TpApplication.h"
#include "TpOnline.h"
#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"
#include "awUtilIdleTask.h"
#include "awUtilIdleTasks.h"
#include "awUtilSplit.h"
#include "awWeb.h"
#include "awThreadSignalStack.h"

#include <atomic>
#include <filesystem>
#include <cwctype>
#include <thread>

namespace {

std::unique_ptr<TpUpdateMonitor>& monitorOne()
{
    static std::unique_ptr<TpUpdateMonitor> one;
    return one;
}

awString::IString monitorLocalized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(awString::IString(key));
}

std::wstring monitorTrim(const std::wstring& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::iswspace(static_cast<wint_t>(text[b])))
        ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

std::wstring monitorUpper(const awString::IString& key)
{
    // Used both when a reply is stored and when it is searched, which makes keys independent of
    // case: "Revision" in the reply is found as "REVISION".
    std::wstring out(key.asWChar());
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

// Runs one alert with its own buttons; answers the index pressed.
int monitorAlert(awAlertMessage::Category style, const wchar_t* title, const wchar_t* message,
                 std::initializer_list<const wchar_t*> buttons, std::initializer_list<char> keys = {})
{
    awAlertBackend::Request request;
    request.title = monitorLocalized(title);
    request.message = monitorLocalized(message);
    request.style = style;
    for (const wchar_t* button : buttons) {
        // The first button is the OK button and the others are cancel buttons; callers tell them
        // apart by index. An answer outside the buttons counts as the first one.
        request.buttons[request.count] = request.count == 0 ? awAlertMessage::eOK : awAlertMessage::eCancel;
        request.titles[request.count] = monitorLocalized(button);
        ++request.count;
    }
    int i = 0;
    for (const char key : keys)
        request.keys[i++] = key;
    const int answer = awAlertMessage::backend().run(request);
    return answer >= 0 && answer < request.count ? answer : 0;
}

// Fetches the address on a worker; the main thread turns the idle tasks meanwhile.
bool monitorFetch(const awString::IString& address, awString::CString& reply)
{
    if (address.length() == 0)
        return false;
    bool ok = false;
    // The worker writes ok and reply by reference; they are read after runOnWorker has joined it,
    // so they need no lock.
    TpOnline::runOnWorker([&] {
        const std::unique_ptr<awWeb> web(awWeb::sCreate(address));
        ok = web->readString(reply);
    });
    return ok;
}

// The asynchronous check's completion, on the main thread.
class MonitorAsyncCompletion : public awUtil::IdleTask {
public:
    MonitorAsyncCompletion(const awString::IString& address) : m_address(address)
    {
        // Started in the constructor's body, when m_done and the other members the thread uses are
        // already initialised.
        m_thread = std::thread([this] {
            (void)awThread::SignalStack::sEnterThread();
            const std::unique_ptr<awWeb> web(awWeb::sCreate(m_address));
            m_ok = web->readString(m_reply);
            m_done.store(true);
        });
    }
    ~MonitorAsyncCompletion() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void onIdle() override
    {
        // m_ok and m_reply are plain members written by the thread, so they may be read only after
        // m_done is seen as true. The monitor is looked up at that time, not kept from the start,
        // since it may have been replaced or removed meanwhile.
        if (!m_done.load())
            return;
        m_thread.join();
        setFinished();
        if (TpUpdateMonitor* monitor = TpUpdateMonitor::theOne())
            monitor->onAsyncResponseFromServer(m_ok ? &m_reply : nullptr);
    }

private:
    awString::IString m_address;
    awString::CString m_reply;
    bool m_ok = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// ---------------------------------------------------------------- the reply

TpUpdateMonitor::VariableList::VariableList(const awString::CString& reply)
{
    for (const awString::CString& line : awUtil::splitMultiLines(reply)) {
        if (line.length() == 0)
            continue;
        const auto pieces = awUtil::split(line, '=', true);
        if (pieces.size() < 2)
            continue;
        bool ok = true;
        const std::wstring key = monitorTrim(awString::IString(pieces[0], awString::eUTF8, &ok).asWChar());
        if (key.empty() || key[0] == L'#')
            continue;
        // A value may contain the separator itself: "url=page?a=1" splits into "url", "page?a" and
        // "1", and the last two are joined again as "page?a=1". When a key comes twice, the later
        // line wins.
        awString::CString joined;
        for (int i = 1; i < pieces.size(); ++i) {
            if (i > 1)
                joined.append('=');
            joined.append(pieces[i]);
        }
        const std::wstring value = monitorTrim(awString::IString(joined, awString::eUTF8, &ok).asWChar());
        if (value.empty())
            continue;
        m_values[monitorUpper(awString::IString(key.c_str()))] = awString::IString(value.c_str());
    }
}

bool TpUpdateMonitor::VariableList::getUIntValue(const awString::IString& key, std::uint32_t& out) const
{
    const auto found = m_values.find(monitorUpper(key));
    if (found == m_values.end())
        return false;
    // Decimal digits from the start; the rest is ignored, and a value past the range stays at the top.
    std::uint64_t value = 0;
    // "12b" gives 12, and text without leading digits gives 0 with true as the answer. Growth
    // stops once the value is past 32 bits, so the largest step is 4294967295 * 10 + 9, which fits
    // in 64 bits however long the number is.
    for (const wchar_t* p = found->second.asWChar(); *p >= L'0' && *p <= L'9'; ++p)
        value = value > 0xffffffffULL ? value : value * 10 + static_cast<std::uint64_t>(*p - L'0');
    out = value > 0xffffffffULL ? 0xffffffffU : static_cast<std::uint32_t>(value);
    return true;
}

awString::IString TpUpdateMonitor::VariableList::getValue(const awString::IString& key) const
{
    const auto found = m_values.find(monitorUpper(key));
    return found == m_values.end() ? awString::IString() : found->second;
}

// ---------------------------------------------------------------- the monitor

TpUpdateMonitor::TpUpdateMonitor(const awString::IString& folder)
    : m_folder(folder),
      m_latestRevision(awUserPreferenceUInt::sCreateWithMap(L"Latest Revision", 0u, m_map)),
      m_latestURL(awUserPreferenceString::sCreateWithMap(L"Latest URL", awString::IString(), m_map)),
      m_latestRevisionOpened(awUserPreferenceUInt::sCreateWithMap(L"Latest Revision Opened", 0u, m_map)),
      m_nextCheck(awUserPreferenceDate::sCreateWithMap(L"Next Automatic Check Date", awTimeOfDay::sNow(), m_map))
{
    // The preferences already hold their defaults in m_map, and the result of the read is ignored,
    // so a first run without a file is no error. The next check defaults to the current time,
    // which makes it due at once.
    awUserPreferenceIO file;
    file.ourSetLocation(awOS::Filename(m_folder));
    file.testSetFilename(awOS::Filename(awString::IString(L"updateCheck.xml")));
    m_filePath = file.testPath().path();
    (void)file.read(m_map);
}

TpUpdateMonitor::~TpUpdateMonitor() = default;

TpUpdateMonitor* TpUpdateMonitor::makeMeTheOne()
{
    // An existing monitor is kept, also one set by install, which destroys the one before it.
    std::unique_ptr<TpUpdateMonitor>& one = monitorOne();
    if (!one) {
        const awOS::Filename folder(awPersistentDataIO::sUserDataFolder(), TpApplication::theOne()->preferencePath());
        one = std::make_unique<TpUpdateMonitor>(folder.path());
    }
    return one.get();
}

TpUpdateMonitor* TpUpdateMonitor::theOne() { return monitorOne().get(); }
void TpUpdateMonitor::install(std::unique_ptr<TpUpdateMonitor> monitor) { monitorOne() = std::move(monitor); }

bool TpUpdateMonitor::savePersistentData() const
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_folder.asUTF8()), error);
    awUserPreferenceIO file;
    file.ourSetLocation(awOS::Filename(m_folder));
    file.testSetFilename(awOS::Filename(awString::IString(L"updateCheck.xml")));
    return file.write(m_map);
}

awString::IString TpUpdateMonitor::strCheckURL()
{
    m_checkURL = TpOnline::address(TpOnline::kUpdateMonitorKey);
    return m_checkURL;
}

void TpUpdateMonitor::processServerResponse(const awString::CString& reply)
{
    const VariableList list(reply);
    std::uint32_t revision = 0;
    const bool hasRevision = list.getUIntValue(L"REVISION", revision);
    const awString::IString url = list.getValue(L"URL");
    // An explicit revision of 0 withdraws everything stored. Otherwise a URL and a higher revision
    // are needed: with 5 stored, a reply of 7 is taken while 5 or 4 changes nothing. A reply
    // without a revision leaves it at 0, which is never higher.
    if (hasRevision && revision == 0) {
        *m_latestRevision = 0;
        *m_latestURL = awString::IString();
        *m_latestRevisionOpened = 0;
        (void)savePersistentData();
    } else if (url.length() != 0 && *m_latestRevision < revision) {
        *m_latestRevision = revision;
        *m_latestURL = url;
        (void)savePersistentData();
    }
}

bool TpUpdateMonitor::checkForUpdateSync()
{
    awBusyCursor busy;
    awString::CString reply;
    if (!monitorFetch(strCheckURL(), reply)) {
        reportNoResponseFromServer();
        return false;
    }
    processServerResponse(reply);
    if (isUnopenedUpdateAvailable()) {
        if (promptNewUpdateAvailable())
            (void)openURL();
        else
            onNewUpdateLater();
    } else if (m_latestURL->length() == 0) {
        // No URL has been stored, so there is no most recent update to show; otherwise the last
        // branch offers it again. The answer true means that the server replied, not that an
        // update was found.
        reportNoUpdateAvailable();
    } else if (promptNoNewUpdateAvailable()) {
        (void)openURL();
    }
    return true;
}

bool TpUpdateMonitor::checkForUpdateAsync()
{
    if (isTimeForAutoCheck()) {
        const awString::IString address = strCheckURL();
        // An address that escapes to nothing is handled as a missing reply, so the next try is put
        // off by a day instead of being made at each call. False tells the caller that no request
        // was started.
        if (awWeb::escapeURL(address).length() == 0) {
            onAsyncResponseFromServer(nullptr);
            return false;
        }
        awUtil::getIdleTasks().add(aw::Reference<awUtil::IdleTask>(new MonitorAsyncCompletion(address)));
        return true;
    }
    if (isUnopenedUpdateAvailable())
        launchUpdater();
    return true;
}

void TpUpdateMonitor::onAsyncResponseFromServer(const awString::CString* text)
{
    // Null stands for no reply and brings the next check after 1 day instead of 15. An update
    // known from an earlier reply is still offered below, even when this request failed.
    scheduleNextAutoCheck(text != nullptr);
    if (text)
        processServerResponse(*text);
    if (isUnopenedUpdateAvailable())
        launchUpdater();
}

void TpUpdateMonitor::launchUpdater()
{
    if (m_updater && m_updater->launch())
        m_updaterLaunched = true;
}

void TpUpdateMonitor::onAsyncUpdatePromptResult(int answer)
{
    // Cleared first, because the updater has given its answer: onNewUpdateLater would otherwise
    // tell it to quit. An unknown answer changes no revision, so the update stays unopened and is
    // offered again.
    m_updaterLaunched = false;
    switch (answer) {
    case 0: (void)openURL(); break;
    case 1: onNewUpdateLater(); break;
    case 2: updateLatestRevisionOpened(); break;
    default: break;
    }
}

void TpUpdateMonitor::shutdown()
{
    if (m_updaterLaunched && m_updater)
        m_updater->quit();
}

bool TpUpdateMonitor::isUnopenedUpdateAvailable() const
{
    return m_latestURL->length() != 0 && *m_latestRevisionOpened != *m_latestRevision;
}

bool TpUpdateMonitor::openURL()
{
    if (m_latestURL->length() == 0)
        return false;
    const std::unique_ptr<awWeb> web(awWeb::sCreate(*m_latestURL));
    (void)web->open();
    // The revision counts as opened whatever open answers, so it is not offered a second time.
    updateLatestRevisionOpened();
    return true;
}

// Puts the latest revision back to the opened one, so that the same update counts as new in the
// next reply. With 5 opened and 7 offered, latest returns to 5 and a reply of 7 is taken again.
// updateLatestRevisionOpened does the reverse: opened becomes 7, and nothing is offered until the
// server names 8 or more.
void TpUpdateMonitor::onNewUpdateLater()
{
    *m_latestRevision = *m_latestRevisionOpened;
    (void)savePersistentData();
    if (m_updaterLaunched && m_updater)
        m_updater->quit();
}

void TpUpdateMonitor::updateLatestRevisionOpened()
{
    *m_latestRevisionOpened = *m_latestRevision;
    (void)savePersistentData();
}

bool TpUpdateMonitor::isTimeForAutoCheck() const { return awTimeOfDay::sNow() >= *m_nextCheck; }

void TpUpdateMonitor::scheduleNextAutoCheck(bool answered)
{
    awTimeOfDay next = awTimeOfDay::sNow();
    next.addDays(answered ? 15 : 1);
    *m_nextCheck = next;
    (void)savePersistentData();
}

void TpUpdateMonitor::reportNoResponseFromServer()
{
    (void)monitorAlert(awAlertMessage::eWarning, L"No Access To Web Server",
                       L"Your computer may not be connected to the Internet, or the Web server is not accessible. Try again later.",
                       {L"OK"});
}

void TpUpdateMonitor::reportNoUpdateAvailable()
{
    (void)monitorAlert(awAlertMessage::eInformational, L"No Update Available",
                       L"No update is available. Try again later.\n\nYou can enable automatic online update notification in the Preferences window.",
                       {L"OK"});
}

bool TpUpdateMonitor::promptNewUpdateAvailable()
{
    return monitorAlert(awAlertMessage::eInformational, L"New Update Available",
                        L"A new update is available at the Velloquine Pro Web site.", {L"Take Me There", L"Later"}) == 0;
}

bool TpUpdateMonitor::promptNoNewUpdateAvailable()
{
    // Here OK comes first, so the page is opened on index 1, unlike in promptNewUpdateAvailable.
    // The 0 in the keys fills the place of OK, so that 'S' goes to the second button.
    return monitorAlert(awAlertMessage::eInformational, L"No New Updates Available",
                        L"No new updates are available. Try again later.\n\nYou can enable automatic online update notification in the Preferences window.",
                        {L"OK", L"Show Most Recent Update"}, {0, 'S'}) == 1;
}
