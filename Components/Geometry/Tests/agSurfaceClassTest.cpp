/*
 * Exercises the operations a surface offers through its class record: check, compare, write, read,
 * print, transform, query and display. The tests build a sound surface, damage one field or node
 * at a time and expect a particular code, then put the damage right so that the next case starts
 * sound and the fixture can free the grid. For reading, a byte stream is assembled by hand, so
 * that headers and knot runs can be wrong in ways the writer would refuse to produce. Printed text
 * is collected through m_hooks or from standard output.
 */
#include "agSurfaceFixture.h"

#include "agBox.h"
#include "agClass.h"
#include "agSpline.h"
#include "agStream.h"
#include "agTestStream.h"
#include "agVector.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class agSurfaceClassTest : public agSurfaceFixture {
protected:
    // Writes the highest byte first: 1 becomes 00 00 00 01. The value is made unsigned before
    // shifting, so a negative one such as -1 gives FF FF FF FF.
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    static void putDouble(std::vector<std::uint8_t>& out, double v)
    {
        std::uint64_t bits;
        // Copies the bit pattern, which a numeric cast would not preserve. The bytes again go out
        // highest first, so 1.0 starts with 3F F0.
        std::memcpy(&bits, &v, sizeof bits);
        for (int s = 56; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> s));
    }
    // A surface object's bytes: name, the twelve ints, the u runs, the v runs, the points, box count.
    static std::vector<std::uint8_t> surfaceBytes(const std::vector<std::int32_t>& head,
                                                  const std::vector<std::pair<std::int32_t, double>>& uRuns,
                                                  const std::vector<std::pair<std::int32_t, double>>& vRuns,
                                                  const std::vector<double>& points, std::int32_t boxCount)
    {
        std::vector<std::uint8_t> out;
        const char name[] = "AG_SURFACE";
        // sizeof counts the terminating zero, so the name takes 11 bytes. The cut offsets in the
        // damaged streams rely on this.
        out.insert(out.end(), name, name + sizeof name);
        for (std::int32_t v : head)
            putInt(out, v);
        // Knots are stored as runs of a multiplicity and a value, 12 bytes per run, the u runs
        // before the v runs. The lengths are written as given, so a caller can describe knots that
        // contradict the header.
        for (const auto* runs : {&uRuns, &vRuns})
            for (const auto& [length, value] : *runs) {
                putInt(out, length);
                putDouble(out, value);
            }
        for (double v : points)
            putDouble(out, v);
        // Only the count is written and no box data after it, so a count above 0 makes the stream
        // end too early.
        putInt(out, boxCount);
        return out;
    }
    static int checkPrint(ag_surface* s) { return ag_get_class_record(AG_SURFACE_ID)->check_print(ob(s), 0); }
    // Surfaces need a test of two parameters, which sits in the extended record type; the cast
    // relies on AG_SURFACE_ID being registered with such a record.
    static int tInDomain(ag_surface* s, double u, double v)
    {
        return static_cast<ag_class_record_pob2*>(ag_get_class_record(AG_SURFACE_ID))->t_in_domain(ob(s), u, v);
    }
    // The caller owns the object returned and must delete it. Null means the stream was refused.
    static ag_ob* readBack(const std::vector<std::uint8_t>& bytes)
    {
        agTestMemoryStream stream{bytes, 0};
        return ag_read(&stream);
    }
    agTestMemoryHooks m_hooks;
};

TEST_F(agSurfaceClassTest, SoundSurfacesCheckClean)
{
    EXPECT_EQ(ag_check(ob(keep(agTestBicubicS1()))), 0);
    ag_surface* bez = keep(ag_bld_srf_Bez(3, 0, 2, 3, 0, 0, 0, 0));
    int k = 0;
    // k never repeats, since it only grows, so (k % 3, k / 3) differs from point to point. That
    // matters because equal neighbouring control points are reported as 51.
    for (ag_snode* row = bez->node0; row; row = row->vnext, ++k)
        for (ag_snode* p = row; p; p = p->unext, ++k)
            ag_V_set3(p->Pw, k % 3, k / 3, (k * 7) % 5);
    // AG_BEZIER asks for a single span in each direction; the two-span bicubic below gets code 52
    // for the same type.
    bez->stype = AG_BEZIER;
    EXPECT_EQ(ag_check(ob(bez)), 0);
    EXPECT_EQ(ag_check(ob(keep(agTestWavyBicubic(4)))), 0);
    EXPECT_STREQ(ag_message(ob(m_surfaces[0]), 58), "58: srf->node not Null nor equal to any srf node");
}

