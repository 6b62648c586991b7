// AG_TSS_MESH: the tessellation mesh's pools, its rings and its class record. The stream refers
// to items by their positions in the rings; the read checks every count and number against what
// it has been told before it uses it, and grows its position tables as items arrive, so a damaged
// or short stream fails before it can reach out of bounds or ask for more memory than it carries.

#include "agTssMesh.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agVector.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Builds, checks, prints, stores and frees a mesh whose polygons, edges and vertices sit in three
// circular lists. An item is first carved from a pool block by a fetch function and joins the mesh
// when an add function appends it to its ring and raises the count. The number fields are
// positions that go stale as the mesh grows, so check, print and write renumber the rings before
// they start, and print and write use the numbers to name linked items. Reading creates the
// records first and joins them by stream position once they exist. The registration function at
// the end publishes the routines in a class record, which reaches them through ag_ob pointers.
AG_TSS_MESH* asTss(ag_ob* object) { return reinterpret_cast<AG_TSS_MESH*>(object); }

// The largest first block the read gives a pool before it has seen the items.
constexpr int kTssReadBlockCap = 1 << 14;

// Hands out the next unused item of the newest block and adds a block when that one is used up.
// With a block size of 2, the first call allocates a block and returns its item 0, the second
// returns item 1 and the third allocates another block. Items never move afterwards, so pointers
// to them hold until the blocks are freed.
template <class Item>
Item* tssFetch(AG_TSS_BLOCK*& ring, int blockSize)
{
    if (blockSize < 1)
        return nullptr;
    // The ring pointer names the oldest block, so its prev is the newest. Only the newest can have
    // unused items, because a block is added only when the one before it is used up.
    AG_TSS_BLOCK* last = ring ? ring->prev : nullptr;
    if (!last || last->free <= 0) {
        auto* block = static_cast<AG_TSS_BLOCK*>(ag_al_mem(sizeof(AG_TSS_BLOCK)));
        if (!block)
            return nullptr;
        auto* items = static_cast<Item*>(ag_al_mem(static_cast<std::size_t>(blockSize) * sizeof(Item)));
        // Both allocations are made before the ring is touched, so a failure leaves the pool as it
        // was.
        if (!items) {
            ag_dal(block, sizeof(AG_TSS_BLOCK));
            return nullptr;
        }
        *block = AG_TSS_BLOCK{block, block, items, blockSize, blockSize, items};
        if (ring) {
            // Inserting just before the oldest block puts the new one at the end, where the next
            // call looks for it.
            block->next = ring;
            block->prev = ring->prev;
            ring->prev->next = block;
            ring->prev = block;
        } else {
            ring = block;
        }
        last = block;
    }
    auto* item = static_cast<Item*>(last->next_free);
    // When the last item goes out, next_free stays on it and does not step past the array. The
    // zero in free is what sends the next call to a new block.
    if (--last->free > 0)
        last->next_free = item + 1;
    *item = Item{};
    // The item starts as a ring of one, so its next and prev are not null even before it is added
    // to a mesh.
    item->next = item;
    item->prev = item;
    return item;
}

// Frees a whole ring of blocks and with them the items inside, so pointers to those items die
// here. An empty ring is left alone.
void tssFreeBlocks(AG_TSS_BLOCK** ring)
{
    AG_TSS_BLOCK* block = *ring;
    if (!block)
        return;
    // Cutting the link from the newest block back to the oldest gives the walk a null end. Without
    // it the loop would come round to a block already freed.
    block->prev->next = nullptr;
    while (block) {
        // The link has to be read before the block that holds it is freed.
        AG_TSS_BLOCK* next = block->next;
        ag_dal(block->items, 0);
        ag_dal(block, sizeof(AG_TSS_BLOCK));
        block = next;
    }
    *ring = nullptr;
}

// Appends at the end of a ring and counts the item. The item's links are overwritten without
// unlinking it first, so it must not already belong to a ring.
template <class Item>
void tssAppend(Item*& first, int& count, Item* item)
{
    ++count;
    if (!first) {
        item->next = item->prev = item;
        first = item;
        return;
    }
    // With A and B in the ring, adding C gives C.next = A, C.prev = B, B.next = C and A.prev = C.
    // The old last item is reached through first->prev, so that link must be changed last.
    item->next = first;
    item->prev = first->prev;
    first->prev->next = item;
    first->prev = item;
}

// A ring has no null end, so the count is what stops the walk; the null test covers an empty or
// broken ring.
template <class Item>
void tssNumber(Item* first, int count)
{
    Item* item = first;
    for (int i = 0; i < count && item; ++i, item = item->next)
        item->number = i;
}

