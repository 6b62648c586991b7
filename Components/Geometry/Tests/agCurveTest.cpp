/*
 * Builds curves as rings of straight spline pieces and puts them, and lists of curves or surfaces,
 * through evaluation, checking, copying, comparing, moving, dividing and streaming. Most curves
 * come from polyline, which leaves its result in m_curve; a curve meant for a list has m_curve
 * cleared first, so that the list is its only holder. Damage is made by writing into the linked
 * structures or by assembling stream bytes by hand, and is then expected as a particular check
 * answer or a null read. The last test repeats a read with each allocation failing in turn and
 * balances allocations against frees.
 */
#include "agCurve.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agSpArray.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class agCurveTest : public agSplineFixture {
protected:
    static ag_ob* ob(void* object) { return static_cast<ag_ob*>(object); }
    // Straight pieces through the points, piece i on [i, i + 1], ringed into the fixture's curve.
    ag_curve* polyline(const std::vector<double>& xy)
    {
        // Two numbers make a point and n points make n - 1 pieces: {0, 0, 1, 0, 1, 1} gives 2. At
        // least two points are needed, or splines[0] below does not exist.
        const int pieces = static_cast<int>(xy.size() / 2) - 1;
        std::vector<ag_spline*> splines;
        for (int i = 0; i < pieces; ++i) {
            const double k[2] = {double(i), double(i + 1)};
            // Piece i takes four numbers from 2 * i on, so its end point is also the start point
            // of piece i + 1.
            splines.push_back(array(1, 1, k, &xy[2 * i], 2));
        }
        for (int i = 0; i < pieces; ++i) {
            // The ring is closed even when the end points differ, and a single piece links to
            // itself. Adding pieces before the modulo keeps the index from going negative: for i =
            // 0 of 3, prev is piece 2.
            splines[i]->next = splines[(i + 1) % pieces];
            splines[i]->prev = splines[(i + pieces - 1) % pieces];
        }
        return curveOf(splines[0], pieces);
    }
    // A detached curve (not the fixture's) through the points.
    ag_curve* detached(const std::vector<double>& xy)
    {
        ag_curve* curve = polyline(xy);
        // From here the caller holds the curve alone and has to pass it on, as the list tests do.
        m_curve = nullptr;
        return curve;
    }
    static void shift(ag_spline* bs, double by)
    {
        // Knots are shared along runs: move each distinct knot once.
        std::vector<double*> seen;
        // Comparing with the last pointer is enough, because the nodes that share a knot are
        // neighbours. A node without a knot is skipped.
        for (ag_cnode* node = ag_cnd_bs_left(bs); node; node = node->next)
            if (node->t && (seen.empty() || seen.back() != node->t)) {
                seen.push_back(node->t);
                *node->t += by;
            }
    }
    ag_ob* roundTrip(ag_ob* object)
    {
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(object, &stream), 0);
        // Reading has to start at the first byte written. A failed write is only recorded by
        // EXPECT, so the read is still tried; whatever it returns is the caller's to delete.
        stream.position = 0;
        return ag_read(&stream);
    }
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        // Highest byte first: 2 becomes 00 00 00 02. The cast to unsigned makes the shift well
        // defined for negative values too.
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    static void putName(std::vector<std::uint8_t>& out, const char* name)
    {
        // The terminating zero is part of the name in the stream, so "AG_CURVE" takes 9 bytes; the
        // byte offsets in the damaged stream test count on this.
        out.insert(out.end(), name, name + std::strlen(name) + 1);
    }

    agTestMemoryHooks m_hooks;
};

