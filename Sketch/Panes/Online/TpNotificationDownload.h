#pragma once
// The download of a notice's package and the notice pane's controller. Packages live in the
// folder "Notification" of the user data folder: the package of id 12 is Notification/_12, it
// unpacks into Notification/12 (awZIPFile refuses an archive with an absolute name, a ".." step
// or a symbolic link), and its page is the package name's first part + ".html". A package address
// is downloaded once per process; a new one cancels the running download. The pane is
// TpNotificationPane, kept by the pane manager; how it is shown modally is set by the program
// (TpNotificationPaneController::setPane); none: nothing is shown.

#include "TpNotification.h"
#include "TpPaneController.h"

#include "awStringIString.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TpNotificationPane;
class awWeb;

namespace awThread {
class Mutex;
}

class TpThreadedTaskDownload {
public:
    enum DownloadState { eFailed = 0, eCancelled = 1, eFinished = 2 };

    TpThreadedTaskDownload(const awString::IString& packageAddress, const awString::IString& folder,
                           const awString::IString& fileName);
    // Cancels and waits.
    ~TpThreadedTaskDownload();

    bool start();
    void wait();
    // The copy loop ends at its next chunk and the request in flight is aborted. Any thread.
    void cancel();
    // On the calling thread; answers the state it also hands to finished.
    DownloadState doDownload();
    // Called with the state at the end of doDownload, on the download thread.
    std::function<void(DownloadState)> finished;

private:
    awString::IString m_packageAddress;
    awString::IString m_folder;
    awString::IString m_fileName;
    std::atomic<bool> m_cancel{false};
    std::mutex m_webMutex;
    awWeb* m_web = nullptr;
    std::thread m_thread;
};

class TpNotificationDownloadController {
public:
    static TpNotificationDownloadController& instance();
    ~TpNotificationDownloadController();

    // The folder of the packages; by default the user data folder's "Notification".
    awString::IString notificationPath() const;
    void setNotificationPath(const awString::IString& path);
    awString::IString extractedPath(std::int32_t id) const;
    awString::IString downloadedFilename(std::int32_t id) const;
    awString::IString htmlLocalLink(std::int32_t id, const awString::IString& packageAddress) const;
    // "welcome.zip" gives "welcome.html".
    static awString::IString pageName(const awString::IString& packageAddress);

    // Downloads the notice's package unless its address was offered before in this process.
    void startDownload(const TpNotificationReply& notice);
    void cancelDownload();
    // Waits for the running download (tests).
    void waitDownload();
    // Forgets the addresses offered (tests start a fresh process's state).
    void reset();

private:
    TpNotificationDownloadController() = default;
    void onDownloaded(const TpNotificationReply& notice, TpThreadedTaskDownload::DownloadState state);

    std::mutex m_mutex;
    awString::IString m_path;
    TpNotificationReply m_current;
    awString::IString m_offered;  // the address downloaded in this process
    std::unique_ptr<TpThreadedTaskDownload> m_task;
};

class TpNotificationPaneController : public TpPaneController {
public:
    // How the pane is shown modally: TpNotificationPane::sModalShow() shows the pane of the pane
    // manager; tests put a recorder in its place; none (headless): nothing is shown.
    class Pane {
    public:
        virtual ~Pane() = default;
        virtual int showModal(const awString::IString& htmlPath) = 0;
        // Whether the pane shows at scale factor 2 (the "_hd" page).
        virtual bool highResolution() const { return false; }
    };

    static TpNotificationPaneController& instance();
    // Not owned; null: no pane (headless).
    void setPane(Pane* pane) { m_show = pane; }
    Pane* modalShow() const { return m_show; }
    // The application's mutex, held while the pane shows (and given to the stored notice).
    void setMutex(awThread::Mutex* mutex);

    // The start-up: keeps the mutex, shows a valid stored notice, then checks for a new one;
    // nothing at all with QVX_BLOCK_NOTIFICATION set. Answers the modal result (0 without pane).
    int showModalIfNecessary(awThread::Mutex* mutex);
    // Shows the pane with the stored page, holding the mutex meanwhile (the lagoon's command).
    int showModal() override;
    // The pane's own modal run (TpPaneController::showModal), which modalShow() uses.
    int runPaneModal() { return TpPaneController::showModal(); }
    void hide() override;
    // The pane's close button: the modal run ends with 0.
    void onClose() override { stopModal(0); }
    // The notification pane of the pane manager (made on first request).
    TpPane* pane() override;
    TpNotificationPane* notificationPane();
    // The stored notice's page; its "_hd" page when the pane shows at scale factor 2.
    awString::IString localHtmlPath() const;
    // "page.html" gives "page_hd.html".
    static awString::IString highResolutionPath(const awString::IString& path);

private:
    TpNotificationPaneController() = default;
    awThread::Mutex* m_mutex = nullptr;
    Pane* m_show = nullptr;
};
