/*
 * Exercises plates end to end: outlines traced as curves, shifting, checking, printing, copying
 * and comparing, streaming, and geometric transforms. The fixture builds a plate directly from
 * corner points, a thickness and raw outline codes with their points, so a test can also build
 * plates that the library must refuse. Library calls then act on that plate, and the tests look at
 * return codes, fields, curve points, printed text or stream bytes. Built plates stay in a list
 * that teardown deletes before the library is cleaned up, while curves are freed by the test that
 * asked for them.
 */
#include "agPlate.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agStream.h"
#include "agStreamBytesFixture.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One outline in the plate's own plane. Each segment has a code: 1 is a line and takes one point,
// its start; 2 is an arc and takes two, its start and a point it passes through. A segment ends
// where the next begins and the last returns to the first point, so codes {2, 1} need three
// points, or six doubles.
struct plateOutlineSpec {
    std::vector<std::uint8_t> codes;
    std::vector<double> points;
};

// Gives each test registered classes, a plate builder and automatic deletion. GoogleTest runs
// TearDown before the fixture's members are destroyed, so m_hooks still exists while the kept
// objects are being deleted.
class agPlateTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        // Objects go before ag_cleanup, since deleting them still needs the library.
        for (ag_ob*& o : m_kept)
            ag_delete(&o);
        ag_cleanup();
    }
    // A plate on the frame P00, P00 + a, P00 + b with the given outlines, kept until the test ends.
    AG_PLATE* make(const std::vector<plateOutlineSpec>& outlines, double thickness = 0.5,
                   const double* origin = nullptr, const double* a = nullptr, const double* b = nullptr)
    {
        ag_ob* o = ag_create(AG_PLATE_ID);
        EXPECT_NE(o, nullptr);
        // Recorded before anything is filled in, so teardown also covers a plate whose test stops
        // early at an ASSERT.
        m_kept.push_back(o);
        auto* p = reinterpret_cast<AG_PLATE*>(o);
        const double zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        origin = origin ? origin : zero;
        a = a ? a : x;
        b = b ? b : y;
        // P10 and P01 are positions, not directions: with origin (10, 0, 5) and a = (0, 2, 0), P10
        // becomes (10, 2, 5).
        for (int k = 0; k < 3; ++k) {
            p->P00[k] = origin[k];
            p->P10[k] = origin[k] + a[k];
            p->P01[k] = origin[k] + b[k];
        }
        p->thickness = thickness;
        p->boundary_count = static_cast<int>(outlines.size());
        // With no outlines the boundary pointer is left as ag_create made it and only the count of
        // 0 describes the plate.
        if (!outlines.empty()) {
            p->boundary = static_cast<AG_PLATE_BOUNDARY**>(ag_al_mem(outlines.size() * sizeof(AG_PLATE_BOUNDARY*)));
            for (std::size_t i = 0; i < outlines.size(); ++i) {
                auto* r = static_cast<AG_PLATE_BOUNDARY*>(ag_al_mem(sizeof(AG_PLATE_BOUNDARY)));
                // The number of codes and the number of points are taken as given and not matched
                // against each other, so a test supplying them must keep them consistent unless a
                // mismatch is what it wants.
                r->n = static_cast<int>(outlines[i].codes.size());
                // Codes, points, outline records and the pointer array come from the library's
                // allocators because ag_delete on the plate has to release them.
                r->codes = static_cast<std::uint8_t*>(ag_al_mem(outlines[i].codes.size()));
                std::memcpy(r->codes, outlines[i].codes.data(), outlines[i].codes.size());
                r->points = ag_al_dbl(static_cast<int>(outlines[i].points.size()));
                std::memcpy(r->points, outlines[i].points.data(), outlines[i].points.size() * sizeof(double));
                p->boundary[i] = r;
            }
        }
        return p;
    }
    static plateOutlineSpec square() { return {{1, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 0, 1}}; }
    static ag_ob* ob(AG_PLATE* p) { return reinterpret_cast<ag_ob*>(p); }
    static void expectNear3(const double* p, double x, double y, double z)
    {
        EXPECT_NEAR(p[0], x, 1e-12);
        EXPECT_NEAR(p[1], y, 1e-12);
        EXPECT_NEAR(p[2], z, 1e-12);
    }
    // Teardown deletes everything listed here, so an object that a test deletes itself must not be
    // added, or it would be deleted twice.
    std::vector<ag_ob*> m_kept;
    agTestMemoryHooks m_hooks;
};

