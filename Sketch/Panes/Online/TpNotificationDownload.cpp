/*
 * Fetches a notice's package on a background thread and runs the start-up showing of the stored
 * notice. startDownload replaces the running task when the address changes; the task's thread
 * copies the reply into a file and hands its end state to a callback, which passes a finished
 * notice on to TpNotificationInfo. The download controller guards its task with one mutex, while
 * the task uses an atomic flag and a second mutex so that another thread can abort the request.
 */
#include "TpNotificationDownload.h"

#include "TpApplication.h"
#include "TpNotificationPane.h"
#include "TpPaneMgr.h"
#include "awOSFilename.h"
#include "awPersistentDataIO.h"
#include "awThreadMutex.h"
#include "awThreadMutexOp.h"
#include "awWeb.h"
#include "awThreadSignalStack.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path downloadPath(const awString::IString& text) { return std::filesystem::path(text.asUTF8()); }

} // namespace

// ---------------------------------------------------------------- the download thread

TpThreadedTaskDownload::TpThreadedTaskDownload(const awString::IString& packageAddress, const awString::IString& folder,
                                               const awString::IString& fileName)
    : m_packageAddress(packageAddress), m_folder(folder), m_fileName(fileName)
{
}

TpThreadedTaskDownload::~TpThreadedTaskDownload()
{
    // The thread uses the members of this object, so it must be joined before they are destroyed;
    // cancelling first keeps that wait short.
    cancel();
    wait();
}

