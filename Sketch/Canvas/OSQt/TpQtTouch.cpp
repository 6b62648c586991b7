/*
 * Turns touch screen events into finger records for the gesture interpreter and carries the
 * recognised gestures back to the canvas controller. handleTouchEvent registers a pointing device
 * when it first sees it and then pushes one record per finger. The notification centre's methods
 * queue their work on the application's thread, and each queued call looks up the current
 * controller only when it runs, as the canvas may have changed by then.
 */
#include "TpQtTouch.h"

#include "TpZazevaDeroController.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QScreen>
#include <QTouchEvent>
#include <QWidget>

#include <chrono>
#include <functional>

namespace {

TpQtTouchDevice* s_current = nullptr;
TpQtTouchDevice::Clock s_clock = nullptr;

double now()
{
    if (s_clock)
        return s_clock();
    using namespace std::chrono;
    // A steady clock never steps back, so setting the system time can't upset the intervals
    // between records.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The call on the main thread, queued behind what is already there.
void onMainThread(std::function<void()> call)
{
    // Without an application object there is no event loop to queue on, and the call is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace

TpQtTouchDevice* TpQtTouchDevice::sCurrent() { return s_current; }

TpTouchDevice* TpQtTouchDevice::sMake() { return new TpQtTouchDevice(); }

void TpQtTouchDevice::sSetClock(Clock clock) { s_clock = clock; }

TpQtTouchDevice::~TpQtTouchDevice()
{
    // After uninit s_current is already null, so the destructor doesn't go to the manager again.
    if (s_current == this)
        uninit();
}

bool TpQtTouchDevice::init()
{
    s_current = this;
    return true;
}

void TpQtTouchDevice::uninit()
{
    TpGestureInterpreter* interpreter = TpMultiTouchMgr::theOne().getGestureInterpreter();
    // The ids are given back before the map is cleared, since the map is where this device keeps
    // them.
    for (auto& pair : m_devices)
        interpreter->unregisterDevice(pair.second.id);
    m_devices.clear();
    if (s_current == this)
        s_current = nullptr;
}

bool TpQtTouchDevice::handleTouchEvent(QTouchEvent* event, QWidget* view)
{
    const QPointingDevice* pointing = event->pointingDevice();
    if (!pointing || pointing->type() != QInputDevice::DeviceType::TouchScreen || !view)
        return false;
    TpGestureInterpreter* interpreter = TpMultiTouchMgr::theOne().getGestureInterpreter();
    const long long key = pointing->systemId();
    auto found = m_devices.find(key);
    // Later events find the same entry, so a device keeps its id and its checker's state from one
    // event to the next.
    if (found == m_devices.end())
        found = m_devices.emplace(key, Device{interpreter->registerDevice(0), {}}).first;
    Device& device = found->second;

    if (event->type() == QEvent::TouchCancel) {
        // The system took the touches: the gestures start again.
        if (TpDeviceBoundGestureInterpreter* bound = interpreter->interpreter(device.id)) {
            bound->suspend();
            // While the whole interpreter is suspended, this device's part stays suspended too
            // instead of waking on its own.
            if (!interpreter->isSuspended())
                bound->resume();
        }
        return true;
    }
    const qreal ratio = view->devicePixelRatioF();
    const QScreen* screen = view->screen();
    // A screen that reports no physical resolution counts as 96 dpi: 25.4 / 96 is about 0.265 mm
    // per logical pixel, so 100 pixels are about 26.5 mm.
    const qreal dpi = screen && screen->physicalDotsPerInch() > 0.0 ? screen->physicalDotsPerInch() : 96.0;
    const qreal mm = 25.4 / dpi;
    // Read once, so all fingers of one event carry the same time.
    const double time = now();
    for (const QEventPoint& point : event->points()) {
        TouchData r;
        r.fingerId = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed:
            r.phase = TouchData::kDown;
            break;
        case QEventPoint::Released:
            r.phase = TouchData::kUp;
            break;
        // A finger that rests while another moves is sent as moved too.
        default:
            r.phase = TouchData::kMoved;
            break;
        }
        const QPointF p = point.position();
        r.x = static_cast<float>(p.x() * ratio);
        // Qt's y runs down, the canvas's up: in a view 600 high at ratio 2, a finger at y = 100
        // gives (600 - 100) * 2 = 1000.
        r.y = static_cast<float>((view->height() - p.y()) * ratio);
        // Only distances are read: the view's own position serves as well as the screen's.
        r.physX = static_cast<float>(p.x() * mm);
        r.physY = static_cast<float>(p.y() * mm);
        const QSizeF contact = point.ellipseDiameters();
        // Without a contact size from the screen, the record keeps TouchData's own width and
        // height.
        if (contact.width() > 0.0 && contact.height() > 0.0) {
            r.width = static_cast<float>(contact.width() * mm);
            r.height = static_cast<float>(contact.height() * mm);
        }
        r.timestamp = time;
        r.confident = true;
        // The checker sees the finished record, marked confident until its verdict replaces that,
        // so this has to follow the other fields.
        r.confident = device.checker.check(r);
        interpreter->pushTouchData(device.id, r);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void TpQtGestureNotificationCenter::sInstall()
{
    TpGestureNotificationCenter::sInstallMaker([]() -> TpGestureNotificationCenter* { return new TpQtGestureNotificationCenter(); });
    TpMultiTouchMgr::sInstallDeviceMaker(&TpQtTouchDevice::sMake);
}

void TpQtGestureNotificationCenter::onFreeXformBegin()
{
    onMainThread([] {
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
            canvas->onFreeTransformStart();
    });
}

void TpQtGestureNotificationCenter::onFreeXformUpdate(const Transform& t)
{
    // The transform is captured by value, because the caller's object may be gone when the queued
    // call runs.
    onMainThread([t] {
        // A transform after its end (or without a canvas) changes nothing.
        TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
        if (canvas && canvas->isFreeTransformActive())
            canvas->onFreeTransform(t.scale, t.offsetX, t.offsetY, t.rotation, t.pivotX, t.pivotY);
    });
}

void TpQtGestureNotificationCenter::onFreeXformEnd()
{
    onMainThread([] {
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
            canvas->onFreeTransformEnd(true);
    });
}

void TpQtGestureNotificationCenter::onDoubleTap()
{
    onMainThread([] {
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
            canvas->onFitToView();
    });
}