TEST_F(agPlateTest, ShiftMovesCornersAndOutlineOnceAndATransformTakesItBack)
{
    AG_PLATE* p = make({square()});
    // A positive shift moves against the normal a x b: here the normal is +z, so a shift of 2
    // takes the corners from z = 0 to z = -2.
    ASSERT_EQ(ag_shift_plate(2.0, p), 0);
    EXPECT_EQ(p->shift, 2.0);
    expectNear3(p->P00, 0, 0, -2);
    expectNear3(p->P10, 1, 0, -2);
    expectNear3(p->P01, 0, 1, -2);
    ag_curve* c = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    double x[3];
    // The parameters fall in the first, second and last of the four sides, with one at the very
    // start.
    for (double t : {0.0, 0.5, 1.5, 3.25}) {
        ASSERT_GE(ag_eval1_0(t, reinterpret_cast<ag_ob*>(c), x), 0);
        EXPECT_NEAR(x[2], -2.0, 1e-12) << t; // not -4: the shift is in the corners only
    }
    ag_db_crv(&c);
    double lo[3], hi[3];
    // The slab grows from the corner plane against the normal, so a thickness of 0.5 below z = -2
    // spans -2.5 to -2.
    ASSERT_EQ(ag_box_get(ob(p), lo, hi), 0);
    EXPECT_NEAR(lo[2], -2.5, 1e-12);
    EXPECT_NEAR(hi[2], -2.0, 1e-12);

    double none[3] = {0, 0, 0};
    // Even a translation by nothing undoes the shift first, which returns the corners to z = 0 and
    // clears the field.
    ASSERT_EQ(ag_translate(ob(p), none), 0);
    EXPECT_EQ(p->shift, 0.0);
    expectNear3(p->P00, 0, 0, 0);
    expectNear3(p->P01, 0, 1, 0);

    EXPECT_EQ(ag_shift_plate(1.0, nullptr), -1);
    const double flat[3] = {1, 0, 0};
    // Parallel axes give no normal and so no plane: shift, curve and box all report failure, and
    // the shift field stays at 0.
    AG_PLATE* degenerate = make({square()}, 0.5, nullptr, flat, flat);
    EXPECT_EQ(ag_shift_plate(1.0, degenerate), -1);
    EXPECT_EQ(degenerate->shift, 0.0);
    EXPECT_EQ(ag_get_plate_boundary_curve(degenerate, 0), nullptr);
    EXPECT_EQ(ag_box_get(ob(degenerate), lo, hi), -1);
}

TEST_F(agPlateTest, SquareOutlineIsFourUnitPiecesEndingAtTheStart)
{
    const double origin[3] = {10, 0, 5}, a[3] = {0, 2, 0}, b[3] = {0, 0, 3};
    // The axes have lengths 2 and 3 on purpose. Scaling the outline by them would put (1, 1) at
    // (10, 2, 8) instead of the expected (10, 1, 6).
    AG_PLATE* p = make({square(), {{1, 1, 1}, {0.25, 0.25, 0.75, 0.25, 0.5, 0.75}}}, 0.5, origin, a, b);
    ag_curve* c = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->nbs, 4);
    ag_spline* bs = c->bs0;
    // Segment k owns the parameter range k to k + 1, so a whole number is a joint between segments
    // and t = 4 is back at the start of the square.
    for (int k = 0; k < 4; ++k, bs = bs->next) {
        EXPECT_DOUBLE_EQ(*bs->node0->t, k);
        EXPECT_DOUBLE_EQ(*bs->noden->t, k + 1);
    }
    // Lengths along the axes, whatever their lengths: (1, 1) lies one unit along each.
    double x[3];
    ASSERT_GE(ag_eval1_0(2.0, reinterpret_cast<ag_ob*>(c), x), 0);
    expectNear3(x, 10, 1, 6);
    ASSERT_GE(ag_eval1_0(4.0, reinterpret_cast<ag_ob*>(c), x), 0);
    expectNear3(x, 10, 0, 5);
    ag_db_crv(&c);
    c = ag_get_plate_boundary_curve(p, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 3);
    ag_db_crv(&c);
    // Two outlines make 0 and 1 the valid indices, so these are the nearest values outside on
    // either side.
    for (int index : {-1, 2})
        EXPECT_EQ(ag_get_plate_boundary_curve(p, index), nullptr) << index;
    EXPECT_EQ(ag_get_plate_boundary_curve(nullptr, 0), nullptr);
}