bool TpThreadedTaskDownload::start()
{
    try {
        m_thread = std::thread([this] {
            (void)awThread::SignalStack::sEnterThread();
            (void)doDownload();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TpThreadedTaskDownload::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TpThreadedTaskDownload::cancel()
{
    // The flag is set before the mutex is taken. Either doDownload sees it under the lock and
    // never starts the request, or m_web is already published and abort reaches the request; the
    // other order would leave a gap between the two.
    m_cancel = true;
    std::lock_guard<std::mutex> lock(m_webMutex);
    if (m_web)
        m_web->abort();
}

TpThreadedTaskDownload::DownloadState TpThreadedTaskDownload::doDownload()
{
    auto finish = [this](DownloadState state) {
        if (finished)
            finished(state);
        return state;
    };
    const std::unique_ptr<awWeb> web(awWeb::sCreate(awString::IString()));
    {
        std::lock_guard<std::mutex> lock(m_webMutex);
        if (m_cancel.load())
            return finish(eCancelled);
        m_web = web.get();
    }
    const bool fetched = web->openForRead(m_packageAddress);
    {
        // Cleared under the mutex so that a cancel from another thread cannot call abort on the
        // object once this function has ended and freed it. From here on a cancel is noticed
        // through m_cancel alone.
        std::lock_guard<std::mutex> lock(m_webMutex);
        m_web = nullptr;
    }
    if (!fetched)
        return finish(m_cancel.load() ? eCancelled : eFailed);

    // The target: the folder joined with the last component of the file name.
    const std::filesystem::path folder = downloadPath(m_folder);
    const std::filesystem::path target = folder / downloadPath(m_fileName).filename();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::remove(target, error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        return finish(eFailed);
    // The state stays eFailed until the last byte is written, so a total of zero or less, a short
    // read or a write error all end as a failure. With 2500 bytes the chunks are 1024, 1024 and
    // 452, remaining goes 1476, 452, 0, and the last step sets eFinished.
    DownloadState state = eFailed;
    std::int32_t offset = 0;
    std::int32_t remaining = web->totalBytes();
    std::uint8_t chunk[1024];
    while (remaining > 0) {
        const std::int32_t got = web->readBytes(offset, chunk, sizeof chunk);
        if (got <= 0)
            break;
        out.write(reinterpret_cast<const char*>(chunk), got);
        if (!out)
            break;
        if (m_cancel.load()) {
            state = eCancelled;
            break;
        }
        offset += got;
        remaining -= got;
        if (remaining == 0)
            state = eFinished;
    }
    // Closing flushes the buffered bytes, so a full disk may show only here; that turns eFinished
    // into eFailed.
    out.close();
    if (state == eFinished && !out)
        state = eFailed;
    return finish(state);
}

// ---------------------------------------------------------------- the download controller

TpNotificationDownloadController& TpNotificationDownloadController::instance()
{
    static TpNotificationDownloadController one;
    return one;
}

TpNotificationDownloadController::~TpNotificationDownloadController() { cancelDownload(); }

awString::IString TpNotificationDownloadController::notificationPath() const
{
    if (m_path.length() != 0)
        return m_path;
    const awOS::Filename folder(awPersistentDataIO::sUserDataFolder(), TpApplication::theOne()->preferencePath());
    return awOS::Filename::join(folder.path(), L"Notification");
}

void TpNotificationDownloadController::setNotificationPath(const awString::IString& path) { m_path = path; }

awString::IString TpNotificationDownloadController::extractedPath(std::int32_t id) const
{
    return awOS::Filename::join(notificationPath(), awString::IString(std::to_wstring(id).c_str()));
}

awString::IString TpNotificationDownloadController::downloadedFilename(std::int32_t id) const
{
    return awOS::Filename::join(notificationPath(), awString::IString((L"_" + std::to_wstring(id)).c_str()));
}

awString::IString TpNotificationDownloadController::htmlLocalLink(std::int32_t id, const awString::IString& packageAddress) const
{
    return awOS::Filename::join(extractedPath(id), pageName(packageAddress));
}

awString::IString TpNotificationDownloadController::pageName(const awString::IString& packageAddress)
{
    // Cuts after the last slash, then at the first dot: "packs/welcome.v2.zip" gives
    // "welcome.v2.zip", then "welcome.html". A name without a dot is kept whole, as substr takes
    // npos for the rest.
    std::wstring name(packageAddress.asWChar());
    name = name.substr(name.rfind(L'/') == std::wstring::npos ? 0 : name.rfind(L'/') + 1);
    name = name.substr(0, name.find(L'.'));
    return awString::IString((name + L".html").c_str());
}

void TpNotificationDownloadController::startDownload(const TpNotificationReply& notice)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (notice.packageAddress == m_offered)
        return;  // once per process, also after a failure
    // The old thread is joined with m_mutex held, which works because onDownloaded does not take
    // m_mutex; a lock there would make this wait endless.
    if (m_task) {
        m_task->cancel();
        m_task->wait();
        m_task.reset();
    }
    m_offered = notice.packageAddress;
    m_current = notice;
    m_task = std::make_unique<TpThreadedTaskDownload>(notice.packageAddress, notificationPath(),
                                                      awString::IString((L"_" + std::to_wstring(notice.id)).c_str()));
    // Set before start, since the thread reads it without a lock. The lambda keeps its own copy of
    // the notice, which the thread may need after this call has returned.
    m_task->finished = [this, notice](TpThreadedTaskDownload::DownloadState state) { onDownloaded(notice, state); };
    if (!m_task->start())
        m_task.reset();
}

void TpNotificationDownloadController::cancelDownload()
{
    // The task is moved out under the lock and joined outside it, so other callers are not held up
    // by the wait. m_offered stays, so the same address is not fetched again until reset.
    std::unique_ptr<TpThreadedTaskDownload> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        task = std::move(m_task);
        m_current = TpNotificationReply();
    }
    if (task) {
        task->cancel();
        task->wait();
    }
}

void TpNotificationDownloadController::waitDownload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_task)
        m_task->wait();
}

void TpNotificationDownloadController::reset()
{
    cancelDownload();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offered = awString::IString();
}

void TpNotificationDownloadController::onDownloaded(const TpNotificationReply& notice,
                                                    TpThreadedTaskDownload::DownloadState state)
{
    if (state == TpThreadedTaskDownload::eFinished)
        TpNotificationInfo::instance().updateInfo(notice);
}

// ---------------------------------------------------------------- the pane's controller

TpNotificationPaneController& TpNotificationPaneController::instance()
{
    static TpNotificationPaneController one;
    return one;
}

void TpNotificationPaneController::setMutex(awThread::Mutex* mutex)
{
    m_mutex = mutex;
    TpNotificationInfo::instance().setMutex(mutex);
}

int TpNotificationPaneController::showModalIfNecessary(awThread::Mutex* mutex)
{
    setMutex(mutex);
    TpNotificationInfo& info = TpNotificationInfo::instance();
    if (std::getenv("QVX_BLOCK_NOTIFICATION"))
        return 0;
    int result = 0;
    if (info.isValid())
        result = showModal();
    info.checkNew();
    return result;
}

int TpNotificationPaneController::showModal()
{
    if (!m_show)
        return 0;
    // The lock object lives until the return, so the mutex is held from before the page path is
    // read until the modal run ends. Without a mutex the pane is shown unlocked.
    std::unique_ptr<awThread::MutexOp> lock;
    if (m_mutex) {
        lock = std::make_unique<awThread::MutexOp>(*m_mutex, true);
        lock->lock();
    }
    return m_show->showModal(localHtmlPath());
}

void TpNotificationPaneController::hide()
{
    TpPaneController::hide();
}

TpPane* TpNotificationPaneController::pane()
{
    return notificationPane();
}

TpNotificationPane* TpNotificationPaneController::notificationPane()
{
    return TpPaneMgr::instance()->notificationPane();
}

awString::IString TpNotificationPaneController::localHtmlPath() const
{
    const awString::IString link = TpNotificationInfo::instance().getLink();
    return m_show && m_show->highResolution() ? highResolutionPath(link) : link;
}

awString::IString TpNotificationPaneController::highResolutionPath(const awString::IString& path)
{
    std::wstring p(path.asWChar());
    const std::size_t dot = p.rfind(L'.');
    // A dot before the last slash belongs to a folder: "a.b/page" gives "a.b/page_hd", while
    // "a.b/page.html" gives "a.b/page_hd.html".
    const std::size_t slash = p.rfind(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        p += L"_hd";
    else
        p.insert(dot, L"_hd");
    return awString::IString(p.c_str());
}