TEST_F(agCurveTest, JointsChooseTheirSideAndCheckFindsGaps)
{
    ag_curve* empty = ag_bld_crv(2);
    // A new curve has a dimension but no splines yet, and check has an answer of its own for that.
    EXPECT_EQ(ag_check(ob(empty)), 2);
    ag_db_crv(&empty);

    ag_curve* curve = polyline({0, 0, 1, 0, 1, 1});
    ag_spline* second = curve->bs0->next;
    EXPECT_EQ(ag_check(ob(curve)), 0);
    double p[2];
    double* out[1] = {p};
    // Parameter 1 belongs to both pieces. Side 0 takes the piece that starts there and side -1 the
    // one that ends there; the choice is left in curve->bs. The return value is 1 at the joint and
    // 0 inside a piece, as at 0.5 below.
    EXPECT_EQ(ag_eval1_n(1.0, ob(curve), 0, 0, out), 1);
    EXPECT_EQ(curve->bs, second);
    EXPECT_EQ(ag_eval1_n(1.0, ob(curve), -1, 0, out), 1);
    EXPECT_EQ(curve->bs, curve->bs0);
    EXPECT_EQ(ag_eval1_n(0.5, ob(curve), 0, 0, out), 0);
    EXPECT_DOUBLE_EQ(p[0], 0.5);

    double breaks[3];
    ASSERT_EQ(ag_span_vector(ob(curve), breaks), 3);
    EXPECT_EQ(breaks[0], 0.0);
    EXPECT_EQ(breaks[1], 1.0);
    EXPECT_EQ(breaks[2], 2.0);

    // The form computed by the first check stays cached: the parameter gap is found by the check.
    shift(second, 0.1);
    // The second piece now starts at 1.1 while the first still ends at 1. The control points were
    // not touched, so the pieces still meet in space and only the parameters disagree.
    EXPECT_EQ(ag_check(ob(curve)), 12);
    EXPECT_EQ(std::string(ag_message(ob(curve), 12)), "12: Neighboring bsplines not continuously parametrized.");
}

TEST_F(agCurveTest, ClosedCurveWrapsAtItsEnd)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 0, 0});
    ASSERT_GT(ag_get_form_crv(curve), 0);
    EXPECT_EQ(ag_q_bsp(ob(curve), AG_tol_knot, AG_tol_dist), 1);
    double p[2];
    double* out[1] = {p};
    // The end of a closed curve counts as a joint: side 0 at 2 moves on to the first piece, so bs
    // becomes bs0 although 2 lies outside that piece's own range [0, 1].
    EXPECT_EQ(ag_eval1_n(2.0, ob(curve), 0, 0, out), 1);
    EXPECT_EQ(curve->bs, curve->bs0);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
}

TEST_F(agCurveTest, CurveEntriesAndTheDegenerateTangent)
{
    // A quadratic whose first two control points coincide: no first derivative at its start.
    const double k[4] = {0, 0, 1, 1};
    // The first derivative at 0 is 2 (P1 - P0) = (0, 0), while the second is 2 (P2 - 2 P1 + P0) =
    // (4, 0). The tangent (1, 0) can therefore only come from the higher derivative.
    const double P[6] = {0, 0, 0, 0, 2, 0};
    ag_spline* bs = array(2, 1, k, P, 2);
    bs->next = bs->prev = bs;
    ag_curve* curve = curveOf(bs, 1);
    // The nines in d1 make sure that the zeros expected below were written by the evaluation.
    double p[2], d1[2] = {9, 9}, tangent[2] = {0, 0};
    ASSERT_EQ(ag_eval_crv_1(0.0, curve, p, d1), 0);
    EXPECT_EQ(d1[0], 0.0);
    EXPECT_EQ(d1[1], 0.0);
    EXPECT_EQ(ag_eval1_0tk(0.0, ob(curve), 1, p, tangent, nullptr), 0);
    EXPECT_DOUBLE_EQ(tangent[0], 1.0);
    EXPECT_DOUBLE_EQ(tangent[1], 0.0);
    ASSERT_EQ(ag_eval_crv_0(0.5, curve, p), 0);
    // The basis values at 0.5 are 1/4, 1/2 and 1/4, and only the last point has a nonzero x: 2 / 4
    // = 0.5.
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    ASSERT_EQ(ag_eval_crv_t(0.5, curve, tangent), 0);
    EXPECT_DOUBLE_EQ(tangent[0], 1.0);
}

