/*
 * Tests a mesh of polygons, edges and vertices that link to one another by pointers and are handed
 * out from blocks owned by the mesh. Most tests start from the same two-triangle square, then
 * change a link, a value or a byte and look at the code, text or stream that results. An item is
 * first fetched, then filled in and added, and fetching alone does not change the mesh's counts.
 * Polygons, edges and vertices each form a ring through next and prev, while next_in_poly and
 * prev_in_poly close a second ring around one polygon.
 */
#include "agTssMesh.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agStreamBytesFixture.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two triangles splitting the unit square along its diagonal, each edge's ends carrying the uv of
// its vertices, with twin edges along the diagonal.
struct tssSquare {
    // The mesh owns the items below, so these pointers are dead once it is returned or deleted.
    AG_TSS_MESH* mesh;
    AG_TSS_POLY* poly[2];
    AG_TSS_EDGE* edge[6]; // 0-2 the lower triangle 0 1 2, 3-5 the upper one 0 2 3
    AG_TSS_VERT* vert[4];
};

// Builds a square that passes ag_check and leaves the mesh to the caller, who must return it or
// keep it. The argument serves as block size for all three kinds of item.
tssSquare tssMakeSquare(int blocks = 20)
{
    tssSquare s{};
    s.mesh = ag_tss_fetch_mesh(blocks, blocks, blocks);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        s.vert[i] = ag_tss_fetch_vert(s.mesh);
        s.vert[i]->position[0] = xy[i][0];
        s.vert[i]->position[1] = xy[i][1];
        // Heights 0, 0.5, 1 and 1.5 tell the vertices apart in the box, print and stream tests.
        s.vert[i]->position[2] = 0.5 * i;
        ag_tss_mesh_add_vert(s.mesh, s.vert[i]);
    }
    const int ends[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 2}, {2, 3}, {3, 0}};
    for (int i = 0; i < 6; ++i) {
        AG_TSS_EDGE* e = s.edge[i] = ag_tss_fetch_edge(s.mesh);
        e->start = s.vert[ends[i][0]];
        e->end = s.vert[ends[i][1]];
        // The object stays null, so the uv belongs to no surface until a test sets one. The two
        // scalars grow with the edge index and differ by 1 between start and end, which lets the
        // stream test notice values that were mixed up.
        e->start_data = AG_TSS_EDGE_END{nullptr, {xy[ends[i][0]][0], xy[ends[i][0]][1]}, 0.1 * i, 0.2 * i};
        e->end_data = AG_TSS_EDGE_END{nullptr, {xy[ends[i][1]][0], xy[ends[i][1]][1]}, 0.1 * i + 1, 0.2 * i + 1};
        // Edges 2 and 3 are the diagonal, shared by both triangles, so they are not on the
        // boundary.
        e->along_boundary = i == 2 || i == 3 ? 0 : 1;
        ag_tss_mesh_add_edge(s.mesh, e);
    }
    for (int k = 0; k < 2; ++k) {
        AG_TSS_POLY* p = s.poly[k] = ag_tss_fetch_poly(s.mesh);
        p->level = k + 1;
        p->edge_count = 3;
        p->first_edge = s.edge[3 * k];
        for (int j = 0; j < 3; ++j) {
            AG_TSS_EDGE* e = s.edge[3 * k + j];
            e->owner = p;
            // The next and previous edges wrap around within the triangle: for k = 1 and j = 2,
            // edge 5 is followed by edge 3 and preceded by edge 4.
            e->next_in_poly = s.edge[3 * k + (j + 1) % 3];
            e->prev_in_poly = s.edge[3 * k + (j + 2) % 3];
        }
        ag_tss_mesh_add_poly(s.mesh, p);
    }
    // Twins must name each other and run in opposite directions: edge 2 goes from vertex 2 to 0
    // and edge 3 from 0 to 2.
    s.edge[2]->twin = s.edge[3];
    s.edge[3]->twin = s.edge[2];
    s.mesh->max_level = 2;
    // Each vertex gets an edge that starts at it; vertex 3 takes edge 5, which runs from 3 to 0.
    const int first[4] = {0, 1, 2, 5};
    for (int i = 0; i < 4; ++i)
        s.vert[i]->first_edge = s.edge[first[i]];
    return s;
}

