/*
 * Hands gesture reports on through virtual deliveries, giving a free transform its own thread.
 * Begin creates a Mailbox and starts proceed on it; updates overwrite the box's slot under m_mutex
 * and wake the thread; end detaches the box, joins the thread and delivers what is left unless
 * cancelled. A second mutex guards the single centre and its maker.
 */
#include "TpGestureNotificationCenter.h"
#include "awThreadSignalStack.h"

std::atomic<int> TpGestureNotificationCenter::s_liveThreads{0};

namespace {
TpGestureNotificationCenter::Maker s_centreMaker = nullptr;
std::mutex s_centreMutex;
TpGestureNotificationCenter* s_centre = nullptr;
} // namespace

void TpGestureNotificationCenter::sInstallMaker(Maker maker)
{
    std::lock_guard<std::mutex> lock(s_centreMutex);
    s_centreMaker = maker;
}

TpGestureNotificationCenter* TpGestureNotificationCenter::theOne()
{
    std::lock_guard<std::mutex> lock(s_centreMutex);
    if (!s_centre && s_centreMaker)
        s_centre = s_centreMaker();
    return s_centre;
}

void TpGestureNotificationCenter::sDestroy()
{
    TpGestureNotificationCenter* centre = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_centreMutex);
        centre = s_centre;
        s_centre = nullptr;
    }
    delete centre;
}

// Drops a pending transform, because the derived class's onFreeXformUpdate is gone by now.
TpGestureNotificationCenter::~TpGestureNotificationCenter() { endTransform(false); }

bool TpGestureNotificationCenter::transformRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box != nullptr;
}

void TpGestureNotificationCenter::notifyFreeXformBegin()
{
    // A begin without an end (a device that went away mid-transform) ends the old one first.
    endTransform(false);
    onFreeXformBegin();
    auto* box = new Mailbox();
    // Held until the thread is stored in its box, so proceed, which locks first, cannot enter its
    // loop earlier.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_box = box;
    box->thread = std::thread(&TpGestureNotificationCenter::proceed, this, box);
}

void TpGestureNotificationCenter::notifyFreeXformUpdate(const Transform& transform)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without a running transform (after its end) an update has nowhere to go.
    if (!m_box)
        return;
    m_box->pending = transform;
    m_box->hasPending = true;
    m_wake.notify_all();
}

void TpGestureNotificationCenter::notifyFreeXformEnd(bool cancelled)
{
    endTransform(!cancelled);
    onFreeXformEnd();
}

void TpGestureNotificationCenter::notifyDoubleTap() { onDoubleTap(); }

void TpGestureNotificationCenter::proceed(Mailbox* box)
{
    (void)awThread::SignalStack::sEnterThread();
    ++s_liveThreads;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [box] { return box->stop || box->hasPending; });
        // Stop wins over a pending transform, which stays in the box for endTransform to deliver
        // or drop.
        if (box->stop)
            break;
        const Transform newest = box->pending;
        box->hasPending = false;
        // Unlocked while delivering, so updates can overwrite the slot: if 2, 3 and 4 arrive
        // during 1, only 4 follows.
        lock.unlock();
        onFreeXformUpdate(newest);
        lock.lock();
    }
    --s_liveThreads;
}

void TpGestureNotificationCenter::endTransform(bool deliverLast)
{
    Mailbox* box = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        box = m_box;
        m_box = nullptr;
        if (!box)
            return;
        box->stop = true;
        m_wake.notify_all();
    }
    // Joined without m_mutex, which proceed must retake after a delivery before it can see stop.
    if (box->thread.joinable())
        box->thread.join();
    // The thread is gone: what it had not handed on is read without it.
    if (deliverLast && box->hasPending)
        onFreeXformUpdate(box->pending);
    delete box;
}