// These are only starting block sizes: tssRead replaces them with sizes taken from the stream. The
// pool made here is also what tssRead requires before it will start.
ag_ob* tssCreate() { return reinterpret_cast<ag_ob*>(ag_tss_fetch_mesh(20, 40, 20)); }

int tssDelete(ag_ob** object)
{
    // ag_tss_return_mesh wants the address of an AG_TSS_MESH pointer, so it gets a local copy and
    // the caller's own pointer is cleared separately.
    auto* mesh = asTss(*object);
    ag_tss_return_mesh(&mesh);
    *object = nullptr;
    return 0;
}

// The uv test of one edge end on a surface or a face: 20 when its domain cannot be had, 21 (after
// the diagnostic lines on standard output) when uv lies outside it.
int tssEndOutside(const AG_TSS_EDGE_END& end)
{
    const int id = ag_id_object(end.object);
    // An end that refers to another kind of object has no uv domain to test here and passes.
    if (id != AG_SURFACE_ID && id != AG_FACE_ID)
        return 0;
    double bounds[4] = {0.0, 0.0, 0.0, 0.0};
    if (ag_domain(end.object, bounds) != 0)
        return 20;
    // The box borrows the array: its lower corner is bounds[0] and bounds[1], its upper corner
    // bounds[2] and bounds[3].
    ag_mmbox box{bounds, bounds + 2};
    if (ag_box_pt_eps2(&box, end.uv, AG_tol_knot2, 2))
        return 0;
    const char* name = ag_name(id);
    std::printf("Object: %s\n", name ? name : "");
    std::printf("Parameters: %d\n", ag_domain_dim(end.object));
    std::printf("Domain: (%g, %g) to (%g, %g)\n", bounds[0], bounds[1], bounds[2], bounds[3]);
    std::printf("Point:  (%g, %g)\n", end.uv[0], end.uv[1]);
    std::fflush(stdout);
    return 21;
}

// Walks the polygon ring and, inside it, each polygon's edge ring. report.fail records a code and
// returns true when checking should stop; this function passes that answer on, so false means the
// next group of tests may run, not that no fault was found.
bool tssCheckPolygons(AG_TSS_MESH* m, ag_check_report& report)
{
    AG_TSS_POLY* p = m->polys;
    for (int i = 0; i < m->poly_count; ++i, p = p->next) {
        // Without links the rest of the ring cannot be reached, so the walk ends here even if the
        // report wants to go on.
        if (!p || !p->next || !p->prev)
            return report.fail(2);
        if (p->next->prev != p && report.fail(3))
            return true;
        if (p->edge_count == 0 && report.fail(4))
            return true;
        AG_TSS_EDGE* e = p->first_edge;
        bool walked = true;
        for (int j = 0; j < p->edge_count; ++j, e = e->next_in_poly) {
            if (!e || !e->next_in_poly || !e->prev_in_poly) {
                if (report.fail(5))
                    return true;
                // A broken edge ring leaves e in the middle of the walk, so the closing test below
                // would prove nothing and is skipped.
                walked = false;
                break;
            }
            if (e->next_in_poly->prev_in_poly != e && report.fail(6))
                return true;
            if (e->owner != p && report.fail(7))
                return true;
        }
        // After edge_count steps the walk must be back at its start. A ring of four edges with
        // edge_count 3 stops at the fourth edge and gives code 8.
        if (walked && e != p->first_edge && report.fail(8))
            return true;
    }
    if (m->poly_count > 0 && p != m->polys && report.fail(9))
        return true;
    return false;
}

// Tests each edge against its neighbours in the mesh ring, its polygon, its twin and the domains
// of its two ends. The return value means the same as in tssCheckPolygons.
bool tssCheckEdges(AG_TSS_MESH* m, ag_check_report& report)
{
    AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count; ++i, e = e->next) {
        if (!e || !e->next || !e->prev)
            return report.fail(10);
        // Remembered because the vertex test further down follows both polygon links and must be
        // skipped when either is null.
        const bool inPoly = e->next_in_poly && e->prev_in_poly;
        if (!inPoly && report.fail(5))
            return true;
        if (e->next->prev != e && report.fail(11))
            return true;
        if (!e->owner && report.fail(12))
            return true;
        // A twin is optional. When there is one, the two must name each other and run in opposite
        // directions: an edge from A to B needs a twin from B to A.
        if (e->twin) {
            if (e->twin->twin != e && report.fail(13))
                return true;
            if ((e->twin->start != e->end || e->twin->end != e->start) && report.fail(14))
                return true;
        }
        // Consecutive edges of a polygon must share a vertex: this edge starts where the previous
        // one ends and ends where the next one starts. The comparison is by pointer, so two
        // vertices at the same position do not count as one.
        if (inPoly && (e->start != e->prev_in_poly->end || e->end != e->next_in_poly->start) && report.fail(15))
            return true;
        for (const AG_TSS_EDGE_END* end : {&e->start_data, &e->end_data}) {
            const int fault = tssEndOutside(*end);
            if (fault != 0 && report.fail(fault))
                return true;
        }
    }
    // The walk must come back to the first edge, as the polygon ring's does.
    if (m->edge_count > 0 && e != m->edges && report.fail(10))
        return true;
    return false;
}

