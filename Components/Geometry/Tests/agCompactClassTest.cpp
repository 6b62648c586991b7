/*
 * Exercises the compact surface and spline through the kernel's generic object functions rather
 * than through their own classes. A test builds a kernel surface or spline, wraps a compact
 * payload made from it in an object record, and calls entries such as ag_eval2_n, ag_size or
 * ag_write on the record. Results are checked against the kernel object the payload came from, or
 * against bytes put together by hand. Objects, kernel surfaces and kernel splines are registered
 * with the fixture as they are made, and are released in TearDown before the kernel is cleaned up.
 */
#include "agCompactFixture.h"

#include "agBox.h"
#include "agCompactClass.h"
#include "agCurveObjects.h"
#include "agStream.h"
#include "agTestStream.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace awAG;

namespace {

class agCompactClassTest : public agCompactFixture {
protected:
    void TearDown() override
    {
        // Taken by reference because ag_delete wants the address of the pointer.
        for (ag_ob*& o : m_objects)
            ag_delete(&o);
        // Has to come last: the base ends with ag_cleanup, and the objects must be gone by then.
        agCompactFixture::TearDown();
    }
    // Returns the pointer by value, so a later growth of m_objects does not disturb the caller.
    ag_ob* keepOb(ag_ob* o) { return m_objects.emplace_back(o); }
    ag_surface* bicubic() { return keep(agTestWavyBicubic(3)); }
    // A rational bicubic of 2 x 2 spans.
    ag_surface* surface3x3Rational()
    {
        // Degree 3 with 2 spans takes 2 + 2 * 3 - 1 = 7 knots and 2 + 3 = 5 control points in each
        // direction.
        const std::vector<double> k = {0, 0, 0, 1, 2, 2, 2};
        std::vector<double> P;
        // Each point is x, y, z and a weight of 0.8, 0.9 or 1.0, so no weight comes near zero.
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                P.insert(P.end(), {1.0 * i, 1.0 * j, std::sin(i + 0.5 * j), 0.8 + 0.1 * ((i + j) % 3)});
        return keep(agTestMakeSurface(3, 3, 3, k, k, P, 1, 1));
    }
    ag_spline* cubic()
    {
        // Six plane points for 3 spans of degree 3. No knots are passed; the tests below rely on
        // the domain ending at 3.
        const double P[] = {0, 0, 1, 2, 3, 1, 4, -1, 6, 0, 7, 2};
        int error = 0;
        return keep(ag_bs_array(3, 3, nullptr, 2, P, 2, 0, &error));
    }
    ag_ob* compactSurface(const ag_surface* s)
    {
        ag_ob* o = keepOb(ag_create(AG_COMPACT_SURFACE_ID));
        // The record holds the only pointer to the payload, so no test deletes a payload by
        // itself.
        reinterpret_cast<ag_compact_surface*>(o)->payload = new agCompactSurface(s);
        return o;
    }
    ag_ob* compactSpline(const ag_spline* bs)
    {
        ag_ob* o = keepOb(ag_create(AG_COMPACT_SPLINE_ID));
        reinterpret_cast<ag_compact_spline*>(o)->payload = new agCompactSpline(bs);
        return o;
    }
    // The cast is unchecked: the caller must pass an object of the compact surface class.
    static agCompactSurface* surfaceOf(ag_ob* o) { return reinterpret_cast<ag_compact_surface*>(o)->payload; }
    static agCompactSpline* splineOf(ag_ob* o) { return reinterpret_cast<ag_compact_spline*>(o)->payload; }
    // Appends v as four bytes, highest first, so 1 becomes 0, 0, 0, 1. The cast to unsigned keeps
    // the shift well defined for negative values.
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    // The + 1 takes in the terminating zero, which the stream carries between the class name and
    // what follows.
    static std::vector<std::uint8_t> named(const char* name)
    {
        return std::vector<std::uint8_t>(name, name + std::strlen(name) + 1);
    }
    // A failed write is reported but does not stop the test; the bytes written so far are still
    // returned.
    static std::vector<std::uint8_t> bytesOf(ag_ob* o)
    {
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(o, &stream), 0);
        return stream.bytes;
    }
    std::vector<ag_ob*> m_objects;
    // As a member it is built before SetUp and destroyed after TearDown, so it is in place while
    // the objects are made and while they are freed.
    agTestMemoryHooks m_hooks;
};

