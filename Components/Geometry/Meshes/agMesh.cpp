// The mesh classes (AG_MESH, AG_MESHVERTEX, AG_MESHEDGE, AG_MESHFACE): records, adjacency arrays,
// the accessors, copy through label tables, the cascading delete and the geometric methods. The
// checks, compares and prints are in agMeshCheck.cpp.
#include "agMesh.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agSpline.h"
#include "agStream.h"
#include "agTopology.h"
#include "agTriangleDomainImpl.h"
#include "agVector.h"
#include "Projection/agJoinClosest.h"

#include <cstring>

namespace {

// An array's room is never stored: it is always the entry count rounded up to the block size by
// ag_dynamic_array_length. A vertex with 9 edges therefore owns 16 slots, and an edge with 3 faces
// owns 4. The code that allocates, grows, shrinks or frees such an array must use the same block
// constant, or the size given back to the allocator is wrong.
constexpr unsigned kMeshEdgeBlock = 8; // vertex edge arrays
constexpr unsigned kMeshFaceBlock = 2; // edge face arrays
// Up to this many elements of one kind, meshCopy keeps its label table on the stack; from 1025 on,
// the table comes from the allocation hook.
constexpr int kMeshStackLabels = 1024;

ag_ob* meshOb(void* p) { return static_cast<ag_ob*>(p); }
// These casts check no class id. Each class method below is registered for one class and relies on
// being handed a record of that class.
AG_MESH* asMesh(ag_ob* o) { return reinterpret_cast<AG_MESH*>(o); }
AG_MESHVERTEX* asVertex(ag_ob* o) { return reinterpret_cast<AG_MESHVERTEX*>(o); }
AG_MESHEDGE* asEdge(ag_ob* o) { return reinterpret_cast<AG_MESHEDGE*>(o); }
AG_MESHFACE* asFace(ag_ob* o) { return reinterpret_cast<AG_MESHFACE*>(o); }

// Vertex records come in two lengths, so the size to free or report has to be asked of the record
// itself; sizeof(AG_MESHVERTEX) would not do for a short one.
std::size_t meshVertexBytes(const AG_MESHVERTEX* v)
{
    return ag_mv_is_long(v) ? AG_MESHVERTEX_LONG_SIZE : AG_MESHVERTEX_SHORT_SIZE;
}

template <class T>
T** meshAllocArray(unsigned room)
{
    // Zero room gives null without calling the allocator, so callers that treat null as a failure
    // must ask for at least one slot.
    if (room == 0)
        return nullptr;
    auto** a = static_cast<T**>(ag_al_mem(room * sizeof(T*)));
    // The slots start out null. meshCopy and the delete functions depend on this: a slot not yet
    // filled reads as a missing neighbour, not as a stray pointer.
    if (a)
        std::memset(a, 0, room * sizeof(T*));
    return a;
}

// Room must be the number of slots the array was allocated with. The pointer is taken by reference
// and set to null, so freeing twice does nothing.
template <class T>
void meshFreeArray(T**& array, unsigned room)
{
    if (array)
        ag_dal(array, room * sizeof(T*));
    array = nullptr;
}

// Appends entry to an array of count entries with room rounded up to block, growing it by a block
// when full; false (nothing changed) when the count is at its limit or the allocation fails.
template <class T>
bool meshArrayAppend(T**& array, unsigned count, unsigned block, T* entry)
{
    if (count >= 0xffffu)
        return false;
    const unsigned room = ag_dynamic_array_length(count, block);
    // Count equals the rounded room exactly when the array is full or still empty: with block 8
    // that is at 0, 8, 16 and so on. At 8 a new array of 16 slots is made, the 8 entries are
    // copied and the old block is freed.
    if (count == room) {
        T** grown = meshAllocArray<T>(room + block);
        if (!grown)
            return false;
        for (unsigned i = 0; i < count; ++i)
            grown[i] = array[i];
        meshFreeArray(array, room);
        array = grown;
    }
    // The stored count is not changed here; the caller must write count + 1 into the element's
    // flags after a true answer, since the room is worked out from that count.
    array[count] = entry;
    return true;
}

// Removes every occurrence of entry (moving the later ones down); when the count falls to a
// multiple of the block the array is reallocated to exactly that (kept as it is when that fails),
// and freed at 0. Answers the new count.
template <class T>
unsigned meshArrayRemove(T**& array, unsigned count, unsigned block, const T* entry)
{
    if (!array)
        return count;
    // Going from the top down keeps the index valid: closing a gap only moves entries that were
    // already looked at.
    for (unsigned i = count; i-- > 0;) {
        if (array[i] != entry)
            continue;
        // The room has to be worked out before the count drops. With block 8, going from 9 entries
        // to 8 means that a 16-slot array is freed and an 8-slot one takes its place, which is
        // what the rounded count will say from then on.
        const unsigned room = ag_dynamic_array_length(count, block);
        for (unsigned k = i; k + 1 < count; ++k)
            array[k] = array[k + 1];
        array[--count] = nullptr;
        if (count == 0) {
            meshFreeArray(array, room);
        } else if (count % block == 0 && count != room) {
            if (T** exact = meshAllocArray<T>(count)) {
                for (unsigned k = 0; k < count; ++k)
                    exact[k] = array[k];
                meshFreeArray(array, room);
                array = exact;
            }
        }
    }
    return count;
}

// The counts share the flags word with other bits, so they are written through these setters,
// which pass only the count's mask.
void vertexSetEdgecnt(AG_MESHVERTEX* v, unsigned n) { ag_mesh_set_bits(v->flags, AG_MV_EDGECNT_MASK, 0, n); }
void edgeSetFacecnt(AG_MESHEDGE* e, unsigned n) { ag_mesh_set_bits(e->flags, AG_ME_FACECNT_MASK, 0, n); }

// Ring links shared by the three element records (class id, next, prev first).
template <class T>
void meshRingUnlink(T* element)
{
    if (element->next && element->prev) {
        element->prev->next = element->next;
        element->next->prev = element->prev;
    }
    element->next = element->prev = element;
}

// The rings are circular, so first->prev is the last element and appending needs no walk. First
// changes only when the ring was empty, so elements keep the order in which they were added.
template <class T>
void meshRingAppend(T*& first, T* element)
{
    if (!first) {
        first = element;
        element->next = element->prev = element;
        return;
    }
    T* last = first->prev;
    element->prev = last;
    element->next = first;
    last->next = element;
    first->prev = element;
}

// Walks a ring from first by next links, once round; stops at a null link.
template <class T, class Fn>
void meshRingEach(T* first, Fn fn)
{
    for (T* e = first; e;) {
        // The next link is read before fn runs, so fn may free or relink the element it is given,
        // but it must leave the following one alone.
        T* next = e->next;
        fn(e);
        e = next == first ? nullptr : next;
    }
}

// Counts by walking, so the cost grows with the ring; a null link ends the count just as the
// return to first does.
template <class T>
int meshRingLength(const T* first)
{
    int n = 0;
    for (const T* e = first; e; e = e->next == first ? nullptr : e->next)
        ++n;
    return n;
}

// ---------------------------------------------------------------- create

AG_MESHVERTEX* vertexMake(bool longRecord)
{
    const std::size_t bytes = longRecord ? AG_MESHVERTEX_LONG_SIZE : AG_MESHVERTEX_SHORT_SIZE;
    auto* v = static_cast<AG_MESHVERTEX*>(ag_al_mem(bytes));
    if (!v)
        return nullptr;
    std::memset(static_cast<void*>(v), 0, bytes);
    v->type = AG_MESHVERTEX_ID;
    v->next = v->prev = v;
    return v;
}

// A vertex created through the class table is a short one, with coordinates but no curve or
// surface behind it.
ag_ob* vertexCreate() { return meshOb(vertexMake(false)); }

ag_ob* edgeCreate()
{
    ag_ob* o = ag_create_record<AG_MESHEDGE, AG_MESHEDGE_ID>();
    // A new edge must be a ring of one, because ag_mesh_add_edge refuses an edge whose links do
    // not point to itself.
    if (o)
        asEdge(o)->next = asEdge(o)->prev = asEdge(o);
    return o;
}

ag_ob* faceCreate()
{
    ag_ob* o = ag_create_record<AG_MESHFACE, AG_MESHFACE_ID>();
    if (o)
        asFace(o)->next = asFace(o)->prev = asFace(o);
    return o;
}

ag_ob* meshCreate() { return ag_create_record<AG_MESH, AG_MESH_ID>(); }

// ---------------------------------------------------------------- delete

void vertexFreeRecord(AG_MESHVERTEX* v)
{
    meshFreeArray(v->edge, ag_dynamic_array_length(ag_mv_edgecnt(v), kMeshEdgeBlock));
    void* raw = v;
    ag_dal_mem(&raw, meshVertexBytes(v));
}

// Frees the face array and the record without unlinking. meshDestroy uses it for leftover edges,
// whose vertices may already be gone and must not be touched.
void edgeFreeRecord(AG_MESHEDGE* e)
{
    meshFreeArray(e->face, ag_dynamic_array_length(ag_me_facecnt(e), kMeshFaceBlock));
    ag_dal(e, sizeof(AG_MESHEDGE));
}

// Deletes one face and leaves its edges alive. Each edge drops the face from its array, so no edge
// keeps a pointer to the freed record.
int faceDestroy(AG_MESHFACE* f)
{
    meshRingUnlink(f);
    for (AG_MESHEDGE* e : f->edge) {
        if (!e)
            continue;
        edgeSetFacecnt(e, meshArrayRemove(e->face, ag_me_facecnt(e), kMeshFaceBlock, f));
        // A face listing this edge more than once has had every occurrence removed above.
        for (AG_MESHEDGE*& other : f->edge)
            if (other == e)
                other = nullptr;
    }
    ag_dal(f, sizeof(AG_MESHFACE));
    return 0;
}

// Deletes an edge together with the faces that use it, then takes it out of both end vertices. A
// missing face array or a null entry makes the result -1, but the deletion is still carried
// through.
int edgeDestroy(AG_MESHEDGE* e)
{
    int result = 0;
    const unsigned count = ag_me_facecnt(e);
    if (count > 0 && !e->face)
        result = -1;
    // The loop runs over e->face while faces are being freed, so the array must not change
    // underneath it. That is why the face's links to this edge are cleared before faceDestroy: the
    // face then updates only its other edges.
    for (unsigned i = count; e->face && i-- > 0;) {
        AG_MESHFACE* f = e->face[i];
        if (!f) {
            result = -1;
            continue;
        }
        // A face listed twice is deleted once (the later entry went first).
        bool seen = false;
        // Only pointer values are compared here; a face found at a later index has already been
        // freed and must not be read.
        for (unsigned k = i + 1; k < count; ++k)
            seen = seen || e->face[k] == f;
        if (seen)
            continue;
        for (AG_MESHEDGE*& fe : f->edge)
            if (fe == e)
                fe = nullptr;
        faceDestroy(f);
    }
    // The count read at the start still gives the room, because no faceDestroy call above altered
    // this edge's array.
    meshFreeArray(e->face, ag_dynamic_array_length(count, kMeshFaceBlock));
    edgeSetFacecnt(e, 0);
    meshRingUnlink(e);
    for (int k = 0; k < 2; ++k) {
        AG_MESHVERTEX* v = e->vertex[k];
        if (!v)
            continue;
        // For a loop edge, whose two ends are the same vertex, this one call removes both entries;
        // the other end is then cleared so that the second pass skips it.
        vertexSetEdgecnt(v, meshArrayRemove(v->edge, ag_mv_edgecnt(v), kMeshEdgeBlock, e));
        if (e->vertex[1 - k] == v)
            e->vertex[1 - k] = nullptr;
    }
    ag_dal(e, sizeof(AG_MESHEDGE));
    return result;
}

// Deletes a vertex with its edges, and through them their faces. Each edge first loses its link to
// this vertex, so that edgeDestroy leaves v->edge alone while it is being walked; the vertex at
// the other end is updated as usual.
int vertexDestroy(AG_MESHVERTEX* v)
{
    int result = 0;
    const unsigned count = ag_mv_edgecnt(v);
    if (count > 0 && !v->edge)
        result = -1;
    for (unsigned i = count; v->edge && i-- > 0;) {
        AG_MESHEDGE* e = v->edge[i];
        if (!e) {
            result = -1;
            continue;
        }
        // A loop edge stands twice; the later entry deleted it (the pointers are only compared).
        bool seen = false;
        for (unsigned k = i + 1; k < count; ++k)
            seen = seen || v->edge[k] == e;
        if (seen)
            continue;
        for (AG_MESHVERTEX*& ev : e->vertex)
            if (ev == v)
                ev = nullptr;
        // A -1 from an edge is remembered but does not stop the loop, so the remaining edges are
        // still deleted.
        if (edgeDestroy(e) != 0)
            result = -1;
    }
    meshFreeArray(v->edge, ag_dynamic_array_length(count, kMeshEdgeBlock));
    vertexSetEdgecnt(v, 0);
    meshRingUnlink(v);
    void* raw = v;
    ag_dal_mem(&raw, meshVertexBytes(v));
    return result;
}

// The class table passes the address of the caller's pointer; these entries free the record and
// leave that pointer as it was, so the caller must not use it afterwards.
int vertexDelete(ag_ob** o) { return vertexDestroy(asVertex(*o)); }
int edgeDelete(ag_ob** o) { return edgeDestroy(asEdge(*o)); }
int faceDelete(ag_ob** o) { return faceDestroy(asFace(*o)); }

// Deletes every vertex (taking their edges and faces). A stand-in element joins the edge and face
// rings first, so that elements no vertex or edge reaches (a damaged mesh, a copy given up half
// way) are still found afterwards and freed on their own, without touching their neighbours.
int meshDestroy(AG_MESH* m)
{
    int result = 0;
    ag_db_mmbox(&m->box, 3);
    AG_MESHEDGE edgeMark{};
    AG_MESHFACE faceMark{};
    edgeMark.next = edgeMark.prev = &edgeMark;
    faceMark.next = faceMark.prev = &faceMark;
    AG_MESHEDGE* edges = m->edge;
    AG_MESHFACE* faces = m->face;
    if (edges)
        meshRingAppend(edges, &edgeMark);
    if (faces)
        meshRingAppend(faces, &faceMark);
    if (AG_MESHVERTEX* first = m->vertex) {
        // Break the ring so that each vertex's unlinking stays inside what is left of it.
        AG_MESHVERTEX* last = first->prev;
        if (last)
            last->next = nullptr;
        for (AG_MESHVERTEX* v = first; v;) {
            AG_MESHVERTEX* next = v->next == first ? nullptr : v->next;
            // Making the vertex a ring of one before deleting it turns the unlinking in
            // vertexDestroy into writes to itself, so neither the freed vertex before it nor the
            // next one is touched.
            v->next = v->prev = v;
            if (vertexDestroy(v) != 0)
                result = -1;
            v = next;
        }
    }
    // Faces go before edges here, and both are freed without looking at each other. In a sound
    // mesh these loops find nothing, since deleting the vertices has already taken every edge and
    // face.
    for (AG_MESHFACE* f = faceMark.next; f && f != &faceMark;) {
        AG_MESHFACE* next = f->next;
        ag_dal(f, sizeof(AG_MESHFACE));
        f = next;
    }
    for (AG_MESHEDGE* e = edgeMark.next; e && e != &edgeMark;) {
        AG_MESHEDGE* next = e->next;
        edgeFreeRecord(e);
        e = next;
    }
    ag_dal(m, sizeof(AG_MESH));
    return result;
}

int meshDelete(ag_ob** o) { return meshDestroy(asMesh(*o)); }

// ---------------------------------------------------------------- copy

ag_ob* vertexCopy(ag_ob* o)
{
    const AG_MESHVERTEX* s = asVertex(o);
    AG_MESHVERTEX* v = nullptr;
    const int type = ag_mv_type(s);
    if (type == 1 && !ag_mv_flag(s)) {
        // A vertex on a curve that was not moved is rebuilt from the curve and t[0], so its
        // position and t[1] are worked out anew rather than copied.
        v = ag_bld_meshvertex_one(s->object, s->t[0]);
    } else if (type == 1 || type == 2) {
        v = vertexMake(true);
        if (v) {
            ag_mesh_set_bits(v->flags, AG_MV_TYPE_MASK, AG_MV_TYPE_SHIFT, static_cast<std::uint32_t>(type));
            v->object = s->object;
            v->t[0] = s->t[0];
            v->t[1] = s->t[1];
            // A moved vertex (flag set) keeps where it was put; another one is evaluated afresh.
            if (ag_mv_flag(s))
                ag_V_copy(s->x, v->x, 3);
            else if (ag_eval2_0(s->t[0], s->t[1], s->object, v->x) != 0)
                vertexFreeRecord(v), v = nullptr;
        }
    } else {
        v = vertexMake(false);
        if (v)
            ag_V_copy(s->x, v->x, 3);
    }
    if (!v)
        return nullptr;
    v->label = s->label;
    // The type bits are left out of this mask because the branches above have set them for the
    // copy. The edge count is included, and it has to agree with the array allocated next.
    const std::uint32_t keep = AG_MV_FLAG_MASK | AG_MV_ON_SEAM_MASK | AG_MV_SINGULAR_MASK | AG_MV_EDGECNT_MASK;
    v->flags = (v->flags & ~keep) | (s->flags & keep);
    if (const unsigned n = ag_mv_edgecnt(s)) {
        if (!(v->edge = meshAllocArray<AG_MESHEDGE>(ag_dynamic_array_length(n, kMeshEdgeBlock)))) {
            // The count goes back to 0 first, since vertexFreeRecord works out the array's room
            // from it and there is no array.
            vertexSetEdgecnt(v, 0);
            vertexFreeRecord(v);
            return nullptr;
        }
    }
    return meshOb(v);
}

// The copy has the source's label, flags and tangents, but its vertex links are not set and its
// face entries are null. Since the flags carry the face count, the array must be allocated to
// match.
ag_ob* edgeCopy(ag_ob* o)
{
    const AG_MESHEDGE* s = asEdge(o);
    ag_ob* made = edgeCreate();
    if (!made)
        return nullptr;
    AG_MESHEDGE* e = asEdge(made);
    e->label = s->label;
    e->flags = s->flags;
    ag_V_copy(s->tangent0, e->tangent0, 3);
    ag_V_copy(s->tangent1, e->tangent1, 3);
    if (const unsigned n = ag_me_facecnt(s)) {
        if (!(e->face = meshAllocArray<AG_MESHFACE>(ag_dynamic_array_length(n, kMeshFaceBlock)))) {
            ag_dal(e, sizeof(AG_MESHEDGE));
            return nullptr;
        }
    }
    return made;
}

ag_ob* faceCopy(ag_ob* o)
{
    const AG_MESHFACE* s = asFace(o);
    ag_ob* made = faceCreate();
    if (!made)
        return nullptr;
    AG_MESHFACE* f = asFace(made);
    f->label = s->label;
    // Only the edge directions and the flag bits are taken over; the three edge links are left for
    // meshCopy to set.
    f->flags = s->flags & (AG_MF_REVERSE_MASK | AG_MF_FLAG_MASK);
    return made;
}

// A label-indexed table of (source, copy) pairs, on the stack up to 1024 entries.
template <class T>
class MeshLabelTable {
public:
    explicit MeshLabelTable(int n) : m_n(n)
    {
        m_data = n <= kMeshStackLabels ? m_stack : static_cast<Pair*>(ag_al_mem(sizeof(Pair) * static_cast<std::size_t>(n)));
        if (m_data)
            for (int i = 0; i < n; ++i)
                m_data[i] = Pair{};
    }
    ~MeshLabelTable()
    {
        if (m_data && m_data != m_stack)
            ag_dal(m_data, sizeof(Pair) * static_cast<std::size_t>(m_n));
    }
    MeshLabelTable(const MeshLabelTable&) = delete;
    MeshLabelTable& operator=(const MeshLabelTable&) = delete;
    bool ok() const { return m_data != nullptr; }
    void put(int label, T* source, T* copy) { m_data[label - 1] = Pair{source, copy}; }
    // The copy of source by its label; null for null or an element of no ring entry (damage).
    T* copyOf(const T* source) const
    {
        if (!source || source->label < 1 || source->label > m_n)
            return nullptr;
        // A label within range proves nothing by itself, since an element outside the ring may
        // hold an old number. Comparing the stored source catches that and gives null instead of
        // some other element's copy.
        const Pair& p = m_data[source->label - 1];
        return p.source == source ? p.copy : nullptr;
    }

private:
    struct Pair {
        T* source = nullptr;
        T* copy = nullptr;
    };
    int m_n;
    Pair* m_data;
    // The stack entries are part of the object itself, so each table takes the room of 1024 pairs
    // even when its mesh is tiny.
    Pair m_stack[kMeshStackLabels];
};

// Copies a whole mesh in passes: elements are made ring by ring in source order, then pointers are
// translated through the label tables. Edges need the vertex table and faces the edge table, while
// the arrays pointing the other way wait until the later ring exists. The source's labels are
// rewritten to 1, 2, 3 and so on, and the copies carry the same numbers.
ag_ob* meshCopy(ag_ob* o)
{
    AG_MESH* s = asMesh(o);
    // 1. Number the source's rings.
    int nv = 0, ne = 0, nf = 0;
    meshRingEach(s->vertex, [&](AG_MESHVERTEX* v) { v->label = ++nv; });
    meshRingEach(s->edge, [&](AG_MESHEDGE* e) { e->label = ++ne; });
    meshRingEach(s->face, [&](AG_MESHFACE* f) { f->label = ++nf; });
    MeshLabelTable<AG_MESHVERTEX> vertices(nv);
    MeshLabelTable<AG_MESHEDGE> edges(ne);
    MeshLabelTable<AG_MESHFACE> faces(nf);
    ag_ob* made = meshCreate();
    if (!made)
        return nullptr;
    AG_MESH* m = asMesh(made);
    // A table that could not be allocated counts as a failure like any other, so the passes are
    // skipped and the empty mesh is freed at the end.
    bool failed = !vertices.ok() || !edges.ok() || !faces.ok();
    // 3. Vertices; a vertex that cannot be copied fails the whole copy.
    meshRingEach(s->vertex, [&](AG_MESHVERTEX* v) {
        if (failed)
            return;
        AG_MESHVERTEX* c = asVertex(vertexCopy(meshOb(v)));
        if (!c) {
            failed = true;
            return;
        }
        meshRingAppend(m->vertex, c);
        vertices.put(v->label, v, c);
    });
    // 4. Edges with their vertices.
    meshRingEach(s->edge, [&](AG_MESHEDGE* e) {
        if (failed)
            return;
        AG_MESHEDGE* c = asEdge(edgeCopy(meshOb(e)));
        if (!c) {
            failed = true;
            return;
        }
        // The copy joins the ring before its links are set, so that meshDestroy can find it if a
        // later step fails.
        meshRingAppend(m->edge, c);
        c->vertex[0] = vertices.copyOf(e->vertex[0]);
        c->vertex[1] = vertices.copyOf(e->vertex[1]);
        edges.put(e->label, e, c);
    });
    // 5. The vertices' edge arrays.
    if (!failed)
        meshRingEach(s->vertex, [&](AG_MESHVERTEX* v) {
            AG_MESHVERTEX* c = vertices.copyOf(v);
            const unsigned n = ag_mv_edgecnt(v);
            // The copy's array has as many slots as the source's count rounded up, so the same
            // index fits both. An entry that is not in the source's edge ring becomes null.
            for (unsigned i = 0; c && c->edge && v->edge && i < n; ++i)
                c->edge[i] = edges.copyOf(v->edge[i]);
        });
    // 6. Faces with their edges.
    meshRingEach(s->face, [&](AG_MESHFACE* f) {
        if (failed)
            return;
        AG_MESHFACE* c = asFace(faceCopy(meshOb(f)));
        if (!c) {
            failed = true;
            return;
        }
        meshRingAppend(m->face, c);
        for (int i = 0; i < 3; ++i)
            c->edge[i] = edges.copyOf(f->edge[i]);
        faces.put(f->label, f, c);
    });
    // 7. The edges' face arrays.
    if (!failed)
        meshRingEach(s->edge, [&](AG_MESHEDGE* e) {
            AG_MESHEDGE* c = edges.copyOf(e);
            const unsigned n = ag_me_facecnt(e);
            for (unsigned i = 0; c && c->face && e->face && i < n; ++i)
                c->face[i] = faces.copyOf(e->face[i]);
        });
    if (failed) {
        // A half-built mesh can have null array entries, and edges or faces that only the rings
        // reach; meshDestroy copes with both.
        meshDestroy(m);
        return nullptr;
    }
    return made;
}

// ---------------------------------------------------------------- stream

int vertexRead(void* stream, ag_ob* o)
{
    AG_MESHVERTEX* v = asVertex(o);
    std::int32_t label, count;
    if (ag_fread_ints(&label, 1, stream) != 1 || ag_fread_doubles(v->x, 3, stream) != 3 ||
        ag_fread_ints(&count, 1, stream) != 1)
        return -1;
    v->label = label;
    // Masking keeps the number from the stream within the bits reserved for the count, so it
    // cannot spill into the other flags when it is stored.
    const unsigned n = static_cast<std::uint32_t>(count) & AG_MV_EDGECNT_MASK;
    if (n > 0 && !(v->edge = meshAllocArray<AG_MESHEDGE>(ag_dynamic_array_length(n, kMeshEdgeBlock))))
        return -1;
    vertexSetEdgecnt(v, n);
    // The coordinates came from the stream, so a long vertex is marked as placed by hand;
    // vertexCopy then keeps them instead of evaluating the curve or surface again.
    if (ag_mv_is_long(v))
        v->flags |= AG_MV_FLAG_MASK;
    return 0;
}

int vertexWrite(ag_ob* o, void* stream)
{
    const AG_MESHVERTEX* v = asVertex(o);
    const std::int32_t label = v->label;
    const std::int32_t count = static_cast<std::int32_t>(ag_mv_edgecnt(v));
    if (ag_fwrite_ints(&label, 1, stream) != 1 || ag_fwrite_doubles(v->x, 3, stream) != 3 ||
        ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    return 0;
}

// After the label come two optional tangents, each led by a 0 or 1 that says whether three doubles
// follow. Any other number is refused. End vertices and faces are not in the stream, and edgeWrite
// must keep the same order.
int edgeRead(void* stream, ag_ob* o)
{
    AG_MESHEDGE* e = asEdge(o);
    std::int32_t label;
    if (ag_fread_ints(&label, 1, stream) != 1)
        return -1;
    e->label = label;
    double* tangents[2] = {e->tangent0, e->tangent1};
    const std::uint32_t masks[2] = {AG_ME_TANGENT0_MASK, AG_ME_TANGENT1_MASK};
    for (int k = 0; k < 2; ++k) {
        std::int32_t bit;
        if (ag_fread_ints(&bit, 1, stream) != 1 || (bit != 0 && bit != 1))
            return -1;
        if (bit) {
            if (ag_fread_doubles(tangents[k], 3, stream) != 3)
                return -1;
            e->flags |= masks[k];
        }
    }
    return 0;
}

int edgeWrite(ag_ob* o, void* stream)
{
    const AG_MESHEDGE* e = asEdge(o);
    const std::int32_t label = e->label;
    if (ag_fwrite_ints(&label, 1, stream) != 1)
        return -1;
    const double* tangents[2] = {e->tangent0, e->tangent1};
    const std::uint32_t masks[2] = {AG_ME_TANGENT0_MASK, AG_ME_TANGENT1_MASK};
    for (int k = 0; k < 2; ++k) {
        const std::int32_t bit = (e->flags & masks[k]) ? 1 : 0;
        if (ag_fwrite_ints(&bit, 1, stream) != 1 || (bit && ag_fwrite_doubles(tangents[k], 3, stream) != 3))
            return -1;
    }
    return 0;
}

int faceRead(void* stream, ag_ob* o)
{
    std::int32_t label;
    if (ag_fread_ints(&label, 1, stream) != 1)
        return -1;
    asFace(o)->label = label;
    return 0;
}

int faceWrite(ag_ob* o, void* stream)
{
    const std::int32_t label = asFace(o)->label;
    return ag_fwrite_ints(&label, 1, stream) == 1 ? 0 : -1;
}

// A mesh as a whole has no stream form: both entries report failure, and only the elements can be
// read and written.
int meshNoStream(void*, ag_ob*) { return -1; }
int meshNoWrite(ag_ob*, void*) { return -1; }

// ---------------------------------------------------------------- links, counts, sizes

ag_ob* meshNone(ag_ob*) { return nullptr; }
// The mesh's three children are its ring heads: 0 vertices, 1 edges, 2 faces. The other elements
// are reached from a head by next links, which is why meshCount answers 3 and not the number of
// elements.
ag_ob* meshIndex(ag_ob* o, int i)
{
    AG_MESH* m = asMesh(o);
    switch (i) {
    case 0:
        return meshOb(m->vertex);
    case 1:
        return meshOb(m->edge);
    case 2:
        return meshOb(m->face);
    default:
        return nullptr;
    }
}
int meshCount(ag_ob*) { return 3; }
int meshSize(ag_ob* o)
{
    AG_MESH* m = asMesh(o);
    // Adds the record and what each element reports for itself; the box is not counted.
    int size = static_cast<int>(sizeof(AG_MESH));
    meshRingEach(m->vertex, [&](AG_MESHVERTEX* v) { size += ag_size(meshOb(v)); });
    meshRingEach(m->edge, [&](AG_MESHEDGE* e) { size += ag_size(meshOb(e)); });
    meshRingEach(m->face, [&](AG_MESHFACE* f) { size += ag_size(meshOb(f)); });
    return size;
}

template <class T>
ag_ob* meshRingNext(ag_ob* o)
{
    return meshOb(reinterpret_cast<T*>(o)->next);
}
template <class T>
ag_ob* meshRingPrev(ag_ob* o)
{
    return meshOb(reinterpret_cast<T*>(o)->prev);
}

// entry i mod count (the remainder taken non-negative), null without entries.
template <class T>
ag_ob* meshArrayIndex(T** array, unsigned count, int i)
{
    if (count == 0 || !array)
        return nullptr;
    // The index wraps both ways. With 5 entries, 7 gives entry 2, and -1 has remainder -1, which
    // becomes 4, the last entry.
    long r = static_cast<long>(i) % static_cast<long>(count);
    if (r < 0)
        r += count;
    return meshOb(array[r]);
}
ag_ob* vertexIndex(ag_ob* o, int i) { return meshArrayIndex(asVertex(o)->edge, ag_mv_edgecnt(asVertex(o)), i); }
ag_ob* edgeIndex(ag_ob* o, int i) { return meshArrayIndex(asEdge(o)->face, ag_me_facecnt(asEdge(o)), i); }
ag_ob* faceIndex(ag_ob*, int) { return nullptr; }
int vertexCount(ag_ob* o) { return static_cast<int>(ag_mv_edgecnt(asVertex(o))); }
int edgeCount(ag_ob* o) { return static_cast<int>(ag_me_facecnt(asEdge(o))); }
int faceCount(ag_ob*) { return 0; }
int vertexSize(ag_ob* o)
{
    const AG_MESHVERTEX* v = asVertex(o);
    // Counts the slots allocated, not just those in use: a vertex with 9 edges adds 16 pointers to
    // its record size.
    return static_cast<int>(meshVertexBytes(v) +
                            sizeof(void*) * (v->edge ? ag_dynamic_array_length(ag_mv_edgecnt(v), kMeshEdgeBlock) : 0));
}
int edgeSize(ag_ob* o)
{
    const AG_MESHEDGE* e = asEdge(o);
    return static_cast<int>(sizeof(AG_MESHEDGE) + sizeof(void*) * ag_me_facecnt(e));
}
int faceSize(ag_ob*) { return static_cast<int>(sizeof(AG_MESHFACE)); }

// ---------------------------------------------------------------- display

int vertexDisplay(ag_ob* o)
{
    AG_MESHVERTEX* v = asVertex(o);
    // A vertex with edges draws nothing because its edges already show where it is; only a lone
    // one appears as a point.
    if (ag_mv_edgecnt(v) > 0)
        return 0;
    // One static point serves every call, so each call overwrites the coordinates of the one
    // before.
    static double sMeshPointCoordinates[3];
    static AG_POINT sMeshPoint{AG_POINT_ID, 3, nullptr, sMeshPointCoordinates};
    ag_V_copy(v->x, sMeshPointCoordinates, 3);
    return ag_display(meshOb(&sMeshPoint));
}

int edgeDisplay(ag_ob* o)
{
    const AG_MESHEDGE* e = asEdge(o);
    if (!e->vertex[0] || !e->vertex[1])
        return -1;
    // Room for four control points of four doubles, weight last. An edge with both tangents set is
    // drawn as a cubic, in any other case as a straight line of two points.
    double points[16];
    const double* p0 = e->vertex[0]->x;
    const double* p1 = e->vertex[1]->x;
    const bool cubic = (e->flags & AG_ME_TANGENT0_MASK) && (e->flags & AG_ME_TANGENT1_MASK);
    int count = 0;
    auto put = [&](const double* p, const double* offset) {
        // Each inner control point lies a third of the tangent away from its end. Tangent1 is
        // added, not subtracted, so it must point from the second vertex back into the edge.
        for (int k = 0; k < 3; ++k)
            points[4 * count + k] = p[k] + (offset ? offset[k] / 3.0 : 0.0);
        points[4 * count + 3] = 1.0;
        ++count;
    };
    put(p0, nullptr);
    if (cubic) {
        put(p0, e->tangent0);
        put(p1, e->tangent1);
    }
    put(p1, nullptr);
    ag_display_bez(count, points);
    return 0;
}

// Draws the three edges and, where the normals can be computed, a line from each corner along its
// normal. A face whose normals fail still shows the edges it has.
int faceDisplay(ag_ob* o)
{
    AG_MESHFACE* f = asFace(o);
    double N[3][3];
    const bool normals = ag_get_meshface_normal(f, N[0], N[1], N[2]) == 0;
    // Corners opposite edge[0], edge[1], edge[2]: c2, c0, c1.
    AG_MESHVERTEX* corners[3] = {ag_meshface_edge_start(f, 2), ag_meshface_edge_start(f, 0),
                                 ag_meshface_edge_end(f, 0)};
    for (int i = 0; i < 3; ++i) {
        if (normals && corners[i]) {
            double points[8];
            for (int k = 0; k < 3; ++k) {
                points[k] = corners[i]->x[k];
                points[4 + k] = corners[i]->x[k] + N[i][k];
            }
            points[3] = points[7] = 1.0;
            ag_display_bez(2, points);
        }
        if (f->edge[i])
            ag_display(meshOb(f->edge[i]));
    }
    return 0;
}

// Faces are not drawn here, since their edges are already covered by the edge ring. A failure is
// remembered while the rest is still drawn.
int meshDisplay(ag_ob* o)
{
    AG_MESH* m = asMesh(o);
    int result = 0;
    meshRingEach(m->edge, [&](AG_MESHEDGE* e) {
        if (ag_display(meshOb(e)) != 0)
            result = -1;
    });
    meshRingEach(m->vertex, [&](AG_MESHVERTEX* v) {
        if (ag_mv_edgecnt(v) == 0 && ag_display(meshOb(v)) != 0)
            result = -1;
    });
    return result;
}

// ---------------------------------------------------------------- boxes

ag_mmbox* meshBox(ag_ob* o)
{
    AG_MESH* m = asMesh(o);
    if (!m->vertex)
        return nullptr;
    if (m->box && ag_q_box_valid(m->box))
        return m->box;
    if (!m->box && !(m->box = ag_bld_mmbox(3)))
        return nullptr;
    // Both corners start at the first vertex, which overwrites whatever an invalidated box still
    // held; the joins can then only make it larger.
    ag_V_copy(m->vertex->x, m->box->min, 3);
    ag_V_copy(m->vertex->x, m->box->max, 3);
    meshRingEach(m->vertex, [&](AG_MESHVERTEX* v) { ag_box_V_join(m->box, v->x, m->box, 3); });
    return m->box;
}
ag_mmbox* meshNoBox(ag_ob*) { return nullptr; }
int meshBoxdel(ag_ob* o) { return ag_box_invalidate(asMesh(o)->box); }
int meshElementBoxdel(ag_ob*) { return 0; }
int meshBoxGet(ag_ob* o, double* min, double* max)
{
    const ag_mmbox* box = meshBox(o);
    return box ? ag_box_get_corners(box, 3, min, max) : -1;
}
int meshBoxSet(ag_ob* o, double* min, double* max) { return ag_box_set_corners(asMesh(o)->box, 3, min, max); }
int meshElementBoxSet(ag_ob*, double*, double*) { return -1; }

// The per-coordinate least and greatest of n points.
int meshPointsBox(const AG_MESHVERTEX* const* v, int n, double* min, double* max)
{
    for (int i = 0; i < n; ++i)
        if (!v[i])
            return -1;
    for (int k = 0; k < 3; ++k) {
        double lo = v[0]->x[k], hi = lo;
        for (int i = 1; i < n; ++i) {
            lo = v[i]->x[k] < lo ? v[i]->x[k] : lo;
            hi = v[i]->x[k] > hi ? v[i]->x[k] : hi;
        }
        if (min)
            min[k] = lo;
        if (max)
            max[k] = hi;
    }
    return 0;
}
int vertexBoxGet(ag_ob* o, double* min, double* max)
{
    const AG_MESHVERTEX* v = asVertex(o);
    return meshPointsBox(&v, 1, min, max);
}
int edgeBoxGet(ag_ob* o, double* min, double* max) { return meshPointsBox(asEdge(o)->vertex, 2, min, max); }
int faceBoxGet(ag_ob* o, double* min, double* max)
{
    AG_MESHFACE* f = asFace(o);
    // The box spans the three corners alone; tangents that make an edge bulge are not taken into
    // account.
    const AG_MESHVERTEX* c[3] = {ag_meshface_edge_start(f, 0), ag_meshface_edge_end(f, 0), ag_meshface_edge_start(f, 2)};
    return meshPointsBox(c, 3, min, max);
}
int meshDim(ag_ob*) { return 3; }

// ---------------------------------------------------------------- transforms

template <class Fn>
int meshEachElement(AG_MESH* m, Fn fn)
{
    int result = 0;
    meshRingEach(m->face, [&](AG_MESHFACE* f) { result |= fn(meshOb(f)) != 0 ? 1 : 0; });
    meshRingEach(m->edge, [&](AG_MESHEDGE* e) { result |= fn(meshOb(e)) != 0 ? 1 : 0; });
    meshRingEach(m->vertex, [&](AG_MESHVERTEX* v) { result |= fn(meshOb(v)) != 0 ? 1 : 0; });
    ag_box_invalidate(m->box);
    return result ? -1 : 0;
}
int meshMirror(ag_ob* o, double* p, double* n)
{
    return meshEachElement(asMesh(o), [&](ag_ob* e) { return ag_mirror(e, p, n); });
}
int meshScale(ag_ob* o, double* c, double f)
{
    return meshEachElement(asMesh(o), [&](ag_ob* e) { return ag_scale(e, c, f); });
}
int meshTransform(ag_ob* o, double** M)
{
    return meshEachElement(asMesh(o), [&](ag_ob* e) { return ag_transform(e, M); });
}
int meshTranslate(ag_ob* o, double* t)
{
    return meshEachElement(asMesh(o), [&](ag_ob* e) { return ag_translate(e, t); });
}

// Marks a vertex tied to a curve or surface as no longer sitting at its evaluated position.
// Without the flag, vertexCopy would evaluate it again and lose the move.
void vertexMoved(AG_MESHVERTEX* v)
{
    if (ag_mv_is_long(v))
        v->flags |= AG_MV_FLAG_MASK;
}
int vertexMirror(ag_ob* o, double* p, double* n)
{
    if (!p || !n)
        return -1;
    AG_MESHVERTEX* v = asVertex(o);
    double d[3];
    ag_V_AmB(p, v->x, d, 3);
    // Adds twice the signed distance to the plane through p along n, which is right only for a
    // unit n. With p at the origin and n = (0, 0, 1), the point (1, 2, 3) has product -3, so -6 is
    // added to z, giving (1, 2, -3).
    ag_V_peq(2.0 * ag_v_dot(d, n, 3), n, v->x, 3);
    vertexMoved(v);
    return 0;
}
int vertexScale(ag_ob* o, double* c, double f)
{
    if (!c)
        return -1;
    AG_MESHVERTEX* v = asVertex(o);
    // Scales about c: with c = 1, f = 2 and a coordinate of 3, the result is 1 + 2 * 2 = 5.
    for (int k = 0; k < 3; ++k)
        v->x[k] = c[k] + f * (v->x[k] - c[k]);
    vertexMoved(v);
    return 0;
}
int vertexTransform(ag_ob* o, double** M)
{
    if (!M)
        return -1;
    AG_MESHVERTEX* v = asVertex(o);
    // Input and output are the same array, which the vector kernel allows. When the divisor is 0
    // the answer is -1 and x holds the undivided values, so the vertex has changed even then.
    const int r = ag_H_apply(M, v->x, v->x, 3, 3);
    vertexMoved(v);
    return r;
}
int vertexTranslate(ag_ob* o, double* t)
{
    if (!t)
        return -1;
    AG_MESHVERTEX* v = asVertex(o);
    ag_V_ApB(v->x, t, v->x, 3);
    vertexMoved(v);
    return 0;
}
int meshStill0(ag_ob*, double*, double*) { return 0; }
int meshStillScale(ag_ob*, double*, double) { return 0; }
int meshStillTransform(ag_ob*, double**) { return 0; }
int meshStillTranslate(ag_ob*, double*) { return 0; }

// ---------------------------------------------------------------- the edge as a segment

double edgeClosestT(const AG_MESHEDGE* e, const double* p)
{
    double d[3], w[3];
    ag_V_AmB(e->vertex[1]->x, e->vertex[0]->x, d, 3);
    ag_V_AmB(p, e->vertex[0]->x, w, 3);
    const double dd = ag_v_dot(d, d, 3);
    if (dd == 0.0)
        return 0.0;
    const double t = ag_v_dot(w, d, 3) / dd;
    return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
}

int edgeClosePoint(ag_ob* o, double* p, double* t)
{
    const AG_MESHEDGE* e = asEdge(o);
    if (!p || !t || !e->vertex[0] || !e->vertex[1])
        return -1;
    *t = edgeClosestT(e, p);
    return 0;
}

// Answers 1 when p lies within tol of the segment, 0 when not and -1 when it cannot tell. The
// nearest parameter is stored in t, if given, even when the answer is 0.
int edgePointOn(ag_ob* o, double* p, double tol, double* t)
{
    const AG_MESHEDGE* e = asEdge(o);
    if (!p || !e->vertex[0] || !e->vertex[1])
        return -1;
    const double s = edgeClosestT(e, p);
    if (t)
        *t = s;
    double q[3];
    ag_V_aApbB(1.0 - s, e->vertex[0]->x, s, e->vertex[1]->x, q, 3);
    return ag_q_dist2(q, p, tol * tol, 3) ? 1 : 0;
}

int edgeDomain(ag_ob*, double* bounds)
{
    if (!bounds)
        return -1;
    bounds[0] = 0.0;
    bounds[1] = 1.0;
    return 0;
}

int edgeTInDomain(ag_ob*, double t)
{
    // The order of the tests decides the code: 0 beyond the knot tolerance, 3 outside by no more
    // than the tolerance, 2 inside but that close to an end, 1 well inside. A t of exactly 0 gives
    // 2.
    const double k = AG_tol_knot;
    if (t < -k || t > 1 + k)
        return 0;
    if (t < 0 || t > 1)
        return 3;
    if (t <= k || t >= 1 - k)
        return 2;
    return 1;
}

// Treats the edge as a straight segment, whether or not it has tangents. Slot k receives the k-th
// derivative: the first is the constant b - a, higher ones are zero. Null slots are skipped, and t
// is not limited to 0..1.
int edgeEval(double t, ag_ob* o, int, int n, double** result)
{
    const AG_MESHEDGE* e = asEdge(o);
    if (!result || n < 0 || !e->vertex[0] || !e->vertex[1])
        return -1;
    const double* a = e->vertex[0]->x;
    const double* b = e->vertex[1]->x;
    if (result[0])
        ag_V_aApbB(1.0 - t, a, t, b, result[0], 3);
    if (n >= 1 && result[1])
        ag_V_AmB(b, a, result[1], 3);
    for (int k = 2; k <= n; ++k)
        if (result[k])
            ag_V_zero(result[k], 3);
    return 0;
}

int edgeSpanCount(ag_ob*) { return 1; }
int edgeSpanVector(ag_ob*, double* breaks)
{
    if (!breaks)
        return -1;
    breaks[0] = 0.0;
    breaks[1] = 1.0;
    return 0;
}
// Always gives null: a mesh edge cannot be split through this entry.
ag_ob* edgeDivide(ag_ob*, double) { return nullptr; }

// ---------------------------------------------------------------- the face as a flat triangle

int faceClosePoint(ag_ob*, double*, double*) { return -1; }
int facePointOn(ag_ob*, double*, double, double*) { return -1; }
// Gives the corners as c0 = start of edge 0, c1 = end of edge 0 and c2 = start of edge 2, in the
// face's own direction. The pointers lead into the vertices and follow later moves. On false, c
// may be partly filled.
bool faceCorners(const AG_MESHFACE* f, const double** c)
{
    const AG_MESHVERTEX* v[3] = {ag_meshface_edge_start(f, 0), ag_meshface_edge_end(f, 0), ag_meshface_edge_start(f, 2)};
    for (int i = 0; i < 3; ++i) {
        if (!v[i])
            return false;
        c[i] = v[i]->x;
    }
    return true;
}

// The weights are a for c0, b for c1 and 1 - a - b for c2, so (1, 0) is c0 and (0, 0) is c2. The
// derivatives along a and b are therefore the constants c0 - c2 and c1 - c2.
int faceEval(double a, double b, ag_ob* o, int, int n, double** result)
{
    const double* c[3];
    if (!result || n < 0 || !faceCorners(asFace(o), c))
        return -1;
    if (result[0])
        ag_V_aApbBpcC(a, c[0], b, c[1], 1.0 - a - b, c[2], result[0], 3);
    if (n >= 1) {
        if (result[1])
            ag_V_AmB(c[0], c[2], result[1], 3);
        if (result[2])
            ag_V_AmB(c[1], c[2], result[2], 3);
    }
    // Derivatives up to order n in two parameters take a triangular number of slots: n = 2 gives 3
    // * 4 / 2 = 6. Slots 3 to 5 are then the second derivatives, which vanish on a flat triangle.
    const int slots = (n + 1) * (n + 2) / 2;
    for (int k = 3; k < slots; ++k)
        if (result[k])
            ag_V_zero(result[k], 3);
    return 0;
}

// Builds the straight line on which one of the three weights stays at x: a for direction 1, b for
// direction 2, the third weight for any other value. The caller receives a spline taken from
// ag_Bez_get, or null.
ag_ob* faceIsoCurve(ag_ob* o, double x, int direction)
{
    // Written as a negated range so that a NaN is refused too. At x = 1 the line would shrink to a
    // single corner, so 1 is excluded.
    if (!(x >= 0.0 && x < 1.0))
        return nullptr;
    const double* c[3];
    if (!faceCorners(asFace(o), c))
        return nullptr;
    ag_spline* bs = ag_Bez_get(1, 0, AG_LINE, 3);
    if (!bs || !bs->node0 || !bs->noden || bs->node0 == bs->noden) {
        if (bs)
            ag_Bez_ret(&bs);
        return nullptr;
    }
    // The end points as (a, b) pairs. For direction 1 and x = 0.25 the line runs from (0.25, 0) to
    // (0.25, 0.75), and its parameter from 0 to 0.75, the same as b.
    double ab[2][2];
    if (direction == 1)
        ab[0][0] = x, ab[0][1] = 0, ab[1][0] = x, ab[1][1] = 1 - x;
    else if (direction == 2)
        ab[0][0] = 0, ab[0][1] = x, ab[1][0] = 1 - x, ab[1][1] = x;
    else
        ab[0][0] = 1 - x, ab[0][1] = 0, ab[1][0] = 0, ab[1][1] = 1 - x;
    ag_cnode* nodes[2] = {bs->node0, bs->noden};
    for (int k = 0; k < 2; ++k) {
        // One slot is enough, since faceEval with n = 0 writes only the point itself.
        double* out[1] = {nodes[k]->Pw};
        if (faceEval(ab[k][0], ab[k][1], o, 0, 0, out) != 0) {
            ag_Bez_ret(&bs);
            return nullptr;
        }
    }
    *bs->node0->t = 0.0;
    *bs->noden->t = 1.0 - x;
    // The control points were written directly, so a box the spline may hold from before must not
    // be kept.
    ag_boxdel(reinterpret_cast<ag_ob*>(bs));
    return reinterpret_cast<ag_ob*>(bs);
}

// ---------------------------------------------------------------- shared class entries

// The entries an edge and a face share: no owner or box of their own, dimension 3, and
// transforms that move nothing (they follow their vertices).
template <class Record>
void meshFillElementEntries(Record& r)
{
    r.owner = &meshNone;
    r.box = &meshNoBox;
    r.boxdel = &meshElementBoxdel;
    r.box_set = &meshElementBoxSet;
    r.dim = &meshDim;
    r.mirror = &meshStill0;
    r.scale = &meshStillScale;
    r.transform = &meshStillTransform;
    r.translate = &meshStillTranslate;
}

} // namespace

// ---------------------------------------------------------------- functions of their own

unsigned ag_dynamic_array_length(unsigned n, unsigned block)
{
    if (block == 0)
        return n;
    const unsigned r = n % block;
    return r == 0 ? n : n + (block - r);
}

int ag_get_meshvertex_coord(AG_MESHVERTEX* vertex, double* out)
{
    if (!vertex || !out)
        return -1;
    ag_V_copy(vertex->x, out, 3);
    return 0;
}

// Gives the tangents at both ends, each pointing into the edge; either output may be null. Without
// a stored tangent a third of the chord is used: from 0 to 3 along x, t0 is 1 and t1 is -1. Both
// vertices are required even when the tangents are stored.
int ag_get_meshedge_tangent(AG_MESHEDGE* edge, double* t0, double* t1)
{
    if (!edge || !edge->vertex[0] || !edge->vertex[1])
        return -1;
    const double* a = edge->vertex[0]->x;
    const double* b = edge->vertex[1]->x;
    if (t0) {
        if (edge->flags & AG_ME_TANGENT0_MASK)
            ag_V_copy(edge->tangent0, t0, 3);
        else
            ag_V_aApbB(1.0 / 3.0, b, -1.0 / 3.0, a, t0, 3);
    }
    if (t1) {
        if (edge->flags & AG_ME_TANGENT1_MASK)
            ag_V_copy(edge->tangent1, t1, 3);
        else
            ag_V_aApbB(1.0 / 3.0, a, -1.0 / 3.0, b, t1, 3);
    }
    return 0;
}

// The direction bit serves as the index: a face that runs along the edge starts at vertex[0], one
// that runs against it at vertex[1]. Index i must be 0, 1 or 2. A missing face, edge or vertex
// gives null.
AG_MESHVERTEX* ag_meshface_edge_start(const AG_MESHFACE* face, int i)
{
    const AG_MESHEDGE* e = face ? face->edge[i] : nullptr;
    return e ? e->vertex[ag_mf_reverse(face, i)] : nullptr;
}

AG_MESHVERTEX* ag_meshface_edge_end(const AG_MESHFACE* face, int i)
{
    const AG_MESHEDGE* e = face ? face->edge[i] : nullptr;
    return e ? e->vertex[1 - ag_mf_reverse(face, i)] : nullptr;
}

// Finds a normal at each corner by crossing the tangent of the edge leaving it with that of the
// edge arriving, taken backwards. For corners (0, 0, 0), (3, 0, 0) and (0, 3, 0), N1 is (1, 0, 0)
// x (0, 1, 0) = (0, 0, 1). The normals point to the side from which the corners run
// counterclockwise, and their length is not made 1.
int ag_get_meshface_normal(AG_MESHFACE* face, double* N0, double* N1, double* N2)
{
    if (!face)
        return -1;
    // Tangent of edge i where the face enters it (start) and where it leaves it (end).
    double start[3][3], end[3][3];
    for (int i = 0; i < 3; ++i) {
        double t0[3], t1[3];
        if (ag_get_meshedge_tangent(face->edge[i], t0, t1) != 0)
            return -1;
        const bool reversed = ag_mf_reverse(face, i) != 0;
        // A face that runs against the edge enters it at vertex[1], so the two tangents change
        // places. No sign change is needed, because both already point into the edge.
        ag_V_copy(reversed ? t1 : t0, start[i], 3);
        ag_V_copy(reversed ? t0 : t1, end[i], 3);
    }
    if (N0)
        ag_V_AxB(start[2], end[1], N0);
    if (N1)
        ag_V_AxB(start[0], end[2], N1);
    if (N2)
        ag_V_AxB(start[1], end[0], N2);
    return 0;
}

// Makes a long vertex of type 1 at parameter t of a 3D curve. The point is evaluated before
// anything is allocated, so a curve that cannot be evaluated leaves nothing to free.
AG_MESHVERTEX* ag_bld_meshvertex_one(ag_ob* curve, double t)
{
    double p[3];
    if (!curve || ag_dim(curve) != 3 || ag_eval1_0(t, curve, p) != 0)
        return nullptr;
    AG_MESHVERTEX* v = vertexMake(true);
    if (!v)
        return nullptr;
    ag_mesh_set_bits(v->flags, AG_MV_TYPE_MASK, AG_MV_TYPE_SHIFT, 1u);
    ag_V_copy(p, v->x, 3);
    // The vertex holds only a pointer to the curve and does not free it, so the curve must live as
    // long as the vertex and its copies.
    v->object = curve;
    v->t[0] = v->t[1] = t;
    if (ag_id_object(curve) == AG_TEDGE_ID) {
        // On a topological edge, t[1] becomes the matching parameter of its pedge, with t negated
        // first when the edge is reversed. If that lookup fails, t[1] keeps the value t.
        auto* te = reinterpret_cast<AG_TEDGE*>(curve);
        double s;
        if (rma_pedge_t_at_edge_t(te, te->revedge ? -t : t, &s, nullptr) == 0)
            v->t[1] = s;
    }
    return v;
}

int ag_mesh_ring_length(const AG_MESHVERTEX* first) { return meshRingLength(first); }
int ag_mesh_ring_length(const AG_MESHEDGE* first) { return meshRingLength(first); }
int ag_mesh_ring_length(const AG_MESHFACE* first) { return meshRingLength(first); }

namespace {
// True for an element that is a ring of one, as the create functions leave it. The add functions
// demand this, because linking an element that is already in a ring would tear that ring apart.
template <class T>
bool meshLone(const T* e)
{
    return e && e->next == e && e->prev == e;
}
} // namespace

int ag_mesh_add_vertex(AG_MESH* mesh, AG_MESHVERTEX* vertex)
{
    if (!mesh || !meshLone(vertex))
        return -1;
    meshRingAppend(mesh->vertex, vertex);
    // Only vertices shape the box, so adding edges or faces does not need this.
    ag_box_invalidate(mesh->box);
    return 0;
}

// Hooks the edge into both vertices' arrays and then into the mesh's ring. The vertices are not
// checked for belonging to this mesh, so the caller must see to it: meshCopy gives a null end for
// a vertex outside the ring.
int ag_mesh_add_edge(AG_MESH* mesh, AG_MESHEDGE* edge, AG_MESHVERTEX* v0, AG_MESHVERTEX* v1)
{
    if (!mesh || !meshLone(edge) || !v0 || !v1 || edge->vertex[0] || edge->vertex[1])
        return -1;
    const unsigned n0 = ag_mv_edgecnt(v0);
    if (!meshArrayAppend(v0->edge, n0, kMeshEdgeBlock, edge))
        return -1;
    vertexSetEdgecnt(v0, n0 + 1);
    // Read only after v0's count has been stored. For a loop edge, v1 is the same vertex, and an
    // earlier reading would overwrite the first entry instead of adding a second.
    const unsigned n1 = ag_mv_edgecnt(v1);
    if (!meshArrayAppend(v1->edge, n1, kMeshEdgeBlock, edge)) {
        // Undoes the first half, so that a failed call leaves v0 without a pointer to an edge that
        // never joined the mesh.
        vertexSetEdgecnt(v0, meshArrayRemove(v0->edge, n0 + 1, kMeshEdgeBlock, edge));
        return -1;
    }
    vertexSetEdgecnt(v1, n1 + 1);
    // The links are set only once both arrays hold the edge; until then the edge still counts as
    // unused and the call can be repeated.
    edge->vertex[0] = v0;
    edge->vertex[1] = v1;
    meshRingAppend(mesh->edge, edge);
    return 0;
}

// Adds a face on three existing edges. The caller must give them in order round the face, with a
// nonzero reverse where the face runs from vertex[1] to vertex[0]. That they close into a triangle
// is not checked, yet the corner and normal functions depend on it.
int ag_mesh_add_face(AG_MESH* mesh, AG_MESHFACE* face, AG_MESHEDGE* e0, int reverse0, AG_MESHEDGE* e1, int reverse1,
                     AG_MESHEDGE* e2, int reverse2)
{
    AG_MESHEDGE* edges[3] = {e0, e1, e2};
    if (!mesh || !meshLone(face) || !e0 || !e1 || !e2 || face->edge[0] || face->edge[1] || face->edge[2])
        return -1;
    int added = 0;
    for (; added < 3; ++added) {
        AG_MESHEDGE* e = edges[added];
        // The count is read afresh for each edge, so an edge given twice gets two entries.
        const unsigned n = ag_me_facecnt(e);
        if (!meshArrayAppend(e->face, n, kMeshFaceBlock, face))
            break;
        edgeSetFacecnt(e, n + 1);
    }
    if (added < 3) {
        // Takes the face back out of the edges done so far. One removal drops every entry of the
        // face, so for an edge given twice the second pass finds nothing and just returns the
        // count.
        for (int i = 0; i < added; ++i)
            edgeSetFacecnt(edges[i], meshArrayRemove(edges[i]->face, ag_me_facecnt(edges[i]), kMeshFaceBlock, face));
        return -1;
    }
    const int reverse[3] = {reverse0, reverse1, reverse2};
    for (int i = 0; i < 3; ++i) {
        face->edge[i] = edges[i];
        // Bit i holds the direction of edge i; it is cleared first, so an old setting in the
        // record does not survive.
        face->flags = (face->flags & ~(1u << i)) | (reverse[i] ? 1u << i : 0u);
    }
    meshRingAppend(mesh->face, face);
    return 0;
}

// ---------------------------------------------------------------- registration

void ag__register_MESH_ID(ag_class_record** table)
{
    using namespace agMeshMethods;
    // The record is static and filled on the first call, so the pointer put in the table stays
    // valid for the rest of the program and repeated registration stores the same one.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_MESH";
        r.size = static_cast<int>(sizeof(AG_MESH));
        r.messages = &meshMessages;
        r.check = &meshCheck;
        r.check_print = &meshCheckPrint;
        r.compare = &meshCompare;
        r.copy = &meshCopy;
        r.create = &meshCreate;
        r.del = &meshDelete;
        r.print = &meshPrint;
        r.read = &meshNoStream;
        r.write = &meshNoWrite;
        // A mesh is not part of a ring, so it has neither next nor previous, unlike its elements.
        r.next = &meshNone;
        r.prev = &meshNone;
        r.owner = &meshNone;
        r.index = &meshIndex;
        r.count = &meshCount;
        r.size_of = &meshSize;
        r.display = &meshDisplay;
        r.box = &meshBox;
        r.boxdel = &meshBoxdel;
        r.box_get = &meshBoxGet;
        r.box_set = &meshBoxSet;
        r.dim = &meshDim;
        r.mirror = &meshMirror;
        r.scale = &meshScale;
        r.transform = &meshTransform;
        r.translate = &meshTranslate;
        return r;
    }();
    table[AG_MESH_ID] = &record;
}