// Runs last, so it needs no stop signal for a caller. A vertex must have an incident edge, and
// that edge must start or end at it.
void tssCheckVertices(AG_TSS_MESH* m, ag_check_report& report)
{
    AG_TSS_VERT* v = m->verts;
    for (int i = 0; i < m->vert_count; ++i, v = v->next) {
        if (!v || !v->next || !v->prev) {
            report.fail(22);
            return;
        }
        if (v->next->prev != v && report.fail(23))
            return;
        if (!v->first_edge) {
            if (report.fail(24))
                return;
        } else if (v->first_edge->start != v && v->first_edge->end != v && report.fail(25)) {
            return;
        }
    }
    if (m->vert_count > 0 && v != m->verts)
        report.fail(22);
}

// Runs the tests in the order polygons, edges, vertices and ends early once the report asks to
// stop. Checking is not read-only: it rewrites the number of the items it walks.
void tssCheckRun(ag_ob* object, ag_check_report& report)
{
    AG_TSS_MESH* m = asTss(object);
    ag_tss_mesh_number_parts(m);
    if (ag_check_class_rec(AG_TSS_MESH_ID, AG_GOB_ID, "AG_TSS_MESH", static_cast<int>(sizeof(AG_TSS_MESH))) != 0 &&
        report.fail(1))
        return;
    if (tssCheckPolygons(m, report) || tssCheckEdges(m, report))
        return;
    tssCheckVertices(m, report);
}

// Returns the code of the first difference, matching the texts in kCompare. Only the counts and
// the maximum level are compared, so 0 does not mean equal positions or connections.
int tssCompare(ag_ob* oa, ag_ob* ob)
{
    const AG_TSS_MESH* a = asTss(oa);
    const AG_TSS_MESH* b = asTss(ob);
    if (a->poly_count != b->poly_count)
        return 1;
    if (a->edge_count != b->edge_count)
        return 2;
    if (a->vert_count != b->vert_count)
        return 3;
    if (a->max_level != b->max_level)
        return 4;
    return 0;
}

// Carries over only the three block sizes: the new mesh has no polygons, edges or vertices. A
// source without a pool gives null.
ag_ob* tssCopy(ag_ob* object)
{
    const AG_TSS_MESH* s = asTss(object);
    if (!s->pool)
        return nullptr;
    return reinterpret_cast<ag_ob*>(ag_tss_fetch_mesh(s->pool->poly_block, s->pool->edge_block, s->pool->vert_block));
}

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void tssPrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tssPrintLine(const char* format, ...)
{
    // Longer text is cut to fit the buffer, at most 1023 characters and the terminator. If no
    // output hook is set, nothing is printed.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (ag_prstr)
        ag_prstr(line);
}

template <class Item>
void tssPrintNumber(const char* label, const Item* item)
{
    if (item)
        tssPrintLine("%s%d\n", label, item->number);
    else
        tssPrintLine("%sNULL\n", label);
}