TEST_F(agCompactClassTest, RecordsAreRegisteredUnderTheirParents)
{
    EXPECT_EQ(ag_get_class_record(AG_COMPACT_SURFACE_ID)->parent, AG_POB2_ID);
    EXPECT_EQ(ag_get_class_record(AG_COMPACT_SPLINE_ID)->parent, AG_POB1_ID);
    EXPECT_STREQ(ag_name(AG_COMPACT_SURFACE_ID), "AG_COMPACT_SURFACE");
    EXPECT_STREQ(ag_name(AG_COMPACT_SPLINE_ID), "AG_COMPACT_SPLINE");
    // The registered size is that of the record alone; the payload is a separate allocation.
    EXPECT_EQ(ag_get_class_record(AG_COMPACT_SURFACE_ID)->size, static_cast<int>(sizeof(ag_compact_surface)));
    ag_ob* s = compactSurface(bicubic());
    ag_ob* c = compactSpline(cubic());
    EXPECT_EQ(ag_domain_dim(s), 2);
    EXPECT_EQ(ag_domain_dim(c), 1);
    EXPECT_EQ(ag_check(s), 0);
    // Even an object compared with itself gives -5, so contents can only be compared after
    // converting back with toAG, as the write and read test does.
    EXPECT_EQ(ag_compare(s, s), -5);
    EXPECT_EQ(ag_dim(s), 3);
    EXPECT_EQ(ag_dim(c), 2);
}

// Objects fresh from ag_create have a null payload, and every entry called here has to cope with
// that.
TEST_F(agCompactClassTest, EmptyObjectsAnswerZerosAndStreamOneInteger)
{
    ag_ob* s = keepOb(ag_create(AG_COMPACT_SURFACE_ID));
    ag_ob* c = keepOb(ag_create(AG_COMPACT_SPLINE_ID));
    EXPECT_EQ(ag_dim(s), 0);
    EXPECT_EQ(ag_box(s), nullptr);
    EXPECT_EQ(ag_copy(c), nullptr);
    // Filled with 9 so that the zeros below prove that ag_domain wrote all four values.
    double bounds[4] = {9, 9, 9, 9};
    EXPECT_EQ(ag_domain(s, bounds), 0);
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), std::vector<double>(4, 0.0));
    EXPECT_EQ(ag_size(s), static_cast<int>(sizeof(ag_compact_surface)));
    for (ag_ob* o : {s, c}) {
        std::vector<std::uint8_t> expected = named(ag_name(ag_id_object(o)));
        // After the name comes a flag: 0 says that no payload follows, 1 that a kernel object
        // does.
        putInt(expected, 0);
        const std::vector<std::uint8_t> bytes = bytesOf(o);
        EXPECT_EQ(bytes, expected);
        agTestMemoryStream in{bytes, 0};
        ag_ob* back = keepOb(ag_read(&in));
        ASSERT_NE(back, nullptr);
        // The spline record is used to look into both classes, which needs payload to sit at the
        // same offset in both.
        EXPECT_EQ(reinterpret_cast<ag_compact_spline*>(back)->payload, nullptr);
    }
}

