/*
 * Tests meshes of vertices, edges and faces, both as single objects and as a connected structure.
 * A mesh holds one ring per element kind; vertices list their edges, edges point to two vertices
 * and list their faces, and faces point to three edges, so each change has to keep both directions
 * in step. The tests build small meshes, damage or delete parts of them and then let ag_check walk
 * the links, restoring any damage before the next step. Objects passed to keep are deleted in
 * TearDown, and elements added to a mesh go with it. Copying renumbers the labels that the
 * printing and streaming tests rely on.
 */
#include "agMesh.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestMesh.h"
#include "agTestStream.h"
#include "agTestTopology.h"
#include "agTopology.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class agMeshTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    // The kept objects must go before ag_cleanup. They are deleted in the order they were kept, so
    // a vertex built on an edge goes after the mesh holding that edge.
    void TearDown() override
    {
        for (ag_ob*& o : m_kept)
            ag_delete(&o);
        ag_cleanup();
    }
    // Returns its argument, so it can wrap the call that creates the object. A null is reported
    // but does not stop the test; callers that go on to use the pointer have to assert it
    // themselves.
    template <class T>
    T* keep(T* object)
    {
        EXPECT_NE(object, nullptr);
        m_kept.push_back(ob(object));
        return object;
    }
    template <class T>
    static ag_ob* ob(T* p)
    {
        return reinterpret_cast<ag_ob*>(p);
    }
    // A free vertex and an edge between two of them, outside any mesh.
    AG_MESHVERTEX* vertexAt(double x, double y, double z)
    {
        auto* v = keep(reinterpret_cast<AG_MESHVERTEX*>(ag_create(AG_MESHVERTEX_ID)));
        v->x[0] = x, v->x[1] = y, v->x[2] = z;
        return v;
    }
    // A mesh of one edge from a to b, kept.
    AG_MESHEDGE* segment(const double* a, const double* b)
    {
        // With no triangles given, the mesh starts with two vertices and no edges. Only the mesh
        // is kept, since the edge added to it is deleted along with it.
        AG_MESH* m = keep(agTestMeshBuild({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}}, {}));
        auto* e = reinterpret_cast<AG_MESHEDGE*>(ag_create(AG_MESHEDGE_ID));
        // A check that continues on failure is used because the fatal kind cannot stand in a
        // function that returns a value.
        EXPECT_EQ(ag_mesh_add_edge(m, e, m->vertex, m->vertex->next), 0);
        return e;
    }
    // Calls check_print through the object's class record and returns the text. The expected
    // result is 100 if something is wrong and 0 if the object is sound.
    static std::string checkPrinted(ag_ob* o, int expected)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ag_get_class_record(ag_id_object(o))->check_print(o, 0), expected);
        return testing::internal::GetCapturedStdout();
    }
    std::vector<ag_ob*> m_kept;
};

TEST_F(agMeshTest, ArrayLengthRoundsUpToTheBlock)
{
    // The count is rounded up to whole blocks: 9 with block 8 gives 16, 8 stays 8, and 0 needs no
    // room at all.
    const struct {
        unsigned n, block, expected;
    } cases[] = {{0, 8, 0}, {1, 8, 8}, {8, 8, 8}, {9, 8, 16}, {3, 2, 4}, {2, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ag_dynamic_array_length(c.n, c.block), c.expected) << c.n << " " << c.block;
}

TEST_F(agMeshTest, EdgeIsTheSegmentBetweenItsVertices)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ag_ob* e = ob(segment(a, b));
    // The parameter runs from 0 to 1 along the edge. (0.25, 5, 0) falls onto 0.25, while points
    // beyond the ends are held at 0 or 1.
    const struct {
        double p[3];
        double t;
    } closest[] = {{{0.25, 5, 0}, 0.25}, {{-3, 0, 0}, 0.0}, {{7, 0, 0}, 1.0}};
    for (const auto& c : closest) {
        double p[3] = {c.p[0], c.p[1], c.p[2]}, t = -1;
        EXPECT_EQ(ag_close_point(e, p, &t), 0);
        EXPECT_DOUBLE_EQ(t, c.t);
    }
    // Both points have their closest point at 0.25, but the second lies 1 away from the edge and
    // the tolerance is 0.001.
    double on[3] = {0.25, 0, 0}, off[3] = {0.25, 1, 0}, t = -1;
    EXPECT_EQ(ag_point_on(e, on, 0.001, &t), 1);
    EXPECT_EQ(ag_point_on(e, off, 0.001, &t), 0);
    EXPECT_DOUBLE_EQ(t, 0.25);
    // The second derivative starts at 9 so that the expected 0 must have been written. The edge is
    // straight, so the first derivative is the difference of its end points.
    double P[3], D[3], D2[3] = {9, 9, 9};
    EXPECT_EQ(ag_eval1_2(0.5, e, P, D, D2), 0);
    EXPECT_EQ(P[0], 0.5);
    EXPECT_EQ(D[0], 1.0);
    EXPECT_EQ(D[1], 0.0);
    EXPECT_EQ(D2[0], 0.0);
    double bounds[2];
    EXPECT_EQ(ag_domain(e, bounds), 0);
    EXPECT_EQ(bounds[1], 1.0);

    // An edge whose two ends coincide has no direction to project onto; the answer is the
    // parameter 0 instead of a division by zero length.
    ag_ob* point = ob(segment(b, b));
    double q[3] = {5, 5, 5};
    EXPECT_EQ(ag_close_point(point, q, &t), 0);
    EXPECT_EQ(t, 0.0);
}