// Below level 2 only the four summary lines are printed. From level 2 on the rings are renumbered
// first, because the listing names linked items by number.
int tssPrint(ag_ob* object, int level)
{
    AG_TSS_MESH* m = asTss(object);
    tssPrintLine("Number of polygons:        %d\n", m->poly_count);
    tssPrintLine("Number of edges:           %d\n", m->edge_count);
    tssPrintLine("Number of vertices:        %d\n", m->vert_count);
    tssPrintLine("Maximum subdivision level: %d\n", m->max_level);
    if (level < 2)
        return 0;
    ag_tss_mesh_number_parts(m);
    const AG_TSS_POLY* p = m->polys;
    for (int i = 0; i < m->poly_count && p; ++i, p = p->next) {
        tssPrintLine("Polygon %d:\n", p->number);
        tssPrintLine("   Subdivision level:  %d\n", p->level);
        tssPrintLine("   Number of edges:    %d\n", p->edge_count);
        tssPrintLine("   Edges:             ");
        const AG_TSS_EDGE* e = p->first_edge;
        for (int j = 0; j < p->edge_count && e; ++j, e = e->next_in_poly)
            tssPrintLine(" %d", e->number);
        tssPrintLine("\n");
    }
    const AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count && e; ++i, e = e->next) {
        tssPrintLine("Edge %d:\n", e->number);
        tssPrintNumber("   Next in polygon:     ", e->next_in_poly);
        tssPrintNumber("   Previous in polygon: ", e->prev_in_poly);
        tssPrintLine("   Along boundary:      %s\n", e->along_boundary ? "yes" : "no");
        tssPrintNumber("   Owner polygon:       ", e->owner);
        tssPrintNumber("   Twin edge:           ", e->twin);
        tssPrintLine("   Start vertex:        %d (%g, %g)\n", e->start ? e->start->number : -1, e->start_data.uv[0],
                     e->start_data.uv[1]);
        tssPrintLine("   End vertex:          %d (%g, %g)\n", e->end ? e->end->number : -1, e->end_data.uv[0],
                     e->end_data.uv[1]);
    }
    const AG_TSS_VERT* v = m->verts;
    for (int i = 0; i < m->vert_count && v; ++i, v = v->next) {
        tssPrintLine("Vertex %d:\n", v->number);
        tssPrintNumber("   First incident edge: ", v->first_edge);
        tssPrintLine("   Position:            (%g, %g, %g)\n", v->position[0], v->position[1], v->position[2]);
    }
    return 0;
}

// The number of an item that must be one of count items; -1 (refused by the caller) when the
// item is missing or numbered outside the mesh.
template <class Item>
int tssNumberIn(const Item* item, int count)
{
    return item && item->number >= 0 && item->number < count ? item->number : -1;
}

// Writes the counts, then polygons, edges, vertices and finally the block sizes, the order tssRead
// expects. Each link goes out as a number, so an item numbered outside its ring's count ends the
// write with -1, and what was written before it stays in the stream.
int tssWrite(ag_ob* object, void* stream)
{
    AG_TSS_MESH* m = asTss(object);
    if (!m->pool)
        return -1;
    ag_tss_mesh_number_parts(m);
    const std::int32_t counts[4] = {m->poly_count, m->edge_count, m->vert_count, m->max_level};
    if (ag_fwrite_ints(counts, 4, stream) != 4)
        return -1;
    const AG_TSS_POLY* p = m->polys;
    for (int i = 0; i < m->poly_count; ++i, p = p->next) {
        if (!p || p->edge_count < 0 || p->edge_count > m->edge_count)
            return -1;
        const std::int32_t fields[3] = {p->level, p->edge_count, tssNumberIn(p->first_edge, m->edge_count)};
        // The first edge is written only for a polygon that has edges, so a record is two or three
        // integers long and the reader must decide by edge_count as well.
        const int n = p->edge_count > 0 ? 3 : 2;
        if ((n == 3 && fields[2] < 0) || ag_fwrite_ints(fields, n, stream) != n)
            return -1;
    }
    const AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count; ++i, e = e->next) {
        if (!e)
            return -1;
        const int next = tssNumberIn(e->next_in_poly, m->edge_count);
        // Here -2 stands for no twin and -1 for a twin with a bad number, which is refused below.
        // In the stream the twin is shifted by one so that 0 can mean none: no twin gives -2 + 1 =
        // -1 and is written as 0, while twin 7 is written as 8.
        const int twin = e->twin ? tssNumberIn(e->twin, m->edge_count) : -2;
        if (next < 0 || twin == -1 || (e->start && tssNumberIn(e->start, m->vert_count) < 0) ||
            (e->end && tssNumberIn(e->end, m->vert_count) < 0))
            return -1;
        // A missing start or end vertex is written as -1. Numbers out of range were refused just
        // above, so -1 has no other meaning here.
        const std::int32_t fields[5] = {next, e->along_boundary, twin + 1 < 0 ? 0 : twin + 1,
                                        tssNumberIn(e->start, m->vert_count), tssNumberIn(e->end, m->vert_count)};
        const double ends[8] = {e->start_data.uv[0], e->start_data.uv[1], e->start_data.s, e->start_data.t,
                                e->end_data.uv[0], e->end_data.uv[1], e->end_data.s, e->end_data.t};
        if (ag_fwrite_ints(fields, 5, stream) != 5 || ag_fwrite_doubles(ends, 8, stream) != 8)
            return -1;
    }
    const AG_TSS_VERT* v = m->verts;
    for (int i = 0; i < m->vert_count; ++i, v = v->next) {
        if (!v || (v->first_edge && tssNumberIn(v->first_edge, m->edge_count) < 0))
            return -1;
        const std::int32_t incident = tssNumberIn(v->first_edge, m->edge_count);
        if (ag_fwrite_ints(&incident, 1, stream) != 1 || ag_fwrite_doubles(v->position, 3, stream) != 3)
            return -1;
    }
    const std::int32_t blocks[3] = {m->pool->poly_block, m->pool->edge_block, m->pool->vert_block};
    return ag_fwrite_ints(blocks, 3, stream) == 3 ? 0 : -1;
}