TEST_F(agCompactClassTest, CopyTakesThePayloadNotTheBox)
{
    ag_ob* s = compactSurface(bicubic());
    const ag_mmbox* box = ag_box(s);
    ASSERT_NE(box, nullptr);
    ag_ob* copy = keepOb(ag_copy(s));
    ASSERT_NE(copy, nullptr);
    // Must be checked before ag_box is called on the copy, since that call builds the box.
    EXPECT_EQ(reinterpret_cast<ag_compact_surface*>(copy)->box, nullptr);
    EXPECT_NE(surfaceOf(copy), surfaceOf(s));
    const ag_mmbox* copied = ag_box(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::vector<double>(copied->max, copied->max + 3), std::vector<double>(box->max, box->max + 3));
    // The box is cached until box delete; then it follows the payload.
    surfaceOf(s)->cvs[0] = -50.0;
    EXPECT_NE(ag_box(s)->min[0], -50.0);
    EXPECT_EQ(ag_boxdel(s), 0);
    EXPECT_EQ(ag_box(s)->min[0], -50.0);
    double lo[3], hi[3];
    EXPECT_EQ(ag_box_get(s, lo, hi), 0);
    EXPECT_EQ(lo[0], -50.0);
    // With 3 spans of degree 3 each way this is 9 + 9 knots and 6 * 6 points of 3 coordinates: 126
    // doubles, 1008 bytes, on top of the class and the box.
    EXPECT_EQ(ag_size(s), static_cast<int>(sizeof(agCompactSurface)) + ag_box_size(ag_box(s), 3) +
                              8 * ((3 + 6) + (3 + 6) + 6 * 6 * 3));
}

// The size estimate of an object with a payload is the payload class's size and its arrays (and
// the box once built): the record is not counted on top of it.
TEST_F(agCompactClassTest, SizeIsThePayloadsEstimate)
{
    ag_ob* s = compactSurface(bicubic());
    ag_ob* c = compactSpline(cubic());
    const agCompactSurface& ps = *surfaceOf(s);
    const agCompactSpline& pc = *splineOf(c);
    // The estimate counts spans plus twice the degree for the knots, and spans plus degree for the
    // points of a direction, each point taking dimh doubles.
    const int surfaceArrays = 8 * ((ps.nu + 2 * ps.mu) + (ps.nv + 2 * ps.mv) + (ps.nu + ps.mu) * (ps.nv + ps.mv) * ps.dimh);
    const int splineArrays = 8 * (pc.span + 2 * pc.degree + (pc.span + pc.degree) * pc.dimh);
    // Writes the degree as 3 and dimh as 2, which pins both: 3 + 6 + 6 * 2 = 21 doubles, or 168
    // bytes.
    EXPECT_EQ(splineArrays, 8 * (pc.span + 6 + (pc.span + 3) * 2));
    EXPECT_EQ(ag_size(s), static_cast<int>(sizeof(agCompactSurface)) + surfaceArrays);
    EXPECT_EQ(ag_size(c), static_cast<int>(sizeof(agCompactSpline)) + splineArrays);
    // This call builds the box, so the size asked for next grows by ag_box_size.
    ASSERT_NE(ag_box(c), nullptr);
    EXPECT_EQ(ag_size(c), static_cast<int>(sizeof(agCompactSpline)) + ag_box_size(ag_box(c), 2) + splineArrays);
}

