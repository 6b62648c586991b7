// The engine's host table and the fake host the engine's tests run against.

#include "PntHostCallbacks.h"
#include "FakePaintHost.h"
#include "LineSeg.h"
#include "SidHostCallbacks.h"
#include "ViewerParms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

// Checks the table of function slots through which the engine reaches its host, using a fake host
// that answers with fixed values and counts the calls made to it. A fresh fake is installed before
// each test, and the tests then call through the engine's installed table while steering and
// inspecting the fake through the host pointer. The installed table is state shared by the whole
// binary, so an empty one replaces it after each test. The cases run from copying the table,
// through plain answers, swap names and viewers with timers, to the geometry of curves.
class PntHostCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override { host = &FakePaintHost::sInstall(); }
    // Later tests of this binary run without a host, as before any was installed.
    void TearDown() override { PntHostCallbacks::sInstall(PntHostCallbacks{}); }
    FakePaintHost* host = nullptr;
};

TEST_F(PntHostCallbacksTest, InstallCopiesEverySlotAndFeedsImageStorage)
{
    const PntHostCallbacks& engine = PntHostCallbacks::sGet();
    const PntHostCallbacks& own = host->table();
    EXPECT_NE(&engine, &own);
    // Slot 46 is the one slot the fake leaves empty, so a slot added without a fake answer fails
    // here.
    for (int i = 0; i < PntHostCallbacks::kSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine.slot(i), own.slot(i));
        const bool empty = i == 46;
        EXPECT_EQ(engine.slot(i) == nullptr, empty);
    }
    // Indices on either side of the table must give null rather than read past it. The last valid
    // index is 64.
    EXPECT_EQ(engine.slot(-1), nullptr);
    EXPECT_EQ(engine.slot(65), nullptr);
    // The slot numbers are those of the members.
    EXPECT_EQ(engine.slot(8), reinterpret_cast<PntHostCallbacks::AnySlot>(engine.StartTimer));
    EXPECT_EQ(engine.slot(28), reinterpret_cast<PntHostCallbacks::AnySlot>(engine.CellDebug));
    EXPECT_EQ(engine.slot(49), reinterpret_cast<PntHostCallbacks::AnySlot>(engine.ag_crvp_fs_crv));
    EXPECT_EQ(engine.slot(64), reinterpret_cast<PntHostCallbacks::AnySlot>(engine.IsBusy));

    // This reference stays bound to the live storage table, which is why the check after the empty
    // install below sees its entry turn null without fetching it again.
    const SidHostCallbacks& storage = SidHostCallbacks::sGet();
    EXPECT_EQ(storage.TotalPhysicalMemory, engine.TotalPhysicalMemory);
    EXPECT_EQ(storage.AvailablePhysicalMemory, engine.AvailablePhysicalMemory);
    EXPECT_EQ(storage.CellDebug, engine.CellDebug);
    EXPECT_EQ(storage.GetSwapFileName, engine.GetSwapFileName);
    host->setCellDebug(8214);
    EXPECT_EQ(SidCellDebugLevel(), 8214);
    EXPECT_EQ(PntHost::cellDebug(), 8214);

    PntHostCallbacks::sInstall(PntHostCallbacks{});
    EXPECT_EQ(storage.GetSwapFileName, nullptr);
    EXPECT_EQ(PntHost::startTimer(10, nullptr, nullptr), -1); // empty slots give their plain answers
    EXPECT_EQ(PntHost::cellDebug(), 0);
    // Nothing is expected of the result. The call only has to return when its slot is empty.
    PntHost::stopTimer(3);
}