// An array from the allocation hook that doubles as items arrive; freed when it goes.
template <class T>
class tssTable {
public:
    tssTable() = default;
    tssTable(const tssTable&) = delete;
    tssTable& operator=(const tssTable&) = delete;
    ~tssTable()
    {
        if (m_data)
            ag_dal(m_data, 0);
    }
    // Starts with room for 64 values and doubles from there: 64, 128, 256. If the allocation fails
    // it returns false and the table keeps its old contents.
    bool push(const T& value)
    {
        if (m_size == m_capacity) {
            const int want = m_capacity ? 2 * m_capacity : 64;
            auto* grown = static_cast<T*>(ag_al_mem(static_cast<std::size_t>(want) * sizeof(T)));
            if (!grown)
                return false;
            if (m_data) {
                std::copy(m_data, m_data + m_size, grown);
                ag_dal(m_data, 0);
            }
            m_data = grown;
            m_capacity = want;
        }
        m_data[m_size++] = value;
        return true;
    }
    // The index is not checked. tssRead compares the stream's numbers with the declared counts and
    // fills each table to its full count before indexing it.
    T& operator[](int i) { return m_data[i]; }

private:
    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

// The links of an edge as the stream gives them, until every edge is there.
struct tssEdgeLinks {
    int next;
    // 0 for no twin, otherwise the twin's position plus one.
    int twin;
    // The start and end positions use -1 for no vertex.
    int start;
    int end;
};

// Fills a mesh that already has a pool. Items are created in stream order and remembered in tables
// by position; links to items that may come later wait until all records are in. On failure it
// returns -1 and leaves the items added so far in the mesh, with links possibly unset.
int tssRead(void* stream, ag_ob* object)
{
    AG_TSS_MESH* m = asTss(object);
    std::int32_t counts[4];
    if (!m->pool || ag_fread_ints(counts, 4, stream) != 4)
        return -1;
    const int polys = counts[0];
    const int edges = counts[1];
    const int verts = counts[2];
    if (polys < 0 || edges < 0 || verts < 0)
        return -1;
    m->max_level = counts[3];
    // One block for all items of a kind when the kind is small; a large count the stream cannot
    // back only costs blocks as its items arrive.
    m->pool->poly_block = std::clamp(polys, 1, kTssReadBlockCap);
    // The lower limit of 1 matters because tssFetch refuses smaller blocks. With 100000 edges the
    // size is capped at 16384, so seven blocks are made one by one as the edges arrive.
    m->pool->edge_block = std::clamp(edges, 1, kTssReadBlockCap);
    m->pool->vert_block = std::clamp(verts, 1, kTssReadBlockCap);

    tssTable<AG_TSS_POLY*> polyAt;
    tssTable<int> firstEdge;
    for (int i = 0; i < polys; ++i) {
        // A polygon without edges has no third integer, so the -1 preset here is what goes into
        // firstEdge.
        std::int32_t fields[3] = {0, 0, -1};
        if (ag_fread_ints(fields, 2, stream) != 2 || fields[1] < 0 || fields[1] > edges)
            return -1;
        if (fields[1] > 0 && (ag_fread_ints(fields + 2, 1, stream) != 1 || fields[2] < 0 || fields[2] >= edges))
            return -1;
        AG_TSS_POLY* p = ag_tss_fetch_poly(m);
        if (!p || !polyAt.push(p) || !firstEdge.push(fields[2]))
            return -1;
        p->level = fields[0];
        p->edge_count = fields[1];
        p->number = i;
        ag_tss_mesh_add_poly(m, p);
    }
    tssTable<AG_TSS_EDGE*> edgeAt;
    tssTable<tssEdgeLinks> links;
    for (int i = 0; i < edges; ++i) {
        std::int32_t fields[5];
        double ends[8];
        // The next edge is required, the twin may run from 0 to edges because it is shifted by
        // one, and either vertex may be -1. These limits are what make the unchecked table lookups
        // further down valid.
        if (ag_fread_ints(fields, 5, stream) != 5 || fields[0] < 0 || fields[0] >= edges || fields[2] < 0 ||
            fields[2] > edges || fields[3] < -1 || fields[3] >= verts || fields[4] < -1 || fields[4] >= verts ||
            ag_fread_doubles(ends, 8, stream) != 8)
            return -1;
        AG_TSS_EDGE* e = ag_tss_fetch_edge(m);
        if (!e || !edgeAt.push(e) || !links.push(tssEdgeLinks{fields[0], fields[2], fields[3], fields[4]}))
            return -1;
        e->number = i;
        e->along_boundary = fields[1];
        // The surface or face of an end is not part of the stream, so object is null after a read.
        e->start_data = AG_TSS_EDGE_END{nullptr, {ends[0], ends[1]}, ends[2], ends[3]};
        e->end_data = AG_TSS_EDGE_END{nullptr, {ends[4], ends[5]}, ends[6], ends[7]};
        ag_tss_mesh_add_edge(m, e);
    }
    tssTable<AG_TSS_VERT*> vertAt;
    for (int i = 0; i < verts; ++i) {
        std::int32_t incident = -1;
        double position[3];
        if (ag_fread_ints(&incident, 1, stream) != 1 || incident < -1 || incident >= edges ||
            ag_fread_doubles(position, 3, stream) != 3)
            return -1;
        AG_TSS_VERT* v = ag_tss_fetch_vert(m);
        if (!v || !vertAt.push(v))
            return -1;
        v->number = i;
        // The edges are complete by now, so this link can be set at once.
        v->first_edge = incident >= 0 ? edgeAt[incident] : nullptr;
        ag_V_copy(position, v->position, 3);
        ag_tss_mesh_add_vert(m, v);
    }
    // Only the forward link is stored; the backward one is derived from it. If two edges name the
    // same next edge, the later one wins its prev_in_poly, a mismatch that tssCheckPolygons
    // reports as code 6.
    for (int i = 0; i < edges; ++i) {
        AG_TSS_EDGE* e = edgeAt[i];
        const tssEdgeLinks& l = links[i];
        e->next_in_poly = edgeAt[l.next];
        e->next_in_poly->prev_in_poly = e;
        e->twin = l.twin > 0 ? edgeAt[l.twin - 1] : nullptr;
        e->start = l.start >= 0 ? vertAt[l.start] : nullptr;
        e->end = l.end >= 0 ? vertAt[l.end] : nullptr;
    }
    // Has to follow the edge linking, since the owner is found by walking next_in_poly. The walk
    // takes edge_count steps and does not test that it returns to the first edge.
    for (int i = 0; i < polys; ++i) {
        AG_TSS_POLY* p = polyAt[i];
        if (p->edge_count <= 0)
            continue;
        p->first_edge = edgeAt[firstEdge[i]];
        AG_TSS_EDGE* e = p->first_edge;
        for (int j = 0; j < p->edge_count; ++j, e = e->next_in_poly)
            e->owner = p;
    }
    // The stored sizes replace the temporary ones used while reading. They affect blocks allocated
    // later; existing blocks keep their own capacity.
    std::int32_t blocks[3];
    if (ag_fread_ints(blocks, 3, stream) != 3 || blocks[0] < 1 || blocks[1] < 1 || blocks[2] < 1)
        return -1;
    m->pool->poly_block = blocks[0];
    m->pool->edge_block = blocks[1];
    m->pool->vert_block = blocks[2];
    return 0;
}

// This and the small functions after it are fixed answers for class record slots. A mesh reports
// no next, previous, owner or indexed part.
ag_ob* tssNone(ag_ob*) { return nullptr; }
ag_ob* tssNoIndex(ag_ob*, int) { return nullptr; }
// Shared by the count, size_of and display slots.
int tssZero(ag_ob*) { return 0; }
int tssThree(ag_ob*) { return 3; }

// Returns the mesh's own cached box, building it on first use. A box with min[0] above max[0]
// counts as not computed. Adding or moving vertices does not reset the cache, so tssBoxdel must be
// called before a new box is wanted.
ag_mmbox* tssBox(ag_ob* object)
{
    AG_TSS_MESH* m = asTss(object);
    if (m->box && m->box->min[0] <= m->box->max[0])
        return m->box;
    if (!m->box && !(m->box = ag_bld_mmbox(3)))
        return nullptr;
    const AG_TSS_VERT* v = m->verts;
    if (m->vert_count <= 0 || !v)
        return m->box;
    // Starting from the first vertex, not from zero, keeps the origin out of the box when no
    // vertex lies there.
    ag_V_copy(v->position, m->box->min, 3);
    ag_V_copy(v->position, m->box->max, 3);
    v = v->next;
    for (int i = 1; i < m->vert_count && v; ++i, v = v->next)
        ag_box_V_join(m->box, v->position, m->box, 3);
    return m->box;
}

// Marks the box as out of date without freeing it: min[0] = 1 and max[0] = -1 fail the test in
// tssBox, so the next request recomputes into the same memory.
int tssBoxdel(ag_ob* object)
{
    AG_TSS_MESH* m = asTss(object);
    if (m->box) {
        m->box->min[0] = 1.0;
        m->box->max[0] = -1.0;
    }
    return 0;
}

// -1 without a box, and for the box of a mesh without vertices, which holds no corners.
int tssBoxGet(ag_ob* object, double* min, double* max)
{
    const ag_mmbox* box = tssBox(object);
    if (!box || !(box->min[0] <= box->max[0]))
        return -1;
    if (min)
        ag_V_copy(box->min, min, 3);
    if (max)
        ag_V_copy(box->max, max, 3);
    return 0;
}

// Overrides the cached box; a null corner is left as it is. If min[0] is not above max[0]
// afterwards, tssBox returns these values until tssBoxdel is called.
int tssBoxSet(ag_ob* object, double* min, double* max)
{
    AG_TSS_MESH* m = asTss(object);
    if (!m->box && !(m->box = ag_bld_mmbox(3)))
        return -1;
    if (min)
        ag_V_copy(min, m->box->min, 3);
    if (max)
        ag_V_copy(max, m->box->max, 3);
    return 0;
}

// Moving or reshaping a mesh is not supported: the four functions return -1 and change nothing.
int tssRefuseMirror(ag_ob*, double*, double*) { return -1; }
int tssRefuseScale(ag_ob*, double*, double) { return -1; }
int tssRefuseTransform(ag_ob*, double**) { return -1; }
int tssRefuseTranslate(ag_ob*, double*) { return -1; }

} // namespace

