// The touch gestures with records handed straight in: the confidence checker, the free
// transform's states and arithmetic, the double tap, and the notification centre's order.

#include "TpGestureNotificationCenter.h"
#include "TpMultiTouch.h"
#include "TpTouchGestures.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <string>
#include <vector>

namespace touchtest {

// The deliveries as a log (any thread).
class LoggingCentre final : public TpGestureNotificationCenter {
public:
    // Set by sMake() alone, so it names the newest centre made; centre() calls theOne() first so
    // that there is one.
    static inline LoggingCentre* s_last = nullptr;
    static TpGestureNotificationCenter* sMake() { return s_last = new LoggingCentre(); }
    // Returns a copy taken under the lock, since the notification thread may append while the test
    // compares.
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> lock(m);
        return m_log;
    }
    std::vector<Transform> updates()
    {
        std::lock_guard<std::mutex> lock(m);
        return m_updates;
    }

protected:
    void onFreeXformBegin() override { add("begin"); }
    // Log and transform are stored under one lock, so a reader cannot find an "update" entry
    // without its transform.
    void onFreeXformUpdate(const Transform& t) override
    {
        std::lock_guard<std::mutex> lock(m);
        m_log.push_back("update");
        m_updates.push_back(t);
    }
    void onFreeXformEnd() override { add("end"); }
    void onDoubleTap() override { add("double tap"); }

private:
    void add(const char* what)
    {
        std::lock_guard<std::mutex> lock(m);
        m_log.emplace_back(what);
    }
    std::mutex m;
    std::vector<std::string> m_log;
    std::vector<Transform> m_updates;
};

// An identity view of 800 x 600, canvas rotation allowed.
class FixedView final : public TpGestureView {
public:
    // The pivot is overwritten with the middle of the view, 800 / 2 and 600 / 2, whatever the test
    // put into view; the other members pass through.
    bool viewTransform(TpFreeXformCalculator::Transform& t) override
    {
        t = view;
        t.pivotX = 400.0f;
        t.pivotY = 300.0f;
        return true;
    }
    bool rotateCanvas() override { return rotate; }
    TpFreeXformCalculator::Transform view;
    bool rotate = true;
};

// Phases as the tests use them: 0 is down, 1 is a move, 2 is up. A negative px or py means not
// given, so x = 100 becomes 25 physical units, and a negative physical position cannot be asked
// for.
inline TouchData rec(int finger, int phase, float x, float y, bool confident = true, double t = 0.0, float px = -1,
                     float py = -1)
{
    TouchData r;
    r.fingerId = finger;
    r.phase = phase;
    r.x = x;
    r.y = y;
    // Physical units: a millimetre per 4 view pixels unless given.
    r.physX = px >= 0 ? px : x / 4.0f;
    r.physY = py >= 0 ? py : y / 4.0f;
    r.confident = confident;
    r.timestamp = t;
    return r;
}

class TouchFixture : public ::testing::Test {
protected:
    // The maker has to be in place before the first theOne() of the test, which is what builds the
    // centre.
    void SetUp() override { TpGestureNotificationCenter::sInstallMaker(&LoggingCentre::sMake); }
    void TearDown() override
    {
        // The centre goes before its maker, so the next test starts with an empty log and a centre
        // of its own.
        TpGestureNotificationCenter::sDestroy();
        TpGestureNotificationCenter::sInstallMaker(nullptr);
    }
    LoggingCentre& centre()
    {
        TpGestureNotificationCenter::theOne();
        return *LoggingCentre::s_last;
    }
};

// The counters are static and add up over all instances. Nothing sets them back, so a second test
// that uses this device must compare differences or reset them.
struct CountingDevice : TpTouchDevice {
    static inline int inits = 0, uninits = 0;
    bool usable;
    explicit CountingDevice(bool u) : usable(u) {}
    // The comma counts the call first and then answers with usable, so a refused init is counted
    // as well.
    bool init() override { return ++inits, usable; }
    void uninit() override { ++uninits; }
};

} // namespace touchtest

using namespace touchtest;