TEST_F(PntHostCallbacksTest, FakeAnswersAndCounts)
{
    const PntHostCallbacks& t = PntHostCallbacks::sGet();
    EXPECT_EQ(t.GetBackgroundColor(), -1);
    int w = 0, h = 0;
    t.GetDisplaySize(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1280);
    host->setDisplaySize(640, 480);
    t.GetDisplaySize(w, h);
    EXPECT_EQ(w, 640);
    // With no image the fake still fills in a size, 2048 by 2048, overwriting the 640 by 480 left
    // in w and h.
    t.GetImageSize(nullptr, w, h);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 2048);
    EXPECT_EQ(t.IsBusy(), 0);
    host->setBusy(true);
    EXPECT_EQ(t.IsBusy(), 1);
    EXPECT_EQ(t.ConfirmBox(0, 0, 0, nullptr, nullptr), 1);
    t.PrintStatus("filling");
    EXPECT_EQ(host->lastStatusText(), "filling");
    t.NotifyLayerStackChanged(true);
    t.NotifyLayerStackChanged(false);
    // The counts are kept by slot number and cover the calls made so far in this test: two layer
    // notices, two display size queries and two busy queries. Another such call above changes the
    // numbers. Index 99 has no slot and counts as 0.
    EXPECT_EQ(host->calls(36), 2);
    EXPECT_FALSE(host->lastStructureChanged());
    EXPECT_EQ(host->calls(12), 2);
    EXPECT_EQ(host->calls(64), 2);
    EXPECT_EQ(host->calls(99), 0);
    StrokeFeedbackPoint dabs[2] = {{1, 2, 3, 0.5f}, {4, 5, 6, 1}};
    t.StrokePoints(2, dabs);
    ASSERT_EQ(host->strokePoints().size(), 2u);
    EXPECT_EQ(host->strokePoints()[1].radius, 6.0f);
    host->reset();
    EXPECT_EQ(host->calls(36), 0);
    EXPECT_EQ(t.IsBusy(), 0);
}

TEST_F(PntHostCallbacksTest, SwapNamesAreFreshPathsBeginningSID)
{
    const PntHostCallbacks& t = PntHostCallbacks::sGet();
    host->setSwapFolder("/some/caches");
    char* a = t.GetSwapFileName();
    char* b = t.GetSwapFileName();
    ASSERT_TRUE(a && b);
    // The names are copied first because the caller owns the returned buffers and must release
    // them with free.
    const std::string sa = a, sb = b;
    std::free(a);
    std::free(b);
    EXPECT_NE(sa, sb);
    for (const std::string& s : {sa, sb}) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(s.rfind("/some/caches/SID", 0), 0u) << s;
    }
}