// The closing tolerance shrinks with a curve smaller than 1: the same end gap of 5e-7 closes a
// large curve and leaves a small one open.
TEST_F(agCurveTest, ClosingToleranceScalesWithTheBox)
{
    const struct {
        double size;
        int form;
    } cases[] = {{10.0, 1}, {0.01, 0}};
    for (const auto& c : cases) {
        ag_curve* curve = polyline({0, 0, c.size, 0, c.size, c.size, 5e-7, 0});
        EXPECT_EQ(ag_set_form_crv(curve), c.form) << c.size;
        // The next pass puts a new curve into m_curve, so this one has to be released first.
        ag_db_crv(&m_curve);
    }
}

TEST_F(agCurveTest, IndexWalksTheLoop)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 2, 0, 3, 0});
    ag_spline* s0 = curve->bs0;
    EXPECT_EQ(ag_index(ob(curve), 0), ob(s0));
    EXPECT_EQ(ag_index(ob(curve), 1), ob(s0->next));
    // Indices wrap around the ring in both directions: -1 is the last of the 3 pieces, and 5 is
    // piece 2, since 5 mod 3 = 2.
    EXPECT_EQ(ag_index(ob(curve), -1), ob(s0->prev));
    EXPECT_EQ(ag_index(ob(curve), 5), ob(s0->next->next));
    EXPECT_EQ(ag_count(ob(curve)), 3);
    EXPECT_GT(ag_size(ob(curve)), static_cast<int>(3 * sizeof(ag_spline)));
}

TEST_F(agCurveTest, CheckFindsBrokenLoops)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 2, 0, 3, 0});
    // Each damage is undone before the next, so that every check meets one fault alone. Here the
    // count says 2 while the ring holds 3; later the back link is missing, and then the curve's
    // dimension differs from that of its splines. The final 0 shows that the repairs are complete.
    curve->nbs = 2;
    EXPECT_EQ(ag_check(ob(curve)), 13);
    curve->nbs = 3;
    ag_spline* last = curve->bs0->prev;
    curve->bs0->prev = nullptr;
    EXPECT_EQ(ag_check(ob(curve)), 5);
    curve->bs0->prev = last;
    curve->dim = 3;
    EXPECT_EQ(ag_check(ob(curve)), 11);
    EXPECT_EQ(curve->bs, curve->bs0);
    curve->dim = 2;
    curve->bs = curve->bs0;
    EXPECT_EQ(ag_check(ob(curve)), 0);
}

TEST_F(agCurveTest, CopyCompareAndStreamRoundTrip)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 1, 1});
    // Box and form are computed before the copy, so that there are cached values for the copy to
    // carry over.
    ASSERT_NE(ag_box(ob(curve)), nullptr);
    ASSERT_EQ(ag_get_form_crv(curve), 0);
    ag_ob* copy = ag_copy(ob(curve));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_check(copy), 0);
    ASSERT_NE(reinterpret_cast<ag_curve*>(copy)->box, nullptr);
    EXPECT_TRUE(ag_q_box_valid(reinterpret_cast<ag_curve*>(copy)->box)); // the source's box, kept
    EXPECT_EQ(reinterpret_cast<ag_curve*>(copy)->form, curve->form);
    EXPECT_EQ(ag_compare(ob(curve), copy), 0);
    // Moves the last point in the copy from y = 1 to y = 5. If the copy shared its nodes with the
    // source, both would change and still compare equal.
    reinterpret_cast<ag_curve*>(copy)->bs0->next->noden->Pw[1] = 5.0;
    EXPECT_NE(ag_compare(ob(curve), copy), 0);
    ag_delete(&copy);

    ag_ob* back = roundTrip(ob(curve));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reinterpret_cast<ag_curve*>(back)->form, 0);
    EXPECT_EQ(ag_compare(ob(curve), back), 0);
    EXPECT_EQ(ag_check(back), 0);
    ag_delete(&back);
}

