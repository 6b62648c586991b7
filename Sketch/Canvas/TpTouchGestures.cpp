/*
 * Works out pan, zoom and rotation from two fingers, and recognises a quick two-finger double tap.
 * In each gesture a current pointer names the state object that receives the next record, and the
 * handlers move that pointer themselves after filling in the state they enter. The free transform
 * goes from idle through one resting finger to two, and begins only once a finger has travelled
 * far enough; from then on TpFreeXformCalculator derives each transform from the start values, so
 * rounding errors do not pile up. The double tap passes through four timed states. No timer runs
 * here: a time limit is noticed only when the next record arrives.
 */
#include "TpTouchGestures.h"

#include "TpCanvasWindow.h"
#include "TpGestureNotificationCenter.h"
#include "TpPanZoomScale.h"
#include "TpZazevaDeroController.h"

#include "awLinearTolerance.h"
#include "awLinearVector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

float radians(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }

// v turned by phi radians (clockwise in a y-up frame); unchanged for a negligible angle.
void turn(float& vx, float& vy, float phi)
{
    if (std::fabs(phi) < awLinear::epsilonTolFlt)
        return;
    const float c = std::cos(phi), s = std::sin(phi);
    // Both components come from the old vx and vy, so neither may be written back before both are
    // known. As a check of the direction, (1, 0) turned by 90 degrees becomes (0, -1).
    const float x = vx * c + vy * s, y = vy * c - vx * s;
    vx = x;
    vy = y;
}