TEST_F(agPlateTest, ArcSegmentIsACircleAndCollinearPointsBecomeTwoLines)
{
    // The first arc runs from (0, 0) through (1, 1) to (2, 0), a half circle of radius 1 about (1,
    // 0). In the second outline the three points lie on one line and define no circle, so the arc
    // code yields two straight pieces, three with the closing line.
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}, {{2, 1}, {0, 0, 1, 0, 2, 0}}});
    ag_curve* c = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->nbs, 2);
    double x[3];
    // The arc is the first segment and fills t from 0 to 1. Distance from the centre alone would
    // also accept the lower half, hence the extra test on y.
    for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        ASSERT_GE(ag_eval1_0(t, reinterpret_cast<ag_ob*>(c), x), 0);
        EXPECT_NEAR(std::hypot(x[0] - 1.0, x[1]), 1.0, 1e-12) << t;
        EXPECT_GE(x[1], -1e-12) << t; // the half through (1, 1), not the other one
    }
    ASSERT_GE(ag_eval1_0(2.0, reinterpret_cast<ag_ob*>(c), x), 0);
    expectNear3(x, 0, 0, 0);
    ag_db_crv(&c);
    c = ag_get_plate_boundary_curve(p, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 3);
    ASSERT_GE(ag_eval1_0(1.0, reinterpret_cast<ag_ob*>(c), x), 0);
    expectNear3(x, 1, 0, 0);
    ag_db_crv(&c);
    // A straight piece of no length cannot be built: no curve at all.
    AG_PLATE* repeated = make({{{1, 1, 1}, {0, 0, 0, 0, 1, 1}}});
    EXPECT_EQ(ag_get_plate_boundary_curve(repeated, 0), nullptr);
}

TEST_F(agPlateTest, LastCodeZeroHoldsOneMorePoint)
{
    // The final 0 takes a point, (5, 5), but adds no segment. The curve goes from (0, 0) to (1, 0)
    // and back, while the point still counts towards storage, copying and comparing.
    AG_PLATE* p = make({{{1, 1, 0}, {0, 0, 1, 0, 5, 5}}});
    EXPECT_EQ(ag_plate_boundary_points(p->boundary[0]), 3);
    ag_curve* c = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 2); // one segment less, the last back to the first point
    ag_db_crv(&c);
    ag_ob* copy = ag_copy(ob(p));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(ob(p), copy), 0);
    reinterpret_cast<AG_PLATE*>(copy)->boundary[0]->points[5] = 6.0; // the extra point is copied and compared
    EXPECT_EQ(ag_compare(ob(p), copy), 507);
    ag_delete(&copy);
    // Tracing accepts the trailing 0 but the check does not: a curve can be had from a plate that
    // ag_check refuses.
    EXPECT_EQ(ag_check(ob(p)), 6);
    // Nothing to trace: no curve rather than an empty one.
    AG_PLATE* lone = make({{{0}, {0, 0}}});
    EXPECT_EQ(ag_get_plate_boundary_curve(lone, 0), nullptr);
}