TEST_F(agMeshTest, EdgeAndFaceTInDomain)
{
    const double k = AG_tol_knot;
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ag_ob* e = ob(segment(a, b));
    auto* record1 = reinterpret_cast<ag_class_record_pob1*>(ag_get_class_record(AG_MESHEDGE_ID));
    // The results are 1 inside, 2 on an end, 3 outside but within the knot tolerance and 0 farther
    // out. Half a tolerance past 1 gives 3, two tolerances give 0.
    const struct {
        double t;
        int expected;
    } edgeCases[] = {{-2 * k, 0}, {-k / 2, 3}, {0, 2}, {0.5, 1}, {1, 2}, {1 + k / 2, 3}, {1 + 2 * k, 0}};
    for (const auto& c : edgeCases)
        EXPECT_EQ(record1->t_in_domain(e, c.t), c.expected) << c.t;
    AG_MESH* m = keep(agTestMeshTriangle());
    auto* record2 = reinterpret_cast<ag_class_record_pob2*>(ag_get_class_record(AG_MESHFACE_ID));
    // The same codes apply to a face, where the domain is a triangle: (0.8, 0.8) is outside
    // because its sum 1.6 exceeds 1, although each value alone is below 1.
    const struct {
        double a, b;
        int expected;
    } faceCases[] = {{0.25, 0.25, 1}, {0, 0.5, 2}, {-k / 2, 0.5, 3}, {0.8, 0.8, 0}};
    for (const auto& c : faceCases)
        EXPECT_EQ(record2->t_in_domain(ob(m->face), c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST_F(agMeshTest, FaceEvaluatesInBarycentricParameters)
{
    // Corners c0 = (1,0,0), c1 = (0,1,0), c2 = (0,0,0).
    AG_MESH* m = keep(agTestMeshBuild({{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}}));
    ag_ob* f = ob(m->face);
    double P[3], Pa[3], Pb[3];
    // The point is a·c0 + b·c1 + (1 - a - b)·c2, so (0.25, 0.5) gives (0.25, 0.5, 0). The partials
    // are the constant differences c0 - c2 and c1 - c2.
    EXPECT_EQ(ag_eval2_1(0.25, 0.5, f, P, Pa, Pb), 0);
    EXPECT_DOUBLE_EQ(P[0], 0.25);
    EXPECT_DOUBLE_EQ(P[1], 0.5);
    EXPECT_EQ(Pa[0], 1.0);
    EXPECT_EQ(Pb[1], 1.0);
    // The partials come without the point too.
    double Qa[3] = {}, Qb[3] = {};
    // A null first entry asks for no point. The partials must then be computed without relying on
    // it.
    double* out[3] = {nullptr, Qa, Qb};
    EXPECT_EQ(ag_eval2_n(0.25, 0.5, f, 0, 1, out), 0);
    EXPECT_EQ(Qa[0], 1.0);
    EXPECT_EQ(Qb[1], 1.0);

    // The curve holds a at 0.25 and lets b run as far as the triangle allows, from 0 to 1 - 0.25 =
    // 0.75. At a = 1 nothing but a corner is left, and the result is null.
    ag_spline* iso = reinterpret_cast<ag_spline*>(ag_onetwo(f, 0.25, 1));
    ASSERT_NE(iso, nullptr);
    double start[3], end[3];
    EXPECT_EQ(ag_eval1_0(0.0, ob(iso), start), 0);
    EXPECT_EQ(ag_eval1_0(0.75, ob(iso), end), 0);
    EXPECT_DOUBLE_EQ(start[0], 0.25); // S(0.25, 0)
    EXPECT_DOUBLE_EQ(end[1], 0.75);   // S(0.25, 0.75)
    // The curve is given back with ag_Bez_ret and is therefore never passed to keep.
    ag_Bez_ret(&iso);
    EXPECT_EQ(ag_onetwo(f, 1.0, 1), nullptr);
}

TEST_F(agMeshTest, FlatFaceNormalsPointAlongZ)
{
    AG_MESH* m = keep(agTestMeshTriangle());
    double N[3][3];
    ASSERT_EQ(ag_get_meshface_normal(m->face, N[0], N[1], N[2]), 0);
    for (auto& n : N) {
        EXPECT_EQ(n[0], 0.0);
        EXPECT_EQ(n[1], 0.0);
        EXPECT_GT(n[2], 0.0);
    }
    // The normals are not scaled to length 1, so a caller must not take them for unit vectors.
    EXPECT_DOUBLE_EQ(N[1][2], 1.0 / 9.0);
    EXPECT_EQ(ag_get_meshface_normal(nullptr, N[0], N[1], N[2]), -1);
}

// Elements made by create or read from a stream have no vertices or edges; everything that reads
// through them answers -1 or null instead.
TEST_F(agMeshTest, LooseEdgeAndFaceRefuseWhatNeedsAdjacency)
{
    agTestMemoryHooks hooks;
    ag_ob* made = keep(ag_create(AG_MESHEDGE_ID));
    agTestMemoryStream stream;
    ASSERT_EQ(ag_write(made, &stream), 0);
    // Reading back a written edge is the second way to get one without vertices, so both kinds run
    // through the same refusals.
    ag_ob* edges[2] = {made, keep(ag_read(&stream))};
    for (ag_ob* e : edges) {
        double p[3] = {1, 2, 3}, t = 0, min[3], max[3];
        EXPECT_EQ(ag_eval1_0(0.5, e, p), -1);
        EXPECT_EQ(ag_close_point(e, p, &t), -1);
        EXPECT_EQ(ag_point_on(e, p, 0.1, &t), -1);
        EXPECT_EQ(ag_box_get(e, min, max), -1);
        EXPECT_EQ(ag_get_meshedge_tangent(reinterpret_cast<AG_MESHEDGE*>(e), p, p), -1);
    }
    ag_ob* face = keep(ag_create(AG_MESHFACE_ID));
    double p[3], min[3], max[3];
    EXPECT_EQ(ag_eval2_0(0.2, 0.2, face, p), -1);
    EXPECT_EQ(ag_box_get(face, min, max), -1);
    EXPECT_EQ(ag_get_meshface_normal(reinterpret_cast<AG_MESHFACE*>(face), p, nullptr, nullptr), -1);
    EXPECT_EQ(ag_onetwo(face, 0.5, 1), nullptr);
}

// Labels by position, arrays into the copy only, compare 0; also past the stack tables.
TEST_F(agMeshTest, CopyRenumbersAndPointsIntoTheCopyOnly)
{
    // The second source has 40·50 = 2000 vertices, enough to take the copy through its path for
    // larger meshes.
    for (AG_MESH* source : {keep(agTestMeshTriangle()), keep(agTestMeshGrid(40, 50))}) {
        auto* copy = reinterpret_cast<AG_MESH*>(keep(ag_copy(ob(source))));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ag_compare(ob(source), ob(copy)), 0);
        EXPECT_EQ(ag_check(ob(copy)), 0);
        std::set<const void*> own;
        int label = 0;
        // The copy also writes labels into the source, so both meshes are expected to count from 1
        // in ring order.
        for (AG_MESH* m : {source, copy}) {
            label = 0;
            // Turning the last step into null lets a plain loop walk the ring once, and also copes
            // with an empty ring.
            for (AG_MESHVERTEX* v = m->vertex; v; v = v->next == m->vertex ? nullptr : v->next)
                EXPECT_EQ(v->label, ++label);
            label = 0;
            for (AG_MESHEDGE* e = m->edge; e; e = e->next == m->edge ? nullptr : e->next)
                EXPECT_EQ(e->label, ++label);
            label = 0;
            for (AG_MESHFACE* f = m->face; f; f = f->next == m->face ? nullptr : f->next)
                EXPECT_EQ(f->label, ++label);
        }
        // Collects the address of each element of the copy. Any entry below that is not in this
        // set would still point into the source.
        for (AG_MESHVERTEX* v = copy->vertex; v; v = v->next == copy->vertex ? nullptr : v->next)
            own.insert(v);
        for (AG_MESHEDGE* e = copy->edge; e; e = e->next == copy->edge ? nullptr : e->next)
            own.insert(e);
        for (AG_MESHFACE* f = copy->face; f; f = f->next == copy->face ? nullptr : f->next)
            own.insert(f);
        for (AG_MESHVERTEX* v = copy->vertex; v; v = v->next == copy->vertex ? nullptr : v->next)
            for (unsigned i = 0; i < ag_mv_edgecnt(v); ++i)
                EXPECT_TRUE(own.count(v->edge[i]));
        for (AG_MESHEDGE* e = copy->edge; e; e = e->next == copy->edge ? nullptr : e->next) {
            EXPECT_TRUE(own.count(e->vertex[0]) && own.count(e->vertex[1]));
            for (unsigned i = 0; i < ag_me_facecnt(e); ++i)
                EXPECT_TRUE(own.count(e->face[i]));
        }
        for (AG_MESHFACE* f = copy->face; f; f = f->next == copy->face ? nullptr : f->next)
            for (AG_MESHEDGE* e : f->edge)
                EXPECT_TRUE(own.count(e));
    }
}

// A vertex that cannot be copied fails the whole copy; a failed allocation anywhere leaves nothing.
TEST_F(agMeshTest, CopyFailsWholeAndLeavesNothing)
{
    AG_MESH* m = keep(agTestMeshGrid(3, 3));
    // A vertex claiming to lie on a two-parameter object that does not evaluate.
    auto* onSurface = reinterpret_cast<AG_MESHVERTEX*>(ag_al_mem(AG_MESHVERTEX_LONG_SIZE));
    // This memory does not come from ag_create, so it is cleared and its type is set by hand.
    // Clearing also sets the parameters to (0, 0), which lie in the triangle's domain.
    std::memset(static_cast<void*>(onSurface), 0, AG_MESHVERTEX_LONG_SIZE);
    onSurface->type = AG_MESHVERTEX_ID;
    // An element on its own is a ring of one, so both links lead back to itself before it is
    // added.
    onSurface->next = onSurface->prev = onSurface;
    ag_mesh_set_bits(onSurface->flags, AG_MV_TYPE_MASK, AG_MV_TYPE_SHIFT, 2);
    onSurface->object = ob(m->face); // evaluates only as (a, b) in the triangle, fine
    // From here on the vertex belongs to the mesh and is not kept separately.
    ASSERT_EQ(ag_mesh_add_vertex(m, onSurface), 0);
    ag_ob* fine = keep(ag_copy(ob(m)));
    ASSERT_NE(fine, nullptr);
    onSurface->object = ob(m->edge); // not two-parameter: ag_eval2_0 fails
    {
        agTestCountingAllocator counter;
        EXPECT_EQ(ag_copy(ob(m)), nullptr);
        // As many frees as allocations within the counter's scope means that the abandoned copy
        // left nothing behind.
        EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees());
    }
    onSurface->object = ob(m->face);
    // Each pass lets one more allocation succeed before the next one fails, so the failure moves
    // step by step through the copy. Once the number suffices, the copy is complete and must
    // compare equal.
    for (int successes = 0; successes < 40; ++successes) {
        agTestCountingAllocator counter;
        agTestCountingAllocator::failAfter(successes);
        ag_ob* copy = ag_copy(ob(m));
        // The failing is switched off before the copy is compared and deleted, so it affects
        // ag_copy alone.
        agTestCountingAllocator::failAfter(-1);
        if (copy) {
            EXPECT_EQ(ag_compare(ob(m), copy), 0);
            ag_delete(&copy);
        }
        EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees()) << successes;
    }
}