TEST_F(agCurveTest, TransformsMoveEverySpline)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 1, 1});
    double lo[2], hi[2];
    // The box is asked for before the first move and again after each one, so a cached box that a
    // transform failed to renew would show up as an old bound.
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    double v[2] = {1, 1};
    EXPECT_EQ(ag_translate(ob(curve), v), 0);
    EXPECT_EQ(curve->bs0->next->noden->Pw[1], 2.0);
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    EXPECT_EQ(hi[1], 2.0);
    double P[2] = {0, 0}, N[2] = {0, 1};
    // The mirror line passes through the origin with normal (0, 1), so y changes sign. The last
    // point goes from (1, 1) by the translation to (2, 2) and from there to (2, -2).
    EXPECT_EQ(ag_mirror(ob(curve), P, N), 0);
    EXPECT_EQ(curve->bs0->next->noden->Pw[1], -2.0);
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    EXPECT_EQ(lo[1], -2.0);
    double on[2] = {2, -2};
    double t = -1;
    EXPECT_EQ(ag_point_on(ob(curve), on, 1e-9, &t), 1);
    double far[2] = {9, 9};
    EXPECT_EQ(ag_point_on(ob(curve), far, 1e-9, &t), 0);
}

TEST_F(agCurveTest, DivideSplitsInsideAndAtJoints)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 2, 0, 3, 0});
    // The two ends are special: at the start there is nothing to cut off and the answer is null,
    // at the end the whole curve itself comes back.
    EXPECT_EQ(ag_crv_div(curve, 0.0), nullptr);
    EXPECT_EQ(ag_crv_div(curve, 3.0), curve);
    // The returned head covers [0, 1.5] with pieces [0, 1] and [1, 1.5]; curve keeps [1.5, 2] and
    // [2, 3]. Both have 2 pieces, one more in total than before, because piece [1, 2] was split.
    ag_curve* head = ag_crv_div(curve, 1.5);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->nbs, 2);
    EXPECT_EQ(curve->nbs, 2);
    EXPECT_EQ(ag_check(ob(head)), 0);
    EXPECT_EQ(ag_check(ob(curve)), 0);
    double d[2];
    ASSERT_EQ(ag_domain(ob(head), d), 0);
    EXPECT_EQ(d[1], 1.5);
    ASSERT_EQ(ag_domain(ob(curve), d), 0);
    EXPECT_EQ(d[0], 1.5);
    // 2 is already a joint, so no piece is split: joint takes [1.5, 2] and curve keeps [2, 3].
    ag_curve* joint = ag_crv_div(curve, 2.0);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->nbs, 1);
    EXPECT_EQ(curve->nbs, 1);
    // The heads are curves separate from the one in m_curve, so the test releases them itself.
    ag_db_crv(&head);
    ag_db_crv(&joint);
}