TEST_F(agPlateTest, CheckFindsEachFault)
{
    const double deg = std::acos(-1.0) / 180.0;
    // The two directions bracket the tolerance on the right angle: 1 degree off is refused and 0.2
    // degrees off is accepted.
    const double at89[3] = {std::cos(89 * deg), std::sin(89 * deg), 0};
    const double at898[3] = {std::cos(89.8 * deg), std::sin(89.8 * deg), 0};
    const double x[3] = {1, 0, 0};
    EXPECT_EQ(ag_check(ob(make({square()}))), 0);
    EXPECT_EQ(ag_check(ob(make({square()}, 0.5, nullptr, x, at89))), 2);
    EXPECT_EQ(ag_check(ob(make({square()}, 0.5, nullptr, x, at898))), 0);
    EXPECT_EQ(ag_check(ob(make({square()}, 0.5, nullptr, x, x))), 2);
    EXPECT_EQ(ag_check(ob(make({square()}, 0.0))), 3);
    EXPECT_EQ(ag_check(ob(make({}))), 4);
    // Fault 6 covers the contents of an outline: here a code above 2 in the second one, and next a
    // single segment, which cannot enclose anything.
    EXPECT_EQ(ag_check(ob(make({square(), {{1, 3}, {0, 0, 1, 0, 1, 1, 0, 1}}}))), 6);
    EXPECT_EQ(ag_check(ob(make({{{1}, {0, 0}}}))), 6);
    AG_PLATE* hole = make({square(), square()});
    ag_ob* held = ob(hole);
    AG_PLATE_BOUNDARY* second = hole->boundary[1];
    // The outline is only unhooked, and second keeps its address so that it can be put back for
    // the plate to own and release.
    hole->boundary[1] = nullptr;
    EXPECT_EQ(ag_check(held), 5);
    // The print form reports every fault and goes on past the missing outline.
    hole->thickness = -1.0;
    // The check's report goes to standard output, unlike ag_print, whose text is collected from
    // m_hooks.
    testing::internal::CaptureStdout();
    // With faults 3 and 5 both present the printing form returns 100, not the number of either, so
    // the text has to be searched for them.
    EXPECT_EQ(ag_get_class_record(AG_PLATE_ID)->check_print(held, 0), 100);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("3: ->thickness <= 0.0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("5: ->boundary[] array has a NULL boundary"), std::string::npos) << printed;
    hole->boundary[1] = second;
    hole->thickness = 1.0;
    // The outline and thickness are sound again by now, so the bad representation is the one fault
    // left to be reported.
    hole->nurbs_representation = ag_create(AG_PLATE_ID); // a plate with no outline is bad
    EXPECT_EQ(ag_check(held), 7);
}

TEST_F(agPlateTest, PrintListsEveryOutlineSegment)
{
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}, square()});
    // Taking the text also empties the collector, so what is taken after the print holds that
    // print alone.
    m_hooks.takePrinted();
    EXPECT_EQ(ag_print(ob(p), 2), 0);
    const std::string text = m_hooks.takePrinted();
    // Point numbers count the through points of arcs, which is why the line after the arc starts
    // at point 2. Each outline closes by printing point 0 again.
    const std::string expected = "CLASS: AG_PLATE\n"
                                 "  P00            0 0 0\n"
                                 "  P10            1 0 0\n"
                                 "  P01            0 1 0\n"
                                 "  thickness      0.5\n"
                                 "  shift          0\n"
                                 "  boundary_count 2\n"
                                 "  nurbs_representation: NULL\n"
                                 "  OUTER PLATE BOUNDARY\n"
                                 "    point 0:  0 0\n"
                                 "      arc segment through 1 1\n"
                                 "    point 2:  2 0\n"
                                 "      line segment\n"
                                 "    point 0:  0 0\n"
                                 "  INNER PLATE BOUNDARY 1\n"
                                 "    point 0:  0 0\n"
                                 "      line segment\n"
                                 "    point 1:  1 0\n"
                                 "      line segment\n"
                                 "    point 2:  1 1\n"
                                 "      line segment\n"
                                 "    point 3:  0 1\n"
                                 "      line segment\n"
                                 "    point 0:  0 0\n";
    EXPECT_EQ(text, expected);
    // Level 1 prints the fields and stops before the outlines, so its text is the level 2 text cut
    // at the first outline heading.
    EXPECT_EQ(ag_print(ob(p), 1), 0);
    EXPECT_EQ(m_hooks.takePrinted(), expected.substr(0, expected.find("  OUTER")));
}

