/*
 * Carries finger records from the touch devices to the gestures. A device registers for an id and
 * pushes records under it; the gesture interpreter finds that id's own interpreter, whose queue is
 * emptied by a worker thread that offers each record to the gestures until one claims the touch.
 * Suspending runs down the same chain, from manager to gesture interpreter to each device, and
 * locks are taken in that order. The confidence checker stands apart and keeps only its own
 * per-finger state.
 */
#include "TpMultiTouch.h"
#include "awThreadSignalStack.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// Atomic because registerDevice takes an id before it holds any lock.
std::atomic<unsigned> s_nextDeviceId{0};
std::vector<TpMultiTouchMgr::DeviceMaker>& deviceMakers()
{
    // A function-local static is built on first use, so makers can be installed during the static
    // initialisation of other files.
    static std::vector<TpMultiTouchMgr::DeviceMaker> makers;
    return makers;
}
} // namespace

TpTouchDevice::~TpTouchDevice() = default;

bool TpTouchDevice::_ConfidenceChecker::check(const TouchData& r)
{
    auto it = m_fingers.find(r.fingerId);
    if (it == m_fingers.end()) {
        // Only a down starts an entry; a move or up of an unknown finger answers false and leaves
        // nothing behind.
        if (r.phase == TouchData::kDown)
            m_fingers[r.fingerId] = Finger{r, false};
        return false;
    }
    Finger& f = it->second;
    if (r.phase == TouchData::kUp) {
        // Read before the erase, which destroys the entry f refers to.
        const bool confirmed = f.confirmed;
        m_fingers.erase(it);
        return confirmed;
    }
    if (r.phase == TouchData::kDown) {
        f.confirmed = false;
        return false;
    }
    if (f.confirmed)
        return true;
    // A contact that is known and too small is never confident.
    if (r.width >= 0.0f && r.height >= 0.0f && (r.width < 5.0f || r.height < 5.0f))
        return false;
    // Each record inside the 40 ms that lies over 5 units from the down point restarts the wait;
    // the reference position stays. Down at 1.00 s, then 7 units away at 1.02: the wait now counts
    // from 1.02. Back near the start at 1.05, 0.03 has passed and the answer is false; at 1.07,
    // 0.05 has passed and the device's confidence decides.
    if (r.timestamp - f.reference.timestamp < 0.04) {
        if (std::max(std::fabs(r.physX - f.reference.physX), std::fabs(r.physY - f.reference.physY)) > 5.0f)
            f.reference.timestamp = r.timestamp;
        return false;
    }
    // A record without the device's confidence leaves the finger unconfirmed, so the next one
    // tries again. Once confirmed, size and distance are no longer checked.
    f.confirmed = r.confident;
    return f.confirmed;
}

// ---------------------------------------------------------------------------------------------

TpDeviceBoundGestureInterpreter::TpDeviceBoundGestureInterpreter(TpGestureView* view) : m_view(view) {}

TpDeviceBoundGestureInterpreter::~TpDeviceBoundGestureInterpreter() { stop(); }

void TpDeviceBoundGestureInterpreter::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A worker not yet joined makes a second start do nothing.
    if (m_thread.joinable())
        return;
    m_gestures.clear();
    // The order matters: dispatch offers a record to the double tap before the free transform.
    m_gestures.push_back(std::make_unique<TpTwoFingerDblTapGes>());
    m_gestures.push_back(std::make_unique<TpTwoFingerFreeXformGes>(m_view));
    m_active = nullptr;
    // Cleared before the thread exists, or the worker would return at once and push would refuse
    // records. The new worker waits for the lock until start is done.
    m_stopRequested = false;
    m_thread = std::thread(&TpDeviceBoundGestureInterpreter::_proceed, this);
}

void TpDeviceBoundGestureInterpreter::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stopRequested = true;
        m_wake.notify_all();
    }
    // Joined without the lock, which the worker needs to wake and see the request. A repeated stop
    // finds nothing to join and no gestures to abort.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A transform still running ends as cancelled with its gestures.
    for (auto& g : m_gestures)
        g->onAbort();
    m_active = nullptr;
    m_gestures.clear();
    m_queue.clear();
}

void TpDeviceBoundGestureInterpreter::push(const TouchData& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_suspended || m_stopRequested)
        return;
    m_queue.push_back(record);
    m_wake.notify_all();
}

void TpDeviceBoundGestureInterpreter::suspend()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flag, queue and aborts change under one lock, so no record pushed earlier reaches a gesture
    // after the suspension.
    m_suspended = true;
    m_queue.clear();
    for (auto& g : m_gestures)
        g->onAbort();
}

void TpDeviceBoundGestureInterpreter::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suspended = false;
}

int TpDeviceBoundGestureInterpreter::freeTransformState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& g : m_gestures)
        if (auto* t = dynamic_cast<TpTwoFingerFreeXformGes*>(g.get()))
            return t->stateNumber();
    return -1;
}

