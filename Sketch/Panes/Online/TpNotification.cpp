/*
 * Asks the notification service for a notice on a separate thread and keeps the last unpacked one
 * in user preferences. checkNew() looks the address up on the calling thread, then the check
 * thread fetches and parses the reply and passes the notice to the download controller through
 * onReply. updateInfo() later unpacks the package and stores the notice, which isValidAt() and
 * getLink() read. The preferences are shared between threads under the application's mutex, while
 * the request in flight has a mutex of its own so that abort() can reach it. shutdown() must run
 * before the object goes, because the check thread works through it.
 */
#include "TpNotification.h"

#include "TpNotificationDownload.h"
#include "TpOnline.h"
#include "awThreadMutex.h"
#include "awThreadMutexOp.h"
#include "awUserPreference.h"
#include "awWeb.h"
#include "awXMLConvert.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awZIPFile.h"
#include "awThreadSignalStack.h"

#include <cstdlib>
#include <cwchar>

namespace {

// Returns the owner by reference, so install() can replace the manager. An empty owner makes
// instance() build the portable one again.
std::unique_ptr<TpLocaleLanguageManager>& languageManagerOne()
{
    static std::unique_ptr<TpLocaleLanguageManager> one;
    return one;
}

std::unique_ptr<TpNotificationInfo>& notificationInfoOne()
{
    static std::unique_ptr<TpNotificationInfo> one;
    return one;
}

// The portable language: LANGUAGE's first entry, else LANG, as "ll-CC".
class EnvironmentLanguageManager : public TpLocaleLanguageManager {
public:
    awString::IString getPreferredLanguageCode() const override
    {
        std::string code;
        if (const char* language = std::getenv("LANGUAGE"); language && *language)
            code = std::string(language).substr(0, std::string(language).find(':'));
        else if (const char* lang = std::getenv("LANG"); lang && *lang)
            code = lang;
        // Cuts the encoding and modifier first, so that "C.UTF-8" also becomes "C" and is cleared
        // below. "fr_FR.UTF-8" becomes "fr_FR" here and "fr-FR" after the loop.
        code = code.substr(0, code.find_first_of(".@"));
        if (code == "C" || code == "POSIX")
            code.clear();
        for (char& c : code)
            if (c == '_')
                c = '-';
        return mapLanguage(awString::IString(code.c_str(), awString::eUTF8));
    }
};

// Decimal digits with an optional sign from the start; non-numeric text gives 0.
std::int32_t notificationNumber(const std::wstring& text)
{
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r')
        ++p;
    const bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+')
        ++p;
    // Growth stops once the value passes the 32-bit maximum, so long digit runs cannot overflow:
    // "3000000000" ends as 2147483647, with a minus sign as -2147483647. Text after the digits is
    // ignored.
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
        value = value > 0x7fffffffLL ? value : value * 10 + (*p - L'0');
    if (value > 0x7fffffffLL)
        value = 0x7fffffffLL;
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

// ---------------------------------------------------------------- the reply

bool TpNotificationContentHandler::startElement(const awString::IString&, const awString::IString& name,
                                                const awString::IString&, const awXML::SAXAttributes&)
{
    // Each start tag empties the buffer, so endElement() sees only the text since the latest start
    // tag.
    m_text.clear();
    if (awXML::StringIs(name, L"notification")) {
        // Starts from defaults, so an earlier notice without a zipUrl leaves no fields behind in
        // this one.
        notice = TpNotificationReply();
        inNotification = true;
    }
    return true;
}

bool TpNotificationContentHandler::characters(const awString::IString& text)
{
    // The runs of one element's text, together.
    m_text.append(text.asWChar());
    return true;
}

bool TpNotificationContentHandler::endElement(const awString::IString&, const awString::IString& name,
                                              const awString::IString&)
{
    if (!inNotification)
        return true;
    const awString::IString text(m_text.c_str());
    using awXML::StringIs;
    if (StringIs(name, L"id"))
        notice.id = notificationNumber(m_text);
    else if (StringIs(name, L"type"))
        notice.type = text;
    else if (StringIs(name, L"begintime"))
        notice.beginTime = text;
    else if (StringIs(name, L"endtime"))
        notice.endTime = text;
    else if (StringIs(name, L"link"))
        notice.link = text;
    else if (StringIs(name, L"zipUrl")) {
        // The order of the elements matters: one that follows zipUrl keeps its default. An id
        // placed after it would stay -1, and downloadNotification() would turn the notice down.
        notice.packageAddress = text;
        return false;  // this notice is the one: nothing after it is read
    }
    return true;
}

// ---------------------------------------------------------------- the language

TpLocaleLanguageManager::~TpLocaleLanguageManager() = default;

const TpLocaleLanguageManager& TpLocaleLanguageManager::instance()
{
    std::unique_ptr<TpLocaleLanguageManager>& one = languageManagerOne();
    if (!one)
        one = std::make_unique<EnvironmentLanguageManager>();
    return *one;
}

void TpLocaleLanguageManager::install(std::unique_ptr<TpLocaleLanguageManager> manager)
{
    languageManagerOne() = std::move(manager);
}

awString::IString TpLocaleLanguageManager::mapLanguage(const awString::IString& code)
{
    const std::wstring c(code.asWChar());
    // The prefix test is case-sensitive and covers longer codes, so "zh-Hant-HK" gives "zh-tw".
    // The whole-code test ignores case.
    auto startsWith = [&](const wchar_t* prefix) { return c.rfind(prefix, 0) == 0; };
    auto is = [&](const wchar_t* other) { return awString::IString(c.c_str()).compareNoCase(awString::IString(other)) == 0; };
    if (startsWith(L"zh-Hans") || is(L"zh-CN") || is(L"zh-SG"))
        return awString::IString(L"zh-cn");
    if (startsWith(L"zh-Hant") || is(L"zh-TW") || is(L"zh-HK"))
        return awString::IString(L"zh-tw");
    return code;
}

// ---------------------------------------------------------------- the query

awString::IString TpNotificationCheckNewController::getURL() const
{
    // Only the presence of the variable counts, even with an empty value. Beta wins when both are
    // set.
    const wchar_t* key = std::getenv("QVX_NOTIFICATION_BETA_SERVER")    ? TpOnline::kNotificationBetaKey
                         : std::getenv("QVX_NOTIFICATION_ALPHA_SERVER") ? TpOnline::kNotificationAlphaKey
                                                                        : TpOnline::kNotificationKey;
    awString::IString url = TpOnline::address(key);
    if (url.length() == 0)
        return url;
    // The parameters are joined with '&', so the looked-up address has to carry a query string
    // already.
    url.append(L"&app_id=");
    url.append(kApplicationCode);
    url.append(L"&language_id=");
    url.append(TpLocaleLanguageManager::instance().getPreferredLanguageCode());
    url.append(L"&format=xml");
    return url;
}

void TpNotificationCheckNewController::doCheck()
{
    const awString::IString url = m_url;
    if (url.length() == 0)
        return;
    const std::unique_ptr<awWeb> web(awWeb::sCreate(url));
    {
        // The abort test and the publishing of the request share one lock. An abort() that came
        // earlier stops the check here; one that comes later finds m_web and aborts it.
        std::lock_guard<std::mutex> lock(m_webMutex);
        if (m_aborted.load())
            return;
        m_web = web.get();
    }
    awString::CString reply;
    // Runs outside the lock; otherwise abort() would block until the request was over.
    const bool ok = web->readString(reply);
    {
        // Withdrawn before web is destroyed at the end of this method, so abort() cannot call into
        // a deleted request.
        std::lock_guard<std::mutex> lock(m_webMutex);
        m_web = nullptr;
    }
    if (!ok || m_aborted.load())
        return;
    // parse() returns true even for a damaged reply, so the receiver has to check the notice
    // itself.
    if (parse(TpOnline::fromUTF8(reply)) && m_reply && onReply)
        onReply();
}

bool TpNotificationCheckNewController::parse(const awString::IString& reply)
{
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    if (!reader)
        return false;
    TpNotificationContentHandler scratch;
    awXML::SAXErrorHandler errors;
    // Without a reply handler the text is still parsed, into an object that is thrown away.
    reader->contentHandler = m_reply ? m_reply : &scratch;
    reader->errorHandler = &errors;
    (void)reader->parseString(reply);
    return true;
}

void TpNotificationCheckNewController::abort()
{
    std::lock_guard<std::mutex> lock(m_webMutex);
    // Never cleared: once aborted, this query makes no further request. TpNotificationInfo keeps
    // its query for life, so checks resume only with a new instance.
    m_aborted = true;
    if (m_web)
        m_web->abort();
}

// ---------------------------------------------------------------- the stored notice

// The application's mutex for one scope (nothing without one).
class TpNotificationInfo::Lock {
public:
    explicit Lock(awThread::Mutex* mutex)
    {
        if (mutex) {
            m_op = std::make_unique<awThread::MutexOp>(*mutex, true);
            m_op->lock();
        }
    }

private:
    std::unique_ptr<awThread::MutexOp> m_op;
};

TpNotificationInfo& TpNotificationInfo::instance()
{
    std::unique_ptr<TpNotificationInfo>& one = notificationInfoOne();
    if (!one)
        one.reset(new TpNotificationInfo());
    return *one;
}

void TpNotificationInfo::destroy()
{
    std::unique_ptr<TpNotificationInfo>& one = notificationInfoOne();
    // Done while instance() still returns this object, since reset() empties the pointer before
    // the destructor runs. The destructor's own shutdown() then finds the thread already joined.
    if (one)
        one->shutdown();
    one.reset();
}

// An id of -1 stands for no notice: isValidAt() rejects negative ids and checkNew() does not copy
// them to the last id.
TpNotificationInfo::TpNotificationInfo()
    : m_id(awUserPreferenceInt::sCreate(L"Notification Id", -1)),
      m_lastId(awUserPreferenceInt::sCreate(L"Notification Last Id", -1)),
      m_type(awUserPreferenceString::sCreate(L"Notification Type", awString::IString())),
      m_beginTime(awUserPreferenceString::sCreate(L"Notification Begin Time", awString::IString())),
      m_endTime(awUserPreferenceString::sCreate(L"Notification End Time", awString::IString())),
      m_link(awUserPreferenceString::sCreate(L"Notification Link", awString::IString()))
{
}

TpNotificationInfo::~TpNotificationInfo() { shutdown(); }

void TpNotificationInfo::checkNew()
{
    if (m_checkThread.joinable()) {
        if (!m_checkEnded.load())
            return;  // one check at a time
        // A thread that has ended is still joinable, and assigning a new std::thread over it would
        // terminate the program.
        m_checkThread.join();
    }
    {
        Lock lock(m_mutex);
        // Sets the id that replies are compared with. With 7 stored, a reply with id 7 is ignored
        // and one with id 8 is downloaded.
        if (*m_id >= 0)
            *m_lastId = *m_id;
    }
    if (!m_reply)
        m_reply = std::make_unique<TpNotificationContentHandler>();
    if (!m_query) {
        m_query = std::make_unique<TpNotificationCheckNewController>(m_reply.get());
        // Capturing this is sound because the destructor joins the check thread before the members
        // go.
        m_query->onReply = [this] { downloadNotification(); };
    }
    // Must come before the thread starts: doCheck() reads the address without a lock.
    m_query->prepare();
    // Cleared before the thread exists. Done afterwards, it could overwrite the true set by a
    // quick thread, and later checks would then be refused.
    m_checkEnded = false;
    try {
        m_checkThread = std::thread([this] {
            (void)awThread::SignalStack::sEnterThread();
            doCheckNew();
            m_checkEnded = true;
        });
    } catch (const std::system_error&) {
        // No thread was started, so the flag goes back and the next checkNew() can try again.
        m_checkEnded = true;
    }
}

// Needs m_query, which checkNew() creates before it starts the thread.
void TpNotificationInfo::doCheckNew() { m_query->doCheck(); }

void TpNotificationInfo::downloadNotification()
{
    const TpNotificationReply notice = m_reply->notice;
    std::int32_t last;
    {
        // Held only for the read, so startDownload() is called without this lock.
        Lock lock(m_mutex);
        last = *m_lastId;
    }
    // Only a notice with an id and a package to fetch is downloaded.
    if (notice.id == last || notice.id < 0 || notice.packageAddress.length() == 0)
        return;
    TpNotificationDownloadController::instance().startDownload(notice);
}

void TpNotificationInfo::updateInfo(const TpNotificationReply& notice)
{
    // Held through unpacking and storing, so readers under the same mutex never see fields of two
    // notices mixed. They wait while the package is unpacked.
    Lock lock(m_mutex);
    if (notice.id == *m_lastId)
        return;
    TpNotificationDownloadController& paths = TpNotificationDownloadController::instance();
    // Unpacking comes before any preference is written, so a failure leaves the former notice
    // whole. On success the link becomes the local page, not the reply's link, and the last id
    // stays as it is until the next checkNew().
    const std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(paths.downloadedFilename(notice.id)));
    if (!zip || !zip->extractFilesTo(paths.extractedPath(notice.id)))
        return;
    *m_type = notice.type;
    *m_beginTime = notice.beginTime;
    *m_endTime = notice.endTime;
    *m_link = paths.htmlLocalLink(notice.id, notice.packageAddress);
    *m_id = notice.id;
}

bool TpNotificationInfo::isValid() const { return isValidAt(awTimeOfDay::sNow()); }

bool TpNotificationInfo::isValidAt(const awTimeOfDay& now) const
{
    Lock lock(m_mutex);
    if (*m_id < 0)
        return false;
    // Both ends of the period are included. An empty end time reads as the start of 1900, so such
    // a notice counts as expired.
    return !(now < getTimeFromString(*m_beginTime)) && !(getTimeFromString(*m_endTime) < now);
}

awString::IString TpNotificationInfo::getLink() const
{
    Lock lock(m_mutex);
    return *m_link;
}

void TpNotificationInfo::shutdown()
{
    // Aborting first keeps the join from waiting for the whole request.
    if (m_query)
        m_query->abort();
    // Joined before the download is cancelled, because until it ends the check thread can still
    // start one.
    if (m_checkThread.joinable())
        m_checkThread.join();
    TpNotificationDownloadController::instance().cancelDownload();
}

awTimeOfDay TpNotificationInfo::getTimeFromString(const awString::IString& text)
{
    // year-month-day hour:minute:second; a missing or damaged part reads as 0.
    unsigned parts[6] = {0, 0, 0, 0, 0, 0};
    const wchar_t* p = text.asWChar();
    // Any run of characters other than digits separates two parts, so "2031-4-9 8:30" gives 2031,
    // 4, 9, 8, 30 and 0 for the missing seconds.
    for (int i = 0; i < 6 && *p; ++i) {
        while (*p && (*p < L'0' || *p > L'9'))
            ++p;
        // Stops growing above 100000, so a long digit run cannot overflow; the limits below then
        // bring it into range.
        unsigned long value = 0;
        for (; *p >= L'0' && *p <= L'9'; ++p)
            value = value > 100000UL ? value : value * 10 + static_cast<unsigned long>(*p - L'0');
        parts[i] = static_cast<unsigned>(value);
    }
    // Out-of-range parts are brought to the edge of their range: nothing reads past a month.
    const unsigned year = parts[0] > 9999 ? 9999 : parts[0] < 1900 ? 1900 : parts[0];
    // Month and day start at 1, so a text holding only "2031" means midnight on the first day of
    // that year.
    const unsigned month = parts[1] < 1 ? 1 : parts[1] > 12 ? 12 : parts[1];
    const unsigned day = parts[2] < 1 ? 1 : parts[2] > 31 ? 31 : parts[2];
    const unsigned hour = parts[3] > 23 ? 23 : parts[3];
    const unsigned minute = parts[4] > 59 ? 59 : parts[4];
    const unsigned second = parts[5] > 59 ? 59 : parts[5];
    return awTimeOfDay(parts[0] == 0 ? 1900 : year, month, day, hour, minute, second);
}