TEST_F(agPlateTest, CopyDropsTheRepresentationAndComparesEqual)
{
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}, square()});
    ag_shift_plate(0.25, p);
    p->nurbs_representation = ag_create(AG_PLATE_ID);
    ag_ob* copy = ag_copy(ob(p));
    ASSERT_NE(copy, nullptr);
    m_kept.push_back(copy);
    auto* c = reinterpret_cast<AG_PLATE*>(copy);
    EXPECT_EQ(c->nurbs_representation, nullptr);
    EXPECT_NE(c->boundary[1]->points, p->boundary[1]->points);
    // The copy has no representation while the source has one, so equality here shows that the
    // comparison ignores that field.
    EXPECT_EQ(ag_compare(ob(p), copy), 0);
    // A single edit and the difference it must produce. The comparison returns 500 plus this
    // number, and P01 is numbered before P10.
    struct Change {
        void (*apply)(AG_PLATE*);
        int expected;
    };
    const Change changes[] = {
        {[](AG_PLATE* q) { q->P00[0] += 1; }, 1},
        {[](AG_PLATE* q) { q->P01[1] += 1; }, 2},
        {[](AG_PLATE* q) { q->P10[2] += 1; }, 3},
        {[](AG_PLATE* q) { q->thickness += 1; }, 4},
        {[](AG_PLATE* q) { q->boundary[1]->points[5] += 1; }, 7},
        {[](AG_PLATE* q) { q->boundary[0]->codes[1] = 2; }, 7},
        {[](AG_PLATE* q) { q->shift += 1; }, 8},
    };
    for (const Change& change : changes) {
        // Each edit gets a fresh copy, since edits piling up on one copy would let an earlier
        // difference hide the one being tested.
        ag_ob* other = ag_copy(ob(p));
        ASSERT_NE(other, nullptr);
        change.apply(reinterpret_cast<AG_PLATE*>(other));
        EXPECT_EQ(ag_compare(ob(p), other), 500 + change.expected);
        ag_delete(&other);
    }
    AG_PLATE* single = make({square()});
    // Given the same shift, the two plates agree in corners and thickness, so the outline count is
    // the first thing that differs.
    ag_shift_plate(0.25, single);
    EXPECT_EQ(ag_compare(ob(p), ob(single)), 505);
}

TEST_F(agPlateTest, StreamRoundTripKeepsEveryField)
{
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}, square()});
    ag_shift_plate(-0.75, p);
    const std::vector<std::uint8_t> bytes = agTestWritten(ob(p));
    // Name, 11 doubles, the count, and per outline n, the raw code bytes, m and m doubles.
    EXPECT_EQ(bytes.size(), 9u + 88 + 4 + (4 + 2 + 4 + 48) + (4 + 4 + 4 + 64));
    // The codes of the first outline, {2, 1}, follow its n directly and take one byte each.
    EXPECT_EQ(bytes[9 + 88 + 4 + 4], 2);
    EXPECT_EQ(bytes[9 + 88 + 4 + 5], 1);
    agTestMemoryStream in{bytes, 0};
    ag_ob* back = ag_read(&in);
    ASSERT_NE(back, nullptr);
    m_kept.push_back(back);
    EXPECT_EQ(ag_compare(ob(p), back), 0);
    EXPECT_EQ(ag_check(back), 0);
    EXPECT_EQ(agTestWritten(back), bytes);
    EXPECT_EQ(ag_size(back), static_cast<int>(sizeof(AG_PLATE) + 2 * sizeof(AG_PLATE_BOUNDARY*) +
                                              2 * sizeof(AG_PLATE_BOUNDARY) + 2 + 16 * 3 + 4 + 16 * 4));
    // An outline the read would refuse is not written.
    p->boundary[1]->n = 1;
    agTestMemoryStream out;
    EXPECT_EQ(ag_write(ob(p), &out), -1);
    p->boundary[1]->n = 4;
    AG_PLATE_BOUNDARY* kept = p->boundary[1];
    p->boundary[1] = nullptr;
    EXPECT_EQ(ag_write(ob(p), &out), -1);
    // The size leaves out the missing outline's record, codes and points, but still counts both
    // slots of the pointer array.
    EXPECT_EQ(ag_size(ob(p)), static_cast<int>(sizeof(AG_PLATE) + 2 * sizeof(AG_PLATE_BOUNDARY*) +
                                               sizeof(AG_PLATE_BOUNDARY) + 2 + 16 * 3));
    EXPECT_EQ(ag_compare(ob(p), back), 506);
    p->boundary[1] = kept;
}