// A vertex on a curve is evaluated afresh by copy unless it was moved (flag set).
TEST_F(agMeshTest, CopyKeepsAMovedVertexWhereItWasPut)
{
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    ag_ob* carrier = ob(segment(a, b));
    // A quarter of the way from x = 0 to 2 is 0.5. The parameter is kept in t[1], and type 1 marks
    // a vertex on an object with one parameter.
    AG_MESHVERTEX* v = keep(ag_bld_meshvertex_one(carrier, 0.25));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ag_mv_type(v), 1);
    EXPECT_EQ(v->x[0], 0.5);
    EXPECT_EQ(v->t[1], 0.25);
    auto* fresh = reinterpret_cast<AG_MESHVERTEX*>(keep(ag_copy(ob(v))));
    EXPECT_EQ(fresh->x[0], 0.5);
    EXPECT_EQ(ag_mv_flag(fresh), 0);
    double up[3] = {0, 0, 1};
    // The shift takes the vertex off the edge and sets its flag. Without that flag the copy would
    // evaluate the edge again and fall back to z = 0.
    EXPECT_EQ(ag_translate(ob(v), up), 0);
    EXPECT_EQ(ag_mv_flag(v), 1);
    auto* moved = reinterpret_cast<AG_MESHVERTEX*>(keep(ag_copy(ob(v))));
    EXPECT_EQ(moved->x[2], 1.0);
    EXPECT_EQ(ag_mv_flag(moved), 1);
    EXPECT_EQ(ag_compare(ob(v), ob(moved)), 0);
    EXPECT_EQ(ag_bld_meshvertex_one(nullptr, 0.0), nullptr);
}