// Deletes the kept objects in the order they were added. A mesh made with tssMakeSquare directly
// is not among them and must be returned by the test itself.
class agTssMeshTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_ob*& o : m_kept)
            ag_delete(&o);
        ag_cleanup();
    }
    ag_ob* keep(ag_ob* o)
    {
        m_kept.push_back(o);
        return o;
    }
    tssSquare square(int blocks = 20)
    {
        tssSquare s = tssMakeSquare(blocks);
        keep(ob(s.mesh));
        return s;
    }
    static ag_ob* ob(AG_TSS_MESH* m) { return reinterpret_cast<ag_ob*>(m); }
    std::vector<ag_ob*> m_kept;
    agTestMemoryHooks m_hooks;
};

TEST_F(agTssMeshTest, NewMeshIsEmptyAndWritesItsBlockSizes)
{
    ag_ob* a = keep(ag_create(AG_TSS_MESH_ID));
    ag_ob* b = keep(ag_create(AG_TSS_MESH_ID));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ag_compare(a, b), 0);
    EXPECT_EQ(ag_check(a), 0);
    // Throws away whatever was printed earlier, so the comparison sees just the text of ag_print.
    m_hooks.takePrinted();
    EXPECT_EQ(ag_print(a, 3), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_TSS_MESH\n"
                                     "Number of polygons:        0\n"
                                     "Number of edges:           0\n"
                                     "Number of vertices:        0\n"
                                     "Maximum subdivision level: 0\n");
    const std::vector<std::uint8_t> bytes = agTestWritten(a);
    // 12 bytes of class name with its terminating zero, four ints of counts and three ints of
    // block sizes: 12 + 16 + 12 = 40.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), std::string("AG_TSS_MESH\0", 12));
    // Big-endian ints: the default block sizes are 20 polygons, 40 edges (0x28) and 20 vertices.
    const std::vector<std::uint8_t> tail = {0, 0, 0, 0x14, 0, 0, 0, 0x28, 0, 0, 0, 0x14};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 12, bytes.end()), tail);
    double lo[3], hi[3];
    EXPECT_EQ(ag_box_get(a, lo, hi), -1); // no vertices, no corners
    EXPECT_EQ(ag_dim(a), 3);
    EXPECT_EQ(ag_size(a), 0);
    double v[3] = {1, 2, 3};
    // The mesh refuses to be moved, scaled or mirrored, unlike the curve and surface classes that
    // share these generic calls.
    EXPECT_EQ(ag_translate(a, v), -1);
    EXPECT_EQ(ag_scale(a, v, 2.0), -1);
    EXPECT_EQ(ag_mirror(a, v, v), -1);
}