TEST_F(agCompactClassTest, EvaluationThroughTheGenericEntries)
{
    ag_surface* src = bicubic();
    ag_ob* s = compactSurface(src);
    double a[6][3], b[6][3];
    // Order 2 fills six rows: the point, two first and three second derivatives.
    double* ra[6] = {a[0], a[1], a[2], a[3], a[4], a[5]};
    double* rb[6] = {b[0], b[1], b[2], b[3], b[4], b[5]};
    for (int quadrant = 1; quadrant <= 4; ++quadrant) {
        EXPECT_EQ(ag_eval2_n(1.0, 2.0, s, quadrant, 2, ra), 0);
        // The kernel may answer any non-negative value, while the compact object has to answer
        // exactly 0.
        ASSERT_GE(ag_eval2_n(1.0, 2.0, ob(src), quadrant, 2, rb), 0);
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(near(a[k], b[k], 3, 1e-12)) << quadrant << " " << k;
    }
    // Quadrant 5 evaluates nothing and answers 0.
    for (auto& row : a)
        std::fill(row, row + 3, 3.5);
    EXPECT_EQ(ag_eval2_n(1.0, 2.0, s, 5, 2, ra), 0);
    EXPECT_EQ(a[0][0], 3.5);
    // A curve object is no two-parameter object.
    ag_ob* c = compactSpline(cubic());
    EXPECT_EQ(ag_eval2_n(0.5, 0.5, c, 1, 0, ra), -1);
    // Side 0 is from above.
    double p[2], d[2], q[2], e[2];
    double* rp[2] = {p, d};
    double* rq[2] = {q, e};
    EXPECT_EQ(ag_eval1_n(1.0, c, 0, 1, rp), 0);
    // The same evaluation made directly on the payload; the two derivatives must agree to the last
    // bit.
    splineOf(c)->eval_n(1.0, true, rq, 1);
    EXPECT_EQ(std::vector<double>(d, d + 2), std::vector<double>(e, e + 2));
    // Transforms are accepted and change nothing.
    const double shift[3] = {1, 1, 1};
    EXPECT_EQ(ag_translate(s, const_cast<double*>(shift)), 0);
    EXPECT_EQ(ag_eval2_n(1.0, 2.0, s, 1, 0, ra), 0);
    ASSERT_GE(ag_eval2_n(1.0, 2.0, ob(src), 1, 0, rb), 0);
    EXPECT_EQ(std::vector<double>(a[0], a[0] + 3), std::vector<double>(b[0], b[0] + 3));
    double bounds[4];
    EXPECT_EQ(ag_domain(s, bounds), 0);
    // Both lower bounds come first, then both upper ones, not a pair for each parameter.
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{0, 0, 3, 3}));
    EXPECT_EQ(ag_domain(c, bounds), 0);
    EXPECT_EQ(bounds[1], 3.0);
}

TEST_F(agCompactClassTest, ClosestPointGoesThroughTheConversion)
{
    ag_spline* bs = cubic();
    ag_ob* c = compactSpline(bs);
    double point[2] = {3.2, 0.4};
    // Different start values, so the equality below fails if neither call writes its parameter.
    double t = -1, u = -2;
    EXPECT_EQ(ag_close_point(c, point, &t), ag_close_point(ob(bs), point, &u));
    EXPECT_EQ(t, u);
    // The surface's point-on answers as the kernel surface's does.
    ag_surface* src = bicubic();
    ag_ob* s = compactSurface(src);
    double p[3] = {1, 1, 0};
    double uv[2], kernelUv[2];
    EXPECT_EQ(ag_point_on(s, p, 1e-6, uv), ag_point_on(ob(src), p, 1e-6, kernelUv));
    // Without payload both answer 0.
    ag_ob* empty = keepOb(ag_create(AG_COMPACT_SPLINE_ID));
    EXPECT_EQ(ag_close_point(empty, point, &t), 0);
}

TEST_F(agCompactClassTest, WriteThenReadGivesThePayloadBack)
{
    ag_surface* src = surface3x3Rational();
    ag_spline* bs = cubic();
    for (ag_ob* o : {compactSurface(src), compactSpline(bs)}) {
        SCOPED_TRACE(ag_name(ag_id_object(o)));
        agTestMemoryStream stream{bytesOf(o), 0};
        ag_ob* back = keepOb(ag_read(&stream));
        ASSERT_NE(back, nullptr);
        // The reader must use up exactly what was written, so that another object could follow in
        // the same stream.
        EXPECT_EQ(stream.position, stream.bytes.size());
        // toAG hands over a new kernel object that the fixture does not know, hence the ag_delete
        // at the end of the loop.
        ag_ob* kernel = ag_id_object(o) == AG_COMPACT_SURFACE_ID
                            ? reinterpret_cast<ag_ob*>(surfaceOf(back)->toAG())
                            : reinterpret_cast<ag_ob*>(splineOf(back)->toAG());
        ag_ob* source = ag_id_object(o) == AG_COMPACT_SURFACE_ID ? ob(src) : ob(bs);
        // Drops a box the source may have cached, so that the comparison is about the geometry.
        ag_boxdel(source);
        EXPECT_EQ(ag_compare(source, kernel), 0);
        ag_delete(&kernel);
    }
}