TEST(TpConfidenceChecker, RestLengthSizeAndJumps)
{
    // Only the answer to the last record is compared. In the jump case the contact is 90 ms old,
    // but it moves 6 units every 30 ms and so has no 40 ms at rest.
    const struct {
        const char* what;
        std::vector<TouchData> records;
        bool lastAnswer;
    } cases[] = {
        {"down and up within 40 ms", {rec(1, 0, 0, 0, true, 0.00), rec(1, 2, 0, 0, true, 0.03)}, false},
        {"40 ms at rest", {rec(1, 0, 0, 0, true, 0.00), rec(1, 1, 0, 0, true, 0.05)}, true},
        {"at rest, the device unsure", {rec(1, 0, 0, 0, true, 0.00), rec(1, 1, 0, 0, false, 0.05)}, false},
        {"confirmed, then up", {rec(1, 0, 0, 0, true, 0.00), rec(1, 1, 0, 0, true, 0.05), rec(1, 2, 0, 0, true, 0.06)}, true},
        {"jumps over 5 units every 40 ms",
         {rec(1, 0, 0, 0, true, 0.00, 0, 0), rec(1, 1, 0, 0, true, 0.03, 6, 0), rec(1, 1, 0, 0, true, 0.06, 12, 0),
          rec(1, 1, 0, 0, true, 0.09, 18, 0)},
         false},
        {"a move without a down", {rec(1, 1, 0, 0, true, 0.5)}, false},
    };
    for (const auto& c : cases) {
        // The checker remembers contacts between records, so each case needs a fresh one;
        // otherwise finger 1 would carry its history over.
        TpTouchDevice::_ConfidenceChecker checker;
        bool answer = false;
        for (const TouchData& r : c.records)
            answer = checker.check(r);
        EXPECT_EQ(answer, c.lastAnswer) << c.what;
    }
    // A contact 4 units wide is never confident.
    TpTouchDevice::_ConfidenceChecker checker;
    // Held for a whole second without moving and with the device confident, so that the size alone
    // can be the reason for the refusal.
    TouchData down = rec(1, 0, 0, 0, true, 0.0), held = rec(1, 1, 0, 0, true, 1.0);
    down.width = held.width = 4.0f;
    down.height = held.height = 9.0f;
    EXPECT_FALSE(checker.check(down));
    EXPECT_FALSE(checker.check(held));
}

TEST(TpFreeXformCalculator, SpreadTurnAndClamp)
{
    TpFreeXformCalculator calc;
    TpFreeXformCalculator::Transform identity;
    identity.pivotX = 400;
    identity.pivotY = 300;
    // The fingers start 100 apart and end 200 apart, which gives the scale 2. Their midpoint stays
    // at (150, 100), so no pan of the midpoint enters the offsets.
    calc.init(identity, 100, 100, 200, 100, true);
    ASSERT_TRUE(calc.update(50, 100, 250, 100));
    EXPECT_FLOAT_EQ(calc.get().scale, 2.0f);
    EXPECT_NEAR(calc.get().offsetX, 150.0f, 1e-3);
    EXPECT_NEAR(calc.get().offsetY, 100.0f, 1e-3);

    // Total angles: 2 and 358 snap to 0, 178 to 180, 3 stays.
    const struct {
        float degrees;
        float expected;
    } turns[] = {{2, 0}, {358, 0}, {178, 180}, {3, 3}, {90, 90}};
    for (const auto& t : turns) {
        // Each turn starts again from the identity. The second finger moves on a circle of radius
        // 100 about the first, so the distance and with it the scale stay, and only the angle
        // changes.
        calc.init(identity, 0, 0, 100, 0, true);
        const float r = t.degrees * 3.14159265f / 180.0f;
        (void)calc.update(0, 0, 100 * std::cos(r), 100 * std::sin(r));
        // The transform is read whatever update() answered, because a turn that snaps back to 0
        // may count as no change.
        EXPECT_NEAR(calc.get().rotation, t.expected, 1e-3) << t.degrees;
    }
    // Without rotation the view's angle stays.
    TpFreeXformCalculator::Transform turned = identity;
    turned.rotation = 30;
    // The last argument forbids rotation: the fingers turn by 90 degrees and the view keeps its
    // 30.
    calc.init(turned, 0, 0, 100, 0, false);
    (void)calc.update(0, 0, 0, 100);
    EXPECT_FLOAT_EQ(calc.get().rotation, 30.0f);

    // Threefold at scale 20: the scale stops at 30.
    TpFreeXformCalculator::Transform near = identity;
    near.scale = 20;
    calc.init(near, 0, 0, 100, 0, true);
    // 20 * 300 / 100 would be 60. The clamped step still counts as a change, so update() answers
    // true.
    ASSERT_TRUE(calc.update(0, 0, 300, 0));
    EXPECT_FLOAT_EQ(calc.get().scale, 30.0f);

    // Jitter within 2 px, 1 % and 1 degree reports nothing.
    calc.init(identity, 100, 100, 300, 100, true);
    // The midpoint goes from (200, 100) to (201.5, 101), the distance from 200 to 201, which is
    // 0.5 %, and the angle stays 0.
    EXPECT_FALSE(calc.update(101, 101, 302, 101));

    // Both fingers on one point: no update, nothing infinite.
    calc.init(identity, 100, 100, 100, 100, true);
    // A start distance of 0 leaves nothing to divide by, so the update is refused even though the
    // fingers are well apart by now.
    EXPECT_FALSE(calc.update(100, 100, 200, 200));
    EXPECT_TRUE(std::isfinite(calc.get().offsetX));
}