// Allocates the mesh and an empty pool but no blocks; those come with the first fetch of each
// kind. The block sizes are stored unchecked, and one below 1 shows up later as a null fetch.
AG_TSS_MESH* ag_tss_fetch_mesh(int poly_block, int edge_block, int vert_block)
{
    auto* mesh = static_cast<AG_TSS_MESH*>(ag_al_mem(sizeof(AG_TSS_MESH)));
    if (!mesh)
        return nullptr;
    auto* pool = static_cast<AG_TSS_POOL*>(ag_al_mem(sizeof(AG_TSS_POOL)));
    if (!pool) {
        ag_dal(mesh, sizeof(AG_TSS_MESH));
        return nullptr;
    }
    *pool = AG_TSS_POOL{poly_block, edge_block, vert_block, nullptr, nullptr, nullptr};
    *mesh = AG_TSS_MESH{};
    mesh->type = AG_TSS_MESH_ID;
    mesh->pool = pool;
    return mesh;
}

// The three fetch functions return null for a null mesh or one without a pool. The item's memory
// belongs to the pool from the start, whether or not it is added to the mesh.
AG_TSS_POLY* ag_tss_fetch_poly(AG_TSS_MESH* mesh)
{
    return mesh && mesh->pool ? tssFetch<AG_TSS_POLY>(mesh->pool->polys, mesh->pool->poly_block) : nullptr;
}