TEST_F(agCompactClassTest, DamagedStreamsAreRefusedWithoutLeaks)
{
    ag_spline* line = cubic();
    ag_ob* surfaceBytesSource = ob(bicubic());
    ag_spline* forCurve = nullptr;
    {
        int error = 0;
        const double P[] = {0, 0, 1, 1};
        forCurve = ag_bs_array(1, 1, nullptr, 2, P, 2, 0, &error);
    }
    ag_curve* curve = ag_crv_bs(forCurve);
    // Only the curve is registered for release; forCurve belongs to it from here on and is not
    // given to keep.
    ag_ob* curveOb = keepOb(reinterpret_cast<ag_ob*>(curve));
    const std::vector<std::uint8_t> splineBytes = bytesOf(ob(line));
    const std::vector<std::uint8_t> surfaceBytes = bytesOf(surfaceBytesSource);
    const std::vector<std::uint8_t> curveBytes = bytesOf(curveOb);
    // Lays out a stream by hand: name with its zero, then the integers, then the bytes of a nested
    // object.
    auto compose = [&](const char* name, std::vector<std::int32_t> ints, const std::vector<std::uint8_t>& tail) {
        std::vector<std::uint8_t> out = named(name);
        for (std::int32_t v : ints)
            putInt(out, v);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const std::vector<std::uint8_t> cut(surfaceBytes.begin(), surfaceBytes.begin() + 40);
    // A surface whose u knots descend: it reads, but its check fails.
    std::vector<double> P(5 * 4 * 3, 0.0);
    for (std::size_t i = 0; i < P.size(); ++i)
        P[i] = static_cast<double>(i % 7);
    ag_surface* descending = keep(agTestMakeSurface(3, 3, 2, {0, 0, 0, 2, 1, 3, 3}, {0, 0, 1, 1}, P));
    // Writing does not refuse the descending knots, so they get as far as the check made when
    // reading.
    const std::vector<std::uint8_t> descendingBytes = bytesOf(ob(descending));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cases fail at successively later points of the read. The second one spells the name, its
    // zero and then only two of the four flag bytes; the last ones carry a complete flag and fail
    // in the nested object.
    const std::vector<Case> cases = {
        {"no flag", compose("AG_COMPACT_SURFACE", {}, {})},
        {"flag cut short", {'A', 'G', '_', 'C', 'O', 'M', 'P', 'A', 'C', 'T', '_', 'S', 'P', 'L', 'I', 'N', 'E', 0, 0, 0}},
        {"flag 1 and the end", compose("AG_COMPACT_SPLINE", {1}, {})},
        {"flag 1 and a curve", compose("AG_COMPACT_SPLINE", {1}, curveBytes)},
        {"a surface holding a spline", compose("AG_COMPACT_SURFACE", {1}, splineBytes)},
        {"a spline holding a surface", compose("AG_COMPACT_SPLINE", {1}, surfaceBytes)},
        {"a cut surface", compose("AG_COMPACT_SURFACE", {1}, cut)},
        {"a surface its check refuses", compose("AG_COMPACT_SURFACE", {1}, descendingBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agTestCountingAllocator counting;
        agTestMemoryStream stream{c.bytes, 0};
        EXPECT_EQ(ag_read(&stream), nullptr);
        // Equal counts mean that whatever the refused read had allocated through the hooks was
        // freed again.
        EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees());
    }
    // The sound ones read.
    for (const auto& bytes : {compose("AG_COMPACT_SPLINE", {1}, splineBytes), compose("AG_COMPACT_SURFACE", {1}, surfaceBytes)}) {
        agTestMemoryStream stream{bytes, 0};
        ag_ob* o = keepOb(ag_read(&stream));
        ASSERT_NE(o, nullptr);
        EXPECT_NE(reinterpret_cast<ag_compact_spline*>(o)->payload, nullptr);
    }
}

} // namespace
