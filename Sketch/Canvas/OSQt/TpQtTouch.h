#pragma once
// Touch screens on the canvas: the touch device over Qt's touch events and the delivery of the
// gestures' reports to the main thread. A QPointingDevice registers with the gesture interpreter
// at its first event (by its system id) and unregisters at uninit; its fingers become records in
// view pixels (y up) and millimetres (by the screen's physical resolution), judged by a
// confidence checker per device. Touchpads send no finger records (their pinches are native
// gestures, which the canvas view handles itself). Main thread.

#include "TpGestureNotificationCenter.h"
#include "TpMultiTouch.h"

#include <map>

class QTouchEvent;
class QWidget;

class TpQtTouchDevice final : public TpTouchDevice {
public:
    using Clock = double (*)();
    // The device the manager made and initialised; null before connectDevices and after
    // disconnectDevices.
    static TpQtTouchDevice* sCurrent();
    // The maker for TpMultiTouchMgr::sInstallDeviceMaker.
    static TpTouchDevice* sMake();
    // Seconds on a monotonic clock; replaceable for tests (null: the steady clock).
    static void sSetClock(Clock clock);

    ~TpQtTouchDevice() override;
    bool init() override;
    void uninit() override;

    // A touch event over view (a touch screen's); true when it was taken.
    bool handleTouchEvent(QTouchEvent* event, QWidget* view);
    std::size_t knownDevices() const { return m_devices.size(); }

private:
    struct Device {
        unsigned id = 0;
        _ConfidenceChecker checker;
    };
    std::map<long long, Device> m_devices;
};

class TpQtGestureNotificationCenter final : public TpGestureNotificationCenter {
public:
    // Installs the centre's maker and the device's, the application's connect and disconnect.
    static void sInstall();

protected:
    void onFreeXformBegin() override;
    void onFreeXformUpdate(const Transform& transform) override;
    void onFreeXformEnd() override;
    void onDoubleTap() override;
};