std::size_t TpDeviceBoundGestureInterpreter::queued()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void TpDeviceBoundGestureInterpreter::_proceed()
{
    (void)awThread::SignalStack::sEnterThread();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The wait releases the lock while asleep and holds it again on return. A stop wins over
        // queued records, which stop then discards.
        m_wake.wait(lock, [this] {
            ++m_wakeups;
            return m_stopRequested || !m_queue.empty();
        });
        if (m_stopRequested)
            return;
        const TouchData record = m_queue.front();
        m_queue.pop_front();
        // Under the lock: a suspension's aborts never meet a dispatch halfway.
        if (!m_suspended)
            dispatch(record);
    }
}

void TpDeviceBoundGestureInterpreter::dispatch(const TouchData& record)
{
    if (m_active) {
        // When the active gesture lets go, this record is not offered to the others; the next one
        // starts a new round.
        if (!m_active->onTouchEvent(record))
            m_active = nullptr;
        return;
    }
    for (auto& g : m_gestures) {
        if (g->onTouchEvent(record)) {
            m_active = g.get();
            // Gestures ahead of the claiming one have already seen this record and perhaps earlier
            // ones, so their partial state is dropped.
            for (auto& other : m_gestures)
                if (other.get() != m_active)
                    other->onAbort();
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TpGestureInterpreter::~TpGestureInterpreter()
{
    // The ids are copied first because unregisterDevice takes the same mutex and erases from the
    // map.
    std::vector<unsigned> ids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& pair : m_interpreters)
            ids.push_back(pair.first);
    }
    for (unsigned id : ids)
        unregisterDevice(id);
}

unsigned TpGestureInterpreter::registerDevice(int tag)
{
    const unsigned id = s_nextDeviceId++;
    auto interpreter = std::make_unique<TpDeviceBoundGestureInterpreter>(m_view);
    interpreter->start();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under the lock that also covers the insertion, so a suspend from another thread
    // either is seen here or finds the new device in the map.
    if (m_suspended)
        interpreter->suspend();
    m_tags[id] = tag;
    m_interpreters[id] = std::move(interpreter);
    return id;
}

void TpGestureInterpreter::unregisterDevice(unsigned id)
{
    std::unique_ptr<TpDeviceBoundGestureInterpreter> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tags.erase(id);
        auto it = m_interpreters.find(id);
        if (it == m_interpreters.end())
            return;
        // Taken out of the map under the lock but stopped outside it, so waiting for this worker
        // does not hold up the records of other devices.
        gone = std::move(it->second);
        m_interpreters.erase(it);
    }
    gone->stop();
}

void TpGestureInterpreter::pushTouchData(unsigned id, const TouchData& record)
{
    // Held through the push, so the device's interpreter cannot be removed and destroyed
    // meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_interpreters.find(id);
    if (it != m_interpreters.end())
        it->second->push(record);
}

void TpGestureInterpreter::suspend()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suspended = true;
    for (auto& pair : m_interpreters)
        pair.second->suspend();
}

void TpGestureInterpreter::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suspended = false;
    for (auto& pair : m_interpreters)
        pair.second->resume();
}

std::size_t TpGestureInterpreter::deviceCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interpreters.size();
}

TpDeviceBoundGestureInterpreter* TpGestureInterpreter::interpreter(unsigned id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_interpreters.find(id);
    // The pointer is used after the lock is gone and is valid only until the device is
    // unregistered.
    return it == m_interpreters.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------

TpMultiTouchMgr& TpMultiTouchMgr::theOne()
{
    static TpMultiTouchMgr manager;
    return manager;
}

void TpMultiTouchMgr::sInstallDeviceMaker(DeviceMaker maker)
{
    // Null and already installed makers are ignored, so installing one twice still makes one
    // device.
    if (maker && std::find(deviceMakers().begin(), deviceMakers().end(), maker) == deviceMakers().end())
        deviceMakers().push_back(maker);
}

void TpMultiTouchMgr::sClearDeviceMakers() { deviceMakers().clear(); }

void TpMultiTouchMgr::connectDevices()
{
    // A maker may return null and is then skipped. Devices behind the first usable one stay in the
    // list without init.
    for (DeviceMaker maker : deviceMakers())
        if (TpTouchDevice* device = maker())
            m_devices.emplace_back(device);
    for (auto& device : m_devices)
        if (device->init())
            break;
}

void TpMultiTouchMgr::disconnectDevices()
{
    // Reaches every device, also those whose init failed or was not called, so uninit has to cope
    // with that.
    for (auto& device : m_devices)
        device->uninit();
    m_devices.clear();
}

TpGestureInterpreter* TpMultiTouchMgr::getGestureInterpreter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_interpreter)
        m_interpreter = std::make_unique<TpGestureInterpreter>();
    return m_interpreter.get();
}

void TpMultiTouchMgr::suspend()
{
    // Held during the call, so the interpreter is not being created by getGestureInterpreter at
    // the same time.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_interpreter)
        m_interpreter->suspend();
}

void TpMultiTouchMgr::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_interpreter)
        m_interpreter->resume();
}
