// The diagnostic methods of the mesh classes: checks (each a numbered test of the mesh's
// invariants), check-and-print, compares, prints with the mesh's topology statistics, and the
// classes' message tables.
#include "agMesh.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agStream.h"
#include "agSurface.h"
#include "agTopology.h"

namespace {

// The ag_ calls used here take a non-const ag_ob*, while the checks, compares and prints hold
// const elements. Each element record starts with its class id, so it can be passed on as an
// ag_ob.
ag_ob* checkOb(const void* p) { return static_cast<ag_ob*>(const_cast<void*>(p)); }

// A null pointer answers false before its id is read, so callers can hand in raw array entries.
// The class is tested through ag_child on the id, not by comparing ids directly.
bool isMeshVertex(const void* p) { return p && ag_child(ag_id_object(checkOb(p)), AG_MESHVERTEX_ID); }
bool isMeshEdge(const void* p) { return p && ag_child(ag_id_object(checkOb(p)), AG_MESHEDGE_ID); }
bool isMeshFace(const void* p) { return p && ag_child(ag_id_object(checkOb(p)), AG_MESHFACE_ID); }

// Calls fn on each element of a ring, starting at first and stopping when the links lead back to
// it. A null first does nothing, and a lone element, which links to itself, is visited once. A
// null next link also ends the walk, but a chain that reaches neither first nor null would not
// end.
template <class T, class Fn>
void checkRingEach(T* first, Fn fn)
{
    for (T* e = first; e;) {
        // The link is read before fn runs, so the walk does not depend on what fn does to the
        // element.
        T* next = e->next;
        fn(e);
        e = next == first ? nullptr : next;
    }
}

// A failure reported once per message number however many entries show it; true: stop checking.
struct MeshOnce {
    // Its fail records a message number and answers whether to stop; false means the check goes on
    // and may report further failures.
    ag_check_report& report;
    // One bit for each message number already reported, so numbers must stay below 64; the highest
    // used in this group of checks is 23.
    unsigned long long seen = 0;
    bool fail(int number)
    {
        // Message 15 sets bit 15. If a second bad entry raises 15 again, the bit is found set and
        // the answer is false, so the loop goes on looking for other failures.
        const unsigned long long bit = 1ull << number;
        if (seen & bit)
            return false;
        seen |= bit;
        return report.fail(number);
    }
};

// ---------------------------------------------------------------- checks

void meshCheckRun(ag_ob* o, ag_check_report& report)
{
    // Checks the class record, then the three rings in turn, handing each element to ag_check. The
    // mesh reports just that a ring holds a bad element; which test failed is found by checking
    // that element itself.
    const auto* m = reinterpret_cast<const AG_MESH*>(o);
    // The call to fail stands last in the condition because it records the message as a side
    // effect; it must run only once the test before it has failed. The checks below are all
    // written in this order.
    if (ag_check_class_rec(AG_MESH_ID, AG_GOB_ID, "AG_MESH", static_cast<int>(sizeof(AG_MESH))) != 0 && report.fail(1))
        return;
    bool bad = false;
    // Once bad is true the || skips ag_check for the rest of the ring, so ten bad vertices still
    // give a single message 2.
    checkRingEach(m->vertex, [&](AG_MESHVERTEX* v) { bad = bad || ag_check(checkOb(v)) != 0; });
    if (bad && report.fail(2))
        return;
    bad = false;
    checkRingEach(m->edge, [&](AG_MESHEDGE* e) { bad = bad || ag_check(checkOb(e)) != 0; });
    if (bad && report.fail(3))
        return;
    bad = false;
    checkRingEach(m->face, [&](AG_MESHFACE* f) { bad = bad || ag_check(checkOb(f)) != 0; });
    if (bad)
        report.fail(4);
}

// The tests of one end of an edge (messages base to base + 4); true: stop checking.
bool edgeCheckEnd(const AG_MESHEDGE* e, const AG_MESHVERTEX* v, int base, ag_check_report& report)
{
    // Without a vertex there is nothing further to test at this end, so the answer of fail is
    // handed straight back: false lets the caller go on to the other end.
    if (!v)
        return report.fail(base);
    if (!isMeshVertex(v))
        return report.fail(base + 1);
    // A missing array and a zero count are separate failures, so a vertex with neither array nor
    // count can give both base + 2 and base + 3.
    if (!v->edge && report.fail(base + 2))
        return true;
    const unsigned n = ag_mv_edgecnt(v);
    if (n == 0 && report.fail(base + 3))
        return true;
    // The search below needs both an array and a count. Their absence has been reported already,
    // so this end is finished without also claiming that the edge is not listed.
    if (!v->edge || n == 0)
        return false;
    for (unsigned i = 0; i < n; ++i)
        if (v->edge[i] == e)
            return false;
    // Reached when none of the n entries is this edge: the edge refers to the vertex, but the
    // vertex does not refer back.
    return report.fail(base + 4);
}

// Tests both ends, then the face array, then the two at_end fields. Links are checked in both
// directions: each vertex must list this edge, and each listed face must have it among its three
// edges.
void edgeCheckRun(ag_ob* o, ag_check_report& report)
{
    const auto* e = reinterpret_cast<const AG_MESHEDGE*>(o);
    if (ag_check_class_rec(AG_MESHEDGE_ID, AG_POB1_ID, "AG_MESHEDGE", static_cast<int>(sizeof(AG_MESHEDGE))) != 0 &&
        report.fail(1))
        return;
    // The five end messages are laid out twice in the table: base 2 gives 2 to 6 for vertex[0],
    // base 7 gives 7 to 11 for vertex[1]. The second end is tested only if the first did not ask
    // to stop.
    if (edgeCheckEnd(e, e->vertex[0], 2, report) || edgeCheckEnd(e, e->vertex[1], 7, report))
        return;
    // Count and array must agree: a positive count needs an array (else 14), and a zero count
    // needs a null pointer (else 13).
    const unsigned n = ag_me_facecnt(e);
    if (n > 0) {
        if (!e->face) {
            if (report.fail(14))
                return;
        } else {
            MeshOnce once{report};
            // Runs from the last entry down to 0. The test i-- > 0 compares before it decrements,
            // so the unsigned index never wraps inside the body: with n = 2 it takes the values 1
            // and 0.
            for (unsigned i = n; i-- > 0;) {
                const AG_MESHFACE* f = e->face[i];
                // A null entry within the count fails here too and gives 15. The entry is then
                // skipped, since its edges cannot be read.
                if (!isMeshFace(f)) {
                    if (once.fail(15))
                        return;
                    continue;
                }
                if (f->edge[0] != e && f->edge[1] != e && f->edge[2] != e && once.fail(16))
                    return;
            }
        }
    } else if (e->face && report.fail(13)) {
        return;
    }
    // The field is two bits wide and so can hold 0 to 3. The values 0, 1 (start) and 2 (end) have
    // a meaning, which leaves 3 as the one illegal value.
    if (ag_me_bit(e, AG_ME_AT_END0_SHIFT, AG_ME_AT_END0_MASK) == 3 && report.fail(17))
        return;
    if (ag_me_bit(e, AG_ME_AT_END1_SHIFT, AG_ME_AT_END1_MASK) == 3)
        report.fail(18);
}

// Tests each edge and its link back to the face, then that the three edges join up into a closed
// triangle in the face's own direction.
void faceCheckRun(ag_ob* o, ag_check_report& report)
{
    const auto* f = reinterpret_cast<const AG_MESHFACE*>(o);
    if (ag_check_class_rec(AG_MESHFACE_ID, AG_POB2_ID, "AG_MESHFACE", static_cast<int>(sizeof(AG_MESHFACE))) != 0 &&
        report.fail(1))
        return;
    // Cleared when an edge is null or of the wrong class. The closing test follows the vertices of
    // all three edges, so it is run only while this is still true.
    bool edgesSound = true;
    for (int i = 0; i < 3; ++i) {
        // Four messages for each edge: i = 0 gives 2 to 5, i = 1 gives 6 to 9, i = 2 gives 10 to
        // 13, in the order null, not an edge, no face array, face not listed.
        const int base = 2 + 4 * i;
        const AG_MESHEDGE* e = f->edge[i];
        if (!e || !isMeshEdge(e)) {
            edgesSound = false;
            if (report.fail(e ? base + 1 : base))
                return;
            continue;
        }
        // A missing face array leaves edgesSound alone, because the closing test reads the edge's
        // vertices and not its faces.
        if (!e->face) {
            if (report.fail(base + 2))
                return;
            continue;
        }
        // With a face count of zero the loop does not run, so an edge that has an array but no
        // counted entries is reported as not listing the face.
        bool listed = false;
        for (unsigned k = 0; k < ag_me_facecnt(e) && !listed; ++k)
            listed = e->face[k] == f;
        if (!listed && report.fail(base + 3))
            return;
    }
    if (!edgesSound)
        return;
    // The end of edge i must be the same vertex record as the start of the next edge; pointers are
    // compared, not coordinates. For i = 2, (2 + 1) % 3 is 0, so message 16 compares the end of
    // edge[2] with the start of edge[0].
    for (int i = 0; i < 3; ++i)
        if (ag_meshface_edge_end(f, i) != ag_meshface_edge_start(f, (i + 1) % 3) && report.fail(14 + i))
            return;
}

// Goes from the edge array to the ring links and then to the object the vertex lies on. The order
// matters: the type must be known to be 1 or 2 before any field past x is read.
void vertexCheckRun(ag_ob* o, ag_check_report& report)
{
    const auto* v = reinterpret_cast<const AG_MESHVERTEX*>(o);
    // The short size is given here because a free vertex ends after x; the long form is an
    // extension of the same class.
    if (ag_check_class_rec(AG_MESHVERTEX_ID, AG_GOB_ID, "AG_MESHVERTEX", static_cast<int>(AG_MESHVERTEX_SHORT_SIZE)) !=
            0 &&
        report.fail(1))
        return;
    const unsigned n = ag_mv_edgecnt(v);
    if (n > 0) {
        if (!v->edge) {
            if (report.fail(3))
                return;
        } else {
            MeshOnce once{report};
            // Goes through the entries from last to first. One MeshOnce serves the whole loop, so
            // messages 5 and 6 come at most once each, however many entries are bad.
            for (unsigned i = n; i-- > 0;) {
                const AG_MESHEDGE* e = v->edge[i];
                if (!isMeshEdge(e)) {
                    if (once.fail(5))
                        return;
                    continue;
                }
                if (e->vertex[0] != v && e->vertex[1] != v && once.fail(6))
                    return;
            }
        }
    } else if (v->edge && report.fail(4)) {
        return;
    }
    // A second pass counts how often each edge occurs. An ordinary edge belongs in the array once
    // and a loop twice, once for each end. Entries that are not edges were reported above and are
    // passed over.
    if (n > 0 && v->edge) {
        MeshOnce once{report};
        for (unsigned i = 0; i < n; ++i) {
            const AG_MESHEDGE* e = v->edge[i];
            if (!isMeshEdge(e))
                continue;
            // Counts the entries equal to e, e itself included. For {a, b, a} with a an ordinary
            // edge, i = 0 finds listed = 2 and reports 7; i = 2 finds the same again, but MeshOnce
            // keeps it silent.
            unsigned listed = 0;
            for (unsigned k = 0; k < n; ++k)
                listed += v->edge[k] == e ? 1u : 0u;
            const bool loop = e->vertex[0] == e->vertex[1];
            if (!loop && listed > 1 && once.fail(7))
                return;
            if (loop && listed != 2 && once.fail(8))
                return;
        }
    }
    // A lone vertex links to itself, so null links are wrong even outside a mesh. A lone vertex
    // also passes the two neighbour tests below, as v->prev->next is v.
    if (!v->prev && report.fail(9))
        return;
    if (!v->next && report.fail(10))
        return;
    if (v->prev && v->prev->next != v && report.fail(11))
        return;
    if (v->next && v->next->prev != v && report.fail(12))
        return;
    const int type = ag_mv_type(v);
    // The two-bit field can hold 3, which names no kind of record. Nothing can then be said about
    // what lies past x, so the check ends here.
    if (type == 3) {
        report.fail(15);
        return;
    }
    // A free vertex is a short record: object and t lie beyond its end and must not be read.
    if (type == 0)
        return;
    // A vertex on an object (long record).
    ag_ob* object = v->object;
    const int id = ag_id_object(object);
    // Cleared when the object's class does not fit the type, so that ag_domain is not asked of an
    // object that lacks the expected parameters.
    bool objectSound = true;
    if (type == 1 && !ag_child(id, AG_POB1_ID)) {
        objectSound = false;
        if (report.fail(13))
            return;
    } else if (type == 2 && !ag_child(id, AG_POB2_ID)) {
        objectSound = false;
        if (report.fail(14))
            return;
    }
    if (objectSound) {
        double bounds[4];
        if (ag_domain(object, bounds) != 0 && report.fail(type == 1 ? 16 : 17))
            return;
    }
    // Three bits hold 0 to 7, and 1 to 4 name a side; 5 to 7 give message 23. Zero, for a vertex
    // that is not singular, passes without a test.
    const int singular = ag_mv_singular(v);
    if (singular > 4) {
        if (report.fail(23))
            return;
    } else if (singular >= 1) {
        bool allowed = false;
        if (id == AG_TEDGE_ID) {
            const auto* te = reinterpret_cast<const AG_TEDGE*>(object);
            // A tedge may carry a singular vertex only when it has neither an edge nor a twin.
            allowed = !te->edge && !te->twin;
        } else if (id == AG_SURFACE_ID) {
            // The vertex counts sides from 1 and the query from 0, hence singular - 1: for
            // singular = 2 side 1 is asked about, and a refusal gives message 18 + 2 = 20.
            allowed = ag_q_srf_sing(reinterpret_cast<ag_surface*>(object), singular - 1) != 0;
        }
        if (!allowed && report.fail(18 + singular))
            return;
    }
    // Both seam values, 1 and 2, are accepted only for a vertex on a surface or a tedge.
    if (ag_mv_on_seam(v) != 0 && id != AG_SURFACE_ID && id != AG_TEDGE_ID)
        report.fail(18);
}

// ---------------------------------------------------------------- print

const char* const kMeshCheck[] = {"0: 4 (number of valid AG_MESH ag_check() messages)",
                                  "1: The AG_MESH object class record is corrupt.",
                                  "2: mesh contains a bad vertex",
                                  "3: mesh contains a bad edge",
                                  "4: mesh contains a bad face"};
const char* const kMeshCompare[] = {"0: 6 (number of valid AG_MESH ag_compare() messages)",
                                    "1: vertices differ",
                                    "2: edges differ",
                                    "3: faces differ",
                                    "4: different number of vertices",
                                    "5: different number of edges",
                                    "6: different number of faces"};
// The position in a table is the message number, and entry 0 carries the count. Numbers that the
// checks compute, such as base + 4, rely on this order, so a message inserted in the middle shifts
// those after it and breaks the match.
const char* const kEdgeCheck[] = {"0: 18 (number of valid AG_MESHEDGE ag_check() messages)",
                                  "1: The AG_MESHEDGE class record has been corrupted.",
                                  "2: ->vertex[0] is NULL",
                                  "3: ->vertex[0] is not a mesh vertex object",
                                  "4: ->vertex[0]->edge is a NULL array",
                                  "5: ->vertex[0]->edgecount < 1",
                                  "6: ->vertex[0]->edge[] does not reference edge",
                                  "7: ->vertex[1] is NULL",
                                  "8: ->vertex[1] is not a mesh vertex object",
                                  "9: ->vertex[1]->edge is a NULL array",
                                  "10: ->vertex[1]->edgecount < 1",
                                  "11: ->vertex[1]->edge[] does not reference edge",
                                  "12: ->facecnt is negative",
                                  "13: ->facecnt is zero and ->face is not NULL",
                                  "14: ->facecnt is positive and ->face is not an array of faces",
                                  "15: ->face[] is not an array of mesh faces",
                                  "16: none of ->face[]->edge[0..2] equals edge",
                                  "17: ->ag_end0 has illegal value",
                                  "18: ->at_end1 has illegal value"};
// Entries 5 to 10 follow the order of the bits table in edgeCompare, which works out its result as
// 5 plus the row.
const char* const kEdgeCompare[] = {"0: 12 (number of valid AG_MESHEDGE ag_compare() messages)",
                                    "1: ->vertex[0]'s differ",
                                    "2: ->vertex[1]'s differ",
                                    "3: ->facecnt's differ",
                                    "4: ->label's differ",
                                    "5: ->radial's differ",
                                    "6: ->at_end0's differ",
                                    "7: ->at_end1's differ",
                                    "8: ->on_tedge's differ",
                                    "9: ->tangent0's differ",
                                    "10: ->tangent1's differ",
                                    "11: ->tangent0 = 1 and ->tangent[0][...]'s differ",
                                    "12: ->tangent1 = 1 and ->tangent[1][...]'s differ"};
const char* const kFaceCheck[] = {"0: 16 (number of valid AG_MESHFACE ag_check() messages)",
                                  "1: The AG_MESHFACE class record has been corrupted.",
                                  "2: ->edge[0] is NULL",
                                  "3: ->edge[0] is not a mesh edge object",
                                  "4: ->edge[0]->face is NULL",
                                  "5: ->edge[0]->face[] list does not contain face",
                                  "6: ->edge[1] is NULL",
                                  "7: ->edge[1] is not a mesh edge object",
                                  "8: ->edge[1]->face is NULL",
                                  "9: ->edge[1]->face[] list does not contain face",
                                  "10: ->edge[2] is NULL",
                                  "11: ->edge[2] is not a mesh edge object",
                                  "12: ->edge[2]->face is NULL",
                                  "13: ->edge[2]->face[] list does not contain face",
                                  "14: end of ->edge[0] != start of ->edge[1]",
                                  "15: end of ->edge[1] != start of ->edge[2]",
                                  "16: end of ->edge[2] != start of ->edge[0]"};
const char* const kFaceCompare[] = {"0: 7 (number of valid AG_MESHFACE ag_compare() messages)",
                                    "1: different ->label",
                                    "2: different ->reverse0",
                                    "3: different ->reverse1",
                                    "4: different ->reverse2",
                                    "5: different ->edge[0]",
                                    "6: different ->edge[1]",
                                    "7: different ->edge[2]"};
const char* const kVertexCheck[] = {"0: 23 (number of valid AG_MESHVERTEX ag_check() messages)",
                                    "1: class record is corrupt",
                                    "2: ->edgecnt is negative",
                                    "3: ->edgecnt is positive and ->edge array is NULL",
                                    "4: ->edgecnt is zero and ->edge is not NULL",
                                    "5: ->edgecnt is positive and ->edge[] is not an array of mesh edges",
                                    "6: neither ->edge[]->v[0] nor ->edge[]->v[1] equals vertex",
                                    "7: ->edge[] has multiply listed edges that are not loops",
                                    "8: ->edge[] is a loop that is not listed twice.",
                                    "9: ->prev is NULL",
                                    "10: ->next is NULL",
                                    "11: ->prev->next is not equal to vertex",
                                    "12: ->next->prev is not equal to vertex",
                                    "13: ->type == 1 and ->object is not a 1 parameter object",
                                    "14: ->type == 2 and ->object is not a 2 parameter object",
                                    "15: ->type > 2 is illegal",
                                    "16: ->type == 1 and ag_domain() failed",
                                    "17: ->type == 2 and ag_domain() failed",
                                    "18: ->on_seam = 1 or 2 but vertex is not on a seam",
                                    "19: ->singular = 1 but vertex not at a bottom singular point",
                                    "20: ->singular = 2 but vertex not at a right singular point",
                                    "21: ->singular = 3 but vertex not at a top singular point",
                                    "22: ->singular = 4 but vertex not at a left singular point",
                                    "23: illegal ->singular value"};
const char* const kVertexCompare[] = {"0: 7 (number of valid AG_MESHVERTEX ag_compare() messages)",
                                      "1: coordinates differ",
                                      "2: ->edgecnt values differ",
                                      "3: ->label values differ",
                                      "4: ->type values differ",
                                      "5: ->flag values differ",
                                      "6: ->on_seam values differ",
                                      "7: ->singular values differ"};

// Turns a typed pointer into the void pointer that %p expects, since a variadic call does no such
// conversion.
const void* printPtr(const void* p) { return p; }

// The reverse bit of the face for edge e, or -1 when the face does not list it.
int faceReverseFor(const AG_MESHFACE* f, const AG_MESHEDGE* e)
{
    // The first matching slot decides if a face lists the same edge more than once.
    for (int i = 0; i < 3; ++i)
        if (f->edge[i] == e)
            return ag_mf_reverse(f, i);
    return -1;
}

// The statistics classes of a vertex by its edges, in print order.
const char* const kVertexClasses[] = {"  %3d isolated   *\n",
                                      "  %3d start  *--->---\n",
                                      "  %3d end    --->---*\n",
                                      "  %3d bad vertices with edgecnt = 1\n",
                                      "  %3d middle --->---*--->---\n",
                                      "  %3d middle ---<---*--->---\n",
                                      "  %3d middle --->---*---<---\n",
                                      "  %3d bad vertices with edgecnt = 2\n",
                                      "  %3d vertices with three edges.\n",
                                      "  %3d vertices with four or more edges.\n"};

// Gives the row of kVertexClasses for a vertex, so its results and the table's order must change
// together. With one or two edges the class depends on which end of each edge the vertex is; from
// three edges on, only the count matters.
int vertexClass(const AG_MESHVERTEX* v)
{
    const unsigned n = ag_mv_edgecnt(v);
    // Stays null when the array is missing or the entry is null; such a vertex ends up in one of
    // the bad classes, 3 or 7, and is not followed.
    const AG_MESHEDGE* e0 = n >= 1 && v->edge ? v->edge[0] : nullptr;
    const AG_MESHEDGE* e1 = n >= 2 && v->edge ? v->edge[1] : nullptr;
    if (n == 0)
        return 0;
    if (n == 1)
        return !e0 ? 3 : e0->vertex[0] == v ? 1 : e0->vertex[1] == v ? 2 : 3;
    if (n >= 3)
        return n == 3 ? 8 : 9;
    if (!e0 || !e1)
        return 7;
    // One edge ends here and the other starts here, in either order. A loop edge fills both
    // entries and is at this vertex with both ends, so it also lands here.
    if ((e0->vertex[0] == v && e1->vertex[1] == v) || (e0->vertex[1] == v && e1->vertex[0] == v))
        return 4;
    if (e0->vertex[0] == v && e1->vertex[0] == v)
        return 5;
    if (e0->vertex[1] == v && e1->vertex[1] == v)
        return 6;
    return 7;
}

// The statistics classes of an edge by its faces, in print order.
const char* const kEdgeClasses[] = {"  %3d edges with a bad face attached.\n",
                                    "  %3d wire edges.\n",
                                    "  %3d manifold boundary edges (one face)\n",
                                    "  %3d oriented manifold interior edges (two faces)\n",
                                    "  %3d non-oriented manifold interior edges (two faces)\n",
                                    "  %3d edges with three faces.\n",
                                    "  %3d edges with four or more faces.\n"};

// Gives the row of kEdgeClasses for an edge. The faces are looked at only when there are exactly
// two; other counts map straight to a row: 0 to 1, 1 to 2, 3 to 5, and 4 or more to 6.
int edgeClass(const AG_MESHEDGE* e)
{
    const unsigned n = ag_me_facecnt(e);
    if (n != 2)
        return n == 0 ? 1 : n == 1 ? 2 : n == 3 ? 5 : 6;
    const AG_MESHFACE* f0 = e->face ? e->face[0] : nullptr;
    const AG_MESHFACE* f1 = e->face ? e->face[1] : nullptr;
    const int r0 = f0 ? faceReverseFor(f0, e) : -1;
    const int r1 = f1 ? faceReverseFor(f1, e) : -1;
    // Either a face entry is missing or the face does not list this edge, so no orientation can be
    // compared.
    if (r0 < 0 || r1 < 0)
        return 0;
    // Two neighbouring faces are consistently oriented when they run their shared edge in opposite
    // directions. Reverse bits 0 and 1 give class 3, while 0 and 0 or 1 and 1 give class 4.
    return r0 != r1 ? 3 : 4;
}

// "%u <what>\n" with the ring's length, then each class's non-zero count.
template <class T, int N>
int meshPrintClasses(T* first, const char* what, int (*classify)(const T*), const char* const (&formats)[N])
{
    // N is taken from the format table, so there is one counter for each row. The classify
    // function must return a value from 0 to N - 1, as it is used as an index unchecked.
    int count[N] = {};
    int total = 0;
    checkRingEach(first, [&](T* e) {
        ++count[classify(e)];
        ++total;
    });
    ag_printf("%u %s\n", static_cast<unsigned>(total), what);
    for (int i = 0; i < N; ++i)
        if (count[i])
            ag_printf(formats[i], count[i]); // NOLINT: formats from the tables above
    // The total is returned so that the caller can use it for the Euler number without walking the
    // ring again.
    return total;
}

// Prints the vertex and edge classes, then the face count and vertices - edges + faces. A closed
// tetrahedron has 4 vertices, 6 edges and 4 faces, giving 4 - 6 + 4 = 2.
void meshPrintStatistics(const AG_MESH* m)
{
    const int nv = meshPrintClasses(m->vertex, "vertices", &vertexClass, kVertexClasses);
    const int ne = meshPrintClasses(m->edge, "edges", &edgeClass, kEdgeClasses);
    const int nf = ag_mesh_ring_length(m->face);
    ag_printf("%u faces\nEuler Number: %d\n", static_cast<unsigned>(nf), nv - ne + nf);
}

} // namespace

