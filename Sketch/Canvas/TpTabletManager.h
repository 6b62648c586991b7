#pragma once
// The pen state the canvas reads from the tablet: whether a tablet pointer is in proximity ("in
// use"), whether it is the eraser end, and the pen pressure (0 to 1) after the pen-pressure
// filter. It is the one place where raw tablet pressure (0 to 65535 at full pressure) becomes the
// pressure of a pen sample. The platform layer (TpQtTabletManager) feeds it tablet events; the
// canvas view listens to the two signals. One instance, made by startup() and dropped by
// shutdown(); every static call is harmless without one. Main thread only.

#include "awRTBSignal.h"

#include <cstdint>
#include <memory>

class TpressureFilter;

class TpTabletManager {
public:
    ~TpTabletManager();

    // Makes the instance (once) with the pressure range of the current multiplier.
    static void startup();
    static void shutdown();
    static TpTabletManager* instance();

    // The instance's state; without one: not eraser, not in use, pressure 1.
    static bool isPointerEraser();
    static bool isPointerInUse();
    static float pressure();
    // The pressure a pen sample gets for a raw tablet pressure: through the filter, or raw / 65535
    // without an instance.
    static float filteredPressureOf(int raw);
    // Rebuilds the filter for the preference "Pen Pressure Multiplier" m (default 1): full
    // pressure at 65535 / m raw (TpressureFilter::sRangeUpper, which also holds m = 0 and tiny
    // multipliers in range).
    static void resetPressureRange();

    // A pen sample: stores the filtered pressure and emits pressureChangedSignal when it differs
    // from the last (a NaN counts as different).
    void handlePointer(int raw);
    // Entering or leaving proximity: emits pointerChangedSignal once when the in-use or the eraser
    // state changed. Leaving always clears the eraser state.
    void handleProximity(bool entering, bool eraser);
    float filteredPressure(int raw);

    std::int32_t rangeUpper() const { return m_rangeUpper; }

    awRTB::SignalVoid pointerChangedSignal;
    awRTB::SignalVoid pressureChangedSignal;

private:
    TpTabletManager();
    void rebuildFilter();

    bool m_pointerIsEraser = false;
    bool m_pointerIsInUse = false;
    float m_scaledPressure = 1.0f;
    std::int32_t m_rangeUpper = 65535;
    std::unique_ptr<TpressureFilter> m_filter;
};