void ag__register_MESHVERTEX_ID(ag_class_record** table)
{
    using namespace agMeshMethods;
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_MESHVERTEX";
        // This is the size of a short vertex, the kind that create makes; for an actual record
        // size_of gives the true figure, long form and edge array included.
        r.size = static_cast<int>(AG_MESHVERTEX_SHORT_SIZE);
        r.messages = &vertexMessages;
        r.check = &vertexCheck;
        r.check_print = &vertexCheckPrint;
        r.compare = &vertexCompare;
        r.copy = &vertexCopy;
        r.create = &vertexCreate;
        r.del = &vertexDelete;
        r.print = &vertexPrint;
        r.read = &vertexRead;
        r.write = &vertexWrite;
        r.next = &meshRingNext<AG_MESHVERTEX>;
        r.prev = &meshRingPrev<AG_MESHVERTEX>;
        r.owner = &meshNone;
        r.index = &vertexIndex;
        r.count = &vertexCount;
        r.size_of = &vertexSize;
        r.display = &vertexDisplay;
        r.box = &meshNoBox;
        r.boxdel = &meshElementBoxdel;
        r.box_get = &vertexBoxGet;
        r.box_set = &meshElementBoxSet;
        r.dim = &meshDim;
        r.mirror = &vertexMirror;
        r.scale = &vertexScale;
        r.transform = &vertexTransform;
        r.translate = &vertexTranslate;
        return r;
    }();
    table[AG_MESHVERTEX_ID] = &record;
}