// A new edge is also a polygon ring of one, so it can be spliced between others without null
// tests.
AG_TSS_EDGE* ag_tss_fetch_edge(AG_TSS_MESH* mesh)
{
    AG_TSS_EDGE* e = mesh && mesh->pool ? tssFetch<AG_TSS_EDGE>(mesh->pool->edges, mesh->pool->edge_block) : nullptr;
    if (e)
        e->next_in_poly = e->prev_in_poly = e;
    return e;
}

AG_TSS_VERT* ag_tss_fetch_vert(AG_TSS_MESH* mesh)
{
    AG_TSS_VERT* v = mesh && mesh->pool ? tssFetch<AG_TSS_VERT>(mesh->pool->verts, mesh->pool->vert_block) : nullptr;
    if (v)
        v->work[3] = -10000000.0;
    return v;
}

// The add functions ignore a null mesh or item. They do not set number, so the new item's position
// is known only after the next renumbering.
void ag_tss_mesh_add_poly(AG_TSS_MESH* mesh, AG_TSS_POLY* poly)
{
    if (mesh && poly)
        tssAppend(mesh->polys, mesh->poly_count, poly);
}

void ag_tss_mesh_add_edge(AG_TSS_MESH* mesh, AG_TSS_EDGE* edge)
{
    if (mesh && edge)
        tssAppend(mesh->edges, mesh->edge_count, edge);
}