TEST_F(agCurveTest, DamagedCurveStreamsReadAsNothing)
{
    // Builds only the header of a curve stream: name, dimension, form and number of splines, with
    // nothing after it.
    auto curveBytes = [&](std::int32_t dim, std::int32_t form, std::int32_t nbs) {
        std::vector<std::uint8_t> out;
        putName(out, "AG_CURVE");
        putInt(out, dim);
        putInt(out, form);
        putInt(out, nbs);
        return out;
    };
    ag_curve* curve = polyline({0, 0, 1, 0});
    agTestMemoryStream good;
    ASSERT_EQ(ag_write(ob(curve), &good), 0);
    // Writing computed the 2-D box (count and four doubles); give it count 1 and two doubles.
    ASSERT_GT(good.bytes.size(), 36u);
    // The box at the end of the stream takes 4 + 4 * 8 = 36 bytes. Cutting it off leaves a stream
    // to which another box can be appended.
    std::vector<std::uint8_t> boxOne(good.bytes.begin(), good.bytes.end() - 36);
    putInt(boxOne, 1);
    boxOne.insert(boxOne.end(), 16, 0);
    std::vector<std::uint8_t> nonSpline = curveBytes(2, 0, 1);
    putName(nonSpline, "AG_CRVS_LIST");
    putInt(nonSpline, 0);
    putInt(nonSpline, 0);
    // The 2-D spline in a curve said to be 3-D (no box, so that only the spline can refuse).
    std::vector<std::uint8_t> otherDim(good.bytes.begin(), good.bytes.end() - 36);
    putInt(otherDim, 0);
    // The dimension follows the 9 bytes of the name with its lowest byte last, so this one byte
    // turns 2 into 3.
    otherDim[9 + 3] = 3;
    // Failure messages number these from 0: case 3 announces 0x7fffffff splines and then ends,
    // case 5 is the box with the wrong count, and case 6 is a good stream cut off inside its last
    // double.
    const std::vector<std::vector<std::uint8_t>> cases = {
        curveBytes(17, 0, 1),
        nonSpline,
        otherDim,
        curveBytes(2, 0, 0x7fffffff),
        curveBytes(2, 3, 1),
        boxOne,
        std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.end() - 3),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        agTestMemoryStream stream{cases[i], 0};
        ag_ob* read = ag_read(&stream);
        EXPECT_EQ(read, nullptr) << "case " << i;
        ag_delete(&read);
    }
}

// Adds one curve list per test. The curves put into it must not be in m_curve as well, since the
// list and the fixture would then both hold them.
class agCurveListTest : public agCurveTest {
protected:
    AG_CRVS_LIST* listOf(std::vector<ag_curve*> curves)
    {
        // Call this once in a test: a second call would overwrite m_list, and TearDown deletes
        // only the list it finds there.
        m_list = reinterpret_cast<AG_CRVS_LIST*>(ag_create(AG_CRVS_LIST_ID));
        for (ag_curve* curve : curves)
            EXPECT_EQ(ag_crvl_app_crv(m_list, ob(curve)), 0);
        return m_list;
    }
    void TearDown() override
    {
        // m_list is still null here if the test never called listOf. The list goes before the base
        // class tears down.
        ag_delete(reinterpret_cast<ag_ob**>(&m_list));
        agCurveTest::TearDown();
    }
    AG_CRVS_LIST* m_list = nullptr;
};

TEST_F(agCurveListTest, CheckIndexAndStream)
{
    ag_curve* a = detached({0, 0, 1, 0});
    ag_curve* b = detached({0, 0, 0, 1});
    ag_curve* c = detached({0, 0, 2, 2});
    AG_CRVS_LIST* list = listOf({a, b, c});
    EXPECT_EQ(ag_check(ob(list)), 0);
    EXPECT_EQ(ag_index(ob(list), -1), ob(c));
    // List indices wrap like those of a curve: with 3 entries, 4 is entry 1 and -1 is the last.
    EXPECT_EQ(ag_index(ob(list), 4), ob(b));
    EXPECT_EQ(ag_dim(ob(list)), 2);

    ag_ob* copy = ag_copy(ob(list));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<AG_CRVS_LIST*>(copy)->crvs, nullptr);
    EXPECT_EQ(ag_compare(ob(list), copy), 0);
    ag_delete(&copy);
    ag_ob* back = roundTrip(ob(list));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(ob(list), back), 0);
    ag_delete(&back);

    // Points the list's current entry at its own count, which is no link of the chain. It is set
    // back to null before TearDown deletes the list.
    list->crvs = reinterpret_cast<AG_CRVS*>(&list->n);
    EXPECT_EQ(ag_check(ob(list)), 9);
    list->crvs = nullptr;
}