TEST_F(agTssMeshTest, FetchFillsABlockBeforeOpeningTheNext)
{
    AG_TSS_MESH* m = reinterpret_cast<AG_TSS_MESH*>(keep(ob(ag_tss_fetch_mesh(20, 3, 2))));
    std::vector<AG_TSS_POLY*> polys;
    // One more than the block size of 20, so the last fetch has to open a second block.
    for (int i = 0; i < 21; ++i)
        polys.push_back(ag_tss_fetch_poly(m));
    ASSERT_NE(m->pool->polys, nullptr);
    AG_TSS_BLOCK* first = m->pool->polys;
    AG_TSS_BLOCK* second = first->next;
    ASSERT_NE(second, first);
    // With two blocks the ring closes on itself, so either one is both next and previous of the
    // other.
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    // Items are handed out in array order, so their addresses can be compared with the block's
    // array.
    auto* items = static_cast<AG_TSS_POLY*>(first->items);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(polys[static_cast<std::size_t>(i)], items + i);
    EXPECT_EQ(polys[20], second->items);
    EXPECT_EQ(first->free, 0);
    EXPECT_EQ(second->free, 19);
    // next_free points at the item the next fetch will hand out, here the second of the new block.
    EXPECT_EQ(second->next_free, static_cast<AG_TSS_POLY*>(second->items) + 1);
    // A fresh item is a ring of one. Adding it to the mesh joins it to the others.
    EXPECT_EQ(polys[20]->next, polys[20]);
    EXPECT_EQ(polys[20]->first_edge, nullptr);
    EXPECT_EQ(m->poly_count, 0); // fetched, not added
    AG_TSS_EDGE* e = ag_tss_fetch_edge(m);
    EXPECT_EQ(e->next_in_poly, e);
    EXPECT_EQ(e->prev_in_poly, e);
    AG_TSS_VERT* v = ag_tss_fetch_vert(m);
    EXPECT_EQ(v->work[3], -10000000.0);
    EXPECT_EQ(v->work[2], 0.0);
    ag_tss_mesh_add_vert(m, v);
    AG_TSS_VERT* w = ag_tss_fetch_vert(m);
    ag_tss_mesh_add_vert(m, w);
    EXPECT_EQ(m->vert_count, 2);
    EXPECT_EQ(m->verts, v);
    // The second vertex goes to the end of the ring while verts stays on the first. With two
    // members, next and prev of v are both w.
    EXPECT_EQ(v->next, w);
    EXPECT_EQ(v->prev, w);
    // A block size of 0 leaves no room for an item, so the fetch yields null. This mesh is not
    // kept, hence the explicit return, which also clears the pointer.
    AG_TSS_MESH* none = ag_tss_fetch_mesh(0, 1, 1);
    EXPECT_EQ(ag_tss_fetch_poly(none), nullptr);
    ag_tss_return_mesh(&none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(agTssMeshTest, CheckFindsEachBrokenInvariant)
{
    struct Fault {
        const char* what;
        void (*apply)(tssSquare&);
        int expected;
    };
    // Each entry breaks one thing in a fresh square and names the code expected for it. Some
    // changes violate more than one rule, so the order in which ag_check tests them matters. A
    // ring that is cut and one whose count is too small share code 10, because the walk fails to
    // close after the counted number of edges in both cases.
    const Fault faults[] = {
        {"sound", [](tssSquare&) {}, 0},
        {"polygon ring cut", [](tssSquare& s) { s.poly[1]->next = nullptr; }, 2},
        {"polygon ring one-sided", [](tssSquare& s) { s.poly[0]->prev = s.poly[0]; }, 3},
        {"polygon without edges", [](tssSquare& s) { s.poly[1]->edge_count = 0; }, 4},
        {"cycle cut", [](tssSquare& s) { s.edge[1]->next_in_poly = nullptr; }, 5},
        {"cycle one-sided", [](tssSquare& s) { s.edge[1]->prev_in_poly = s.edge[2]; }, 6},
        {"foreign owner", [](tssSquare& s) { s.edge[4]->owner = s.poly[0]; }, 7},
        {"edge count one too many", [](tssSquare& s) { s.poly[0]->edge_count = 4; }, 8},
        {"polygon count one too many", [](tssSquare& s) { s.mesh->poly_count = 3; }, 9},
        {"edge ring cut", [](tssSquare& s) { s.edge[5]->next = nullptr; }, 10},
        {"edge count one too few", [](tssSquare& s) { s.mesh->edge_count = 5; }, 10},
        {"edge ring one-sided", [](tssSquare& s) { s.edge[2]->prev = s.edge[0]; }, 11},
        {"edge in no polygon", [](tssSquare& s) { ag_tss_mesh_add_edge(s.mesh, ag_tss_fetch_edge(s.mesh)); }, 12},
        {"one-sided twin", [](tssSquare& s) { s.edge[3]->twin = s.edge[4]; }, 13},
        {"twins the same way", [](tssSquare& s) {
             // Edge 3 now runs from 2 to 0 like its twin. It also no longer meets edge 4, which
             // would be code 15, so the twin rule must be tested first.
             std::swap(s.edge[3]->start, s.edge[3]->end);
         },
         14},
        {"edges not meeting", [](tssSquare& s) { s.edge[1]->end = s.vert[3]; }, 15},
        {"vertex ring cut", [](tssSquare& s) { s.vert[3]->next = nullptr; }, 22},
        {"vertex ring one-sided", [](tssSquare& s) { s.vert[1]->prev = s.vert[3]; }, 23},
        {"vertex without edge", [](tssSquare& s) { s.vert[3]->first_edge = nullptr; }, 24},
        {"vertex not on its edge", [](tssSquare& s) { s.vert[1]->first_edge = s.edge[5]; }, 25},
    };
    for (const Fault& f : faults) {
        // A new mesh for every fault, so that no damage carries over to the next entry.
        tssSquare s = tssMakeSquare();
        f.apply(s);
        EXPECT_EQ(ag_check(ob(s.mesh)), f.expected) << f.what;
        // check_print writes to standard output, not to the hooks that collect ag_print's text, so
        // it is captured separately.
        testing::internal::CaptureStdout();
        const int printed = ag_get_class_record(AG_TSS_MESH_ID)->check_print(ob(s.mesh), 1);
        const std::string text = testing::internal::GetCapturedStdout();
        // The printing check answers 100 for a fault of whatever kind; the specific code appears
        // in the text, after a tab and before a colon.
        EXPECT_EQ(printed, f.expected ? 100 : 0) << f.what;
        if (f.expected) {
            EXPECT_NE(text.find("\t" + std::to_string(f.expected) + ": "), std::string::npos) << f.what << text;
        }
        // The mesh goes back while still damaged, so the release has to cope with cut rings and
        // wrong counts.
        ag_tss_return_mesh(&s.mesh);
    }
}

TEST_F(agTssMeshTest, UvOutsideTheSurfaceReportsWithItsDiagnostics)
{
    ag_surface* srf = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    ASSERT_NE(srf, nullptr);
    // Kept before the mesh, so TearDown deletes the surface first. Deleting the mesh must
    // therefore not follow the object pointers in its edge ends.
    ag_ob* surface = keep(reinterpret_cast<ag_ob*>(srf));
    tssSquare s = square();
    for (AG_TSS_EDGE* e : s.edge)
        e->start_data.object = e->end_data.object = surface;
    EXPECT_EQ(ag_check(ob(s.mesh)), 0);
    // Only the end of edge 4 moves; the start of edge 5 keeps uv (0, 1) at the same vertex. The
    // final check below still gives 0, so the two ends need not agree.
    s.edge[4]->end_data.uv[0] = 1.5;
    s.edge[4]->end_data.uv[1] = 0.5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ag_check(ob(s.mesh)), 21);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Object: AG_SURFACE\n"
                                                      "Parameters: 2\n"
                                                      "Domain: (0, 0) to (1, 1)\n"
                                                      "Point:  (1.5, 0.5)\n");
    // A point within the knot tolerance of the domain passes.
    s.edge[4]->end_data.uv[0] = 1.0 + 0.1 * AG_tol_knot;
    EXPECT_EQ(ag_check(ob(s.mesh)), 0);
}