namespace agMeshMethods {

// The header declares these four extern, which gives the const objects external linkage so that
// other source files can refer to them.
const ag_message_tables meshMessages{kMeshCheck, kMeshCompare};
const ag_message_tables vertexMessages{kVertexCheck, kVertexCompare};
const ag_message_tables edgeMessages{kEdgeCheck, kEdgeCompare};
const ag_message_tables faceMessages{kFaceCheck, kFaceCompare};

// The check and the check-and-print of a class are built from the same run function, so both apply
// the same tests and use the same message numbers.
int meshCheck(ag_ob* o) { return ag_check_method<meshCheckRun>(o); }
int meshCheckPrint(ag_ob* o, int indent) { return ag_check_print_method<meshCheckRun>(o, indent); }
int vertexCheck(ag_ob* o) { return ag_check_method<vertexCheckRun>(o); }
int vertexCheckPrint(ag_ob* o, int indent) { return ag_check_print_method<vertexCheckRun>(o, indent); }
int edgeCheck(ag_ob* o) { return ag_check_method<edgeCheckRun>(o); }
int edgeCheckPrint(ag_ob* o, int indent) { return ag_check_print_method<edgeCheckRun>(o, indent); }
int faceCheck(ag_ob* o) { return ag_check_method<faceCheckRun>(o); }
int faceCheckPrint(ag_ob* o, int indent) { return ag_check_print_method<faceCheckRun>(o, indent); }

// Returns 0 when the meshes agree, else the number of the first difference found, with vertices
// before edges before faces. Elements are paired by their place in the ring, so the same elements
// in another order count as different.
int meshCompare(ag_ob* oa, ag_ob* ob)
{
    const auto* a = reinterpret_cast<const AG_MESH*>(oa);
    const auto* b = reinterpret_cast<const AG_MESH*>(ob);
    // Walks two rings together: differ on a pair, or count (one ends first).
    auto rings = [](auto* x, auto* y, int differ, int count) {
        auto* xi = x;
        auto* yi = y;
        while (xi && yi) {
            if (ag_compare(checkOb(xi), checkOb(yi)) != 0)
                return differ;
            // The walk marks its end with null when the next link is the first element again.
            // Rings of 3 and 5 whose first three pairs agree leave xi null and yi set, which gives
            // the count message; a differing pair before that gives differ instead.
            xi = xi->next == x ? nullptr : xi->next;
            yi = yi->next == y ? nullptr : yi->next;
        }
        return xi || yi ? count : 0;
    };
    if (int r = rings(a->vertex, b->vertex, 1, 4))
        return r;
    if (int r = rings(a->edge, b->edge, 2, 5))
        return r;
    return rings(a->face, b->face, 3, 6);
}

// Tests run in the order of the message numbers, and the first difference is returned. Nothing
// past x is read, so short and long records can be compared with each other. Of the edges only the
// count is compared, which keeps the comparison from running back up into edges and faces.
int vertexCompare(ag_ob* oa, ag_ob* ob)
{
    const auto* a = reinterpret_cast<const AG_MESHVERTEX*>(oa);
    const auto* b = reinterpret_cast<const AG_MESHVERTEX*>(ob);
    if (!ag_q_V_equal(a->x, b->x, 3))
        return 1;
    if (ag_mv_edgecnt(a) != ag_mv_edgecnt(b))
        return 2;
    if (a->label != b->label)
        return 3;
    if (ag_mv_type(a) != ag_mv_type(b))
        return 4;
    if (ag_mv_flag(a) != ag_mv_flag(b))
        return 5;
    if (ag_mv_on_seam(a) != ag_mv_on_seam(b))
        return 6;
    if (ag_mv_singular(a) != ag_mv_singular(b))
        return 7;
    return 0;
}

int edgeCompare(ag_ob* oa, ag_ob* ob)
{
    const auto* a = reinterpret_cast<const AG_MESHEDGE*>(oa);
    const auto* b = reinterpret_cast<const AG_MESHEDGE*>(ob);
    // The ends are compared through ag_compare, by content and not by address, so edges of two
    // separate meshes can be equal. Of the faces only the count is looked at.
    for (int k = 0; k < 2; ++k)
        if (ag_compare(checkOb(a->vertex[k]), checkOb(b->vertex[k])) != 0)
            return 1 + k;
    if (ag_me_facecnt(a) != ag_me_facecnt(b))
        return 3;
    if (a->label != b->label)
        return 4;
    const struct {
        std::uint32_t shift, mask;
    } bits[] = {{AG_ME_RADIAL_SHIFT, AG_ME_RADIAL_MASK},     {AG_ME_AT_END0_SHIFT, AG_ME_AT_END0_MASK},
                {AG_ME_AT_END1_SHIFT, AG_ME_AT_END1_MASK},   {AG_ME_ON_TEDGE_SHIFT, AG_ME_ON_TEDGE_MASK},
                {AG_ME_TANGENT0_SHIFT, AG_ME_TANGENT0_MASK}, {AG_ME_TANGENT1_SHIFT, AG_ME_TANGENT1_MASK}};
    // Row i gives result 5 + i: a difference in radial returns 5, one in on_tedge (row 3) returns
    // 8.
    for (int i = 0; i < 6; ++i)
        if (ag_me_bit(a, bits[i].shift, bits[i].mask) != ag_me_bit(b, bits[i].shift, bits[i].mask))
            return 5 + i;
    // The tangent bits were found equal just above, so testing the bit of a answers for b as well.
    // Without the bit the stored tangent is not in use, and its numbers are left out of the
    // comparison.
    if ((a->flags & AG_ME_TANGENT0_MASK) && !ag_q_V_equal(a->tangent0, b->tangent0, 3))
        return 11;
    if ((a->flags & AG_ME_TANGENT1_MASK) && !ag_q_V_equal(a->tangent1, b->tangent1, 3))
        return 12;
    return 0;
}

// The cheap fields, label and reverse bits, come before the edges, whose comparison goes on down
// to their vertices.
int faceCompare(ag_ob* oa, ag_ob* ob)
{
    const auto* a = reinterpret_cast<const AG_MESHFACE*>(oa);
    const auto* b = reinterpret_cast<const AG_MESHFACE*>(ob);
    if (a->label != b->label)
        return 1;
    for (int i = 0; i < 3; ++i)
        if (ag_mf_reverse(a, i) != ag_mf_reverse(b, i))
            return 2 + i;
    for (int i = 0; i < 3; ++i)
        if (ag_compare(checkOb(a->edge[i]), checkOb(b->edge[i])) != 0)
            return 5 + i;
    return 0;
}

// Level 1 prints the box and the statistics, and level 2 adds a heading for each element. Elements
// get level - 2, and their print methods return at once for 0 or less, so their own details start
// at level 3.
int meshPrint(ag_ob* o, int level)
{
    if (level <= 0)
        return 0;
    const auto* m = reinterpret_cast<const AG_MESH*>(o);
    // The box is printed only if the mesh already has one; printing does not cause it to be made.
    if (m->box)
        ag_box_print(m->box, 3);
    meshPrintStatistics(m);
    if (level < 2)
        return 0;
    int k = 0;
    // Numbers count from 1 in ring order and start again for each kind. They are places in the
    // ring, not labels.
    checkRingEach(m->vertex, [&](AG_MESHVERTEX* v) {
        ag_printf("Mesh Vertex #%3d ", ++k);
        ag_print(checkOb(v), level - 2);
    });
    k = 0;
    checkRingEach(m->edge, [&](AG_MESHEDGE* e) {
        ag_printf("Mesh Edge #%3d ", ++k);
        ag_print(checkOb(e), level - 2);
    });
    k = 0;
    checkRingEach(m->face, [&](AG_MESHFACE* f) {
        ag_printf("Mesh Face #%3d ", ++k);
        ag_print(checkOb(f), level - 2);
    });
    return 0;
}

int vertexPrint(ag_ob* o, int level)
{
    if (level <= 0)
        return 0;
    const auto* v = reinterpret_cast<const AG_MESHVERTEX*>(o);
    ag_printf("vertex label: %6u  pointer: %p", static_cast<unsigned>(v->label), printPtr(v));
    ag_printf("%s", ag_mv_flag(v) ? " FLAG=1\n" : "\n");
    ag_printf("  coordinates:    [ %g %g %g ]\n", v->x[0], v->x[1], v->x[2]);
    // The object and t exist only in a long record. What t[1] means depends on the object: v on a
    // surface, the pedge parameter on a tedge; on other curves it is not printed.
    if (ag_mv_is_long(v)) {
        const char* name = ag_name(ag_id_object(v->object));
        ag_printf("  object: %p ( %s )  parameter: ( %g", printPtr(v->object), name ? name : "", v->t[0]);
        if (ag_mv_type(v) == 2)
            ag_printf(", %g", v->t[1]);
        else if (ag_id_object(v->object) == AG_TEDGE_ID)
            ag_printf(" ) ( pedge parameter: %g", v->t[1]);
        ag_printf(" )\n");
    }
    static const char* const kSingular[] = {"",
                                            "  singular = 1: bottom singular point\n",
                                            "  singular = 2: right singular point\n",
                                            "  singular = 3: top singular point\n",
                                            "  singular = 4: left singular point\n"};
    const int singular = ag_mv_singular(v);
    // The field can hold up to 7 while the table ends at 4, so the bound is tested before
    // indexing.
    if (singular != 0)
        ag_printf("%s", singular <= 4 ? kSingular[singular] : "  singular = ILLEGAL VALUE\n");
    const int seam = ag_mv_on_seam(v);
    if (seam == 1)
        ag_printf("  on_seam = 1: possible double point\n");
    else if (seam == 2)
        ag_printf("  on_seam = 2: resolved double point\n");
    else if (seam != 0)
        ag_printf("  on_seam = ILLEGAL VALUE\n");
    const unsigned n = ag_mv_edgecnt(v);
    ag_printf("  %d edges in vertex's ->edge[] array\n", static_cast<int>(n));
    if (n > 0) {
        ag_printf("    {");
        if (!v->edge) {
            ag_printf(" NULL ->edge[] array!");
        } else {
            for (unsigned i = 0; i < n; ++i) {
                const AG_MESHEDGE* e = v->edge[i];
                if (!e) {
                    ag_printf(" ?NULL!");
                    continue;
                }
                // The sign tells which end of the edge is here: '-' when the edge leaves this
                // vertex, '+' when it arrives, '?' when it has neither end here. A loop shows '-'
                // in both of its entries, since vertex[0] is tested first. An edge with label 5
                // that starts here prints as -e5.
                const char sign = e->vertex[0] == v ? '-' : e->vertex[1] == v ? '+' : '?';
                // Label 0 counts as no label, so the address is printed to tell such elements
                // apart.
                if (e->label != 0)
                    ag_printf(" %ce%d", sign, e->label);
                else
                    ag_printf(" %ce(%p)", sign, printPtr(e));
            }
        }
        ag_printf(" }\n");
    }
    return 0;
}

int edgePrint(ag_ob* o, int level)
{
    if (level <= 0)
        return 0;
    const auto* e = reinterpret_cast<const AG_MESHEDGE*>(o);
    ag_printf("edge label: %6d  pointer: %p", e->label, printPtr(e));
    ag_printf("%s", (e->flags & AG_ME_FLAG_MASK) ? " FLAG=1\n" : "\n");
    // Prints the two ends on one line, for example "  v1  to  v2", with an address for a vertex
    // whose label is 0.
    for (int k = 0; k < 2; ++k) {
        if (k == 1)
            ag_printf("  to");
        const AG_MESHVERTEX* v = e->vertex[k];
        if (!v)
            ag_printf("  NULL vertex!");
        else if (v->label != 0)
            ag_printf("  v%d", v->label);
        else
            ag_printf("  v(X%p)", printPtr(v));
    }
    ag_printf("\n");
    if (e->flags & AG_ME_ON_TEDGE_MASK)
        ag_printf("  on_tedge is TRUE\n");
    // Both at_end fields are put in an array so that one loop prints them; 0, not at an end,
    // prints nothing.
    const int ends[2] = {ag_me_bit(e, AG_ME_AT_END0_SHIFT, AG_ME_AT_END0_MASK),
                         ag_me_bit(e, AG_ME_AT_END1_SHIFT, AG_ME_AT_END1_MASK)};
    for (int k = 0; k < 2; ++k) {
        if (ends[k] == 0)
            continue;
        ag_printf("  at_end%d = %d: ", k, ends[k]);
        ag_printf("%s", ends[k] == 1   ? "(start of one parameter object)\n"
                  : ends[k] == 2 ? "(end of one parameter object)\n"
                                 : "(ILLEGAL VALUE!)\n");
    }
    const bool t0 = (e->flags & AG_ME_TANGENT0_MASK) != 0;
    const bool t1 = (e->flags & AG_ME_TANGENT1_MASK) != 0;
    if (t0)
        ag_printf("  tangent0: %g %g %g", e->tangent0[0], e->tangent0[1], e->tangent0[2]);
    if (t1)
        ag_printf("  tangent1: %g %g %g", e->tangent1[0], e->tangent1[1], e->tangent1[2]);
    if (t0 || t1)
        ag_printf("\n");
    const unsigned n = ag_me_facecnt(e);
    ag_printf("  %d faces in edge's ->face[] array.\n", static_cast<int>(n));
    if (n > 0) {
        ag_printf("%s", (e->flags & AG_ME_RADIAL_MASK) ? "    (radially ordered) {" : "    {");
        // The test of e->face is part of the loop condition, so a positive count without an array
        // prints empty braces.
        for (unsigned i = 0; e->face && i < n; ++i) {
            const AG_MESHFACE* f = e->face[i];
            if (!f) {
                ag_printf(" ?NULL!");
                continue;
            }
            // The sign shows the direction in which the face runs this edge: '+' from vertex[0] to
            // vertex[1], '-' the other way, '?' when the face does not list the edge.
            const int r = faceReverseFor(f, e);
            const char sign = r < 0 ? '?' : r ? '-' : '+';
            if (f->label != 0)
                ag_printf(" %cf%d", sign, f->label);
            else
                ag_printf(" %cf(X%p)", sign, printPtr(f));
        }
        ag_printf(" }\n");
    }
    return 0;
}

int facePrint(ag_ob* o, int level)
{
    if (level <= 0)
        return 0;
    const auto* f = reinterpret_cast<const AG_MESHFACE*>(o);
    ag_printf("face label %6d:  pointer: %p", f->label, printPtr(f));
    ag_printf("%s", ag_mf_flag(f) ? " FLAG=1\n" : "\n");
    ag_printf("  {");
    for (int i = 0; i < 3; ++i) {
        const AG_MESHEDGE* e = f->edge[i];
        // The reverse bit is stored in the face, so the sign can be worked out before the edge is
        // known to be non-null.
        const char sign = ag_mf_reverse(f, i) ? '-' : '+';
        if (!e)
            ag_printf("  NULL edge!");
        else if (e->label != 0)
            ag_printf(" %ce%d", sign, e->label);
        else
            ag_printf(" %ce(X%p)", sign, printPtr(e));
    }
    ag_printf(" }\n");
    return 0;
}

} // namespace agMeshMethods