void ag_tss_mesh_add_vert(AG_TSS_MESH* mesh, AG_TSS_VERT* vert)
{
    if (mesh && vert)
        tssAppend(mesh->verts, mesh->vert_count, vert);
}

void ag_tss_mesh_number_parts(AG_TSS_MESH* mesh)
{
    if (!mesh)
        return;
    tssNumber(mesh->polys, mesh->poly_count);
    tssNumber(mesh->edges, mesh->edge_count);
    tssNumber(mesh->verts, mesh->vert_count);
}

// The items go with their blocks, and the objects that edge ends refer to are not touched.
void ag_tss_return_mesh(AG_TSS_MESH** mesh)
{
    if (!mesh || !*mesh)
        return;
    AG_TSS_MESH* m = *mesh;
    if (m->box)
        ag_db_mmbox(&m->box, 3);
    // The blocks are reached through the pool, so the pool itself is freed after them.
    if (m->pool) {
        tssFreeBlocks(&m->pool->polys);
        tssFreeBlocks(&m->pool->edges);
        tssFreeBlocks(&m->pool->verts);
        ag_dal(m->pool, sizeof(AG_TSS_POOL));
    }
    ag_dal(*mesh, sizeof(AG_TSS_MESH));
}

// Puts the mesh's class record into the slot AG_TSS_MESH_ID of the table, which must be large
// enough to have that slot.
void ag__register_TSS_MESH_ID(ag_class_record** table)
{
    // The index of each text is the code passed to report.fail, so the order must not change.
    // Entry 0 gives the number of messages and must be kept in step with the list.
    static const char* const kCheck[] = {
        "0: 25 (number of valid AG_TSS_MESH ag_check() messages)",
        "1: The AG_TSS_MESH object class record is corrupt",
        "2: Polygon list is not a loop",
        "3: Polygon loop is corrupted",
        "4: Polygon has no edges",
        "5: Polygon edge list is not a loop",
        "6: Polygon edge loop is corrupted",
        "7: Edge has incorrect owner",
        "8: Polygon edge loop has wrong size",
        "9: Polygon loop has wrong size",
        "10: Edge list is not a loop",
        "11: Edge loop is corrupted",
        "12: Edge has no owner",
        "13: Edge twin relationship is corrupted",
        "14: Edge twin has different vertices",
        "15: Polygon edges don't meet (polygon may have multiple components)",
        "16: Cannot get domain of pedge",
        "17: Edge s is outside pedge curve domain",
        "18: Cannot get domain of edge",
        "19: Edge t is outside edge curve domain",
        "20: Cannot get domain of surface",
        "21: Edge uv is outside surface domain",
        "22: Vertex list is not a loop",
        "23: Vertex loop is corrupted",
        "24: Vertex has no incident edges",
        "25: Vertex is not present in incident edge"};
    static const char* const kCompare[] = {"0: 4 (number of valid AG_TSS_MESH ag_compare() messages)",
                                           "1: Meshes have different numbers of polygons",
                                           "2: Meshes have different numbers of edges",
                                           "3: Meshes have different numbers of vertices",
                                           "4: Meshes have different maximum subdivision levels"};
    static const ag_message_tables kMessages{kCheck, kCompare};
    // The table keeps a pointer to the record, so it must outlive this call and is static. The
    // lambda fills it once, on the first call, and later calls store the same address again.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_TSS_MESH";
        r.size = static_cast<int>(sizeof(AG_TSS_MESH));
        r.messages = &kMessages;
        // Both check slots run tssCheckRun through different wrappers, so a new test needs adding
        // in one place only.
        r.check = &ag_check_method<tssCheckRun>;
        r.check_print = &ag_check_print_method<tssCheckRun>;
        r.compare = &tssCompare;
        r.copy = &tssCopy;
        r.create = &tssCreate;
        r.del = &tssDelete;
        r.print = &tssPrint;
        r.read = &tssRead;
        r.write = &tssWrite;
        r.next = &tssNone;
        r.prev = &tssNone;
        r.owner = &tssNone;
        r.index = &tssNoIndex;
        r.count = &tssZero;
        r.size_of = &tssZero;
        r.display = &tssZero;
        r.box = &tssBox;
        r.boxdel = &tssBoxdel;
        r.box_get = &tssBoxGet;
        r.box_set = &tssBoxSet;
        r.dim = &tssThree;
        r.mirror = &tssRefuseMirror;
        r.scale = &tssRefuseScale;
        r.transform = &tssRefuseTransform;
        r.translate = &tssRefuseTranslate;
        return r;
    }();
    table[AG_TSS_MESH_ID] = &record;
}