TEST_F(agPlateTest, DamagedStreamsAreRefusedWithoutLeaks)
{
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}});
    const std::vector<std::uint8_t> bytes = agTestWritten(ob(p));
    // Byte offsets into the stream: count at 97, n at 101, two code bytes from 105 and m at 107.
    // The six doubles then run from 111 to 159, the end of the stream.
    const std::size_t count = 9 + 88, n = count + 4, codes = n + 4, m = codes + 2;
    // Overwrites one 32-bit integer at the given offset and leaves the other bytes alone, so a
    // refusal can be put down to that value.
    struct Damage {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    const Damage damages[] = {
        {"negative outline count", count, -1},
        {"more outlines than the stream holds", count, 0x7fffffff},
        {"n of 1", n, 1},
        {"n of 0", n, 0},
        {"negative n", n, -5},
        {"n beyond the stream", n, 0x7fffffff},
        {"m short of the codes", m, 4},
        {"m beyond the codes", m, 8},
        {"negative m", m, -6},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> damaged = bytes;
        agTestPutInt(damaged, d.at, d.value);
        agTestMemoryStream in{damaged, 0};
        ag_ob* o = ag_read(&in);
        EXPECT_EQ(o, nullptr) << d.what;
        if (o)
            ag_delete(&o);
    }
    // Codes beyond 2 with their points read back, and the check refuses them.
    std::vector<std::uint8_t> three = bytes;
    three[codes] = 3;
    // A code of 3 takes three points, so with the line's one the outline needs four. The sixteen
    // zero bytes added at offset 159 are the fourth point, and m rises from 6 to 8 to match.
    three.insert(three.begin() + static_cast<long>(m + 4 + 48), 16, 0);
    agTestPutInt(three, m, 8);
    agTestMemoryStream threeIn{three, 0};
    ag_ob* read3 = ag_read(&threeIn);
    ASSERT_NE(read3, nullptr);
    EXPECT_EQ(ag_check(read3), 6);
    m_hooks.takePrinted();
    EXPECT_EQ(ag_print(read3, 2), 0);
    EXPECT_NE(m_hooks.takePrinted().find("      unknown segment ( 3 )\n"), std::string::npos);
    ag_curve* c = ag_get_plate_boundary_curve(reinterpret_cast<AG_PLATE*>(read3), 0);
    EXPECT_NE(c, nullptr); // an unknown code is drawn straight
    if (c)
        ag_db_crv(&c);
    ag_delete(&read3);
    // Every proper prefix of a good stream is tried, the empty one included, so a cut in the
    // middle of any field is covered.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        agTestMemoryStream in{{bytes.begin(), bytes.begin() + static_cast<long>(cut)}, 0};
        EXPECT_EQ(ag_read(&in), nullptr) << cut;
    }
}

TEST_F(agPlateTest, MirroredSlabStaysOnTheMirroredSide)
{
    const double origin[3] = {0, 0, 1};
    AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}}, 0.5, origin);
    // Taken before the mirror, because ag_mirror changes the plate in place and the old positions
    // would be gone.
    ag_curve* before = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(before, nullptr);
    double point[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    ASSERT_EQ(ag_mirror(ob(p), point, normal), 0);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(ob(p), lo, hi), 0);
    EXPECT_NEAR(lo[2], -1.0, 1e-12);
    EXPECT_NEAR(hi[2], -0.5, 1e-12);
    EXPECT_EQ(ag_check(ob(p)), 0);
    // Every outline point lands on the mirror image of where it was.
    ag_curve* after = ag_get_plate_boundary_curve(p, 0);
    ASSERT_NE(after, nullptr);
    // Equal parameters can be compared because the outline keeps its order and starting point; t =
    // 0.5 is the middle of the arc in both curves.
    for (double t : {0.0, 0.25, 0.5, 1.0, 1.5}) {
        double a[3], b[3];
        ASSERT_GE(ag_eval1_0(t, reinterpret_cast<ag_ob*>(before), a), 0);
        ASSERT_GE(ag_eval1_0(t, reinterpret_cast<ag_ob*>(after), b), 0);
        expectNear3(b, a[0], a[1], -a[2]);
    }
    ag_db_crv(&before);
    ag_db_crv(&after);
}