TEST_F(agCurveListTest, CheckFindsShortChains)
{
    AG_CRVS_LIST* list = listOf({detached({0, 0, 1, 0})});
    // The count promises two curves but the chain ends after one. The count is put right before
    // the list is used again.
    list->n = 2;
    EXPECT_EQ(ag_check(ob(list)), 5);
    list->n = 1;
    AG_CRVS_LIST* empty = reinterpret_cast<AG_CRVS_LIST*>(ag_create(AG_CRVS_LIST_ID));
    // A list without entries must not have a current one. The borrowed link belongs to the other
    // list, so it is taken out again before this list is deleted.
    empty->crvs = list->crvs0;
    EXPECT_EQ(ag_check(ob(empty)), 4);
    empty->crvs = nullptr;
    EXPECT_EQ(ag_check(ob(empty)), 0);
    EXPECT_EQ(ag_index(ob(empty), 0), nullptr);
    ag_delete(reinterpret_cast<ag_ob**>(&empty));
}

TEST_F(agCurveListTest, BoxQueryJoinsCurvesOfDifferentDimension)
{
    ag_curve* flat = detached({0, 0, 1, 2});
    const double k[2] = {0, 1};
    // From (-1, 1, 5) to (0, 0, 7). Joined with the flat curve's box, x runs from -1 to 1 and y
    // from 0 to 2. The flat curve adds nothing in z, which stays 5 to 7 and is not stretched to 0.
    const double P[6] = {-1, 1, 5, 0, 0, 7};
    ag_spline* bs = array(1, 1, k, P, 3);
    bs->next = bs->prev = bs;
    ag_curve* solid = curveOf(bs, 1);
    m_curve = nullptr;
    AG_CRVS_LIST* list = listOf({flat, solid});
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(ob(list), lo, hi), 0);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(lo[1], 0.0);
    EXPECT_EQ(hi[1], 2.0);
    EXPECT_EQ(lo[2], 5.0);
    EXPECT_EQ(hi[2], 7.0);
    EXPECT_EQ(ag_dim(ob(list)), 3);
}

TEST_F(agCurveListTest, DamagedListStreams)
{
    std::vector<std::uint8_t> flag2;
    putName(flag2, "AG_CRVS_LIST");
    // In a list stream 1 announces another entry and 0 ends the list, so 2 is neither. The second
    // stream announces an entry and stops.
    putInt(flag2, 2);
    std::vector<std::uint8_t> cut;
    putName(cut, "AG_CRVS_LIST");
    putInt(cut, 1);
    for (const auto& bytes : {flag2, cut}) {
        agTestMemoryStream stream{bytes, 0};
        ag_ob* read = ag_read(&stream);
        EXPECT_EQ(read, nullptr);
        ag_delete(&read);
    }
}

