/*
 * Looks for a newer build in an XML feed and offers its download page. startCheckUpdate() runs one
 * task on its own thread and adds an idle task that waits for it, so preferences are written on
 * the main thread and not by the worker. An automatic check stores what it finds for a later
 * prompt, while a manual check reads the task as soon as its dialog closes. The worker and its
 * canceller meet in the task's status, changed by compare-and-exchange, and in the web pointer,
 * guarded by a mutex. Ending a check means clearing the pending flag, cancelling, joining, and
 * then freeing the task.
 */
#include "TpAutoUpdate.h"

#include "TpAutoUpdateDialogs.h"
#include "TpOnline.h"
#include "awAlertMessage.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "awUtilIdleTask.h"
#include "awUtilIdleTasks.h"
#include "awWeb.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awThreadSignalStack.h"

#include <chrono>
#include <cstdlib>
#include <cwctype>

namespace {

// Empty until theOne() fills it. destroy() empties it again, after which theOne() builds a fresh
// object from the preferences.
std::unique_ptr<TpAutoUpdate>& autoUpdateOne()
{
    static std::unique_ptr<TpAutoUpdate> one;
    return one;
}

awString::IString autoUpdateLocalized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(awString::IString(key));
}

// Products are stored and looked up under this lowercase form, so the case used in the feed does
// not matter.
std::wstring autoUpdateLower(const awString::IString& text)
{
    std::wstring out(text.asWChar());
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

// The attribute of that name (any case), with its ampersands unescaped; empty when absent.
awString::IString autoUpdateAttribute(const awXML::SAXAttributes& attributes, const wchar_t* name)
{
    for (int i = 0; i < attributes.getLength(); ++i)
        if (awXML::StringIs(attributes.getLocalName(i), name))
            return awXML::UnescapeAmpersands(attributes.getValue(i));
    return awString::IString();
}

// Parsed on first use and kept, since the built-in version cannot change while the program runs.
const std::vector<int>& builtInNumbers()
{
    static const std::vector<int> numbers = [] {
        std::vector<int> n;
        (void)TpAutoUpdate::parseVersionNumbers(awString::IString(TpAutoUpdate::kBuiltInVersion), n);
        return n;
    }();
    return numbers;
}

} // namespace

// ---------------------------------------------------------------- the check thread

TpThreadedTaskCheckUpdate::TpThreadedTaskCheckUpdate(TpAutoUpdate& owner) : m_owner(owner) {}

// The thread works on this object, and destroying a std::thread that is still joinable ends the
// program, so the read is aborted and the thread joined first.
TpThreadedTaskCheckUpdate::~TpThreadedTaskCheckUpdate()
{
    cancel();
    wait();
}

