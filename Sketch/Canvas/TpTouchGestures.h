#pragma once
// Two-finger touch on the canvas, as state machines over finger records: the free transform
// (two fingers pan, zoom and, when canvas rotation is in force, turn the view) and the double
// tap (fits the canvas to the view). Records come one at a time from a device's interpreter
// (TpMultiTouch.h); reports go to the gesture notification centre, which carries them to the main
// thread. Each gesture object owns its states, so every device has its own; a gesture is driven
// by one thread at a time (its interpreter's worker, or the main thread under the interpreter's
// lock for onAbort).

#include <cstdint>
#include <memory>
#include <vector>

// One finger sample.
struct TouchData {
    std::int32_t fingerId = 0;
    std::int32_t phase = 0; // 0 down, 1 held or moved, 2 up
    float x = 0.0f, y = 0.0f;         // view pixels, y up
    float physX = 0.0f, physY = 0.0f; // the device's physical units (millimetres here)
    float width = -1.0f, height = -1.0f; // contact size in physical units; -1 when unknown
    bool confident = false;
    double timestamp = 0.0; // seconds on the device's monotonic clock

    static constexpr std::int32_t kDown = 0;
    static constexpr std::int32_t kMoved = 1;
    static constexpr std::int32_t kUp = 2;
};

// The free transform's arithmetic: from the view transform at the start and the two fingers'
// start positions, the transform that keeps the canvas under the fingers.
class TpFreeXformCalculator {
public:
    struct Transform {
        float offsetX = 0.0f, offsetY = 0.0f;
        float scale = 1.0f;
        float rotation = 0.0f; // degrees
        float pivotX = 0.0f, pivotY = 0.0f;
    };
    // Below this start distance (view pixels) the fingers give no ratio: nothing is updated.
    static constexpr float kSmallestStartDistance = 1.0f;

    void init(const Transform& transform, float x0, float y0, float x1, float y1, bool rotate);
    // The transform for the fingers now at (x0, y0) and (x1, y1); true when it differs enough
    // from the last one answered true for (2 pixels, 1 %, 1 degree).
    bool update(float x0, float y0, float x1, float y1);
    const Transform& get() const { return m_current; }

private:
    Transform m_initial, m_current, m_lastReported;
    float m_a0x = 0, m_a0y = 0, m_b0x = 0, m_b0y = 0;
    float m_d0 = 0.0f;
    bool m_rotate = false;
};

class TpGesture {
public:
    virtual ~TpGesture();
    // True: the gesture takes the record stream for itself.
    virtual bool onTouchEvent(const TouchData& record) = 0;
    // Back to the start, ending a running transform as cancelled.
    virtual void onAbort() = 0;
};

// What the free transform reads when it starts: the view transform (its pivot replaced by the
// view's centre), and whether the canvas may be turned. The default reads the current canvas
// controller and the canvas window (rotation allowed without a window).
class TpGestureView {
public:
    virtual ~TpGestureView();
    // False without a view to transform.
    virtual bool viewTransform(TpFreeXformCalculator::Transform& transform);
    virtual bool rotateCanvas();
    static TpGestureView& sDefault();
};

namespace tffxs {
class State;
class Context {
public:
    virtual ~Context();
    State* current = nullptr;
};
} // namespace tffxs

class TpTwoFingerFreeXformGes final : public TpGesture, public tffxs::Context {
public:
    explicit TpTwoFingerFreeXformGes(TpGestureView* view = nullptr);
    ~TpTwoFingerFreeXformGes() override;
    bool onTouchEvent(const TouchData& record) override;
    void onAbort() override;

    // 0 idle, 1 one finger resting, 2 two fingers, 3 two fingers with a running transform.
    int stateNumber() const;

    // The states, one set per gesture.
    struct States;
    States& states() { return *m_states; }
    TpGestureView& view() { return *m_view; }

private:
    std::unique_ptr<States> m_states;
    TpGestureView* m_view;
};

namespace tfdts {
class State;
class Context {
public:
    virtual ~Context();
    void changeState(State* state) { current = state; }
    State* current = nullptr;
};
} // namespace tfdts

class TpTwoFingerDblTapGes final : public TpGesture, public tfdts::Context {
public:
    TpTwoFingerDblTapGes();
    ~TpTwoFingerDblTapGes() override;
    // Never takes the stream.
    bool onTouchEvent(const TouchData& record) override;
    void onAbort() override;

    struct States;
    States& states() { return *m_states; }
    // 0 idle, 1 first taps down, 2 first taps lifted, 3 second taps down.
    int stateNumber() const;

private:
    std::unique_ptr<States> m_states;
};
