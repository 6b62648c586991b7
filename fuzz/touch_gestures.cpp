// Finger records made of any bytes (any ids, phases, NaN or huge positions, time going back)
// through the confidence checker and both gestures on one thread, the free transform reading a
// fixed view: nothing that is not a finite number may reach the canvas.

#include "TpGestureNotificationCenter.h"
#include "TpMultiTouch.h"
#include "TpTouchGestures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FiniteOnlyCentre final : public TpGestureNotificationCenter {
protected:
    void onFreeXformBegin() override {}
    void onFreeXformUpdate(const Transform& t) override
    {
        for (float v : {t.offsetX, t.offsetY, t.scale, t.rotation, t.pivotX, t.pivotY})
            if (!std::isfinite(v))
                __builtin_trap();
        if (!(t.scale > 0.0f))
            __builtin_trap();
    }
    void onFreeXformEnd() override {}
    void onDoubleTap() override {}
};

class FuzzView final : public TpGestureView {
public:
    bool viewTransform(TpFreeXformCalculator::Transform& t) override
    {
        t = TpFreeXformCalculator::Transform{};
        t.scale = 1.5f;
        t.rotation = 30.0f;
        t.pivotX = 400.0f;
        t.pivotY = 300.0f;
        return true;
    }
    bool rotateCanvas() override { return true; }
};

template <class T>
T take(const std::uint8_t*& p, const std::uint8_t* end)
{
    T value{};
    if (static_cast<std::size_t>(end - p) >= sizeof(T)) {
        std::memcpy(&value, p, sizeof(T));
        p += sizeof(T);
    } else {
        p = end;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool installed = false;
    if (!installed) {
        TpGestureNotificationCenter::sInstallMaker([]() -> TpGestureNotificationCenter* { return new FiniteOnlyCentre(); });
        installed = true;
    }
    FuzzView view;
    TpTouchDevice::_ConfidenceChecker checker;
    TpTwoFingerDblTapGes tap;
    TpTwoFingerFreeXformGes transform(&view);
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    while (p < end) {
        TouchData r;
        r.fingerId = take<std::uint8_t>(p, end) % 4;
        r.phase = take<std::uint8_t>(p, end) % 4; // 3: a phase no device sends
        r.x = take<float>(p, end);
        r.y = take<float>(p, end);
        r.physX = take<float>(p, end);
        r.physY = take<float>(p, end);
        r.width = take<float>(p, end);
        r.height = take<float>(p, end);
        r.timestamp = take<float>(p, end);
        r.confident = true;
        r.confident = checker.check(r);
        (void)tap.onTouchEvent(r);
        (void)transform.onTouchEvent(r);
    }
    transform.onAbort();
    tap.onAbort();
    return 0;
}