TEST_F(PntHostCallbacksTest, ViewersCountReferencesAndRunTheirUpdateTimer)
{
    const PntHostCallbacks& t = PntHostCallbacks::sGet();
    ViewerParms parms;
    void* viewer = t.AllocateViewer(3, parms);
    ASSERT_TRUE(host->isViewer(viewer));
    // The count reads 1 after this one call, so the allocation itself is not included in it.
    t.ReferenceViewer(viewer);
    EXPECT_EQ(host->viewerRefCount(viewer), 1);
    EXPECT_EQ(host->viewerStackSlot(viewer), 3);

    // A plain memory viewer image of the default size, reached through slots 26, 3 and 5.
    void* image = t.GetViewerImage(viewer);
    int w = 0, h = 0;
    t.GetImageSize(image, w, h);
    EXPECT_EQ(w, FakePaintHost::kDefaultViewerSide);
    EXPECT_EQ(h, FakePaintHost::kDefaultViewerSide);
    unsigned* pixels = t.GetImageData(image);
    ASSERT_NE(pixels, nullptr);
    // Writing the last pixel exercises the far end of the w by h buffer, at one 32-bit value per
    // pixel.
    pixels[w * h - 1] = 0xFF0000FFu;
    EXPECT_EQ(t.GetViewerParms(viewer)->viewerImage.get(), image);

    // The check compares a stack slot with that of the current viewer, so it fails even for slot 3
    // until a viewer is made current.
    EXPECT_EQ(t.VerifyLSH(3), 0);
    host->setCurrentViewer(viewer);
    EXPECT_EQ(t.VerifyLSH(3), 1);
    EXPECT_EQ(t.VerifyLSH(4), 0);

    // Timed updates: beginning twice leaves one timer, which forces an update when due.
    void* updated = nullptr;
    host->onForceUpdate = [&](void* v) { updated = v; };
    t.BeginTimerBasedUpdate(viewer, 50);
    t.BeginTimerBasedUpdate(viewer, 50);
    EXPECT_EQ(host->timers().runningCount(), 1);
    // The fake clock runs in seconds and the interval is in milliseconds: 50 falls due at 0.05,
    // and 0.049 is just short. TimeToUpdate answers 1 both times, so only the hook shows whether
    // the update ran.
    host->setNow(0.049);
    EXPECT_EQ(t.TimeToUpdate(viewer), 1);
    EXPECT_EQ(updated, nullptr);
    host->setNow(0.05);
    EXPECT_EQ(t.TimeToUpdate(viewer), 1);
    EXPECT_EQ(updated, viewer);
    t.EndTimerBasedUpdate(viewer);
    EXPECT_EQ(host->timers().runningCount(), 0);

    // The timer is started again so that one is still running when the viewer goes.
    t.BeginTimerBasedUpdate(viewer, 50);
    t.UnReferenceViewer(viewer);
    t.UnReferenceViewer(viewer); // the last reference: the viewer and its timer go
    EXPECT_FALSE(host->isViewer(viewer));
    EXPECT_EQ(host->liveViewers(), 0);
    EXPECT_EQ(host->timers().runningCount(), 0);
    EXPECT_EQ(t.VerifyLSH(3), 0);
    EXPECT_EQ(t.GetViewerParms(viewer), nullptr);
}

