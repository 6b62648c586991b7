#pragma once
// The update feed check: fetches the XML update feed on a thread of its own, picks this
// product's entry for this platform, compares its version with the built-in one and keeps the
// result in five user preferences, so that a later start-up can show the notice. It runs at
// start-up when the last successful check is more than 7 days old (silently), on demand from the
// Help menu (with the progress dialog and a message for every outcome), and the notice itself
// offers the download page in the browser.
//
// The check thread writes only its own task's fields (atomic flags, and the entry map before it
// says it is done); the completion that stores the result runs on the main thread as an idle
// task. Every wait for the thread aborts its request first. TpAutoUpdate: main thread.

#include "awStringIString.h"
#include "awTimeOfDay.h"
#include "awXMLSAXContentHandler.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class awWeb;
class TpAutoUpdate;

class TpThreadedTaskCheckUpdate {
public:
    enum ErrorStatus : std::int32_t { eSuccess = 0, eCancelled = 1, eTimedOut = 2, eNoAnswer = 3 };

    // One "version" element of the feed.
    struct ProductInfo {
        struct Block {
            awString::IString value, display, comments, downloadPage, packageURL;
        };
        awString::IString product;
        Block win;
        Block mac;
        awString::IString value, display, comments, downloadPage;
    };

    explicit TpThreadedTaskCheckUpdate(TpAutoUpdate& owner);
    // Aborts and waits for the thread.
    virtual ~TpThreadedTaskCheckUpdate();

    // Starts the thread (init, then doCheck) on the feed's address, which the calling (main)
    // thread looks up; false when it could not be started.
    bool start();
    // Waits for the thread to end (nothing when it is not running).
    void wait();
    bool isRunning() const { return m_thread.joinable() && !m_ended.load(); }
    // The thread has returned.
    bool hasEnded() const { return m_ended.load(); }

    void init();
    // The check loop on the address looked up by start(); on the calling thread.
    virtual void doCheck();
    // The feed's address (the test feed's when CheckUpdates_Test is set); empty without one.
    static awString::IString feedAddress();
    // Fills the entry map from a reply; true for a well-formed feed.
    bool parse(const awString::IString& reply);

    // Status 1 unless completed; the request in flight is aborted.
    void cancel();
    // Any thread: sets the status (a time-out aborts the request in flight).
    void setErrorStatus(ErrorStatus status);

    // The Mac block of the product's entry (name compared lower-cased), or null. Read after the
    // thread has ended, or on it.
    const ProductInfo::Block* findVersion(const awString::IString& name) const;
    void addProduct(const ProductInfo& entry);

    bool isCompleted() const { return m_completed.load(); }
    ErrorStatus status() const { return static_cast<ErrorStatus>(m_status.load()); }
    bool isSuccessful() const { return status() == eSuccess; }
    bool isTimeOut() const { return status() == eTimedOut; }
    bool findUpdate() const { return m_found.load(); }
    // A reply was parsed: the owner's completion is due (it runs on the main thread).
    bool parsedReply() const { return m_parsed.load(); }
    bool setManuallyCheck(bool manual);

private:
    TpAutoUpdate& m_owner;
    awString::IString m_address;
    std::map<std::wstring, ProductInfo> m_products;
    bool m_manual = false;
    std::atomic<bool> m_found{false};
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_parsed{false};
    std::atomic<bool> m_ended{false};
    std::atomic<std::int32_t> m_status{eNoAnswer};
    std::mutex m_webMutex;   // guards m_web against a cancel from another thread
    awWeb* m_web = nullptr;  // the request in flight, owned by doCheck
    std::thread m_thread;
};

// The feed's SAX handler: fills the task's entries.
class TpAutoUpdateContentHandler : public awXML::SAXContentHandler {
public:
    explicit TpAutoUpdateContentHandler(TpThreadedTaskCheckUpdate& task) : m_task(task) {}
    bool startDocument() override;
    bool startElement(const awString::IString& uri, const awString::IString& localName, const awString::IString& qName,
                      const awXML::SAXAttributes& attributes) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;

private:
    TpThreadedTaskCheckUpdate& m_task;
    TpThreadedTaskCheckUpdate::ProductInfo m_entry;
    bool m_inUpdate = false;
    bool m_inWin = false;
    bool m_inMac = false;
};

class TpAutoUpdate {
public:
    static constexpr const wchar_t* kBuiltInVersion = L"6.2.5.0000";
    static constexpr const wchar_t* kProductKey = L"VelloquineTenzic";
    static constexpr const wchar_t* kEditionName = L"Velloquine Tenzic";

    static TpAutoUpdate* theOne();
    // Ends the one (shutdown first); tests start again from the preferences.
    static void destroy();
    virtual ~TpAutoUpdate();

    // The start-up: the stored notice when due, then the check when due.
    void startup();
    void startCheckUpdateIfNecessary();
    void showDownloadNotifictionIfNecessary();
    virtual void startCheckUpdate();
    // Opens the stored download page in the browser.
    virtual void startDownload();
    // The on-demand check with the progress dialog; nothing without a dialog (headless).
    void manuallyCheckForUpdates();
    void handleUpdate();
    // Called on the main thread once the thread has parsed a reply.
    void onFinishCheckUpdate();
    virtual void onAutoCheckUpdateCompleted();
    // Aborts and waits for the check, drops the task and its completion.
    void shutdown();
    void waitCheckUpdateFinished();
    bool finishedCheck() const;
    bool isCheckUpdateSuccessful() const;
    bool findUpdate() const;
    void setCheckUpdateStatus(TpThreadedTaskCheckUpdate::ErrorStatus status);
    TpThreadedTaskCheckUpdate* checkTask() const { return m_task.get(); }
    // The completion of the current check has run (or there is none pending).
    bool completionPending() const;

    static bool isNewerBuild(const awString::IString& text);
    // Compares two parsed versions position by position; a further positive number of a counts
    // as newer.
    static bool isNewer(const std::vector<int>& a, const std::vector<int>& b);
    static bool parseVersionNumbers(const awString::IString& text, std::vector<int>& numbers);
    static bool shouldPerformAction(const awTimeOfDay& day);
    static bool shouldPerformAction(const awTimeOfDay& day, const awTimeOfDay& now);
    void showDownloadNotification(const awString::IString& display);

    // The preferences.
    bool& notified() { return *m_notified; }
    awTimeOfDay& lastCheckDay() { return *m_lastCheckDay; }
    awString::IString& newerVersion() { return *m_newerVersion; }
    awString::IString& newerVersionDisplay() { return *m_newerVersionDisplay; }
    awString::IString& downloadPage() { return *m_downloadPage; }

protected:
    TpAutoUpdate();

private:
    class Completion;

    std::unique_ptr<TpThreadedTaskCheckUpdate> m_task;
    bool m_manual = false;
    bool* m_notified;
    awTimeOfDay* m_lastCheckDay;
    awString::IString* m_newerVersion;
    awString::IString* m_newerVersionDisplay;
    awString::IString* m_downloadPage;
    std::shared_ptr<bool> m_completionPending;
};