// Surface lists share the curve list's code; test planes stand in for surfaces.
TEST_F(agCurveTest, SurfaceListCopiesAndStreams)
{
    const double o[3] = {0, 0, 0}, eu[3] = {1, 0, 0}, ev[3] = {0, 2, 0};
    ag_ob* list = ag_create(AG_SRFS_LIST_ID);
    ASSERT_NE(list, nullptr);
    auto* srfs = reinterpret_cast<AG_SRFS_LIST*>(list);
    // Two planes appended through the reader's path: a written list read back.
    agTestMemoryStream bytes;
    std::vector<std::uint8_t> out;
    putName(out, "AG_SRFS_LIST");
    for (int i = 0; i < 2; ++i) {
        // Each entry is the flag 1 followed by the complete stream of its surface; the 0 after the
        // loop ends the list.
        putInt(out, 1);
        agTestMemoryStream one;
        ag_ob* plane = ob(agTestMakePlane(o, eu, ev));
        ASSERT_EQ(ag_write(plane, &one), 0);
        ag_delete(&plane);
        out.insert(out.end(), one.bytes.begin(), one.bytes.end());
    }
    putInt(out, 0);
    ag_delete(&list);
    agTestMemoryStream stream{out, 0};
    list = ag_read(&stream);
    ASSERT_NE(list, nullptr);
    srfs = reinterpret_cast<AG_SRFS_LIST*>(list);
    EXPECT_EQ(srfs->n, 2);
    EXPECT_EQ(srfs->srfs, srfs->srfs0);
    EXPECT_EQ(ag_check(list), 0);
    ag_ob* copy = ag_copy(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<AG_SRFS_LIST*>(copy)->n, 2);
    // The current entry of the copy has to be a link of the copy's own chain, not of the source's.
    EXPECT_EQ(reinterpret_cast<AG_SRFS_LIST*>(copy)->srfs, reinterpret_cast<AG_SRFS_LIST*>(copy)->srfs0);
    EXPECT_EQ(ag_compare(list, copy), 0);
    ag_ob* back = roundTrip(copy);
    EXPECT_EQ(ag_compare(list, back), 0);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(list, lo, hi), 0);
    EXPECT_EQ(hi[1], 2.0);
    // The second link now leads back to the first, so the chain has no end, and check has to
    // answer instead of walking on. The chain is opened again before the list is deleted.
    srfs->srfs0->next->next = srfs->srfs0;
    EXPECT_EQ(ag_check(list), 8);
    srfs->srfs0->next->next = nullptr;
    ag_delete(&back);
    ag_delete(&copy);
    ag_delete(&list);
}

// Every allocation of a read failing in turn: null or a whole object, and nothing left behind.
TEST_F(agCurveTest, FailedAllocationsFailTheReadWithoutLeaks)
{
    ag_curve* curve = polyline({0, 0, 1, 0, 1, 1});
    ag_ob* list = ag_create(AG_CRVS_LIST_ID);
    // The list gets a copy because curve itself stays in m_curve.
    ag_ob* copy = ag_copy(ob(curve));
    ASSERT_EQ(ag_crvl_app_crv(reinterpret_cast<AG_CRVS_LIST*>(list), copy), 0);
    // A curve list, a list of control-point lists and a spline array.
    ag_ob* lists = ag_create(AG_CPL_LIST_ID);
    auto* ll = reinterpret_cast<AG_CPL_LIST*>(lists);
    ll->cpl1 = ll->cpln = ag_bld_cpl(nullptr, nullptr, 2, 2);
    ll->n = 1;
    ag_ob* grid = reinterpret_cast<ag_ob*>(ag_bld_sp_ary(2, 2, 3));
    ASSERT_NE(ag_box(grid), nullptr);
    for (ag_ob* object : {list, lists, grid}) {
        SCOPED_TRACE(ag_name(ag_id_object(object)));
        agTestMemoryStream written;
        ASSERT_EQ(ag_write(object, &written), 0);
        bool wholeRead = false;
        // Pass 0 lets no allocation succeed, pass 1 lets one succeed, and so on until a read has
        // all it needs and returns the object. The limit of 200 stops the loop if that never
        // happens, and the expectation after it then fails.
        for (int successes = 0; successes < 200 && !wholeRead; ++successes) {
            SCOPED_TRACE(successes);
            agTestCountingAllocator counter;
            agTestCountingAllocator::failAfter(successes);
            agTestMemoryStream stream{written.bytes, 0};
            ag_ob* read = ag_read(&stream);
            // Failing is switched off as soon as the read returns, so that comparing and deleting
            // run undisturbed.
            agTestCountingAllocator::failAfter(-1);
            wholeRead = read != nullptr;
            if (read) {
                EXPECT_EQ(ag_compare(object, read), 0);
            }
            // The object must be gone before the counts are compared: a whole read balances only
            // after its delete, a failed one must have freed its parts itself.
            ag_delete(&read);
            EXPECT_EQ(counter.allocations(), counter.frees());
        }
        EXPECT_TRUE(wholeRead);
    }
    ag_delete(&list);
    ag_delete(&lists);
    ag_delete(&grid);
}

} // namespace