TEST(TpFreeXformCalculator, WildPositionsNeverGiveATransformThatIsNotFinite)
{
    // kHuge is itself a valid float, but the difference between kHuge and -kHuge is 6e38 and
    // overflows to infinity.
    constexpr float kHuge = 3e38f, kInf = std::numeric_limits<float>::infinity(),
                    kNaN = std::numeric_limits<float>::quiet_NaN();
    TpFreeXformCalculator::Transform view;
    // A scale other than 1 and an angle other than 0 keep the scaling and rotation terms from
    // dropping out of the arithmetic.
    view.scale = 1.5f;
    view.rotation = 30.0f;
    view.pivotX = 400.0f;
    view.pivotY = 300.0f;
    const struct {
        const char* name;
        // Both arrays hold x and y of the first finger, then x and y of the second.
        float start[4], now[4];
    } cases[] = {
        {"start distance past the float range", {-kHuge, 0, kHuge, 0}, {0, 0, 100, 0}},
        {"infinite start point", {kInf, 0, 100, 0}, {0, 0, 100, 0}},
        {"start point not a number", {kNaN, 0, 100, 0}, {0, 0, 100, 0}},
        {"current distance past the float range", {0, 0, 100, 0}, {-kHuge, 0, kHuge, 0}},
        {"far start, near now", {kHuge, kHuge, kHuge / 2, kHuge / 2}, {0, 0, 100, 100}},
        {"near start, far now", {0, 0, 100, 0}, {kHuge, -kHuge, -kHuge, kHuge}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpFreeXformCalculator calc;
        calc.init(view, c.start[0], c.start[1], c.start[2], c.start[3], true);
        (void)calc.update(c.now[0], c.now[1], c.now[2], c.now[3]);
        // Whether the update was taken is left open; what must hold either way is that the stored
        // transform stays usable.
        const TpFreeXformCalculator::Transform& t = calc.get();
        for (float v : {t.offsetX, t.offsetY, t.scale, t.rotation, t.pivotX, t.pivotY})
            EXPECT_TRUE(std::isfinite(v)) << v;
        // A scale of 0 would pass the finite check, so it is ruled out separately.
        EXPECT_GT(t.scale, 0.0f);
    }
}

// The state numbers seen here are 1 for one finger down, 2 for two fingers that have not started
// yet and 3 for a running transform. onTouchEvent() answers true once the transform has started
// and false again for the lift that ends it.
TEST_F(TouchFixture, TheFreeTransformStartsOnlyForSpreadFingersThatMove)
{
    FixedView view;
    TpTwoFingerFreeXformGes g(&view);
    EXPECT_FALSE(g.onTouchEvent(rec(1, 0, 100, 100)));
    EXPECT_EQ(g.stateNumber(), 1);
    // A second finger 20 px away is ignored; its move to 25 px enters the two-finger state.
    EXPECT_FALSE(g.onTouchEvent(rec(2, 0, 120, 100)));
    EXPECT_EQ(g.stateNumber(), 1);
    // The finger went down 20 view pixels from the first. This record puts it 200 view pixels and
    // 175 physical units away, which is enough for state 2 but does not start the transform.
    EXPECT_FALSE(g.onTouchEvent(rec(2, 1, 100, 300, true, 0, 25, 200)));
    EXPECT_EQ(g.stateNumber(), 2);
    // A move of more than 8 units starts the transform.
    EXPECT_TRUE(g.onTouchEvent(rec(2, 1, 100, 400, true, 0, 25, 220)));
    EXPECT_EQ(g.stateNumber(), 3);
    EXPECT_TRUE(g.onTouchEvent(rec(2, 1, 100, 600, true, 0, 25, 250)));
    // A third finger is swallowed.
    EXPECT_TRUE(g.onTouchEvent(rec(3, 0, 500, 500)));
    // One finger lifts: the end, once; back to one finger.
    EXPECT_FALSE(g.onTouchEvent(rec(2, 2, 100, 600)));
    EXPECT_EQ(g.stateNumber(), 1);
    TpGestureNotificationCenter::theOne()->notifyDoubleTap(); // a marker in the log
    const std::vector<std::string> log = centre().log();
    // The number of updates in between depends on timing, since only the newest is handed on. The
    // log is therefore checked from both ends: "begin" first, then "end" right before the marker.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log[log.size() - 2], "end");
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);

    // Fingers 20 units apart in x and in y never start, however far they move.
    TpTwoFingerFreeXformGes close(&view);
    (void)close.onTouchEvent(rec(1, 0, 100, 100, true, 0, 10, 10));
    (void)close.onTouchEvent(rec(2, 0, 200, 200, true, 0, 30, 30));
    EXPECT_EQ(close.stateNumber(), 2);
    // The move leaves the fingers 120 units apart on each axis and the state is still 2, so the
    // spacing at the time they paired counts, not the present one.
    EXPECT_FALSE(close.onTouchEvent(rec(2, 1, 600, 600, true, 0, 130, 130)));
    EXPECT_EQ(close.stateNumber(), 2);
}