// Each damage of the bicubic, its check message, and the check-and-print printing it.
TEST_F(agSurfaceClassTest, CheckFindsEachDamage)
{
    ag_surface* s = keep(agTestBicubicS1());
    // Supplies a node that is real but belongs to another grid, for the case that expects 58.
    ag_surface* other = keep(agTestBicubicS1());
    // The knots are 0,0,0,1,2,2,2. The corner is the first of them and node0 the third, so three
    // steps from the corner reach the knot 1.
    ag_snode* column1 = ag_srf_step(ag_srf_corner(s), 3, 0); // the first column after node0's
    double* knot1 = column1->u;
    // One column left of node0, where nodes carry knots but no control point. Giving this one a
    // point is what code 56 reports.
    ag_snode* leftNode = ag_srf_step(s->node0, -1, 1);
    ag_snode* interior = ag_srf_step(s->node0, 2, 2);
    double saved[3];
    std::memcpy(saved, interior->Pw, sizeof saved);
    const struct {
        const char* name;
        int expected;
        void (*damage)(ag_surface*, ag_surface*);
    } cases[] = {
        {"stype 101", 54, [](ag_surface* a, ag_surface*) { a->stype = 101; }},
        {"stype 10 with cubic degrees passes", 0, [](ag_surface* a, ag_surface*) { a->stype = AG_SRF_C2_CUBIC; }},
        {"stype 103 of two spans", 52, [](ag_surface* a, ag_surface*) { a->stype = AG_BEZIER; }},
        {"formu 3", 11, [](ag_surface* a, ag_surface*) { a->formu = 3; }},
        {"node off the grid", 58, [](ag_surface* a, ag_surface* b) { a->node = b->node0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies only the surface struct and not the grid, so the damage functions may change
        // fields of the surface but not its nodes. Node damage is undone by hand further down.
        ag_surface copy = *s;
        c.damage(s, other);
        EXPECT_EQ(ag_check(ob(s)), c.expected);
        if (c.expected != 0) {
            (void)m_hooks.takePrinted();
            testing::internal::CaptureStdout();
            // The printing form returns 100 whatever is wrong; the particular number appears only
            // in the text, for instance as "54:".
            EXPECT_EQ(checkPrint(s), 100);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find(std::to_string(c.expected) + ":"), std::string::npos) << out;
        }
        *s = copy;
    }
    // A knot shared by mu + 1 columns.
    for (ag_snode* p = column1; p; p = p->vnext)
        p->u = column1->uprev->u;
    // Pointing the column at its left neighbour's knot makes the knots 0,0,0,0,2,2,2, a run of
    // four where degree 3 allows three.
    EXPECT_EQ(ag_check(ob(s)), 29);
    for (ag_snode* p = column1; p; p = p->vnext)
        p->u = knot1;
    // A control point left of node0's column.
    leftNode->Pw = ag_al_dbl(3);
    EXPECT_EQ(ag_check(ob(s)), 56);
    // Frees the point and leaves the pointer null, which the final check of this test depends on.
    ag_dal_dbl(&leftNode->Pw, 3);
    // Equal interior control points.
    std::memcpy(interior->Pw, interior->uprev->Pw, sizeof saved);
    EXPECT_EQ(ag_check(ob(s)), 51);
    std::memcpy(interior->Pw, saved, sizeof saved);
    // A left-column node without its v knot fails rather than being read through.
    ag_snode* left = ag_srf_step(ag_srf_corner(s), 0, 1);
    double* v = left->v;
    left->v = nullptr;
    EXPECT_EQ(ag_check(ob(s)), 35);
    left->v = v;
    // Confirms that the repairs above are complete, so the fixture gets back a sound grid to free.
    EXPECT_EQ(ag_check(ob(s)), 0);
}

// Fields are compared before the grid, so polev is reset before a knot is changed; otherwise 513
// would hide 520.
TEST_F(agSurfaceClassTest, CompareReportsFieldsThenGrid)
{
    ag_surface* a = keep(agTestBicubicS1());
    ag_surface* b = keep(agTestBicubicS1());
    EXPECT_EQ(ag_compare(ob(a), ob(b)), 0);
    EXPECT_NE(a->box, nullptr); // both boxes exist after a compare
    b->polev = 1;
    EXPECT_EQ(ag_compare(ob(a), ob(b)), 513);
    b->polev = 0;
    *ag_srf_step(b->node0, 0, 1)->v = 1.25;
    EXPECT_EQ(ag_compare(ob(a), ob(b)), 520);
}

// Covers non-rational, rational and homogeneous points (rat 0, 1, -1), with formu 0 and 2. The
// trace number tells the six runs apart: rat -1 with formu 2 shows as -8.
TEST_F(agSurfaceClassTest, WrittenSurfacesReadBackEqual)
{
    for (int rat : {0, 1, -1}) {
        for (int formu : {0, 2}) {
            SCOPED_TRACE(rat * 10 + formu);
            std::vector<double> pts;
            for (int k = 0; k < 25; ++k) {
                pts.push_back(k % 5);
                pts.push_back(k / 5);
                pts.push_back(std::sin(k));
                if (rat)
                    pts.push_back(1.0 + 0.1 * (k % 3));
            }
            ag_surface* s = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 0, 1, 2, 2, 2}, pts, rat,
                                                   rat, formu, 0));
            // Builds the box before writing, so that it goes into the stream and the surface read
            // back can be expected to have one.
            ASSERT_NE(ag_box(ob(s)), nullptr);
            agTestMemoryStream stream;
            ASSERT_EQ(ag_write(ob(s), &stream), 0);
            ag_ob* back = ag_read(&stream);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(ag_compare(ob(s), back), 0);
            auto* r = reinterpret_cast<ag_surface*>(back);
            ASSERT_NE(r->box, nullptr);
            // Point k = 9 has x = 9 % 5 = 4 and weight 1 + 0.1 * (9 % 3) = 1, so the largest x is
            // 4 whether or not coordinates are divided by their weight.
            EXPECT_EQ(r->box->max[0], 4.0);
            EXPECT_EQ(r->node, r->node0);
            EXPECT_EQ(ag_mlt_kn_srf(r->node0, 0), 3);
            // The surface read back was never passed to keep(), so it is deleted here.
            ag_delete(&back);
        }
    }
}