// Deleting a vertex takes its edges and their faces; what is left has no dangling entry (the
// checks read every remaining array, ASan watches).
TEST_F(agMeshTest, DeletingAVertexCascades)
{
    AG_MESH* m = keep(agTestMeshGrid(3, 3));
    // The grid stores its 9 vertices row by row, so four steps from the first lead to (1, 1). The
    // asserts below confirm this before anything is deleted.
    AG_MESHVERTEX* centre = m->vertex;
    for (int i = 0; i < 4; ++i)
        centre = centre->next;
    ASSERT_EQ(centre->x[0], 1.0);
    ASSERT_EQ(centre->x[1], 1.0);
    const unsigned edgesAtCentre = ag_mv_edgecnt(centre);
    // Four grid lines and two diagonals meet at the centre. The 2·2 cells hold 8 triangles, six of
    // which touch the centre, so two corner triangles stay.
    EXPECT_EQ(edgesAtCentre, 6u);
    const int edgesBefore = ag_mesh_ring_length(m->edge);
    // Keep the ring heads on elements that stay: the first edge and face are at the corner.
    ag_ob* o = ob(centre);
    // The vertex is deleted through its class record. The rings of the mesh shrink with it,
    // because its edges and faces take themselves out.
    EXPECT_EQ(ag_get_class_record(AG_MESHVERTEX_ID)->del(&o), 0);
    EXPECT_EQ(ag_mesh_ring_length(m->vertex), 8);
    EXPECT_EQ(ag_mesh_ring_length(m->edge), edgesBefore - 6);
    EXPECT_EQ(ag_mesh_ring_length(m->face), 2);
    EXPECT_EQ(ag_check(ob(m)), 0);
    testing::internal::CaptureStdout();
    // On a sound mesh check_print returns 0 and stays silent.
    EXPECT_EQ(ag_get_class_record(AG_MESH_ID)->check_print(ob(m), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A loop edge stands twice in its vertex's array and is deleted once.
    AG_MESH* loopMesh = keep(agTestMeshBuild({{0, 0, 0}, {1, 0, 0}}, {}));
    auto* loop = reinterpret_cast<AG_MESHEDGE*>(ag_create(AG_MESHEDGE_ID));
    ASSERT_EQ(ag_mesh_add_edge(loopMesh, loop, loopMesh->vertex->next, loopMesh->vertex->next), 0);
    // Both ends of the loop are the same vertex, so one edge contributes two entries to its array.
    EXPECT_EQ(ag_mv_edgecnt(loopMesh->vertex->next), 2u);
    EXPECT_EQ(ag_check(ob(loopMesh)), 0);
    o = ob(loopMesh->vertex->next);
    // The loop is the mesh's only edge. The head is cleared first so that it does not go on
    // pointing at an edge deleted along with the vertex.
    loopMesh->edge = nullptr;
    EXPECT_EQ(ag_get_class_record(AG_MESHVERTEX_ID)->del(&o), 0);
    EXPECT_EQ(ag_mesh_ring_length(loopMesh->vertex), 1);
}

TEST_F(agMeshTest, ArraysShrinkByBlocks)
{
    // A fan of 10 edges at one vertex: room 16, then 8 once the count falls to 8.
    std::vector<std::array<double, 3>> points(11, {0, 0, 0});
    AG_MESH* m = keep(agTestMeshBuild(points, {}));
    AG_MESHVERTEX* hub = m->vertex;
    std::vector<AG_MESHEDGE*> spokes;
    for (AG_MESHVERTEX* v = hub->next; v != hub; v = v->next) {
        auto* e = reinterpret_cast<AG_MESHEDGE*>(ag_create(AG_MESHEDGE_ID));
        ASSERT_EQ(ag_mesh_add_edge(m, e, hub, v), 0);
        spokes.push_back(e);
    }
    // Ten entries rounded up to blocks of 8 take room for 16 pointers, and ag_size counts the
    // room, not the entries.
    EXPECT_EQ(ag_size(ob(hub)), static_cast<int>(AG_MESHVERTEX_SHORT_SIZE + 16 * sizeof(void*)));
    // The first two spokes are about to be deleted, so the ring head is moved to one that stays.
    m->edge = spokes.back();
    for (int i = 0; i < 2; ++i) {
        ag_ob* e = ob(spokes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ag_get_class_record(AG_MESHEDGE_ID)->del(&e), 0);
    }
    EXPECT_EQ(ag_mv_edgecnt(hub), 8u);
    EXPECT_EQ(ag_size(ob(hub)), static_cast<int>(AG_MESHVERTEX_SHORT_SIZE + 8 * sizeof(void*)));
    // Index -1 is the last entry, so the last spoke must still be last after the array was moved
    // to smaller room.
    EXPECT_EQ(ag_index(ob(hub), -1), ob(spokes.back()));
    EXPECT_EQ(ag_check(ob(m)), 0);
}

TEST_F(agMeshTest, ChecksNameTheFirstBrokenInvariant)
{
    AG_MESH* sound = keep(agTestMeshTetrahedron());
    EXPECT_EQ(ag_check(ob(sound)), 0);

    // An edge missing from its vertex[1]'s array: 11, and check-and-print prints 11 alone.
    AG_MESH* m = keep(agTestMeshTriangle());
    AG_MESHEDGE* e = m->edge;
    AG_MESHVERTEX* v1 = e->vertex[1];
    // The damage below relies on this position. The assert stops the test if the mesh is built in
    // another order.
    ASSERT_EQ(v1->edge[0], e);
    v1->edge[0] = e->next; // now listed twice there, e not at all
    // One broken entry looks different from each side: the edge misses itself at its end vertex,
    // the vertex finds a duplicate, and the mesh answers with its own code 2.
    EXPECT_EQ(ag_check(ob(e)), 11);
    EXPECT_EQ(checkPrinted(ob(e), 100), "\t11: ->vertex[1]->edge[] does not reference edge\n");
    EXPECT_EQ(ag_check(ob(v1)), 7);
    EXPECT_EQ(ag_check(ob(m)), 2);
    v1->edge[0] = e;

    // The face's edge[1] does not start where edge[0] ends: 14.
    AG_MESHFACE* f = m->face;
    EXPECT_EQ(ag_check(ob(f)), 0);
    // This bit holds the direction in which the face runs through edge[1]. Flipping it twice
    // restores the face.
    f->flags ^= 2u; // run edge[1] the other way
    EXPECT_EQ(ag_check(ob(f)), 14);
    f->flags ^= 2u;

    // A non-loop edge listed twice: 7; a loop edge listed once: 8.
    AG_MESHVERTEX* v0 = m->vertex;
    AG_MESHEDGE* first = v0->edge[0];
    AG_MESHEDGE* second = v0->edge[1];
    v0->edge[1] = first;
    EXPECT_EQ(ag_check(ob(v0)), 7);
    v0->edge[1] = second;
    AG_MESH* loopMesh = keep(agTestMeshBuild({{0, 0, 0}}, {}));
    auto* loop = reinterpret_cast<AG_MESHEDGE*>(ag_create(AG_MESHEDGE_ID));
    ASSERT_EQ(ag_mesh_add_edge(loopMesh, loop, loopMesh->vertex, loopMesh->vertex), 0);
    // Lowering the count to 1 hides the second entry without touching the array, so setting it
    // back to 2 repairs the vertex.
    ag_mesh_set_bits(loopMesh->vertex->flags, AG_MV_EDGECNT_MASK, 0, 1);
    EXPECT_EQ(ag_check(ob(loopMesh->vertex)), 8);
    ag_mesh_set_bits(loopMesh->vertex->flags, AG_MV_EDGECNT_MASK, 0, 2);
    EXPECT_EQ(ag_check(ob(loopMesh)), 0);

    // at_end values of 3 are illegal.
    ag_mesh_set_bits(first->flags, AG_ME_AT_END1_MASK, AG_ME_AT_END1_SHIFT, 3);
    // The illegal value is confined to flag bits, so clearing them makes the whole mesh sound
    // again.
    EXPECT_EQ(ag_check(ob(first)), 18);
    ag_mesh_set_bits(first->flags, AG_ME_AT_END1_MASK, AG_ME_AT_END1_SHIFT, 0);
    EXPECT_EQ(ag_check(ob(m)), 0);
}

TEST_F(agMeshTest, VertexOnAnObjectIsCheckedAgainstIt)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ag_ob* carrier = ob(segment(a, b));
    AG_MESHVERTEX* v = keep(ag_bld_meshvertex_one(carrier, 0.5));
    EXPECT_EQ(ag_check(ob(v)), 0);
    // Type 2 on a one-parameter object: 14.
    ag_mesh_set_bits(v->flags, AG_MV_TYPE_MASK, AG_MV_TYPE_SHIFT, 2);
    // The type must match the number of parameters of the object. Setting it back to 1 is needed
    // before the next damage, or 14 might be reported again.
    EXPECT_EQ(ag_check(ob(v)), 14);
    ag_mesh_set_bits(v->flags, AG_MV_TYPE_MASK, AG_MV_TYPE_SHIFT, 1);
    // An illegal singular value is reported alone.
    ag_mesh_set_bits(v->flags, AG_MV_SINGULAR_MASK, AG_MV_SINGULAR_SHIFT, 6);
    EXPECT_EQ(ag_check(ob(v)), 23);
    EXPECT_EQ(checkPrinted(ob(v), 100), "\t23: illegal ->singular value\n");
    // A plain curve has no singular points and no seam.
    ag_mesh_set_bits(v->flags, AG_MV_SINGULAR_MASK, AG_MV_SINGULAR_SHIFT, 3);
    EXPECT_EQ(ag_check(ob(v)), 21);
    ag_mesh_set_bits(v->flags, AG_MV_SINGULAR_MASK, AG_MV_SINGULAR_SHIFT, 0);
    ag_mesh_set_bits(v->flags, AG_MV_ON_SEAM_MASK, AG_MV_ON_SEAM_SHIFT, 1);
    EXPECT_EQ(ag_check(ob(v)), 18);
    // A free vertex's singular and seam fields are not tested.
    AG_MESHVERTEX* free = vertexAt(1, 2, 3);
    ag_mesh_set_bits(free->flags, AG_MV_SINGULAR_MASK, AG_MV_SINGULAR_SHIFT, 6);
    // The same value 6 that failed above passes here, because the vertex lies on no object.
    EXPECT_EQ(ag_check(ob(free)), 0);
}

// On a tedge the second parameter is the pedge's, asked for the edge parameter (-t on a reversed
// tedge); the check and the print know the tedge.
TEST_F(agMeshTest, VertexOnATedgeCarriesItsPedgeParameter)
{
    agTestMemoryHooks hooks;
    AG_SHELL* strip = agTestStripShell(2);
    m_kept.push_back(ob(strip));
    AG_TEDGE* te = strip->face0->ob->te0;
    // Looks for an edge shared by the two faces. The loop relies on the strip having one, as
    // nothing else ends it.
    while (!te->twin)
        te = te->next;
    // Picks the use that runs along its edge, so that its twin is the reversed one, as the assert
    // below confirms.
    if (te->revedge)
        te = te->twin;
    ASSERT_EQ(te->twin->revedge, 1);
    AG_MESHVERTEX* along = keep(ag_bld_meshvertex_one(ob(te), 0.3));
    // Reversed use negates the parameter, so -0.3 here names the same point as 0.3 on the other
    // side. The coordinates are compared to prove it.
    AG_MESHVERTEX* against = keep(ag_bld_meshvertex_one(ob(te->twin), -0.3));
    ASSERT_TRUE(along && against);
    EXPECT_NEAR(along->t[1], 0.3, 1e-12);
    EXPECT_NEAR(against->t[1], -0.3, 1e-12);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(along->x[k], against->x[k], 1e-12);
    EXPECT_EQ(ag_check(ob(against)), 0);
    ag_mesh_set_bits(against->flags, AG_MV_ON_SEAM_MASK, AG_MV_ON_SEAM_SHIFT, 1);
    EXPECT_EQ(ag_check(ob(against)), 0); // a tedge may carry a seam point
    ag_mesh_set_bits(against->flags, AG_MV_SINGULAR_MASK, AG_MV_SINGULAR_SHIFT, 1);
    EXPECT_EQ(ag_check(ob(against)), 19); // it has an edge and a twin: no singular point
    EXPECT_EQ(ag_print(ob(against), 1), 0);
    const std::string printed = hooks.takePrinted();
    // The expected text covers the tedge's own parameter, the pedge parameter, and a line for both
    // the singular and the seam field set above.
    EXPECT_NE(printed.find(" ( AG_TEDGE )  parameter: ( -0.3 ) ( pedge parameter: -0.3 )\n"
                           "  singular = 1: bottom singular point\n"
                           "  on_seam = 1: possible double point\n"
                           "  0 edges in vertex's ->edge[] array\n"),
              std::string::npos)
        << printed;
    // The copy evaluates afresh and keeps the fields.
    ag_ob* copy = keep(ag_copy(ob(against)));
    EXPECT_EQ(ag_compare(ob(against), copy), 0);
}

TEST_F(agMeshTest, ComparesNameTheFirstDifference)
{
    AG_MESH* empty = keep(reinterpret_cast<AG_MESH*>(ag_create(AG_MESH_ID)));
    AG_MESH* tri = keep(agTestMeshTriangle());
    // An empty and a filled mesh differ in the same way from either side, so the order of the
    // arguments does not matter.
    EXPECT_EQ(ag_compare(ob(empty), ob(tri)), 504);
    EXPECT_EQ(ag_compare(ob(tri), ob(empty)), 504);
    AG_MESH* other = keep(agTestMeshTriangle());
    EXPECT_EQ(ag_compare(ob(tri), ob(other)), 0);
    // The moved vertex is reached through the edge, so comparing the edges alone finds the
    // difference as well as comparing the meshes.
    other->edge->vertex[0]->x[2] = 1.0; // also the first vertex
    EXPECT_EQ(ag_compare(ob(tri->edge), ob(other->edge)), 501);
    EXPECT_EQ(ag_compare(ob(tri), ob(other)), 501);
    AG_MESH* tetra = keep(agTestMeshTetrahedron());
    AG_MESH* tetra2 = keep(agTestMeshTetrahedron());
    // Face flags of this kind do not count as a difference, but a face label does: changing one
    // gives 503.
    tetra2->face->flags |= AG_MF_FLAG_MASK; // not compared
    EXPECT_EQ(ag_compare(ob(tetra), ob(tetra2)), 0);
    tetra2->face->label = 9;
    EXPECT_EQ(ag_compare(ob(tetra), ob(tetra2)), 503);
}

TEST_F(agMeshTest, PrintGivesStatisticsThenElements)
{
    agTestMemoryHooks hooks;
    AG_MESH* tetra = keep(agTestMeshTetrahedron());
    EXPECT_EQ(ag_print(ob(tetra), 1), 0);
    // The Euler number is vertices minus edges plus faces: 4 - 6 + 4 = 2 for the closed
    // tetrahedron, and 3 - 3 + 1 = 1 for the single triangle further down.
    EXPECT_EQ(hooks.takePrinted(), "CLASS: AG_MESH\n"
                                   "4 vertices\n"
                                   "    4 vertices with three edges.\n"
                                   "6 edges\n"
                                   "    6 oriented manifold interior edges (two faces)\n"
                                   "4 faces\n"
                                   "Euler Number: 2\n");
    AG_MESH* tri = keep(agTestMeshTriangle());
    // Copying numbers the source's elements too, and the names v1, e1 and f1 in the output come
    // from those labels.
    ag_ob* copy = keep(ag_copy(ob(tri))); // labels 1, 2, 3
    (void)copy;
    // The bit says that the stored tangent counts. tangent0 has no such bit here, so its line must
    // be missing from the output.
    tri->edge->flags |= AG_ME_TANGENT1_MASK;
    tri->edge->tangent1[0] = -0.5;
    // Asking for the box makes the mesh compute it, so that the print below has one to show.
    ASSERT_NE(ag_box(ob(tri)), nullptr);
    EXPECT_EQ(ag_print(ob(tri), 3), 0);
    const std::string printed = hooks.takePrinted();
    const std::string head = "CLASS: AG_MESH\n"
                             "bounding box min";
    EXPECT_EQ(printed.substr(0, head.size()), head);
    EXPECT_NE(printed.find("3 vertices\n"
                           "    1 middle --->---*--->---\n"
                           "    1 middle ---<---*--->---\n"
                           "    1 middle --->---*---<---\n"
                           "3 edges\n"
                           "    3 manifold boundary edges (one face)\n"
                           "1 faces\n"
                           "Euler Number: 1\n"
                           "Mesh Vertex #  1 CLASS: AG_MESHVERTEX\n"
                           "vertex label:      1  pointer: "),
              std::string::npos)
        << printed;
    // A minus marks an edge that leaves the vertex: e1 runs from v1 to v2 and stands here as -e1.
    // In the face's list further down, a minus means that the edge is run backwards.
    EXPECT_NE(printed.find("\n  coordinates:    [ 0 0 0 ]\n"
                           "  2 edges in vertex's ->edge[] array\n"
                           "    { -e1 -e3 }\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\n  v1  to  v2\n"
                           "  tangent1: -0.5 0 0\n"
                           "  1 faces in edge's ->face[] array.\n"
                           "    { +f1 }\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\n  { +e1 +e2 -e3 }\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("tangent0"), std::string::npos);
}

TEST_F(agMeshTest, BoxFollowsTheMesh)
{
    AG_MESH* m = keep(agTestMeshTriangle());
    double min[3], max[3];
    EXPECT_EQ(ag_box_get(ob(m), min, max), 0);
    EXPECT_EQ(max[0], 1.0);
    double shift[3] = {0, 0, 5};
    // The box was computed before the shift, so it has to move with the mesh or be computed anew.
    // An outdated one would still show z = 0.
    EXPECT_EQ(ag_translate(ob(m), shift), 0);
    EXPECT_EQ(ag_box_get(ob(m), min, max), 0);
    EXPECT_EQ(min[2], 5.0);
    EXPECT_EQ(max[2], 5.0);
    AG_MESH* empty = keep(reinterpret_cast<AG_MESH*>(ag_create(AG_MESH_ID)));
    EXPECT_EQ(ag_box_get(ob(empty), min, max), -1);

    AG_MESHVERTEX* v = vertexAt(1, 2, 3);
    double origin[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    // Mirroring at the plane z = 0 negates z and leaves x alone. The flag stays 0 because a free
    // vertex has no object to be evaluated from.
    EXPECT_EQ(ag_mirror(ob(v), origin, normal), 0);
    EXPECT_EQ(v->x[2], -3.0);
    EXPECT_EQ(v->x[0], 1.0);
    EXPECT_EQ(ag_mv_flag(v), 0); // a free vertex is not marked
}

TEST_F(agMeshTest, ElementsStreamWithoutAdjacency)
{
    agTestMemoryHooks hooks;
    AG_MESH* m = keep(agTestMeshTriangle());
    ag_ob* copy = keep(ag_copy(ob(m)));
    (void)copy;
    // The bit is set together with the value, so the edge is written with this tangent and the
    // other one is marked as missing.
    m->edge->flags |= AG_ME_TANGENT0_MASK;
    m->edge->tangent0[1] = 0.75;
    std::vector<ag_ob*> back;
    for (ag_ob* element : {ob(m->vertex), ob(m->edge), ob(m->face)}) {
        agTestMemoryStream stream;
        ASSERT_EQ(ag_write(element, &stream), 0);
        back.push_back(keep(ag_read(&stream)));
        ASSERT_NE(back.back(), nullptr);
        EXPECT_EQ(ag_id_object(back.back()), ag_id_object(element));
    }
    auto* vertex = reinterpret_cast<AG_MESHVERTEX*>(back[0]);
    EXPECT_EQ(vertex->label, 1);
    // The number of edges is streamed but the edges are not, so the vertex has two null entries
    // and fails its check with 5. An edge, in contrast, comes back with no faces counted.
    EXPECT_EQ(ag_mv_edgecnt(vertex), 2u);
    EXPECT_EQ(ag_check(back[0]), 5); // its entries are null until someone links them
    auto* edge = reinterpret_cast<AG_MESHEDGE*>(back[1]);
    EXPECT_EQ(edge->label, 1);
    EXPECT_EQ(edge->tangent0[1], 0.75);
    EXPECT_EQ(ag_me_bit(edge, AG_ME_TANGENT1_SHIFT, AG_ME_TANGENT1_MASK), 0);
    EXPECT_EQ(ag_me_facecnt(edge), 0u);
    EXPECT_EQ(reinterpret_cast<AG_MESHFACE*>(back[2])->label, 1);
    agTestMemoryStream meshStream;
    // A mesh as a whole is refused; its elements can be written one by one.
    EXPECT_EQ(ag_write(ob(m), &meshStream), -1);
}

// Damaged streams: every cut, a mesh name, a tangent bit of 2, a huge edge count.
TEST_F(agMeshTest, DamagedStreamsReadAsNull)
{
    agTestMemoryHooks hooks;
    AG_MESH* m = keep(agTestMeshTriangle());
    // With both tangents present the edge's stream has its longest form, so the cuts below also
    // fall inside the tangent data.
    m->edge->flags |= AG_ME_TANGENT0_MASK | AG_ME_TANGENT1_MASK;
    std::vector<std::vector<std::uint8_t>> sound;
    for (ag_ob* element : {ob(m->vertex), ob(m->edge), ob(m->face)}) {
        agTestMemoryStream stream;
        ASSERT_EQ(ag_write(element, &stream), 0);
        sound.push_back(stream.bytes);
    }
    // Counting begins after the mesh and the sound streams exist, so the balance covers nothing
    // but the reads.
    agTestCountingAllocator counter;
    for (const auto& bytes : sound)
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            agTestMemoryStream stream{{bytes.begin(), bytes.begin() + static_cast<long>(cut)}, 0};
            EXPECT_EQ(ag_read(&stream), nullptr) << cut;
        }
    std::vector<std::uint8_t> meshName = {'A', 'G', '_', 'M', 'E', 'S', 'H', 0, 0, 0, 0, 1};
    agTestMemoryStream meshStream{meshName, 0};
    EXPECT_EQ(ag_read(&meshStream), nullptr);
    std::vector<std::uint8_t> badBit = sound[1];
    // The name takes 11 bytes and its zero one more, then 4 bytes of label follow, so the number
    // starts at 16 and its lowest byte is at 19. The assert confirms that a 1 stands there before
    // it becomes 2.
    const std::size_t bitAt = std::strlen("AG_MESHEDGE") + 1 + 4;
    ASSERT_EQ(badBit[bitAt + 3], 1);
    badBit[bitAt + 3] = 2;
    agTestMemoryStream bitStream{badBit, 0};
    EXPECT_EQ(ag_read(&bitStream), nullptr);
    EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees());
    // An edge count of -1 keeps its low 16 bits: a vertex of 65535 null entries, deleted whole.
    std::vector<std::uint8_t> huge = sound[0];
    // The edge count is the last number in a vertex's stream, so its four bytes are the last four.
    for (std::size_t k = huge.size() - 4; k < huge.size(); ++k)
        huge[k] = 0xff;
    agTestMemoryStream hugeStream{huge, 0};
    ag_ob* wide = ag_read(&hugeStream);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(ag_count(wide), 65535);
    EXPECT_EQ(ag_check(wide), 5);
    // Deleting answers -1 for this vertex, yet the equal counts that follow show that its memory
    // was released.
    EXPECT_EQ(ag_get_class_record(AG_MESHVERTEX_ID)->del(&wide), -1);
    EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees());
}

} // namespace
