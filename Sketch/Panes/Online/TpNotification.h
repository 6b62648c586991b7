#pragma once
// Online notices: the stored notice (six user preferences: id, the id when the last check began,
// type, period and the local page), the query to the notification service on a thread of its own,
// the reply's SAX handler and the language code of the query. A notice other than the stored one
// is downloaded and unpacked by TpNotificationDownloadController; updateInfo then stores it. The
// stored notice is read and written only under the application's recursive mutex.

#include "awStringCString.h"
#include "awStringIString.h"
#include "awTimeOfDay.h"
#include "awXMLSAXContentHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class awWeb;

namespace awThread {
class Mutex;
}

// One notice of the service.
struct TpNotificationReply {
    std::int32_t id = -1;
    awString::IString type, beginTime, endTime, link, packageAddress;
};

// The service's reply: the first "notification" that has a "zipUrl".
class TpNotificationContentHandler : public awXML::SAXContentHandler {
public:
    bool startElement(const awString::IString& uri, const awString::IString& localName, const awString::IString& qName,
                      const awXML::SAXAttributes& attributes) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;
    bool characters(const awString::IString& text) override;

    TpNotificationReply notice;
    bool inNotification = false;

private:
    std::wstring m_text;
};

// The language code of the query.
class TpLocaleLanguageManager {
public:
    virtual ~TpLocaleLanguageManager();
    // The platform's first preferred language, mapped: empty without one.
    virtual awString::IString getPreferredLanguageCode() const = 0;
    static const TpLocaleLanguageManager& instance();
    // Installs the platform's manager (owned); null: the portable one, which reads LANGUAGE, then
    // LANG ("fr_FR.UTF-8" gives "fr-FR").
    static void install(std::unique_ptr<TpLocaleLanguageManager> manager);
    // "zh-Hans…", zh-CN, zh-SG give "zh-cn"; "zh-Hant…", zh-TW, zh-HK give "zh-tw"; others stay.
    static awString::IString mapLanguage(const awString::IString& code);
};

// The query: one GET of the service's address with the application and language.
class TpNotificationCheckNewController {
public:
    static constexpr const wchar_t* kApplicationCode = L"VELLOQUINE_TN_MAC";

    explicit TpNotificationCheckNewController(TpNotificationContentHandler* reply) : m_reply(reply) {}
    // Empty when the link file names no service (no request is made).
    awString::IString getURL() const;
    // Looks the address up (main thread) for the next doCheck.
    void prepare() { m_url = getURL(); }
    // Fetches the prepared address, parses and calls the receiver after a parsed reply; on the
    // calling thread.
    void doCheck();
    // Parses into the reply handler; true whatever the parse gave (false only without a reader).
    bool parse(const awString::IString& reply);
    // Aborts the request in flight and every later one. Any thread.
    void abort();
    // Called after a parsed reply (on the checking thread).
    std::function<void()> onReply;

private:
    TpNotificationContentHandler* m_reply;
    awString::IString m_url;
    std::mutex m_webMutex;
    awWeb* m_web = nullptr;
    std::atomic<bool> m_aborted{false};
};

class TpNotificationInfo {
public:
    static TpNotificationInfo& instance();
    // Ends the one (after shutdown); tests start again from the preferences.
    static void destroy();
    ~TpNotificationInfo();

    void setMutex(awThread::Mutex* mutex) { m_mutex = mutex; }
    // Starts the check for a new notice on its thread.
    void checkNew();
    // The check thread's body.
    void doCheckNew();
    // After a parsed reply: hands a notice other than the last one to the download.
    void downloadNotification();
    // After a complete download (download thread): unpacks and stores the notice.
    void updateInfo(const TpNotificationReply& notice);
    bool isValid() const;
    bool isValidAt(const awTimeOfDay& now) const;
    awString::IString getLink() const;
    // Waits for the check thread after aborting its request, and cancels the download.
    void shutdown();
    // The check thread has ended (or never ran).
    bool checkEnded() const { return m_checkEnded.load(); }

    static awTimeOfDay getTimeFromString(const awString::IString& text);
    const TpNotificationContentHandler* reply() const { return m_reply.get(); }

    // The preferences (read and write under the mutex).
    std::int32_t& id() { return *m_id; }
    std::int32_t& lastId() { return *m_lastId; }
    awString::IString& type() { return *m_type; }
    awString::IString& beginTime() { return *m_beginTime; }
    awString::IString& endTime() { return *m_endTime; }
    awString::IString& link() { return *m_link; }

private:
    TpNotificationInfo();
    class Lock;

    std::int32_t* m_id;
    std::int32_t* m_lastId;
    awString::IString* m_type;
    awString::IString* m_beginTime;
    awString::IString* m_endTime;
    awString::IString* m_link;
    awThread::Mutex* m_mutex = nullptr;
    std::thread m_checkThread;
    std::atomic<bool> m_checkEnded{true};
    std::unique_ptr<TpNotificationContentHandler> m_reply;
    std::unique_ptr<TpNotificationCheckNewController> m_query;
};
