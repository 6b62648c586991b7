// Strokes on several threads: the runner hands every item out once, and a stroke whose dabs
// blend their pages side by side leaves the very bytes (and dither position) of the one-thread
// stroke.

#include "BlendDither.h"
#include "FigureStrokeTestSupport.h"
#include "FltInterpolate2D.h"
#include "ILStampImpl.h"
#include "PainterTestSupport.h"
#include "Poly1D.h"
#include "SoftPaintOps.h"
#include "SolidProfile.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "StrokeThreads.h"

#include "PCoreMemMgr.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Restores the thread count a test changed.
class StrokeThreadsScope {
public:
    explicit StrokeThreadsScope(int count) : m_was(StrokeThreadCount()) { SetStrokeThreadCount(count); }
    ~StrokeThreadsScope() { SetStrokeThreadCount(m_was); }
    StrokeThreadsScope(const StrokeThreadsScope&) = delete;
    StrokeThreadsScope& operator=(const StrokeThreadsScope&) = delete;

private:
    int m_was;
};

constexpr int kFigureSide = 640;

struct StrokeCase {
    float radius;
    bool softEdge;     // 1 - x^2 instead of a hard disc
    bool paintOver;    // application mode 0 (over) instead of the painter's default factors
};

// Pixels of a stroke of samples samples (60 unless given) along a figure in side x side pixels
// that crosses many page borders, and the dither counter after it.
FigureStrokeResult paintFigure(const StrokeCase& c, int side = kFigureSide, int samples = 60, double spacing = 2.0)
{
    resetFigureStrokeState();
    std::uint32_t zero = 0;
    PainterHeld<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
    aw::Reference<PaintOps> painter(new PaintOps(layer.get(), 1));
    if (c.paintOver)
        painter->set_application_mode(0, nullptr);
    painter->SetBrushClippingRect(ilTile(0, 0, 0, side, side, 1));
    paintFigureStroke(painter.get(), FigureStroke{side, 0.3, samples, c.radius, c.softEdge, spacing});
    return figureStrokeResult(layer.get(), side);
}

} // namespace