TEST_F(TouchFixture, AnAbortCancelsARunningTransform)
{
    FixedView view;
    TpTwoFingerFreeXformGes g(&view);
    (void)g.onTouchEvent(rec(1, 0, 100, 100));
    (void)g.onTouchEvent(rec(2, 0, 100, 300, true, 0, 25, 200));
    (void)g.onTouchEvent(rec(2, 1, 100, 400, true, 0, 25, 240));
    ASSERT_EQ(g.stateNumber(), 3);
    g.onAbort();
    // An abort goes back to 0 and not to 1, although both fingers are still down.
    EXPECT_EQ(g.stateNumber(), 0);
    // The log has no update because the move that starts the transform delivers none here. It is
    // read without waiting, so the end must have been delivered when onAbort() returns.
    EXPECT_EQ(centre().log(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TouchFixture, ADoubleTapFitsOnceAndALateSecondTapNever)
{
    // One two-finger tap of 90 ms: the second finger lands 20 ms after the first, and they lift at
    // 80 and 90 ms. The records are marked not confident, and the tap has to count all the same.
    auto tap = [](TpTwoFingerDblTapGes& g, double t) {
        (void)g.onTouchEvent(rec(1, 0, 100, 100, false, t));
        (void)g.onTouchEvent(rec(2, 0, 300, 100, false, t + 0.02));
        (void)g.onTouchEvent(rec(1, 2, 100, 100, false, t + 0.08));
        (void)g.onTouchEvent(rec(2, 2, 300, 100, false, t + 0.09));
    };
    TpTwoFingerDblTapGes g;
    tap(g, 0.0);
    EXPECT_EQ(g.stateNumber(), 2);
    // The first tap ended at 0.09, so this one follows after 60 ms. State 2 above means that a
    // first tap is waiting for its second.
    tap(g, 0.15);
    EXPECT_EQ(centre().log(), std::vector<std::string>{"double tap"});
    EXPECT_EQ(g.stateNumber(), 0);

    TpTwoFingerDblTapGes late;
    tap(late, 1.0);
    // Here the gap is 200 ms from the end of the first tap, which is too long for a pair.
    tap(late, 1.09 + 0.2);
    // The one entry is from the pair above; both gestures report to the same centre.
    EXPECT_EQ(centre().log().size(), 1u);
}

// --- Threads

TEST_F(TouchFixture, ThreadsOnlyTheNewestTransformIsHandedOn)
{
    // The first update's delivery holds the notification thread until ten more are stored.
    class HoldingCentre final : public TpGestureNotificationCenter {
    public:
        // Guards the flags and the delivered list. It is public because the test body takes the
        // same lock from its own thread.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::vector<float> delivered;
        bool firstStarted = false;

    protected:
        void onFreeXformBegin() override {}
        void onFreeXformUpdate(const Transform& t) override
        {
            std::unique_lock<std::mutex> lock(m);
            delivered.push_back(t.scale);
            if (delivered.size() == 1) {
                firstStarted = true;
                cv.notify_all();
                // The wait gives m up, so the test can lock it while this delivery is held. Later
                // deliveries find a larger list and pass straight through.
                cv.wait(lock, [this] { return release; });
            }
        }
        void onFreeXformEnd() override {}
        void onDoubleTap() override {}
    } centreHeld;
    centreHeld.notifyFreeXformBegin();
    TpFreeXformCalculator::Transform t;
    // Scale 0 marks the first update and tells it apart from the 1 to 10 sent later.
    t.scale = 0;
    centreHeld.notifyFreeXformUpdate(t);
    {
        std::unique_lock<std::mutex> lock(centreHeld.m);
        // The later updates must not be sent before the thread is inside the first delivery, or
        // the first could be replaced before it is handed on. The time limit turns a missing
        // delivery into a failure.
        ASSERT_TRUE(centreHeld.cv.wait_for(lock, std::chrono::seconds(5), [&] { return centreHeld.firstStarted; }));
    }
    for (int i = 1; i <= 10; ++i) {
        t.scale = static_cast<float>(i);
        // The thread is held, so each call replaces the transform still waiting, and 10 is what
        // remains.
        centreHeld.notifyFreeXformUpdate(t);
    }
    {
        std::lock_guard<std::mutex> lock(centreHeld.m);
        centreHeld.release = true;
        centreHeld.cv.notify_all();
    }
    // The end has to hand on the waiting update before it returns, as the next line expects 10 in
    // the list at once.
    centreHeld.notifyFreeXformEnd(false);
    EXPECT_EQ(centreHeld.delivered, (std::vector<float>{0, 10}));
    // After its end an update goes nowhere.
    centreHeld.notifyFreeXformUpdate(t);
    EXPECT_EQ(centreHeld.delivered.size(), 2u);
}

TEST_F(TouchFixture, ThreadsAQuickEndAndBeginLeaveOneNotificationThread)
{
    LoggingCentre& c = centre();
    for (int i = 0; i < 20; ++i) {
        c.notifyFreeXformBegin();
        c.notifyFreeXformEnd(false);
    }
    c.notifyFreeXformBegin();
    // Threads of earlier rounds may still be winding down after notifyFreeXformEnd(false), so the
    // count gets up to 200 * 5 ms, one second, to fall to 1.
    for (int i = 0; i < 200 && TpGestureNotificationCenter::sLiveThreads() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(TpGestureNotificationCenter::sLiveThreads(), 1);
    // With true the count must be 0 as soon as the call returns, so it has to wait for the thread
    // to finish.
    c.notifyFreeXformEnd(true);
    EXPECT_EQ(TpGestureNotificationCenter::sLiveThreads(), 0);
    EXPECT_FALSE(c.transformRunning());
}

TEST_F(TouchFixture, ThreadsSuspendedPushesAreLostAndADisconnectMidTransformReturns)
{
    FixedView view;
    TpGestureInterpreter interpreter(&view);
    const unsigned id = interpreter.registerDevice(0);
    TpDeviceBoundGestureInterpreter* device = interpreter.interpreter(id);
    ASSERT_NE(device, nullptr);
    // Waits at most 400 * 5 ms, two seconds, for the queue to drain. An empty queue does not mean
    // that the last record has been worked through, which is why the state is polled separately
    // further down.
    auto settle = [&] {
        for (int i = 0; i < 400 && device->queued() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    interpreter.suspend();
    interpreter.pushTouchData(id, rec(1, 0, 100, 100));
    // A push while suspended is dropped, not kept for resume(), so finger 1 has to go down again
    // below.
    EXPECT_EQ(device->queued(), 0u);
    interpreter.resume();

    interpreter.pushTouchData(id, rec(1, 0, 100, 100));
    interpreter.pushTouchData(id, rec(2, 0, 100, 300, true, 0, 25, 200));
    interpreter.pushTouchData(id, rec(2, 1, 100, 400, true, 0, 25, 240));
    interpreter.pushTouchData(id, rec(2, 1, 100, 700, true, 0, 25, 300));
    settle();
    for (int i = 0; i < 400 && device->freeTransformState() != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(device->freeTransformState(), 3);

    // Suspending mid-transform cancels it: begin, then end, in that order, nothing running.
    interpreter.suspend();
    // Read without polling: the cancel must be complete when suspend() returns.
    EXPECT_EQ(device->freeTransformState(), 0);
    const std::vector<std::string> log = centre().log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log.back(), "end");
    EXPECT_FALSE(centre().transformRunning());
    interpreter.resume();

    // A transform running when the device goes away: the unregistration returns.
    interpreter.pushTouchData(id, rec(1, 0, 100, 100));
    interpreter.pushTouchData(id, rec(2, 0, 100, 300, true, 0, 25, 200));
    interpreter.pushTouchData(id, rec(2, 1, 100, 400, true, 0, 25, 240));
    settle();
    const auto start = std::chrono::steady_clock::now();
    // The state is not awaited this time, so the call has to cope with records still being worked
    // on. The device pointer is not used after it; the checks ask the interpreter and the centre.
    interpreter.unregisterDevice(id);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(interpreter.deviceCount(), 0u);
    EXPECT_FALSE(centre().transformRunning());
}

TEST(TpMultiTouchMgr, NoDeviceMeansNoTouchAndTheFirstUsableDeviceWins)
{
    // The manager is shared by the whole process, so the makers are cleared here and again at the
    // end to keep other tests apart.
    TpMultiTouchMgr::sClearDeviceMakers();
    TpMultiTouchMgr& manager = TpMultiTouchMgr::theOne();
    manager.connectDevices();
    EXPECT_TRUE(manager.devices().empty());
    // A maker may answer null, and then adds no device: three makers leave two devices below.
    TpMultiTouchMgr::sInstallDeviceMaker([]() -> TpTouchDevice* { return nullptr; });
    TpMultiTouchMgr::sInstallDeviceMaker([]() -> TpTouchDevice* { return new CountingDevice(true); });
    TpMultiTouchMgr::sInstallDeviceMaker([]() -> TpTouchDevice* { return new CountingDevice(true); });
    manager.connectDevices();
    EXPECT_EQ(manager.devices().size(), 2u);
    // The first device answers usable, so the second is kept in the list without its init() being
    // called.
    EXPECT_EQ(CountingDevice::inits, 1);
    manager.disconnectDevices();
    // Both devices get uninit(), also the one that was not initialised, so a device's uninit()
    // must not rely on an earlier init().
    EXPECT_EQ(CountingDevice::uninits, 2);
    EXPECT_TRUE(manager.devices().empty());
    TpMultiTouchMgr::sClearDeviceMakers();
}