TEST_F(agPlateTest, EveryReflectionKeepsTheSlabOnTheReflectedSide)
{
    // A reflection turns a x b round relative to the solid, and the slab would then grow from the
    // wrong face. Exchanging the two axes, together with the two coordinates of every outline
    // point, restores the side while the thickness stays positive. The rotation is the
    // counterexample that must leave them alone.
    struct Reflection {
        const char* what;
        int (*apply)(ag_ob*);
        double low, high; // the slab's z range afterwards
        bool swapped;
    };
    const Reflection reflections[] = {
        {"mirror in z = 0",
         [](ag_ob* o) {
             // The slab from 0.5 to 1 must land on -1 to -0.5. Reflecting the corners alone would
             // keep the normal at +z and give -1.5 to -1.
             double point[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
             return ag_mirror(o, point, normal);
         },
         -1.0, -0.5, true},
        {"mirror in x = 0",
         [](ag_ob* o) {
             // The z range does not change here, yet the exchange is still needed: a becomes (-1,
             // 0, 0), the normal would flip to -z, and the slab would rise from 1 to 1.5.
             double point[3] = {0, 0, 0}, normal[3] = {1, 0, 0};
             return ag_mirror(o, point, normal);
         },
         0.5, 1.0, true},
        {"scale by -1",
         [](ag_ob* o) {
             double centre[3] = {0, 0, 0};
             return ag_scale(o, centre, -1.0);
         },
         -1.0, -0.5, true},
        {"matrix of negative determinant",
         [](ag_ob* o) {
             double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
             double* M[4] = {rows[0], rows[1], rows[2], rows[3]};
             return ag_transform(o, M);
         },
         -1.0, -0.5, true},
        {"rotation",
         [](ag_ob* o) {
             // A quarter turn about z has determinant +1 and keeps the normal, so the outline
             // coordinates stay as they were.
             double rows[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
             double* M[4] = {rows[0], rows[1], rows[2], rows[3]};
             return ag_transform(o, M);
         },
         0.5, 1.0, false},
    };
    for (const Reflection& r : reflections) {
        const double origin[3] = {0, 0, 1};
        AG_PLATE* p = make({{{2, 1}, {0, 0, 1, 1, 2, 0}}}, 0.5, origin);
        ASSERT_EQ(r.apply(ob(p)), 0) << r.what;
        double lo[3], hi[3];
        ASSERT_EQ(ag_box_get(ob(p), lo, hi), 0) << r.what;
        EXPECT_NEAR(lo[2], r.low, 1e-12) << r.what;
        EXPECT_NEAR(hi[2], r.high, 1e-12) << r.what;
        EXPECT_EQ(p->thickness, 0.5) << r.what;
        EXPECT_EQ(ag_check(ob(p)), 0) << r.what;
        // The arc's end point (2, 0) becomes (0, 2) when coordinates are exchanged, so points[4]
        // tells the cases apart; the through point (1, 1) looks the same either way.
        EXPECT_EQ(p->boundary[0]->points[2] == 1.0 && p->boundary[0]->points[4] == 0.0, r.swapped) << r.what;
    }
}

TEST_F(agPlateTest, ScaleAndTransformUnshiftFirst)
{
    AG_PLATE* p = make({square()});
    ag_shift_plate(1.0, p);
    double centre[3] = {1, 1, 1};
    // The corner goes back from z = -1 to 0 before scaling, and 1 + 2 * (0 - 1) gives -1. Scaling
    // the shifted corner would give -3. The thickness doubles along with the plate.
    ASSERT_EQ(ag_scale(ob(p), centre, 2.0), 0);
    EXPECT_EQ(p->shift, 0.0);
    EXPECT_DOUBLE_EQ(p->thickness, 1.0);
    expectNear3(p->P00, -1, -1, -1);
    expectNear3(p->P10, 1, -1, -1);
    // The matrix acts on column vectors: the 3 in the last column moves x by 3, taking the
    // unshifted corner from -1 to 2.
    double rows[4][4] = {{1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double* M[4] = {rows[0], rows[1], rows[2], rows[3]};
    ag_shift_plate(-2.0, p);
    ASSERT_EQ(ag_transform(ob(p), M), 0);
    EXPECT_EQ(p->shift, 0.0);
    expectNear3(p->P00, 2, -1, -1);
    EXPECT_DOUBLE_EQ(p->thickness, 1.0);
    // With the whole bottom row at zero each point would get weight 0 and have no finite image, so
    // the transform must fail.
    rows[3][3] = 0.0;
    rows[3][0] = 0.0;
    EXPECT_EQ(ag_transform(ob(p), M), -1);
    EXPECT_EQ(ag_dim(ob(p)), 3);
    EXPECT_EQ(ag_box_set(ob(p), nullptr, nullptr), -1);
    EXPECT_EQ(ag_display(ob(p)), -1); // no display hook
}

} // namespace