// The writer returns -1 for damage the reader would turn down, so no stream is produced that
// cannot be read back.
TEST_F(agSurfaceClassTest, WriteRefusesWhatReadRefuses)
{
    ag_surface* s = keep(agTestBicubicS1());
    const struct {
        const char* name;
        void (*damage)(ag_surface*);
    } cases[] = {
        {"formu -1", [](ag_surface* a) { a->formu = -1; }},
        {"nv 0", [](ag_surface* a) { a->nv = 0; }},
        {"mv 0", [](ag_surface* a) { a->mv = 0; }},
        {"dim 17", [](ag_surface* a) { a->dim = 17; }},
        {"no noden", [](ag_surface* a) { a->noden = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As in the check test, this saves the struct alone. It is enough here because the listed
        // damage touches only fields of the surface.
        ag_surface copy = *s;
        c.damage(s);
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(ob(s), &stream), -1);
        *s = copy;
    }
    // A run longer than mu in the grid fails the write.
    ag_snode* column1 = ag_srf_step(ag_srf_corner(s), 3, 0);
    double* knot1 = column1->u;
    for (ag_snode* p = column1; p; p = p->vnext)
        p->u = column1->uprev->u;
    // A fresh stream for the grid case: the column now repeats its neighbour's knot, giving a run
    // of four with degree 3.
    agTestMemoryStream stream;
    EXPECT_EQ(ag_write(ob(s), &stream), -1);
    for (ag_snode* p = column1; p; p = p->vnext)
        p->u = knot1;
}

// A sound stream is read first, so a null result later comes from the damage and not from the
// hand-made layout. The header has dim first, formu second, mu and mv fifth and sixth, nu and nv
// seventh and eighth.
TEST_F(agSurfaceClassTest, DamagedStreamsReadAsNothing)
{
    const std::vector<std::pair<std::int32_t, double>> runs{{2, 0.0}, {1, 1.0}, {2, 2.0}};
    const std::vector<double> points(9 * 2, 0.25);
    const std::vector<std::int32_t> head{2, 0, 0, 0, 2, 2, 1, 1, 0, 0, 0, 0};
    // Runs of 2 and 2 give the four knots 0,0,1,1, which fit degree 2 with one span. The net then
    // has 3 * 3 points of two coordinates, or 18 doubles.
    std::vector<std::pair<std::int32_t, double>> oneRun{{2, 0.0}, {2, 1.0}};
    const auto sound = surfaceBytes(head, oneRun, oneRun, std::vector<double>(9 * 2, 0.5), 0);
    ag_ob* ok = readBack(sound);
    ASSERT_NE(ok, nullptr);
    ag_delete(&ok);
    // With 10^5 spans in both directions the full grid would have about 10^10 nodes, so this case
    // can only finish if the reader gives up before building it.
    std::vector<std::pair<std::int32_t, double>> manyRuns;
    for (int i = 0; i < 100000; ++i)
        manyRuns.push_back({1, static_cast<double>(i)});
    // The first cut drops the box count, three doubles and two bytes more. The second keeps the
    // name (11), the twelve ints (48), one run (12) and two bytes of the next. With mu = 2^30 the
    // knot count nu + 2 * mu - 1 is 2^31, one more than a 32-bit int can hold, so sizes must be
    // tested before they are multiplied or added.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"cut in the points", std::vector<std::uint8_t>(sound.begin(), sound.end() - 30)},
        {"cut in the knots", std::vector<std::uint8_t>(sound.begin(), sound.begin() + 11 + 48 + 14)},
        {"mu 2^30", surfaceBytes({2, 0, 0, 0, 1 << 30, 2, 1, 1, 0, 0, 0, 0}, runs, runs, points, 0)},
        {"nu nv 10^5, all knots, no points",
         surfaceBytes({2, 0, 0, 0, 1, 1, 100000, 100000, 0, 0, 0, 0}, manyRuns, manyRuns, {}, 0)},
        {"nu 2^31 - 1", surfaceBytes({2, 0, 0, 0, 2, 2, 2147483647, 1, 0, 0, 0, 0}, runs, runs, points, 0)},
        {"run longer than mu", surfaceBytes(head, {{3, 0.0}, {2, 1.0}}, oneRun, points, 0)},
        {"runs past the columns", surfaceBytes(head, {{2, 0.0}, {2, 1.0}, {1, 2.0}}, oneRun, points, 0)},
        {"box count 1 with dim 3", surfaceBytes({3, 0, 0, 0, 2, 2, 1, 1, 0, 0, 0, 0}, oneRun, oneRun,
                                                std::vector<double>(27, 1.0), 1)},
        {"dim 17", surfaceBytes({17, 0, 0, 0, 2, 2, 1, 1, 0, 0, 0, 0}, oneRun, oneRun, points, 0)},
        {"formu -1", surfaceBytes({2, -1, 0, 0, 2, 2, 1, 1, 0, 0, 0, 0}, oneRun, oneRun, points, 0)},
        {"pole 4", surfaceBytes({2, 0, 0, 0, 2, 2, 1, 1, 0, 0, 4, 0}, oneRun, oneRun, points, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBack(c.bytes), nullptr);
    }
}

TEST_F(agSurfaceClassTest, PrintLevels)
{
    ag_surface* s = keep(agTestBicubicS1());
    (void)m_hooks.takePrinted();
    EXPECT_EQ(ag_print(ob(s), 0), 0);
    // takePrinted hands over the text collected so far and empties it, so each comparison sees the
    // output of one print call only.
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_SURFACE\n");
    EXPECT_EQ(ag_print(ob(s), 1), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_SURFACE\n"
                                     "dimension: 3\n"
                                     "u degree 3  u spans 2\n"
                                     "v degree 3  v spans 2\n"
                                     "->ratu  0  (not rational)\n"
                                     "->ratv  0  (not rational)\n"
                                     "surface type: 0 (nothing special)\n"
                                     "->formu 0  (open)\n"
                                     "->formv 0  (open)\n"
                                     "->poleu 0  (umin and umax edges nonsingular)\n"
                                     "->polev 0  (vmin and vmax edges nonsingular)\n");
    EXPECT_EQ(ag_print(ob(s), 3), 0);
    const std::string out = m_hooks.takePrinted();
    // The multiplicities 3 + 1 + 3 add up to the seven knots of a cubic with two spans.
    EXPECT_NE(out.find("u knot vector (multiplicity) value\n(3) 0   (1) 1   (3) 2   \n"), std::string::npos) << out;
    EXPECT_NE(out.find("(  0,  4 )  (  1,  4 )"), std::string::npos);
}

// Translation can carry a box along exactly: its lowest z goes from 0 to 3. Mirroring marks the
// box invalid instead, so it has to be computed again before use.
TEST_F(agSurfaceClassTest, TransformsMoveTheControlNet)
{
    ag_surface* s = unitSquare();
    ASSERT_NE(ag_box(ob(s)), nullptr);
    double t[3] = {1, 2, 3};
    EXPECT_EQ(ag_translate(ob(s), t), 0);
    EXPECT_TRUE(ag_q_box_valid(s->box));
    EXPECT_EQ(s->box->min[2], 3.0);
    double p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    EXPECT_EQ(ag_mirror(ob(s), p, n), 0);
    EXPECT_FALSE(ag_q_box_valid(s->box));
    EXPECT_EQ(s->node0->Pw[2], -3.0);

    ag_surface* q = unitSquare();
    // The rows act on a column (x, y, z, 1), so the last row gives the weight 0.5 * x + 1. Weights
    // that vary with x make the plain square rational in both directions.
    double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0, 0, 1}};
    double* M[4] = {rows[0], rows[1], rows[2], rows[3]};
    EXPECT_EQ(ag_transform(ob(q), M), 0);
    EXPECT_EQ(q->ratu, 1);
    EXPECT_EQ(q->ratv, 1);
    double r[3];
    ASSERT_GE(ag_eval2_0(0.5, 0.5, ob(q), r), 0);
    // At the centre x = 0.5 and the weight is 1.25, so both x and y become 0.5 / 1.25 = 0.4.
    EXPECT_NEAR(r[0], 0.4, 1e-12);
    EXPECT_NEAR(r[1], 0.4, 1e-12);
    EXPECT_NEAR(r[2], 0.0, 1e-12);
}

