#pragma once
// Carries the touch gestures' reports from the device threads to the main thread, where the
// canvas controller moves the view. A running free transform gets a notification thread of its
// own with a one-slot mailbox: only the newest transform is handed on, so the view never falls
// behind the fingers. Begin, end (the cancelled end too) and double tap are handed on at once.
//
// Nothing here waits for the main thread: the platform's deliveries queue the calls to it in
// the order they are made, and an end first joins its transform's thread (handing on its last
// transform unless cancelled), so no update follows its end. The platform installs the maker
// (its deliveries); theOne() makes the centre on first use and keeps it until sDestroy.

#include "TpTouchGestures.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TpGestureNotificationCenter {
public:
    using Transform = TpFreeXformCalculator::Transform;
    using Maker = TpGestureNotificationCenter* (*)();

    static void sInstallMaker(Maker maker);
    // Null without a maker.
    static TpGestureNotificationCenter* theOne();
    // Ends a running transform's thread and deletes the centre (shutdown, tests).
    static void sDestroy();

    TpGestureNotificationCenter() = default;
    virtual ~TpGestureNotificationCenter();
    TpGestureNotificationCenter(const TpGestureNotificationCenter&) = delete;
    TpGestureNotificationCenter& operator=(const TpGestureNotificationCenter&) = delete;

    // --- Called by the gestures (any thread).
    void notifyFreeXformBegin();
    void notifyFreeXformUpdate(const Transform& transform);
    void notifyFreeXformEnd(bool cancelled);
    void notifyDoubleTap();

    bool transformRunning() const;
    // Notification threads alive now (tests).
    static int sLiveThreads() { return s_liveThreads.load(); }

protected:
    // --- The deliveries to the main thread; each returns at once.
    virtual void onFreeXformBegin() = 0;
    virtual void onFreeXformUpdate(const Transform& transform) = 0;
    virtual void onFreeXformEnd() = 0;
    virtual void onDoubleTap() = 0;

private:
    struct Mailbox;
    void proceed(Mailbox* box);
    // Stops and joins the running transform's thread; its undelivered transform when asked.
    void endTransform(bool deliverLast);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // The running transform's thread and its own stop flag and slot.
    struct Mailbox {
        std::thread thread;
        bool stop = false;
        bool hasPending = false;
        Transform pending;
    };
    Mailbox* m_box = nullptr;
    static std::atomic<int> s_liveThreads;
};