TEST(StrokeThreads, EveryItemRunsOnceWhateverTheThreadCount)
{
    struct Case {
        int threads, items;
    };
    for (const Case c : {Case{1, 5}, Case{2, 1}, Case{2, 2}, Case{4, 3}, Case{4, 64}, Case{8, 200}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.items << " items");
        StrokeThreadsScope scope(c.threads);
        struct Context {
            std::vector<std::atomic<int>> runs;
            std::vector<std::thread::id> by;
        } context{std::vector<std::atomic<int>>(static_cast<std::size_t>(c.items)),
                  std::vector<std::thread::id>(static_cast<std::size_t>(c.items))};
        // Many runs in a row: a helper that wakes late must not take a later run's items.
        for (int round = 0; round < 50; ++round) {
            StrokeThreadsRun(c.items, [](void* p, int i) {
                auto& ctx = *static_cast<Context*>(p);
                ctx.runs[static_cast<std::size_t>(i)].fetch_add(1);
                ctx.by[static_cast<std::size_t>(i)] = std::this_thread::get_id();
            }, &context);
        }
        for (const auto& n : context.runs)
            ASSERT_EQ(n.load(), 50);
        if (c.threads == 1) {
            for (const auto& id : context.by)
                EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

TEST(StrokeThreads, RunsFromTwoThreadsAtOnceEachDoAllTheirItems)
{
    StrokeThreadsScope scope(4);
    constexpr int kItems = 40, kRounds = 200;
    std::vector<std::atomic<int>> first(kItems), second(kItems);
    const auto runs = [](std::vector<std::atomic<int>>* counts) {
        for (int round = 0; round < kRounds; ++round)
            StrokeThreadsRun(kItems, [](void* p, int i) {
                (*static_cast<std::vector<std::atomic<int>>*>(p))[static_cast<std::size_t>(i)].fetch_add(1);
            }, counts);
    };
    std::thread other(runs, &second);
    runs(&first);
    other.join();
    for (int i = 0; i < kItems; ++i) {
        ASSERT_EQ(first[static_cast<std::size_t>(i)].load(), kRounds);
        ASSERT_EQ(second[static_cast<std::size_t>(i)].load(), kRounds);
    }
}

// Without VQ_THREADS the count is the processors the process may run on (at most 8), not those
// installed: confined to one core, a stroke starts no helpers to take turns with it there. In a
// process of its own, since the count is read once.
TEST(StrokeThreads, TheDefaultCountIsTheProcessorsTheProcessMayRunOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("VQ_THREADS");
            unsetenv("AW_NUM_CPUS");
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(std::max(sched_getcpu(), 0), &one);
            const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
            std::exit(pinned && StrokeThreadCount() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A helper that loses its core with an item in hand (here: sleeps 20 ms in it) holds up the run
// once; the runs after it stay on the calling thread, the blends unsplit, until the count is set.
TEST(StrokeThreads, AStalledHelperKeepsTheNextRunsOnTheCallingThread)
{
    StrokeThreadsScope scope(4);
    struct Context {
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> ran{0}, onHelpers{0};
        bool stall = true;
    } context;
    const auto task = [](void* p, int) {
        auto& ctx = *static_cast<Context*>(p);
        if (std::this_thread::get_id() != ctx.caller) {
            ctx.onHelpers.fetch_add(1);
            if (ctx.stall)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            // Long enough for a spinning helper to claim the next item.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        ctx.ran.fetch_add(1);
    };
    // Helpers may be slow to start on a busy machine: runs until one has taken an item.
    int runs = 0;
    for (; runs < 500 && context.onHelpers.load() == 0; ++runs)
        StrokeThreadsRun(16, task, &context);
    ASSERT_GT(context.onHelpers.load(), 0) << "no helper took an item in " << runs << " runs";
    EXPECT_EQ(context.ran.load(), 16 * runs);
    EXPECT_TRUE(StrokeThreadsBackingOff());
    EXPECT_EQ(StrokeThreadsBands(std::int64_t(400) * 400, 400), 1);

    context.stall = false;
    context.onHelpers = 0;
    context.ran = 0;
    const std::int64_t splitBefore = StrokeThreadsSplitRuns();
    StrokeThreadsRun(16, task, &context);
    EXPECT_EQ(context.ran.load(), 16);
    EXPECT_EQ(context.onHelpers.load(), 0);
    EXPECT_EQ(StrokeThreadsSplitRuns(), splitBefore);

    SetStrokeThreadCount(4);
    EXPECT_FALSE(StrokeThreadsBackingOff());
    EXPECT_GT(StrokeThreadsBands(std::int64_t(400) * 400, 400), 1);
}

TEST(StrokeThreads, TheCountFollowsTheSetterWithinItsRange)
{
    StrokeThreadsScope scope(3);
    EXPECT_EQ(StrokeThreadCount(), 3);
    SetStrokeThreadCount(0);
    EXPECT_EQ(StrokeThreadCount(), 1);
    SetStrokeThreadCount(1000);
    EXPECT_EQ(StrokeThreadCount(), kMaxStrokeThreads);
}

TEST(StrokeThreads, StrokesOnSeveralThreadsLeaveTheOneThreadBytes)
{
    // Radius 5 stays on one page; 40 and 50 cover up to four pages unsplit (below the least
    // split), 150 covers several and its blends are split.
    const StrokeCase cases[] = {
        {5.0f, false, false},  {40.0f, false, false}, {40.0f, true, true},    {50.0f, false, true},
        {50.0f, true, false},  {150.0f, true, false}, {150.0f, false, true},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << (c.softEdge ? " soft" : " hard")
                                        << (c.paintOver ? " over" : ""));
        FigureStrokeResult one, several;
        {
            StrokeThreadsScope scope(1);
            one = paintFigure(c);
        }
        const std::int64_t splitBefore = StrokeThreadsSplitRuns();
        {
            StrokeThreadsScope scope(4);
            several = paintFigure(c);
        }
        if (c.radius > 64.0f) {
            EXPECT_GT(StrokeThreadsSplitRuns(), splitBefore) << "no blend was split";
        }
        std::size_t painted = 0;
        for (std::uint32_t p : one.pixels)
            painted += p != 0;
        EXPECT_GT(painted, 1000u);
        EXPECT_EQ(several.ditherCounter, one.ditherCounter);
        ASSERT_EQ(several.pixels.size(), one.pixels.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < one.pixels.size(); ++i)
            differing += several.pixels[i] != one.pixels[i];
        EXPECT_EQ(differing, 0u);
    }
}

// With the memory manager started, as in the application, a layer's new pages are left unwritten
// until the dabs reach them, so a split blend writes them first on the helper threads: the stroke
// on fresh memory and several threads still leaves the one-thread bytes. Run in a process of its
// own (the manager is process-wide and stays); the number of cases that failed.
int strokesOverFreshPagesFailures()
{
    PCoreMemMgr::startup();
    const StrokeCase cases[] = {{150.0f, false, true}, {150.0f, true, false}};
    int failures = 0;
    for (const StrokeCase& c : cases) {
        FigureStrokeResult several, one;
        const std::int64_t splitBefore = StrokeThreadsSplitRuns();
        {
            StrokeThreadsScope scope(4);
            several = paintFigure(c); // first: its pages take the fresh memory
        }
        {
            StrokeThreadsScope scope(1);
            one = paintFigure(c);
        }
        std::size_t painted = 0;
        for (std::uint32_t p : one.pixels)
            painted += p != 0;
        if (StrokeThreadsSplitRuns() == splitBefore || painted < 1000 || several.pixels != one.pixels ||
            several.ditherCounter != one.ditherCounter) {
            std::fprintf(stderr, "radius %g%s: %zu painted, split runs %lld, bytes %s\n", static_cast<double>(c.radius),
                         c.softEdge ? " soft" : "", painted,
                         static_cast<long long>(StrokeThreadsSplitRuns() - splitBefore),
                         several.pixels == one.pixels ? "equal" : "differ");
            ++failures;
        }
    }
    return failures;
}

TEST(StrokeThreads, StrokesOverFreshPagesOnSeveralThreadsLeaveTheOneThreadBytes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(strokesOverFreshPagesFailures() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
}

namespace {

// Dabs put through the list form of the painter, groups of them per call: the pixels of a
// side x side layer and the dither counter after.
struct DabGroup {
    std::vector<PaintOps::Point> points;
};
FigureStrokeResult paintDabGroups(const std::vector<DabGroup>& groups, float radius, bool softEdge, int side)
{
    resetFigureStrokeState();
    std::uint32_t zero = 0;
    PainterHeld<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
    aw::Reference<PaintOps> painter(new PaintOps(layer.get(), 1));
    painter->set_application_mode(0, nullptr);
    painter->SetBrushClippingRect(ilTile(0, 0, 0, side, side, 1));
    aw::Reference<Stamp> stamp(new Stamp);
    stamp->set_color(0.9f, 0.3f, 0.1f, 1.0f);
    stamp->set_radius(radius);
    stamp->setMaxRadius(radius);
    stamp->set_opacity(0.45f);
    if (softEdge)
        stamp->set_profile(new Poly1D(1.0f, 0.0f, -1.0f));
    else
        stamp->set_profile(new SolidProfile(1.0f));
    painter->BeginStroke();
    EXPECT_EQ(painter->set_stamp(stamp.get(), nullptr), 1);
    painter->BeginOperation();
    for (const DabGroup& g : groups)
        EXPECT_EQ(painter->draw_stamps(g.points.data(), static_cast<int>(g.points.size()), nullptr), 0);
    painter->EndOperation();
    (void)painter->set_stamp(nullptr, nullptr);
    painter->EndStroke();
    return figureStrokeResult(layer.get(), side);
}

// Whether two results are the same bytes and dither; a message naming the first difference.
testing::AssertionResult sameBytes(const FigureStrokeResult& several, const FigureStrokeResult& one, int side)
{
    std::size_t painted = 0;
    for (std::uint32_t p : one.pixels)
        painted += p != 0;
    if (painted < 1000)
        return testing::AssertionFailure() << "only " << painted << " pixels painted";
    if (several.ditherCounter != one.ditherCounter)
        return testing::AssertionFailure() << "dither " << several.ditherCounter << " against " << one.ditherCounter;
    if (several.pixels.size() != one.pixels.size())
        return testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < one.pixels.size(); ++i)
        if (several.pixels[i] != one.pixels[i])
            return testing::AssertionFailure() << "pixel (" << i % std::size_t(side) << ", " << i / std::size_t(side)
                                               << ") is " << several.pixels[i] << " against "
                                               << one.pixels[i];
    return testing::AssertionSuccess();
}

} // namespace

// A stroke whose dabs are kept and blended band by band on the helpers (one call's dabs at a
// time) leaves the very bytes of the stroke on one thread: small, middle and large brushes, hard
// and soft, over and with the painter's own factors, across page borders, consecutive dabs
// overlapping (a dab every tenth to fifth of the radius). A pen sample's few middle dabs are kept
// but blended on the painting thread (below the least shared run); with that least lowered they
// are shared out and leave the same bytes.
TEST(StrokeThreads, KeptDabsLeaveTheOneThreadBytes)
{
    struct Case {
        StrokeCase stroke;
        bool kept;   // the dabs go through the kept path
        bool shared; // and runs of them go to the helpers
        std::int64_t leastRun = kStrokeThreadsMinRunPixels;
    };
    const Case cases[] = {
        {{5.0f, false, true}, false, false},       {{5.0f, true, true}, false, false},
        {{50.0f, false, true}, true, true, 1},     {{50.0f, true, true}, true, true, 1},
        {{50.0f, false, true}, true, false},       {{50.0f, true, true}, true, false},
        {{50.0f, true, false}, false, false},      {{200.0f, false, true}, true, true},
        {{200.0f, true, true}, true, true},        {{200.0f, false, false}, false, false},
    };
    constexpr int kSide = 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.stroke.radius << (c.stroke.softEdge ? " soft" : " hard")
                                        << (c.stroke.paintOver ? " over" : "") << ", least run " << c.leastRun);
        FigureStrokeResult one, several;
        {
            StrokeThreadsScope scope(1);
            const std::int64_t keptBefore = SoftPaintOps::DeferredBlendsKept;
            one = paintFigure(c.stroke, kSide, 80, 1.0);
            EXPECT_EQ(SoftPaintOps::DeferredBlendsKept, keptBefore) << "one thread keeps no blend";
        }
        const std::int64_t keptBefore = SoftPaintOps::DeferredBlendsKept;
        const std::int64_t splitBefore = StrokeThreadsSplitRuns();
        {
            StrokeThreadsScope scope(4);
            SetStrokeThreadsLeastRun(c.leastRun);
            several = paintFigure(c.stroke, kSide, 80, 1.0);
            SetStrokeThreadsLeastRun(kStrokeThreadsMinRunPixels);
        }
        if (c.kept) {
            EXPECT_GT(SoftPaintOps::DeferredBlendsKept, keptBefore) << "no blend was kept";
        }
        if (c.shared) {
            EXPECT_GT(StrokeThreadsSplitRuns(), splitBefore) << "no run was split";
        } else if (c.kept) {
            EXPECT_EQ(StrokeThreadsSplitRuns(), splitBefore) << "a pen sample's few dabs were handed over";
        }
        EXPECT_TRUE(sameBytes(several, one, kSide));
    }
}

// Dabs handed over in groups: each pixel takes a group's dabs in their order, whichever band of
// which page they fall in. Dabs on one spot (their order shows only in the rounding and dither),
// dabs on the corners where four pages meet, a group spread over more pages than the painter
// holds at once (the kept blends run before the held pages are let go), and a group whose kept
// coverage outgrows the limit and is run part way.
TEST(StrokeThreads, KeptDabsTakeEachGroupInOrder)
{
    using P = PaintOps::Point;
    const auto line = [](float x0, float y0, float dx, float dy, int n) {
        DabGroup g;
        for (int i = 0; i < n; ++i)
            g.points.push_back(P(x0 + dx * static_cast<float>(i), y0 + dy * static_cast<float>(i)));
        return g;
    };
    struct Case {
        const char* name;
        float radius;
        int side; // of the layer compared
        std::vector<DabGroup> groups;
    };
    const Case cases[] = {
        {"one spot, r 50", 50.0f, 512, {line(300.3f, 310.7f, 0.0f, 0.0f, 12)}},
        {"one spot, r 200", 200.0f, 1024, {line(512.5f, 512.5f, 0.0f, 0.0f, 6)}},
        {"page corners, r 50", 50.0f, 512, {line(120.0f, 121.5f, 1.7f, 1.3f, 10), line(384.2f, 250.0f, -2.1f, 1.9f, 10)}},
        {"page corners, r 200", 200.0f, 1024, {line(250.0f, 262.0f, 1.5f, 1.5f, 8), line(520.0f, 500.0f, -3.0f, 1.0f, 5)}},
        {"more pages than held, r 200", 200.0f, 2048, {line(210.0f, 210.0f, 150.0f, 75.0f, 12)}},
        {"coverage past the limit, r 200", 200.0f, 1024, {line(500.0f, 500.0f, 0.37f, 0.21f, 40)}},
    };
    for (const Case& c : cases) {
        for (const bool soft : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (soft ? " soft" : " hard"));
            FigureStrokeResult one, several;
            {
                StrokeThreadsScope scope(1);
                one = paintDabGroups(c.groups, c.radius, soft, c.side);
            }
            const std::int64_t keptBefore = SoftPaintOps::DeferredBlendsKept;
            {
                StrokeThreadsScope scope(4);
                several = paintDabGroups(c.groups, c.radius, soft, c.side);
            }
            EXPECT_GT(SoftPaintOps::DeferredBlendsKept, keptBefore) << "no blend was kept";
            EXPECT_TRUE(sameBytes(several, one, c.side));
        }
    }
}