TEST_F(PntHostCallbacksTest, KernelPolylinesAndCircles)
{
    const PntHostCallbacks& t = PntHostCallbacks::sGet();
    ag_spline* square = host->makePolyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}}, true);
    ag_spline* open = host->makePolyline({{0, 0}, {30, 40}}, false);
    ag_spline* circle = host->makeCircle(10, 10, 50 / std::numbers::pi); // length 100

    ag_curve* sq = t.ag_crv_bs(square);
    ag_curve* op = t.ag_crv_bs(open);
    ag_curve* ci = t.ag_crv_bs(circle);
    EXPECT_EQ(host->liveCurves(), 3);
    EXPECT_EQ(sq->bs0, square); // wrapped, not copied: the curve owns it now
    EXPECT_EQ(t.ag_q_crv_clsd(sq), 1);
    EXPECT_EQ(t.ag_q_crv_clsd(op), 0);
    EXPECT_EQ(t.ag_q_crv_clsd(ci), 1);
    EXPECT_DOUBLE_EQ(t.ag_len_crv(sq, 0.0, nullptr), 100.0);
    EXPECT_DOUBLE_EQ(t.ag_len_crv(op, 0.0, nullptr), 50.0);
    EXPECT_NEAR(t.ag_len_crv(ci, 0.0, nullptr), 100.0, 1e-9);

    double param = 0, pt[2] = {};
    // Three sides of 25 use up 75 of the 95, and the remaining 20 run down the last side from (0,
    // 25) to (0, 5).
    ASSERT_EQ(t.ag_crvp_fs_crv(sq, 95.0, 0.0, pt, &param, nullptr), 1);
    EXPECT_DOUBLE_EQ(pt[0], 0.0);
    EXPECT_DOUBLE_EQ(pt[1], 5.0);
    ASSERT_EQ(t.ag_crvp_fs_crv(op, 80.0, 0.0, pt, &param, nullptr), 1); // clamped to the end
    EXPECT_DOUBLE_EQ(pt[0], 30.0);
    auto ob = [](ag_curve* c) { return reinterpret_cast<ag_ob*>(c); };
    auto lengthTo = [&](ag_curve* c, double x, double y) {
        const double P[2] = {x, y};
        double length = -1.0;
        EXPECT_EQ(t.Ag_get_crv_length_to_pt(ob(c), P, nullptr, &length), 0);
        return length;
    };
    // The points need not lie on the curve. (27, 10) is nearest to (25, 10), which is 25 + 10
    // along. (7, 1) is (3, 4) moved at right angles to the line, so it measures 5.
    EXPECT_DOUBLE_EQ(lengthTo(sq, 27.0, 10.0), 35.0);
    EXPECT_DOUBLE_EQ(lengthTo(op, 3.0 + 4.0, 4.0 - 3.0), 5.0);
    EXPECT_NEAR(lengthTo(ci, 10.0, 0.0), 75.0, 1e-9); // three quarters round
    EXPECT_EQ(t.Ag_get_crv_length_to_pt(ob(sq), pt, nullptr, nullptr), -1);

    double tan[2] = {};
    // A length of 30 lies 5 up the second side, where the direction is (0, 1).
    ASSERT_EQ(t.Ag_evaluate_crv_tangent(ob(sq), 30.0, tan), 0);
    EXPECT_DOUBLE_EQ(tan[0], 0.0);
    EXPECT_DOUBLE_EQ(tan[1], 1.0);
    ASSERT_EQ(t.ag_crvp_fs_crv(ci, 25.0, 0.0, pt, &param, nullptr), 1);
    // The circle's parameter is its angle: 25 of 100 is a quarter turn, where the tangent points
    // along negative x.
    EXPECT_NEAR(param, std::numbers::pi / 2, 1e-12);
    ASSERT_EQ(t.Ag_evaluate_crv_tangent(ob(ci), param, tan), 0);
    EXPECT_NEAR(tan[0], -1.0, 1e-12);

    ag_curve* copy = t.ag_crv_copy(sq, nullptr);
    EXPECT_EQ(host->liveCurves(), 4);
    const AgCurveBox* box = t.SID_AG_Box(copy);
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->min[0], 0.0);
    EXPECT_DOUBLE_EQ(box->max[1], 25.0);

    // Segments close an open piece; points of a closed piece end where they start.
    int count = 0;
    std::unique_ptr<LineSeg[]> segments(t.CurveToLineSegments(op, nullptr, &count));
    // One segment runs to (30, 40) and the second leads back to the origin.
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(segments[1].x + segments[1].dx, 0.0f);
    EXPECT_FLOAT_EQ(segments[1].y + segments[1].dy, 0.0f);
    std::unique_ptr<float[]> points(t.SplineToPoints(circle, &count));
    ASSERT_GE(count, 17);
    // The count is in points, each two floats, so the last point starts at 2 * count - 2.
    EXPECT_FLOAT_EQ(points[0], points[2 * count - 2]);
    EXPECT_FLOAT_EQ(points[1], points[2 * count - 1]);
    // A curve of two pieces rings copies of them.
    ag_curve* two = host->makeCurve({square, open});
    EXPECT_EQ(two->nbs, 2);
    ASSERT_NE(two->bs0, nullptr);
    // The square already belongs to sq. Sharing it would have both curves delete it below.
    EXPECT_NE(two->bs0, square);
    ASSERT_NE(two->bs0->next, two->bs0);
    EXPECT_EQ(two->bs0->next->next, two->bs0);
    EXPECT_EQ(two->bs0->prev, two->bs0->next);
    // Deleting a curve deletes what it holds: the wrapped splines go with their curves.
    for (ag_curve* c : {two, sq, op, ci, copy}) {
        // Deletion takes the address of the pointer and nulls it, hence a local variable to pass.
        ag_ob* held = ob(c);
        EXPECT_EQ(t.ag_delete(&held), 0);
        EXPECT_EQ(held, nullptr);
    }
    EXPECT_EQ(host->liveCurves(), 0);
}