void ag__register_MESHEDGE_ID(ag_class_record** table)
{
    using namespace agMeshMethods;
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        // Has to come first: the entries assigned below then replace whatever it put there.
        ag__fill_pending_pob1(r, AG_POB1_ID, "AG_MESHEDGE");
        r.size = static_cast<int>(sizeof(AG_MESHEDGE));
        r.messages = &edgeMessages;
        r.check = &edgeCheck;
        r.check_print = &edgeCheckPrint;
        r.compare = &edgeCompare;
        r.copy = &edgeCopy;
        r.create = &edgeCreate;
        r.del = &edgeDelete;
        r.print = &edgePrint;
        r.read = &edgeRead;
        r.write = &edgeWrite;
        r.next = &meshRingNext<AG_MESHEDGE>;
        r.prev = &meshRingPrev<AG_MESHEDGE>;
        r.index = &edgeIndex;
        r.count = &edgeCount;
        r.size_of = &edgeSize;
        r.display = &edgeDisplay;
        r.box_get = &edgeBoxGet;
        meshFillElementEntries(r);
        r.close_point = &edgeClosePoint;
        r.domain = &edgeDomain;
        r.domain_dim = 1;
        r.point_on = &edgePointOn;
        r.t_in_domain = &edgeTInDomain;
        r.eval = &edgeEval;
        r.span_count = &edgeSpanCount;
        r.span_vector = &edgeSpanVector;
        r.divide = &edgeDivide;
        return r;
    }();
    table[AG_MESHEDGE_ID] = &record;
}