// The domain is 0 to 2 in u and v. The answer is 1 inside, 2 on the boundary, 3 just outside
// within rounding (-1e-14) and 0 outside, and the worse parameter decides: -1e-14 with 3 gives 0.
TEST_F(agSurfaceClassTest, ParameterQueries)
{
    ag_surface* s = keep(agTestBicubicS1());
    const struct {
        double u, v;
        int expected;
    } cases[] = {{1, 1, 1}, {0, 1, 2}, {1, 2, 2}, {-1e-14, 1, 3}, {3, 1, 0}, {-1e-14, 3, 0}, {0, -1e-14, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(tInDomain(s, c.u, c.v), c.expected) << c.u << " " << c.v;
    double pt[3] = {0, 0, 0}, uv[2];
    ASSERT_EQ(ag_close_point(ob(s), pt, uv), 0); // the corner P(0, 0) is the origin
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 0.0);
    // Point-on: the corner lies on the surface (found on the domain's edge), a point above it not.
    EXPECT_EQ(ag_point_on(ob(s), pt, 1e-3, uv), 1);
    EXPECT_NEAR(uv[0], 0.0, 1e-9);
    EXPECT_NEAR(uv[1], 0.0, 1e-9);
    // Ten times the tolerance of 1e-3 away from the surface, so it must be rejected.
    double above[3] = {0, 0, 0.01};
    EXPECT_EQ(ag_point_on(ob(s), above, 1e-3, uv), 0);
    // Degree 3 with two spans gives 2 + 2 * 3 - 1 = 7 knots per direction, hence 49 nodes. Points
    // and knots come on top, so the size must be larger.
    EXPECT_GT(ag_size(ob(s)), static_cast<int>(sizeof(ag_surface) + 49 * sizeof(ag_snode)));
    EXPECT_EQ(ag_next(ob(s)), nullptr);
    EXPECT_EQ(ag_count(ob(s)), 0);
}

TEST_F(agSurfaceClassTest, DisplayDrawsInnerLinesAndTheFourBoundaries)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The hook is a plain function pointer, so the lambda cannot capture; a static can be used
    // without capturing.
    static int sSpans = 0;
    // The initialiser runs only once per process, so the count is reset by hand in case the test
    // is repeated.
    sSpans = 0;
    int (*saved)(int, double*) = ag_display_hook;
    ag_display_hook = [](int, double*) {
        ++sSpans;
        return 0;
    };
    EXPECT_EQ(ag_display(ob(s)), 0);
    // The hook is global, so it is restored before the count is checked and later tests do not
    // draw through this lambda.
    ag_display_hook = saved;
    // Two inner lines (u = 1, v = 1) and four boundaries, two spans each.
    EXPECT_EQ(sSpans, 12);
}

TEST_F(agSurfaceClassTest, ScaleCarriesTheBox)
{
    ag_surface* s = keep(agTestBicubicS1());
    ASSERT_NE(ag_box(ob(s)), nullptr);
    double c[3] = {1, 1, 1};
    EXPECT_EQ(ag_scale(ob(s), c, 2.0), 0);
    EXPECT_TRUE(ag_q_box_valid(s->box));
    // Scaling by 2 about (1,1,1) maps x to 2 * x - 1, so the box from 0 to 4 becomes -1 to 7.
    EXPECT_EQ(s->box->max[0], 7.0);
    EXPECT_EQ(s->box->min[0], -1.0);
    double p[3];
    ASSERT_GE(ag_eval2_0(1.0, 0.5, ob(s), p), 0);
    // The unscaled y at this parameter is 19/16, so the expected value is 2 * 1.1875 - 1 = 1.375.
    // This checks the control points themselves, apart from the box.
    EXPECT_NEAR(p[1], 2 * (19.0 / 16) - 1, 1e-12);
}

} // namespace