// Answers false while an earlier run has not been joined, or when the system cannot create a
// thread.
bool TpThreadedTaskCheckUpdate::start()
{
    if (m_thread.joinable())
        return false;
    // Looked up here on the caller's thread; the worker reads just this copy and stays away from
    // the links.
    m_address = feedAddress();
    try {
        m_thread = std::thread([this] {
            (void)awThread::SignalStack::sEnterThread();
            init();
            doCheck();
            // Set last, whichever way doCheck() returned, so the idle completion also stops
            // waiting when no reply was parsed.
            m_ended.store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TpThreadedTaskCheckUpdate::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TpThreadedTaskCheckUpdate::init()
{
    m_found = false;
    m_completed = false;
    m_parsed = false;
    // A cancel or time-out that came before the thread ran stands.
    std::int32_t expected = eSuccess;
    m_status.compare_exchange_strong(expected, eNoAnswer);
}

// The presence of the environment variable picks the test feed; its value is not looked at.
awString::IString TpThreadedTaskCheckUpdate::feedAddress()
{
    return TpOnline::address(std::getenv("CheckUpdates_Test") ? TpOnline::kUpdateTestFeedKey : TpOnline::kUpdateFeedKey);
}

// An automatic check tries once. A manual one tries again every 100 ms until a reply comes or the
// status turns to cancelled or timed out.
void TpThreadedTaskCheckUpdate::doCheck()
{
    const awString::IString address = m_address;
    if (address.length() == 0)
        return;  // no feed: nothing is asked, the status stays "no answer"
    std::unique_ptr<awWeb> web(awWeb::sCreate(address));
    {
        // A cancel that came before this point found no web object to abort. Publishing the
        // pointer and testing the status under one lock catches that case, and a later cancel
        // finds the pointer.
        std::lock_guard<std::mutex> lock(m_webMutex);
        m_web = web.get();
        if (status() == eCancelled || status() == eTimedOut)
            web->abort();
    }
    for (;;) {
        if (status() == eCancelled || status() == eTimedOut) {
            m_completed = true;
            break;
        }
        awString::CString reply;
        if (web->readString(reply)) {
            // A reply and a cancel may arrive together. Both try to move the status away from "no
            // answer", and the exchange lets one of them win: either the reply is parsed or it is
            // dropped.
            std::int32_t expected = eNoAnswer;
            if (!m_status.compare_exchange_strong(expected, eSuccess)) {
                m_completed = true;  // cancelled or timed out meanwhile: the reply is dropped
                break;
            }
            if (parse(TpOnline::fromUTF8(reply)))
                m_parsed = true;
            m_completed = true;
            break;
        }
        // An automatic check without a reply leaves here with m_completed still false and the
        // status at "no answer"; the thread's end is what tells the completion.
        if (!m_manual)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Cleared under the lock before web is destroyed at the end of the function, so cancel()
    // cannot abort a freed object.
    std::lock_guard<std::mutex> lock(m_webMutex);
    m_web = nullptr;
}

// Collects the products through the handler, which calls addProduct() for each closed version
// element. The result tells whether the reader accepted the text, while m_found depends on the
// products collected, even if the text broke off after them.
bool TpThreadedTaskCheckUpdate::parse(const awString::IString& reply)
{
    m_products.clear();
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    if (!reader)
        return false;
    TpAutoUpdateContentHandler handler(*this);
    awXML::SAXErrorHandler errors;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool ok = reply.length() != 0 && reader->parseString(reply);
    m_found = m_products.count(autoUpdateLower(awString::IString(TpAutoUpdate::kProductKey))) != 0;
    return ok;
}

// Turns "no answer" into "cancelled" but leaves a reply already taken as it is. The abort ends a
// read in progress, so that wait() does not have to sit through it.
void TpThreadedTaskCheckUpdate::cancel()
{
    if (!m_completed.load()) {
        std::int32_t expected = eNoAnswer;
        m_status.compare_exchange_strong(expected, eCancelled);
    }
    std::lock_guard<std::mutex> lock(m_webMutex);
    if (m_web)
        m_web->abort();
}

void TpThreadedTaskCheckUpdate::setErrorStatus(ErrorStatus status)
{
    if (status == eCancelled) {
        cancel();  // a reply already taken stands
        return;
    }
    // Stored without a compare, unlike a cancel. For a time-out the abort below ends the read, and
    // the worker's loop then sees the status and leaves.
    m_status = status;
    if (status == eCancelled || status == eTimedOut) {
        std::lock_guard<std::mutex> lock(m_webMutex);
        if (m_web)
            m_web->abort();
    }
}

// Null when the product is not in the feed. The pointer leads into m_products, so it holds until
// the next parse or the end of the task.
const TpThreadedTaskCheckUpdate::ProductInfo::Block* TpThreadedTaskCheckUpdate::findVersion(const awString::IString& name) const
{
    if (name.length() == 0)
        return nullptr;
    const auto found = m_products.find(autoUpdateLower(name));
    return found == m_products.end() ? nullptr : &found->second.mac;
}

// A later entry for the same product replaces the earlier one, and an entry without a product name
// is dropped.
void TpThreadedTaskCheckUpdate::addProduct(const ProductInfo& entry)
{
    if (entry.product.length() == 0)
        return;
    m_products[autoUpdateLower(entry.product)] = entry;
}

// Answers the previous setting. It has to be set before start(), because doCheck() reads it on the
// worker thread.
bool TpThreadedTaskCheckUpdate::setManuallyCheck(bool manual)
{
    const bool old = m_manual;
    m_manual = manual;
    return old;
}

// ---------------------------------------------------------------- the feed

bool TpAutoUpdateContentHandler::startDocument()
{
    m_entry = {};
    m_inUpdate = m_inWin = m_inMac = false;
    return true;
}

// Gathers one version element at a time in m_entry. Elements before the first update element are
// ignored, and the two flags remember whether a win or mac element is open, which decides where a
// nested address belongs.
bool TpAutoUpdateContentHandler::startElement(const awString::IString&, const awString::IString& name,
                                              const awString::IString&, const awXML::SAXAttributes& attributes)
{
    using awXML::StringIs;
    if (StringIs(name, L"update")) {
        m_entry = {};
        m_inWin = m_inMac = false;
        m_inUpdate = true;
        return true;
    }
    if (!m_inUpdate)
        return true;
    auto fillBlock = [&](TpThreadedTaskCheckUpdate::ProductInfo::Block& block) {
        block.value = autoUpdateAttribute(attributes, L"value");
        block.display = autoUpdateAttribute(attributes, L"display");
        block.comments = autoUpdateAttribute(attributes, L"comments");
    };
    if (StringIs(name, L"version")) {
        // Starts clean, so a version without a mac element does not inherit the one of the version
        // before it.
        m_entry = {};
        m_entry.product = autoUpdateAttribute(attributes, L"product");
        m_entry.value = autoUpdateAttribute(attributes, L"value");
        m_entry.display = autoUpdateAttribute(attributes, L"display");
        m_entry.comments = autoUpdateAttribute(attributes, L"comments");
    } else if (StringIs(name, L"win")) {
        m_inWin = true;
        fillBlock(m_entry.win);
    } else if (StringIs(name, L"mac")) {
        m_inMac = true;
        fillBlock(m_entry.mac);
    } else if (StringIs(name, L"downloadPageURL")) {
        const awString::IString value = autoUpdateAttribute(attributes, L"value");
        (m_inWin ? m_entry.win.downloadPage : m_inMac ? m_entry.mac.downloadPage : m_entry.downloadPage) = value;
    } else if (StringIs(name, L"packageURL")) {
        const awString::IString value = autoUpdateAttribute(attributes, L"value");
        // Unlike the download page, a package address outside both platform elements has no place
        // and is dropped.
        if (m_inWin)
            m_entry.win.packageURL = value;
        else if (m_inMac)
            m_entry.mac.packageURL = value;
    }
    return true;
}

bool TpAutoUpdateContentHandler::endElement(const awString::IString&, const awString::IString& name,
                                            const awString::IString&)
{
    if (!m_inUpdate)
        return true;
    // Handed over at the closing tag, because the nested platform blocks are filled by then.
    if (awXML::StringIs(name, L"version"))
        m_task.addProduct(m_entry);
    else if (awXML::StringIs(name, L"win"))
        m_inWin = false;
    else if (awXML::StringIs(name, L"mac"))
        m_inMac = false;
    return true;
}

// ---------------------------------------------------------------- the owner

// The completion of one check on the main thread: waits, an idle turn at a time, for the thread
// to parse a reply (then stores the result) or to end without one.
class TpAutoUpdate::Completion : public awUtil::IdleTask {
public:
    Completion(TpAutoUpdate& owner, TpThreadedTaskCheckUpdate& task, std::shared_ptr<bool> pending)
        : m_owner(owner), m_task(task), m_pending(std::move(pending))
    {
    }
    // Tests the flag before touching m_owner or m_task, since both may be gone. The flag itself is
    // shared, so it outlives them.
    void onIdle() override
    {
        // shutdown() clears the flag before the task (and perhaps the owner) goes.
        if (!*m_pending) {
            setFinished();
            return;
        }
        if (m_task.parsedReply()) {
            *m_pending = false;
            setFinished();
            m_owner.onFinishCheckUpdate();
        } else if (m_task.hasEnded()) {
            *m_pending = false;
            // Ended without a parsed reply: nothing is stored and the last check day stays, so the
            // check remains due.
            setFinished();
        }
    }

private:
    TpAutoUpdate& m_owner;
    TpThreadedTaskCheckUpdate& m_task;
    std::shared_ptr<bool> m_pending;
};

TpAutoUpdate* TpAutoUpdate::theOne()
{
    std::unique_ptr<TpAutoUpdate>& one = autoUpdateOne();
    if (!one)
        one.reset(new TpAutoUpdate());
    return one.get();
}

void TpAutoUpdate::destroy()
{
    std::unique_ptr<TpAutoUpdate>& one = autoUpdateOne();
    if (one)
        one->shutdown();
    one.reset();
}

// Binds the preferences that carry a result from one run to the next. The 2012 default for the
// last check lies more than a week back, so a first start checks at once.
TpAutoUpdate::TpAutoUpdate()
    : m_notified(awUserPreferenceBool::sCreate(L"AutoUpdateNotified", false)),
      m_lastCheckDay(awUserPreferenceDate::sCreate(L"AutoUpdateLastCheckDay", awTimeOfDay(2012, 1, 1))),
      m_newerVersion(awUserPreferenceString::sCreate(L"AutoUpdateNewerVersion", awString::IString())),
      m_newerVersionDisplay(awUserPreferenceString::sCreate(L"AutoUpdateNewerVersionDisplay", awString::IString())),
      m_downloadPage(awUserPreferenceString::sCreate(L"AutoUpdateDownloadPageURL", awString::IString())),
      m_completionPending(std::make_shared<bool>(false))
{
}

TpAutoUpdate::~TpAutoUpdate() { shutdown(); }

void TpAutoUpdate::startup()
{
    // Comes first and works from what an earlier check stored. The check started next finishes in
    // later idle turns, too late for this prompt.
    showDownloadNotifictionIfNecessary();
    startCheckUpdateIfNecessary();
}

void TpAutoUpdate::startCheckUpdateIfNecessary()
{
    if (shouldPerformAction(*m_lastCheckDay))
        startCheckUpdate();
}

void TpAutoUpdate::showDownloadNotifictionIfNecessary()
{
    // Stays quiet only when the last check is recent and the user was already notified. Notified
    // and checked 3 days ago gives no prompt; checked 8 days ago asks again.
    if (!shouldPerformAction(*m_lastCheckDay) && *m_notified)
        return;
    if (isNewerBuild(*m_newerVersion))
        showDownloadNotification(*m_newerVersionDisplay);
}

void TpAutoUpdate::startCheckUpdate()
{
    // Ends and joins a check that still runs, so there is one task and one thread at a time.
    shutdown();
    m_task = std::make_unique<TpThreadedTaskCheckUpdate>(*this);
    m_task->setManuallyCheck(m_manual);
    // Each check gets a flag of its own. An older completion still in the idle list keeps its
    // cleared flag and finishes, where a reused flag would wake it with a reference to a freed
    // task.
    m_completionPending = std::make_shared<bool>(true);
    awUtil::getIdleTasks().add(aw::Reference<awUtil::IdleTask>(new Completion(*this, *m_task, m_completionPending)));
    // Without a thread nothing would ever end the wait, so the completion is released here.
    if (!m_task->start())
        *m_completionPending = false;
}

void TpAutoUpdate::startDownload()
{
    const std::unique_ptr<awWeb> web(awWeb::sCreate(*m_downloadPage));
    (void)web->open();
}

// A time-out, a newer build and an up-to-date build each get a message. A check that was
// cancelled, or whose feed does not list the product, ends silently and leaves the last check day
// alone.
void TpAutoUpdate::manuallyCheckForUpdates()
{
    m_manual = true;
    if (!TpAutoUpdateProgressController::showDialog())
        return;  // no dialog to show the check in
    if (!m_task)
        return;
    // The dialog ended with the thread; the result is stored here, not by the idle completion.
    *m_completionPending = false;
    if (m_task->isTimeOut()) {
        awAlertMessage::showMessageDialog(autoUpdateLocalized(L"Failed to check updates!"),
                                          autoUpdateLocalized(L"Can't connect to the update server currently. Please try again later."),
                                          awAlertMessage::eInformational, awAlertMessage::eButtonsOK, awAlertMessage::eOK,
                                          awString::IString());
        return;
    }
    if (m_task->isSuccessful() && m_task->findUpdate()) {
        // Both outcomes below are shown to the user, so the week starts again and the notice
        // counts as given.
        const auto* block = m_task->findVersion(awString::IString(kProductKey));
        *m_lastCheckDay = awTimeOfDay::sNow();
        *m_notified = true;
        if (block && isNewerBuild(block->value)) {
            *m_newerVersion = block->value;
            *m_downloadPage = block->downloadPage;
            *m_newerVersionDisplay = block->display;
            showDownloadNotification(block->display);
            return;
        }
        awAlertMessage::showMessageDialog(autoUpdateLocalized(L"You are up to date!"),
                                          autoUpdateLocalized(L"You are currently running the newest version of Velloquine!"),
                                          awAlertMessage::eInformational, awAlertMessage::eButtonsOK, awAlertMessage::eOK,
                                          awString::IString());
    }
}

// Prompts from the task still held and updates the download page, but leaves the stored version
// and the last check day as they are.
void TpAutoUpdate::handleUpdate()
{
    if (!m_task || !m_task->findUpdate())
        return;
    const auto* block = m_task->findVersion(awString::IString(kProductKey));
    if (block && isNewerBuild(block->value)) {
        *m_downloadPage = block->downloadPage;
        showDownloadNotification(block->display);
    }
}

void TpAutoUpdate::onFinishCheckUpdate() { onAutoCheckUpdateCompleted(); }

// Runs on the main thread from the idle completion and shows nothing itself. After a notice, the
// stored version gives way only to a higher one, and that clears the notice: with 8.1 stored, a
// feed with 8.2 replaces it and allows a new prompt, while 8.1 again changes nothing.
void TpAutoUpdate::onAutoCheckUpdateCompleted()
{
    if (!m_task || !m_task->isSuccessful())
        return;
    *m_lastCheckDay = awTimeOfDay::sNow();
    const auto* block = m_task->findVersion(awString::IString(kProductKey));
    if (!block)
        return;
    auto store = [&] {
        *m_newerVersion = block->value;
        *m_newerVersionDisplay = block->display;
        *m_downloadPage = block->downloadPage;
    };
    // No notice given yet, so the feed's entry is stored whatever its version. The comparison with
    // the running build comes later, before the prompt.
    if (!*m_notified) {
        store();
        return;
    }
    std::vector<int> stored, found;
    const bool foundParses = parseVersionNumbers(block->value, found);
    (void)parseVersionNumbers(*m_newerVersion, stored);
    if (!foundParses || stored.empty())
        return;
    // The stored entry gives way only to a newer version.
    if (isNewer(found, stored)) {
        *m_notified = false;
        store();
    }
}

// The flag goes first so the idle completion lets go, then the read is aborted, the thread joined,
// and the task freed. It may be called repeatedly; without a task it just clears the flag.
void TpAutoUpdate::shutdown()
{
    *m_completionPending = false;
    if (!m_task)
        return;
    m_task->cancel();
    m_task->wait();
    m_task.reset();
}

// Blocks until the thread returns but stores nothing; that still takes an idle turn on the main
// thread.
void TpAutoUpdate::waitCheckUpdateFinished()
{
    if (m_task)
        m_task->wait();
}

// Before a first check and after shutdown(), this and the next two answer false.
bool TpAutoUpdate::finishedCheck() const { return m_task && m_task->isCompleted(); }
bool TpAutoUpdate::isCheckUpdateSuccessful() const { return m_task && m_task->isSuccessful(); }
bool TpAutoUpdate::findUpdate() const { return m_task && m_task->findUpdate(); }
bool TpAutoUpdate::completionPending() const { return *m_completionPending; }

void TpAutoUpdate::setCheckUpdateStatus(TpThreadedTaskCheckUpdate::ErrorStatus status)
{
    if (m_task)
        m_task->setErrorStatus(status);
}

// Appends the dot-separated numbers, skipping empty pieces: "8.0.2" gives 8, 0, 2 and "1..2" gives
// 1, 2. Empty text answers false. So does "8.1b", but with the 8 already appended, so callers have
// to look at the result before using the list.
bool TpAutoUpdate::parseVersionNumbers(const awString::IString& text, std::vector<int>& numbers)
{
    const std::wstring s(text.asWChar());
    std::size_t at = 0;
    // After a trailing dot the position equals the length, which yields one more empty piece; the
    // step past it ends the loop.
    while (at <= s.size()) {
        std::size_t dot = s.find(L'.', at);
        if (dot == std::wstring::npos)
            dot = s.size();
        const std::wstring piece = s.substr(at, dot - at);
        at = dot + 1;
        if (piece.empty())
            continue;
        long long value = 0;
        // Growth stops once the value passes 100000000000, far below the limit of long long, but
        // the remaining characters are still checked for being digits.
        for (const wchar_t c : piece) {
            if (c < L'0' || c > L'9')
                return false;
            // A number past the int range counts as the largest (never wraps to a small one).
            value = value > 100000000000LL ? value : value * 10 + (c - L'0');
        }
        // For example, 3000000000 becomes 2147483647.
        numbers.push_back(value > 0x7fffffffLL ? 0x7fffffff : static_cast<int>(value));
    }
    return !numbers.empty();
}

// The first differing number decides: 8.1 is newer than 8.0.5. Where a has more numbers, only a
// value above zero counts, so 8.0.1 is newer than 8.0 but 8.0.0 is not. Equal versions, or a
// shorter one that matches so far, answer false.
bool TpAutoUpdate::isNewer(const std::vector<int>& a, const std::vector<int>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size()) {
            if (a[i] > 0)
                return true;
            continue;
        }
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

// Empty or malformed text counts as not newer, so a version that was never stored brings up no
// prompt.
bool TpAutoUpdate::isNewerBuild(const awString::IString& text)
{
    std::vector<int> numbers;
    if (!parseVersionNumbers(text, numbers))
        return false;
    return isNewer(numbers, builtInNumbers());
}

bool TpAutoUpdate::shouldPerformAction(const awTimeOfDay& day) { return shouldPerformAction(day, awTimeOfDay::sNow()); }

// True once more than 7 days have passed; at exactly 7 it is still false. A day later than now, as
// after the clock was set back, also answers true, as otherwise the check could stay off until
// that day came round.
bool TpAutoUpdate::shouldPerformAction(const awTimeOfDay& day, const awTimeOfDay& now)
{
    awTimeOfDay due = day;
    due.addDays(7);
    return now > due || day > now;
}

void TpAutoUpdate::showDownloadNotification(const awString::IString& display)
{
    awString::IString prompt = autoUpdateLocalized(L"A newer version of %S %S is available. Do you want to download it now?");
    // Fills the placeholders in order, the edition name first and the version second. A
    // translation with fewer of them ends the loop early.
    for (const awString::IString& value : {awString::IString(kEditionName), display}) {
        const std::uint32_t at = prompt.find(L"%S");
        if (at == awString::IString::npos)
            break;
        prompt.replace(at, 2, value);
    }
    // When the dialog answers false the flag keeps its value, so a notice not yet given stays open
    // for the next start.
    if (TpAutoUpdateNotifyController::showDialog(prompt))
        *m_notified = true;
}