void ag__register_MESHFACE_ID(ag_class_record** table)
{
    using namespace agMeshMethods;
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        ag__fill_pending_pob2(r, AG_POB2_ID, "AG_MESHFACE");
        r.size = static_cast<int>(sizeof(AG_MESHFACE));
        r.messages = &faceMessages;
        r.check = &faceCheck;
        r.check_print = &faceCheckPrint;
        r.compare = &faceCompare;
        r.copy = &faceCopy;
        r.create = &faceCreate;
        r.del = &faceDelete;
        r.print = &facePrint;
        r.read = &faceRead;
        r.write = &faceWrite;
        r.next = &meshRingNext<AG_MESHFACE>;
        r.prev = &meshRingPrev<AG_MESHFACE>;
        r.index = &faceIndex;
        r.count = &faceCount;
        r.size_of = &faceSize;
        r.display = &faceDisplay;
        r.box_get = &faceBoxGet;
        meshFillElementEntries(r);
        r.close_point = &faceClosePoint;
        // A face's parameters are the weights (a, b) on the unit triangle, so the domain and span
        // entries come from the shared triangle functions, while faceEval gives the points.
        r.domain = &ag_tri_domain_unit;
        r.domain_dim = 2;
        r.point_on = &facePointOn;
        r.t_in_domain = &ag_tri_t_in_domain_unit;
        r.eval = &faceEval;
        r.span_count = &ag_tri_span_count_unit;
        r.span_vector = &ag_tri_span_vector_unit;
        r.iso_curve = &faceIsoCurve;
        return r;
    }();
    table[AG_MESHFACE_ID] = &record;
}
