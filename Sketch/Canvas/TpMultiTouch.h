#pragma once
// Finger touches into the system: the touch devices (the platform's; TpTouchDevice), the
// multi-touch manager that connects them at start-up and disconnects them at shutdown, and the
// gesture interpreter, which gives every device an interpreter of its own with a queue, a worker
// thread and its own two gestures (double tap, then free transform). Records pushed while the
// interpreter is suspended (the pen is down, the drawing window is not active) are dropped.
//
// Threads: devices push from whatever thread they run on; each device's worker runs its
// gestures, under its lock, and waits on a condition while its queue is empty; suspend and
// resume come from the main thread and abort the gestures under the same lock.

#include "TpTouchGestures.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A source of finger records. The platform's devices register with the gesture interpreter when
// they meet a touch surface and push its records.
class TpTouchDevice {
public:
    virtual ~TpTouchDevice();
    // True when the device can be used (later devices are then left alone).
    virtual bool init() = 0;
    virtual void uninit() = 0;

    // Whether a finger's record counts as a confident touch, per finger: a finger is confirmed
    // once it has rested 40 ms without jumping more than 5 physical units from where it came
    // down, and only when its contact (when known) is at least 5 units wide and high; then it
    // answers the device's own confidence. Its up answers what the finger had reached.
    class _ConfidenceChecker {
    public:
        bool check(const TouchData& record);

    private:
        struct Finger {
            TouchData reference;
            bool confirmed = false;
        };
        std::map<std::int32_t, Finger> m_fingers;
    };
};

class TpDeviceBoundGestureInterpreter {
public:
    // view: what the free transform reads at its start (null: the current canvas).
    explicit TpDeviceBoundGestureInterpreter(TpGestureView* view = nullptr);
    ~TpDeviceBoundGestureInterpreter();
    TpDeviceBoundGestureInterpreter(const TpDeviceBoundGestureInterpreter&) = delete;
    TpDeviceBoundGestureInterpreter& operator=(const TpDeviceBoundGestureInterpreter&) = delete;

    // Makes the gestures and starts the worker; stop ends and joins it and drops the gestures.
    void start();
    void stop();
    void push(const TouchData& record);
    void suspend();
    void resume();

    // Under the lock: the free transform's state number (tests).
    int freeTransformState();
    // Records waiting (tests).
    std::size_t queued();
    // How often the worker has woken since it started (benchmarks: an idle device should not).
    int wakeups() const { return m_wakeups.load(); }

private:
    void _proceed();
    void dispatch(const TouchData& record);

    TpGestureView* m_view;
    std::vector<std::unique_ptr<TpGesture>> m_gestures;
    TpGesture* m_active = nullptr;
    std::deque<TouchData> m_queue;
    std::thread m_thread;
    bool m_stopRequested = false;
    bool m_suspended = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<int> m_wakeups{0};
};

class TpGestureInterpreter {
public:
    explicit TpGestureInterpreter(TpGestureView* view = nullptr) : m_view(view) {}
    ~TpGestureInterpreter();

    // A new id (never reused in the process) with a running interpreter of its own.
    unsigned registerDevice(int tag);
    void unregisterDevice(unsigned id);
    // Queues record for device id; unknown ids and a suspended interpreter drop it.
    void pushTouchData(unsigned id, const TouchData& record);
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspended; }

    std::size_t deviceCount();
    TpDeviceBoundGestureInterpreter* interpreter(unsigned id);

private:
    TpGestureView* m_view;
    std::mutex m_mutex; // the maps
    std::map<unsigned, int> m_tags;
    std::map<unsigned, std::unique_ptr<TpDeviceBoundGestureInterpreter>> m_interpreters;
    bool m_suspended = false;
};

class TpMultiTouchMgr {
public:
    using DeviceMaker = TpTouchDevice* (*)();

    static TpMultiTouchMgr& theOne();
    // The platform's device makers, tried in the order installed.
    static void sInstallDeviceMaker(DeviceMaker maker);
    static void sClearDeviceMakers();

    // Makes a device of every maker and initialises them in order up to the first usable one.
    void connectDevices();
    // Uninitialises and deletes every device.
    void disconnectDevices();
    // Made on first use.
    TpGestureInterpreter* getGestureInterpreter();
    // The pen went down or the window inactive (suspend), and back; nothing without an
    // interpreter.
    void suspend();
    void resume();

    const std::vector<std::unique_ptr<TpTouchDevice>>& devices() const { return m_devices; }

private:
    std::vector<std::unique_ptr<TpTouchDevice>> m_devices;
    std::unique_ptr<TpGestureInterpreter> m_interpreter;
    std::mutex m_mutex;
};