TEST_F(agTssMeshTest, PrintListsPolygonsEdgesAndVertices)
{
    tssSquare s = square();
    // With no start vertex the edge prints -1 but still shows (0, 0). That pair is the uv stored
    // in the edge end, not a position read from the vertex.
    s.edge[0]->start = nullptr;
    s.vert[3]->first_edge = nullptr;
    m_hooks.takePrinted();
    EXPECT_EQ(ag_print(ob(s.mesh), 2), 0);
    const std::string text = m_hooks.takePrinted();
    for (const char* line : {"Maximum subdivision level: 2\n",
                             "Polygon 1:\n   Subdivision level:  2\n   Number of edges:    3\n"
                             "   Edges:              3 4 5\n",
                             "Edge 2:\n   Next in polygon:     0\n   Previous in polygon: 1\n"
                             "   Along boundary:      no\n   Owner polygon:       0\n   Twin edge:           3\n"
                             "   Start vertex:        2 (1, 1)\n   End vertex:          0 (0, 0)\n",
                             "Edge 0:\n   Next in polygon:     1\n   Previous in polygon: 2\n"
                             "   Along boundary:      yes\n   Owner polygon:       0\n   Twin edge:           NULL\n"
                             "   Start vertex:        -1 (0, 0)\n",
                             "Vertex 3:\n   First incident edge: NULL\n   Position:            (0, 1, 1.5)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n"
                                                      << text;
    // Level 1 stops after the counts. The search is case-sensitive, so the heading \"Number of
    // polygons\" does not match.
    EXPECT_EQ(ag_print(ob(s.mesh), 1), 0);
    EXPECT_EQ(m_hooks.takePrinted().find("Polygon"), std::string::npos);
}

TEST_F(agTssMeshTest, StreamRoundTripKeepsLinksAndValues)
{
    // Block size 7 differs from the defaults, so reading it back proves that it came from the
    // stream.
    tssSquare s = square(7);
    s.edge[5]->end = nullptr; // a missing vertex streams as -1 and reads back as null
    s.vert[3]->first_edge = nullptr;
    const std::vector<std::uint8_t> bytes = agTestWritten(ob(s.mesh));
    agTestMemoryStream in{bytes, 0};
    ag_ob* back = keep(ag_read(&in));
    ASSERT_NE(back, nullptr);
    // The reader must consume exactly what was written, or an object following in the same stream
    // would be misread.
    EXPECT_EQ(in.position, bytes.size());
    auto* m = reinterpret_cast<AG_TSS_MESH*>(back);
    EXPECT_EQ(ag_compare(ob(s.mesh), back), 0);
    EXPECT_EQ(m->max_level, 2);
    EXPECT_EQ(m->pool->poly_block, 7);
    // Writing the mesh again must give the same bytes, which covers fields that the comparisons
    // below do not name.
    EXPECT_EQ(agTestWritten(back), bytes);
    std::vector<AG_TSS_EDGE*> edges;
    // The edge ring has no null end, so the loop stops by count.
    for (AG_TSS_EDGE* e = m->edges; edges.size() < 6; e = e->next)
        edges.push_back(e);
    std::vector<AG_TSS_VERT*> verts;
    for (AG_TSS_VERT* v = m->verts; verts.size() < 4; v = v->next)
        verts.push_back(v);
    AG_TSS_POLY* p1 = m->polys->next;
    EXPECT_EQ(p1->level, 2);
    EXPECT_EQ(p1->first_edge, edges[3]);
    for (int i = 0; i < 6; ++i) {
        const AG_TSS_EDGE* a = s.edge[i];
        const AG_TSS_EDGE* b = edges[static_cast<std::size_t>(i)];
        // Links are compared by number because the two meshes hold different pointers. A number is
        // the item's position in its ring, and -1 stands for a null link here.
        EXPECT_EQ(b->number, i);
        EXPECT_EQ(b->next_in_poly->number, a->next_in_poly->number);
        EXPECT_EQ(b->prev_in_poly->number, a->prev_in_poly->number);
        EXPECT_EQ(b->owner->number, a->owner->number);
        EXPECT_EQ(b->twin ? b->twin->number : -1, a->twin ? a->twin->number : -1);
        EXPECT_EQ(b->start ? b->start->number : -1, a->start ? a->start->number : -1);
        EXPECT_EQ(b->end ? b->end->number : -1, a->end ? a->end->number : -1);
        EXPECT_EQ(b->along_boundary, a->along_boundary);
        EXPECT_EQ(b->start_data.object, nullptr);
        EXPECT_EQ(b->end_data.object, nullptr);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(b->start_data.uv[k], a->start_data.uv[k]);
            EXPECT_EQ(b->end_data.uv[k], a->end_data.uv[k]);
        }
        EXPECT_EQ(b->start_data.s, a->start_data.s);
        EXPECT_EQ(b->end_data.t, a->end_data.t);
    }
    EXPECT_EQ(edges[5]->end, nullptr);
    EXPECT_EQ(verts[3]->first_edge, nullptr);
    EXPECT_EQ(verts[2]->first_edge, edges[2]);
    EXPECT_EQ(verts[2]->position[2], 1.0);
    // An edge whose link lies outside the mesh is not written.
    AG_TSS_EDGE* stray = ag_tss_fetch_edge(s.mesh);
    // The stray edge is fetched but never added. Its number 99 matches no place in the ring of
    // six, so the twin link cannot be expressed in the stream.
    stray->number = 99;
    s.edge[1]->twin = stray;
    agTestMemoryStream out;
    EXPECT_EQ(ag_write(ob(s.mesh), &out), -1);
}

TEST_F(agTssMeshTest, CopyIsAnEmptyMeshWithTheBlockSizes)
{
    tssSquare s = square(5);
    ag_ob* copy = keep(ag_copy(ob(s.mesh)));
    ASSERT_NE(copy, nullptr);
    auto* c = reinterpret_cast<AG_TSS_MESH*>(copy);
    EXPECT_EQ(c->poly_count, 0);
    EXPECT_EQ(c->pool->edge_block, 5);
    // Copying carries over the block sizes but no items, so a copy of a filled mesh does not
    // compare equal to its source.
    EXPECT_EQ(ag_compare(ob(s.mesh), copy), 501);
}

TEST_F(agTssMeshTest, BoxJoinsEveryVertexAndIsKeptUntilDeleted)
{
    tssSquare s = square();
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(ob(s.mesh), lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(hi[1], 1.0);
    EXPECT_EQ(hi[2], 1.5);
    // Moving a vertex directly does not void the stored box. Code that edits positions must call
    // ag_boxdel, or the old height 1.5 keeps coming back.
    s.vert[1]->position[2] = 9.0;
    ASSERT_EQ(ag_box_get(ob(s.mesh), nullptr, hi), 0);
    EXPECT_EQ(hi[2], 1.5); // cached
    EXPECT_EQ(ag_boxdel(ob(s.mesh)), 0);
    ASSERT_EQ(ag_box_get(ob(s.mesh), nullptr, hi), 0);
    EXPECT_EQ(hi[2], 9.0);
    double corner[3] = {-1, -2, -3};
    // A null corner is allowed when setting as well as when getting, so one corner can be replaced
    // alone.
    EXPECT_EQ(ag_box_set(ob(s.mesh), corner, nullptr), 0);
    ASSERT_EQ(ag_box_get(ob(s.mesh), lo, nullptr), 0);
    EXPECT_EQ(lo[1], -2.0);
}

TEST_F(agTssMeshTest, DamagedStreamsAreRefusedWithoutLeaks)
{
    tssSquare s = square();
    const std::vector<std::uint8_t> bytes = agTestWritten(ob(s.mesh));
    // Offsets in the payload: counts, then per polygon level, edge count, first edge; per edge
    // five ints and eight doubles; per vertex one int and three doubles; three block sizes.
    const std::size_t counts = 12, poly0 = counts + 16, edge0 = poly0 + 2 * 12, vert0 = edge0 + 6 * 84,
                      blocks = vert0 + 4 * 28;
    // The sections start at 28, 52, 556 and 668, so the total is 680 bytes. A change to the stream
    // layout trips this check before the offsets below hit the wrong fields.
    ASSERT_EQ(bytes.size(), blocks + 12);
    struct Damage {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // Edges are numbered 0 to 5 and vertices 0 to 3, so 6 and 4 are the first values out of range.
    // Vertex links and incident edges may be -1 for none, which is why their low cases use -2,
    // while a first edge, a next edge or a twin of -1 is refused.
    const Damage damages[] = {
        {"negative polygon count", counts, -1},
        {"negative edge count", counts + 4, -1},
        {"negative vertex count", counts + 8, -3},
        {"huge polygon count", counts, 0x7fffffff},
        {"huge edge count", counts + 4, 0x7fffffff},
        {"huge vertex count", counts + 8, 0x7fffffff},
        {"polygon edge count above the edges", poly0 + 4, 7},
        {"negative polygon edge count", poly0 + 4, -1},
        {"first edge past the edges", poly0 + 8, 6},
        {"negative first edge", poly0 + 12 + 8, -1},
        {"next in polygon past the edges", edge0, 6},
        {"negative next in polygon", edge0 + 84, -1},
        {"twin past the edges", edge0 + 8, 7},
        {"negative twin", edge0 + 8, -1},
        {"start vertex past the vertices", edge0 + 12, 4},
        {"start vertex below -1", edge0 + 12, -2},
        {"end vertex past the vertices", edge0 + 84 + 16, 4},
        {"incident edge past the edges", vert0, 6},
        {"incident edge below -1", vert0 + 28, -2},
        {"polygon block size 0", blocks, 0},
        {"edge block size negative", blocks + 4, -20},
        {"vertex block size 0", blocks + 8, 0},
    };
    for (const Damage& d : damages) {
        // Damages a copy, so each entry differs from the sound stream in a single int.
        std::vector<std::uint8_t> damaged = bytes;
        agTestPutInt(damaged, d.at, d.value);
        agTestMemoryStream in{damaged, 0};
        ag_ob* o = ag_read(&in);
        EXPECT_EQ(o, nullptr) << d.what;
        if (o)
            ag_delete(&o);
    }
    // Tries every proper prefix, from the empty stream to one byte short of the full 680, so the
    // cut falls inside each field as well as between fields.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        agTestMemoryStream in{{bytes.begin(), bytes.begin() + static_cast<long>(cut)}, 0};
        EXPECT_EQ(ag_read(&in), nullptr) << cut;
    }
    // A huge count the stream does not back costs no more than the items it carries.
    std::vector<std::uint8_t> huge = bytes;
    // The count claims 2147483647 edges, but the 628 bytes from the edge section on hold at most
    // seven records of 84 bytes.
    agTestPutInt(huge, counts + 4, 0x7fffffff);
    agTestCountingAllocator counting;
    const int before = agTestCountingAllocator::allocations();
    agTestMemoryStream in{huge, 0};
    EXPECT_EQ(ag_read(&in), nullptr);
    // The limit fails a reader that allocates by the declared count item by item or block by
    // block, instead of growing as records arrive.
    EXPECT_LT(agTestCountingAllocator::allocations() - before, 40);
}

} // namespace