// May answer null, so callers test it; the state machines advance in the same way whether or not a
// report could be sent.
TpGestureNotificationCenter* centre() { return TpGestureNotificationCenter::theOne(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The calculator

void TpFreeXformCalculator::init(const Transform& transform, float x0, float y0, float x1, float y1, bool rotate)
{
    // The start counts as already reported, so the first update that answers true is one that has
    // moved past a threshold from here.
    m_initial = m_current = m_lastReported = transform;
    m_a0x = x0, m_a0y = y0, m_b0x = x1, m_b0y = y1;
    m_d0 = awLinear::distance(awLinear::Point2Flt(x0, y0), awLinear::Point2Flt(x1, y1));
    m_rotate = rotate;
}

// Computes from m_initial and the start positions, never from the previous result. A false answer
// has two meanings: the input or result was unusable and m_current is unchanged, or m_current did
// advance but by too little to report.
bool TpFreeXformCalculator::update(float x0, float y0, float x1, float y1)
{
    // Fingers that started on one point give no ratio (it would be infinite); start points or a
    // start distance that are not finite (a device's wild coordinates, a sum past the float
    // range) give none either.
    if (!(m_d0 >= kSmallestStartDistance) || !std::isfinite(m_d0) || !std::isfinite(m_a0x) || !std::isfinite(m_a0y) ||
        !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    const Transform& t = m_initial;
    float a = t.rotation;
    if (m_rotate) {
        const float theta = static_cast<float>(
            awLinear::angle(awLinear::Vector2Flt(m_b0x - m_a0x, m_b0y - m_a0y), awLinear::Vector2Flt(x1 - x0, y1 - y0)) *
            180.0 / kPi);
        // The finger angle is added to the rotation the view had at the start. For example, 350 +
        // 12 gives 362, wraps to 2 and then snaps to 0, while 178.5 snaps to 180; the 3 degree
        // window makes the straight positions easy to hit.
        a = theta + t.rotation;
        if (a > 360.0f)
            a -= 360.0f;
        if (std::fabs(a) < 3.0f || std::fabs(a - 360.0f) < 3.0f)
            a = 0.0f;
        else if (std::fabs(a - 180.0f) < 3.0f)
            a = 180.0f;
    }
    const float k = awLinear::distance(awLinear::Point2Flt(x0, y0), awLinear::Point2Flt(x1, y1)) / m_d0;
    float scale = t.scale * k;
    TpPanZoomScale::clampScale(scale);

    // The canvas point under the first finger at the start stays under it.
    float wx = -t.offsetX - t.pivotX, wy = -t.offsetY - t.pivotY;
    turn(wx, wy, radians(-t.rotation));
    const float cx = wx + t.pivotX, cy = wy + t.pivotY;
    // With no rotation, pivot or offset, fingers going from x = 100 and 200 to x = 100 and 300
    // give k = 2. Then v is 200 and q is 200 - 100 = 100, so the offset becomes 100 and the point
    // that the zoom carried to 200 is drawn under the finger at 100 again.
    float vx = cx + (m_a0x - cx) * k - t.pivotX, vy = cy + (m_a0y - cy) * k - t.pivotY;
    turn(vx, vy, radians(t.rotation - a));
    float qx = t.pivotX + vx - x0, qy = t.pivotY + vy - y0;
    turn(qx, qy, radians(a));
    const Transform next{t.offsetX + qx, t.offsetY + qy, scale, a, t.pivotX, t.pivotY};
    // Finite inputs may still overflow on the way (positions near the float range, a view far
    // out): such a result never reaches the canvas, and the last good transform stays current,
    // so the end of the gesture delivers that one.
    for (const float v : {next.offsetX, next.offsetY, next.scale, next.rotation, next.pivotX, next.pivotY})
        if (!std::isfinite(v))
            return false;
    // An accepted scale can become m_lastReported.scale, a divisor in the comparison below, so
    // zero is refused although it is finite.
    if (!(next.scale > 0.0f))
        return false;
    m_current = next;

    const Transform& last = m_lastReported;
    // Compared with the last reported transform, not the previous one, so slow movement adds up:
    // three steps of 0.8 pixels make 2.4 and the third is reported. Scale is judged relatively, so
    // going from 2.0 to 2.03 (1.5 %) counts.
    const bool changed = std::fabs(last.offsetX - m_current.offsetX) > 2.0f ||
                         std::fabs(last.offsetY - m_current.offsetY) > 2.0f ||
                         std::fabs(last.scale - scale) / last.scale > 0.01f || std::fabs(last.rotation - a) > 1.0f;
    if (changed)
        m_lastReported = m_current;
    return changed;
}

// ---------------------------------------------------------------------------------------------
// The view

TpGesture::~TpGesture() = default;
TpGestureView::~TpGestureView() = default;

bool TpGestureView::viewTransform(TpFreeXformCalculator::Transform& transform)
{
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (!canvas)
        return false;
    canvas->getXFormState(transform.scale, transform.rotation, transform.pivotX, transform.pivotY, transform.offsetX,
                          transform.offsetY);
    // Has to follow getXFormState, which is handed these same two pivot fields.
    transform.pivotX = static_cast<float>(canvas->widthInPixel()) * 0.5f;
    transform.pivotY = static_cast<float>(canvas->heightInPixel()) * 0.5f;
    return true;
}

bool TpGestureView::rotateCanvas()
{
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    return !window || window->rotateCanvasInForce();
}

TpGestureView& TpGestureView::sDefault()
{
    // Built on first use and shared by the gestures that were given no view of their own.
    static TpGestureView view;
    return view;
}

// ---------------------------------------------------------------------------------------------
// The free transform

namespace tffxs {

Context::~Context() = default;

// One step of the free transform. handle answers whether the gesture claims the record, and may
// point g.current at another state. reset does nothing in these three states, so the code that
// enters a state must set every field the state relies on.
class State {
public:
    virtual ~State() = default;
    virtual bool handle(TpTwoFingerFreeXformGes& g, const TouchData& r) = 0;
    virtual void reset() {}
    virtual void abort(TpTwoFingerFreeXformGes& g);
};

class IdleState final : public State {
public:
    bool handle(TpTwoFingerFreeXformGes& g, const TouchData& r) override;
};

class OneFingerHoldState final : public State {
public:
    bool handle(TpTwoFingerFreeXformGes& g, const TouchData& r) override;
    TouchData held;
};

class TwoFingersHoldState final : public State {
public:
    bool handle(TpTwoFingerFreeXformGes& g, const TouchData& r) override;
    void abort(TpTwoFingerFreeXformGes& g) override;
    void startTest(TpTwoFingerFreeXformGes& g, const TouchData& r);
    // Expects a record of one of the two fingers: any id other than cur0's is written to cur1.
    void store(const TouchData& r) { (r.fingerId == cur0.fingerId ? cur0 : cur1) = r; }

    TouchData first0, first1, cur0, cur1;
    TpFreeXformCalculator calculator;
    bool started = false;
    bool spread = false;
};

} // namespace tffxs

struct TpTwoFingerFreeXformGes::States {
    tffxs::IdleState idle;
    tffxs::OneFingerHoldState one;
    tffxs::TwoFingersHoldState two;
};

namespace tffxs {

// Enough for the idle and one-finger states, which have announced nothing that would need an end
// report.
void State::abort(TpTwoFingerFreeXformGes& g) { g.current = &g.states().idle; }

bool IdleState::handle(TpTwoFingerFreeXformGes& g, const TouchData& r)
{
    // A confident move is accepted as well as a down, so a contact that only becomes confident
    // after landing can still be the first finger.
    if (!r.confident || r.phase == TouchData::kUp)
        return false;
    OneFingerHoldState& one = g.states().one;
    one.reset();
    one.held = r;
    g.current = &one;
    return false;
}

bool OneFingerHoldState::handle(TpTwoFingerFreeXformGes& g, const TouchData& r)
{
    if (r.fingerId == held.fingerId) {
        // The held position follows the finger, so the gap to a second finger is measured from
        // where the first one is now. A repeated confident down changes nothing; a lift or a loss
        // of confidence returns to idle.
        if (r.confident && r.phase == TouchData::kMoved)
            held = r;
        else if (!(r.confident && r.phase == TouchData::kDown))
            g.current = &g.states().idle;
        return false;
    }
    if (!r.confident || r.phase == TouchData::kUp)
        return false;
    const float dx = r.x - held.x, dy = r.y - held.y;
    // Fingers closer than 25 view pixels are one contact as far as the transform is concerned.
    if (!(dx * dx + dy * dy >= 625.0f))
        return false;
    TwoFingersHoldState& two = g.states().two;
    two.reset();
    two.started = false;
    two.first0 = two.cur0 = held;
    two.first1 = two.cur1 = r;
    // Decided once, on entry, in physical units and for each axis separately: 20 by 20 is not
    // spread, 26 by 0 is. Without spread the pair never starts a transform, however far it moves
    // later; a finger has to lift and join again.
    two.spread = std::fabs(two.first0.physX - two.first1.physX) > 25.0f ||
                 std::fabs(two.first0.physY - two.first1.physY) > 25.0f;
    g.current = &two;
    return false;
}

// Starts the transform once the finger of this record is more than 8 physical units from its first
// position on either axis. When there is no view to transform, nothing is announced and the next
// record tries again.
void TwoFingersHoldState::startTest(TpTwoFingerFreeXformGes& g, const TouchData& r)
{
    if (!spread)
        return;
    store(r);
    const TouchData& f = r.fingerId == first0.fingerId ? first0 : first1;
    if (!(std::fabs(r.physX - f.physX) > 8.0f || std::fabs(r.physY - f.physY) > 8.0f))
        return;
    TpFreeXformCalculator::Transform view;
    if (!g.view().viewTransform(view))
        return;
    if (TpGestureNotificationCenter* c = centre())
        c->notifyFreeXformBegin();
    started = true;
    // Starts from the current positions, not first0 and first1, so the distance used up by the
    // test does not make the view jump.
    calculator.init(view, cur0.x, cur0.y, cur1.x, cur1.y, g.view().rotateCanvas());
}

// Confidence is not looked at here, unlike in the other two states: once two fingers are down,
// only a lift or an abort ends the pair.
bool TwoFingersHoldState::handle(TpTwoFingerFreeXformGes& g, const TouchData& r)
{
    if (r.fingerId != cur0.fingerId && r.fingerId != cur1.fingerId)
        return true; // a third finger is swallowed
    if (r.phase == TouchData::kUp) {
        // Copied before the state changes, because the finger that stays becomes the held one. A
        // new second finger can then form a pair again without both having to lift.
        const TouchData remaining = r.fingerId == cur0.fingerId ? cur1 : cur0;
        if (started) {
            started = false;
            if (TpGestureNotificationCenter* c = centre())
                c->notifyFreeXformEnd(false);
        }
        OneFingerHoldState& one = g.states().one;
        one.reset();
        one.held = remaining;
        g.current = &one;
        return false;
    }
    if (!started) {
        startTest(g, r);
        // Until the transform runs, the pair's records are not claimed. The record that starts it
        // falls through and is claimed like those after it.
        if (!started)
            return false;
    }
    if (r.phase == TouchData::kMoved) {
        store(r);
        if (calculator.update(cur0.x, cur0.y, cur1.x, cur1.y))
            if (TpGestureNotificationCenter* c = centre())
                c->notifyFreeXformUpdate(calculator.get());
    }
    return true;
}

void TwoFingersHoldState::abort(TpTwoFingerFreeXformGes& g)
{
    // Only a begin that was announced gets a cancelled end; clearing started first ensures it is
    // sent once.
    if (started) {
        started = false;
        if (TpGestureNotificationCenter* c = centre())
            c->notifyFreeXformEnd(true);
    }
    State::abort(g);
}

} // namespace tffxs

// The view is kept as a bare pointer, so one passed in must outlive the gesture.
TpTwoFingerFreeXformGes::TpTwoFingerFreeXformGes(TpGestureView* view)
    : m_states(std::make_unique<States>()), m_view(view ? view : &TpGestureView::sDefault())
{
    current = &m_states->idle;
}

// Defined here because States is complete only in this file, and unique_ptr needs the complete
// type to delete it.
TpTwoFingerFreeXformGes::~TpTwoFingerFreeXformGes() = default;

bool TpTwoFingerFreeXformGes::onTouchEvent(const TouchData& record) { return current->handle(*this, record); }

void TpTwoFingerFreeXformGes::onAbort() { current->abort(*this); }

int TpTwoFingerFreeXformGes::stateNumber() const
{
    if (current == &m_states->one)
        return 1;
    if (current == &m_states->two)
        return m_states->two.started ? 3 : 2;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The double tap

namespace tfdts {

Context::~Context() = default;

// One step of the double tap. touches holds the fingers the step still follows, and allowed is how
// many seconds it may last, counted from startTime.
class State {
public:
    State(double allowed) : allowed(allowed) {}
    virtual ~State() = default;
    virtual void handle(TpTwoFingerDblTapGes& g, const TouchData& r) = 0;
    void reset()
    {
        touches.clear();
        // A negative time marks that nothing has begun; StateIdle tests for it, so real timestamps
        // must not be negative.
        startTime = -1.0;
    }
    bool holds(std::int32_t finger) const
    {
        return std::any_of(touches.begin(), touches.end(), [finger](const TouchData& t) { return t.fingerId == finger; });
    }
    // 0 all lifted in place, 1 waiting, 2 failed (the up-waiting states).
    int waitForUp(const TouchData& r);

    std::vector<TouchData> touches;
    double startTime = -1.0;
    const double allowed;
};

// Idle and Up1 wait for two downs (0.15 s), Down1 and Down2 for their lifts (0.12 s).
class StateIdle final : public State {
public:
    StateIdle() : State(0.15) {}
    void handle(TpTwoFingerDblTapGes& g, const TouchData& r) override;
};
class StateDown1 final : public State {
public:
    StateDown1() : State(0.12) {}
    void handle(TpTwoFingerDblTapGes& g, const TouchData& r) override;
};
class StateUp1 final : public State {
public:
    StateUp1() : State(0.15) {}
    void handle(TpTwoFingerDblTapGes& g, const TouchData& r) override;
};
class StateDown2 final : public State {
public:
    StateDown2() : State(0.12) {}
    void handle(TpTwoFingerDblTapGes& g, const TouchData& r) override;
};

} // namespace tfdts

struct TpTwoFingerDblTapGes::States {
    tfdts::StateIdle idle;
    tfdts::StateDown1 down1;
    tfdts::StateUp1 up1;
    tfdts::StateDown2 down2;
};

namespace tfdts {

namespace {
// Enters s with its own fingers and clock. s is reset before touches is read, so touches must not
// be a reference to the vector of s itself. Example of the clocks: downs at 0.00 and 0.05 start
// Down1 at 0.05; lifts at 0.12 and 0.14 start Up1 at 0.14; downs at 0.22 and 0.26 start Down2 at
// 0.26, which leaves until about 0.38 for the last lifts.
void goTo(TpTwoFingerDblTapGes& g, State& s, const std::vector<TouchData>& touches, double time)
{
    s.reset();
    s.touches = touches;
    s.startTime = time;
    g.changeState(&s);
}
void goIdle(TpTwoFingerDblTapGes& g)
{
    // Idle still holds the finger pair and start time it handed to Down1; without this reset the
    // next tap would be timed against that old start.
    g.states().idle.reset();
    g.changeState(&g.states().idle);
}
} // namespace

int State::waitForUp(const TouchData& r)
{
    if (r.timestamp - startTime > allowed)
        return 2;
    auto it = std::find_if(touches.begin(), touches.end(), [&r](const TouchData& t) { return t.fingerId == r.fingerId; });
    // A finger that is not awaited, such as a third one, spoils the tap.
    if (it == touches.end())
        return 2;
    if (r.phase != TouchData::kUp)
        return 1;
    const TouchData& s = *it;
    if (s.width > 0.0f && s.height > 0.0f &&
        (std::fabs(r.x - s.x) > s.width * 0.5f || std::fabs(r.y - s.y) > s.height * 0.5f))
        return 2; // the finger slid
    touches.erase(it);
    return touches.empty() ? 0 : 1;
}

void StateIdle::handle(TpTwoFingerDblTapGes& g, const TouchData& r)
{
    if (startTime < 0.0) {
        if (r.phase == TouchData::kDown) {
            touches.push_back(r);
            startTime = r.timestamp;
        } else {
            reset();
        }
        return;
    }
    // The record that arrives too late is used up by the reset and does not itself begin a new
    // tap.
    if (r.timestamp - startTime > allowed) {
        reset();
        return;
    }
    if (holds(r.fingerId))
        return;
    if (r.phase != TouchData::kDown) {
        reset();
        return;
    }
    touches.push_back(r);
    if (touches.size() == 2)
        goTo(g, g.states().down1, std::vector<TouchData>(touches), r.timestamp);
}

void StateDown1::handle(TpTwoFingerDblTapGes& g, const TouchData& r)
{
    switch (waitForUp(r)) {
    case 2:
        goIdle(g);
        return;
    case 0:
        // Up1 starts with no fingers, so the second tap is not compared with the first: its finger
        // ids and its place may differ.
        goTo(g, g.states().up1, {}, r.timestamp);
        return;
    default:
        return;
    }
}

void StateUp1::handle(TpTwoFingerDblTapGes& g, const TouchData& r)
{
    // The limit covers both downs together, counted from the last lift of the first tap.
    if (r.timestamp - startTime > allowed || (!holds(r.fingerId) && r.phase != TouchData::kDown)) {
        goIdle(g);
        return;
    }
    if (holds(r.fingerId))
        return;
    touches.push_back(r);
    if (touches.size() == 2)
        goTo(g, g.states().down2, std::vector<TouchData>(touches), r.timestamp);
}

void StateDown2::handle(TpTwoFingerDblTapGes& g, const TouchData& r)
{
    switch (waitForUp(r)) {
    case 1:
        return;
    case 0:
        // The only report of this gesture, sent when the last finger of the second tap lifts in
        // time.
        if (TpGestureNotificationCenter* c = centre())
            c->notifyDoubleTap();
        goIdle(g);
        return;
    default:
        goIdle(g);
        return;
    }
}

} // namespace tfdts

TpTwoFingerDblTapGes::TpTwoFingerDblTapGes() : m_states(std::make_unique<States>()) { current = &m_states->idle; }

TpTwoFingerDblTapGes::~TpTwoFingerDblTapGes() = default;

bool TpTwoFingerDblTapGes::onTouchEvent(const TouchData& record)
{
    current->handle(*this, record);
    return false;
}

// Works from any state; nothing is announced before the tap is complete, so there is nothing to
// cancel.
void TpTwoFingerDblTapGes::onAbort() { tfdts::goIdle(*this); }

int TpTwoFingerDblTapGes::stateNumber() const
{
    if (current == &m_states->down1)
        return 1;
    if (current == &m_states->up1)
        return 2;
    if (current == &m_states->down2)
        return 3;
    return 0;
}
