/*
 * Implements three kernel classes as sets of callbacks (a line segment, a parallelogram patch and
 * a container for one object) and installs them in the kernel's class table. Once
 * agTestRegisterClasses has run, kernel operations reach these functions through the type id
 * stored at the start of an object. Segments and planes cache a bounding box that is built on
 * first request and dropped when the geometry is changed through their methods. Some methods also
 * raise the shared counters in sCalls, which a test reads through agTestCallCounts to see whether
 * a generic operation got as far as the class.
 */
#include "agTestClasses.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agVector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// One set of counters serves all three classes, so a segment and a plane evaluation both raise
// eval. Registering the classes again does not clear it; a test compares with earlier values or
// resets the fields through the reference it gets.
agTestCalls sCalls;

// Kernel objects travel as ag_ob pointers. The cast checks nothing, so T must be the record type
// that belongs to the object's type id.
template <class T>
T* as(ag_ob* object) { return reinterpret_cast<T*>(object); }

// Compares bits, not values: a round trip through the stream keeps NaNs and signed zeros.
bool sameBits(const double* a, const double* b, int n)
{
    return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
}

// ---- Segment

const char* const kSegmentCheck[] = {"0: 2 (number of valid AG_TEST_SEGMENT ag_check() messages)",
                                     "1: The AG_TEST_SEGMENT class record is corrupt.",
                                     "2: Segment dimension is not 1 to 4"};
// Entry 0 states how many messages follow, so adding a message means raising that number too.
const char* const kSegmentCompare[] = {"0: 2 (number of valid AG_TEST_SEGMENT ag_compare() messages)",
                                       "1: Segments have different dimensions", "2: Segments differ"};
// The return codes of segmentCheck and segmentCompare are positions in these tables: 2 from
// segmentCheck selects the message about the dimension.
const ag_message_tables kSegmentMessages = {kSegmentCheck, kSegmentCompare};

// Leaves dim at 0 and the box null. Such a segment does not pass segmentCheck until segmentRead or
// the caller sets a dimension from 1 to 4.
agTestSegment* newSegment()
{
    auto* s = static_cast<agTestSegment*>(ag_al_mem(sizeof(agTestSegment)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->type = AG_TEST_SEGMENT_ID;
    // A domain of [0, 1] rather than [0, 0], because segmentEval divides by t1 - t0 and refuses a
    // zero length.
    s->t1 = 1.0;
    return s;
}

// The class record is tested before the object: with a corrupt record the result is 1 whatever the
// dimension is.
int segmentCheck(ag_ob* o)
{
    if (ag_check_class_rec(ag_id_object(o), AG_POB1_ID, "AG_TEST_SEGMENT", sizeof(agTestSegment)) != 0)
        return 1;
    const int dim = as<agTestSegment>(o)->dim;
    return dim >= 1 && dim <= 4 ? 0 : 2;
}
// The code from segmentCheck doubles as the message number; the caller only sees 0 for valid or
// 100 for any failure.
int segmentCheckPrint(ag_ob* o, int indent)
{
    const int r = segmentCheck(o);
    if (r)
        ag_print_message(o, r, indent);
    return r ? 100 : 0;
}
int segmentCompare(ag_ob* a, ag_ob* b)
{
    const agTestSegment* x = as<agTestSegment>(a);
    const agTestSegment* y = as<agTestSegment>(b);
    if (x->dim != y->dim)
        return 1;
    // A negative dim would turn into a huge size_t, so it counts as zero bytes.
    const std::size_t point = sizeof(double) * static_cast<std::size_t>(x->dim > 0 ? x->dim : 0);
    if (!sameBits(&x->t0, &y->t0, 1) || !sameBits(&x->t1, &y->t1, 1) || std::memcmp(x->p0, y->p0, point) != 0 ||
        std::memcmp(x->p1, y->p1, point) != 0)
        return 2;
    return 0;
}
ag_ob* segmentCreate() { return reinterpret_cast<ag_ob*>(newSegment()); }
// The byte copy also brings over the source's box pointer. It is cleared so that two segments
// never own one box; segmentBox builds a new one for the copy when asked.
ag_ob* segmentCopy(ag_ob* o)
{
    agTestSegment* copy = newSegment();
    if (!copy)
        return nullptr;
    const agTestSegment* s = as<agTestSegment>(o);
    std::memcpy(copy, s, sizeof *copy);
    copy->box = nullptr;
    return reinterpret_cast<ag_ob*>(copy);
}
// The box goes first, because releasing it needs both the pointer and dim from the record that
// ag_dal then frees.
int segmentDelete(ag_ob** o)
{
    agTestSegment* s = as<agTestSegment>(*o);
    ag_db_mmbox(&s->box, s->dim);
    ag_dal(*o, sizeof(agTestSegment));
    return 0;
}
int segmentPrint(ag_ob* o, int)
{
    const agTestSegment* s = as<agTestSegment>(o);
    char text[100];
    std::snprintf(text, sizeof text, "dim %d, t %g to %g\n", s->dim, s->t0, s->t1);
    ag_prstr(text);
    return 0;
}
// Reads the fields in the order segmentWrite puts them. A short read or a bad dimension gives -1
// and leaves the object partly filled, for the caller to delete.
int segmentRead(void* stream, ag_ob* o)
{
    agTestSegment* s = as<agTestSegment>(o);
    std::int32_t dim = 0;
    // The range test must come before dim is used as a count: p0 and p1 have room for four
    // doubles, and dim comes straight from the stream.
    if (ag_fread_ints(&dim, 1, stream) != 1 || dim < 1 || dim > 4)
        return -1;
    s->dim = dim;
    double t[2];
    if (ag_fread_doubles(t, 2, stream) != 2 || ag_fread_doubles(s->p0, dim, stream) != dim ||
        ag_fread_doubles(s->p1, dim, stream) != dim)
        return -1;
    s->t0 = t[0];
    s->t1 = t[1];
    return ag_box_read_dim(stream, dim, &s->box);
}
// dim leads because the reader needs it to know how many doubles each point takes; a 3-D segment
// writes one int, then 2 + 3 + 3 doubles, then the box.
int segmentWrite(ag_ob* o, void* stream)
{
    const agTestSegment* s = as<agTestSegment>(o);
    const std::int32_t dim = s->dim;
    const double t[2] = {s->t0, s->t1};
    if (ag_fwrite_ints(&dim, 1, stream) != 1 || ag_fwrite_doubles(t, 2, stream) != 2 ||
        ag_fwrite_doubles(s->p0, dim, stream) != dim || ag_fwrite_doubles(s->p1, dim, stream) != dim)
        return -1;
    return ag_box_write(s->box, dim, stream);
}
ag_ob* noObject(ag_ob*) { return nullptr; }
ag_ob* noElement(ag_ob*, int) { return nullptr; }
int noCount(ag_ob*) { return 0; }
int segmentSize(ag_ob* o)
{
    const agTestSegment* s = as<agTestSegment>(o);
    return static_cast<int>(sizeof *s) + ag_box_size(s->box, s->dim);
}
int countDisplay(ag_ob*)
{
    ++sCalls.display;
    return 0;
}
// Builds the box on the first call and returns the cached one afterwards. The segment keeps
// ownership. Any code that changes p0, p1 or dim must call segmentBoxdel, or later callers get the
// old bounds.
ag_mmbox* segmentBox(ag_ob* o)
{
    agTestSegment* s = as<agTestSegment>(o);
    if (!s->box) {
        s->box = ag_box_store_get(s->dim);
        if (!s->box)
            return nullptr;
        // The null first argument starts the box from p0 alone; the second join widens it to p1.
        // The two end points are enough because a straight segment stays within their box.
        ag_box_V_join(nullptr, s->p0, s->box, s->dim);
        ag_box_V_join(s->box, s->p1, s->box, s->dim);
    }
    return s->box;
}
// dim must still be the value the box was made with, as it is passed along when the box is given
// back.
int segmentBoxdel(ag_ob* o)
{
    agTestSegment* s = as<agTestSegment>(o);
    ag_ret_box(&s->box, s->dim);
    return 0;
}
// Either output may be null when the caller wants only one corner.
int segmentBoxGet(ag_ob* o, double* min, double* max)
{
    const ag_mmbox* box = segmentBox(o);
    if (!box)
        return -1;
    const int dim = as<agTestSegment>(o)->dim;
    if (min)
        ag_V_copy(box->min, min, dim);
    if (max)
        ag_V_copy(box->max, max, dim);
    return 0;
}
// Goes through segmentBox to have storage to write to, then overwrites the computed bounds. The
// given values last until the next segmentBoxdel, after which the box is computed from the points
// again.
int segmentBoxSet(ag_ob* o, double* min, double* max)
{
    ag_mmbox* box = segmentBox(o);
    if (!box)
        return -1;
    const int dim = as<agTestSegment>(o)->dim;
    ag_V_copy(min, box->min, dim);
    ag_V_copy(max, box->max, dim);
    return 0;
}
int segmentDim(ag_ob* o) { return as<agTestSegment>(o)->dim; }
// Reflects both ends with p - 2 ((p - point) . n) n. With point at the origin and normal (0, 2,
// 0), n becomes (0, 1, 0) and the end (1, 3, 0) moves to (1, -3, 0). The counter rises even when
// the call fails.
int segmentMirror(ag_ob* o, double* point, double* normal)
{
    ++sCalls.mirror;
    agTestSegment* s = as<agTestSegment>(o);
    double n[4];
    // Normalizes a copy, so the caller's normal keeps its length.
    ag_V_copy(normal, n, s->dim);
    // A normal that cannot be normalized is rejected before either point has moved.
    if (!ag_V_norm(n, s->dim))
        return -1;
    for (double* p : {s->p0, s->p1})
        ag_V_meq(2.0 * ag_v_difdot(p, point, n, s->dim), n, p, s->dim);
    segmentBoxdel(o);
    return 0;
}
// Each coordinate keeps its direction from the centre and has its distance multiplied: centre 1,
// factor 2 and coordinate 3 give 1 + 2 * 2 = 5. The domain is unchanged.
int segmentScale(ag_ob* o, double* centre, double factor)
{
    agTestSegment* s = as<agTestSegment>(o);
    for (double* p : {s->p0, s->p1})
        for (int i = 0; i < s->dim; ++i)
            p[i] = centre[i] + factor * (p[i] - centre[i]);
    segmentBoxdel(o);
    return 0;
}
// The points are mapped in place, with p serving as both input and output of ag_H_apply.
int segmentTransform(ag_ob* o, double** m)
{
    ++sCalls.transform;
    agTestSegment* s = as<agTestSegment>(o);
    for (double* p : {s->p0, s->p1})
        if (ag_H_apply(m, p, p, s->dim, s->dim) != 0)
            return -1;
    segmentBoxdel(o);
    return 0;
}
int segmentTranslate(ag_ob* o, double* v)
{
    agTestSegment* s = as<agTestSegment>(o);
    ag_V_ApB(s->p0, v, s->p0, s->dim);
    ag_V_ApB(s->p1, v, s->p1, s->dim);
    segmentBoxdel(o);
    return 0;
}
// Projects the point on the line through p0 and p1, then clamps to the segment. For (0, 0) to (4,
// 0) on the domain [2, 4], the point (1, 3) gives u = 4 / 16 = 0.25 and parameter 2.5; the point
// (5, 1) gives u = 1.25, clamped to 1, and parameter 4.
int segmentClosePoint(ag_ob* o, double* point, double* parameter)
{
    const agTestSegment* s = as<agTestSegment>(o);
    double d[4];
    ag_V_AmB(s->p1, s->p0, d, s->dim);
    const double len2 = ag_v_len2(d, s->dim);
    // Coincident ends have no direction to project on, so t0 is returned instead of dividing by
    // zero.
    double u = len2 > 0.0 ? ag_v_difdot(point, s->p0, d, s->dim) / len2 : 0.0;
    u = ag_fn_rlimit(u, 0.0, 1.0);
    *parameter = s->t0 + u * (s->t1 - s->t0);
    return 0;
}
int segmentDomain(ag_ob* o, double* bounds)
{
    const agTestSegment* s = as<agTestSegment>(o);
    bounds[0] = s->t0;
    bounds[1] = s->t1;
    return 0;
}
// Finds the nearest parameter, evaluates there and compares the distance with tol. The parameter
// is written even when the answer is 0.
int segmentPointOn(ag_ob* o, double* point, double tol, double* parameter)
{
    if (segmentClosePoint(o, point, parameter) < 0)
        return -1;
    const agTestSegment* s = as<agTestSegment>(o);
    double at[4];
    double* result[1] = {at};
    // Evaluates through the kernel's entry point instead of calling segmentEval directly, with at
    // as the only output since n is 0.
    ag_eval1_n(*parameter, o, 1, 0, result);
    return ag_v_dist(at, point, s->dim) <= tol ? 1 : 0;
}
// Returns 0 outside, 2 at either end and 1 inside. The tolerance scales with the domain length, so
// a domain of length 100 accepts a hundred times the slack of one of length 1. The end test has to
// precede the inside test, or an end would be reported as interior.
int segmentTInDomain(ag_ob* o, double t)
{
    const agTestSegment* s = as<agTestSegment>(o);
    const double c = std::fabs(s->t1 - s->t0) * AG_tol_knot;
    if (t < s->t0 - c || t > s->t1 + c)
        return 0;
    if (std::fabs(t - s->t0) <= c || std::fabs(t - s->t1) <= c)
        return 2;
    return t < s->t0 || t > s->t1 ? 3 : 1;
}
// result[k] receives the k-th derivative for k up to n, and null entries are skipped. On the
// domain [2, 4] with x from 0 to 6, t = 3 gives u = 0.5, point 3 and first derivative 6 / 2 = 3;
// higher derivatives are zero. t is not clamped, so values outside the domain extrapolate.
int segmentEval(double t, ag_ob* o, int, int n, double** result)
{
    ++sCalls.eval;
    // Recorded ahead of the zero-length test, so a failed evaluation is counted as well.
    sCalls.lastEvalN = n;
    const agTestSegment* s = as<agTestSegment>(o);
    const double length = s->t1 - s->t0;
    if (length == 0.0)
        return -1;
    const double u = (t - s->t0) / length;
    for (int k = 0; k <= n; ++k) {
        double* out = result[k];
        if (!out)
            continue;
        for (int i = 0; i < s->dim; ++i) {
            const double d = s->p1[i] - s->p0[i];
            out[i] = k == 0 ? s->p0[i] + u * d : (k == 1 ? d / length : 0.0);
        }
    }
    return 0;
}
int segmentSpanCount(ag_ob*) { return 1; }
int segmentSpanVector(ag_ob* o, double* breaks) { return segmentDomain(o, breaks); }
// Splits at t: the returned new segment is the part before t, and o itself becomes the part after.
// With x from 0 to 4 on [0, 1], t = 0.25 returns 0 to 1 on [0, 0.25] and leaves 1 to 4 on [0.25,
// 1] in o.
ag_ob* segmentDivide(ag_ob* o, double t)
{
    ++sCalls.divide;
    agTestSegment* s = as<agTestSegment>(o);
    // The copy must be taken while o still has its old start; its box is already null, so only o's
    // box needs dropping below.
    auto* before = reinterpret_cast<agTestSegment*>(segmentCopy(o));
    if (!before)
        return nullptr;
    double middle[4];
    double* result[1] = {middle};
    // Must run before s->t0 changes, as it maps t with the old domain. Being a direct call, it
    // also raises eval and sets lastEvalN to 0, which a test counting evaluations around a
    // division has to allow for.
    segmentEval(t, o, 1, 0, result);
    ag_V_copy(middle, before->p1, s->dim);
    before->t1 = t;
    ag_V_copy(middle, s->p0, s->dim);
    s->t0 = t;
    segmentBoxdel(o);
    return reinterpret_cast<ag_ob*>(before);
}

// ---- Plane

const char* const kPlaneCheck[] = {"0: 1 (number of valid AG_TEST_PLANE ag_check() messages)",
                                   "1: The AG_TEST_PLANE class record is corrupt."};
const char* const kPlaneCompare[] = {"0: 1 (number of valid AG_TEST_PLANE ag_compare() messages)",
                                     "1: Planes differ"};
const ag_message_tables kPlaneMessages = {kPlaneCheck, kPlaneCompare};

// Zeroing leaves the box null and pinched 0, so a plane made or read here is a plain parallelogram
// until someone sets pinched.
agTestPlane* newPlane()
{
    auto* p = static_cast<agTestPlane*>(ag_al_mem(sizeof(agTestPlane)));
    if (!p)
        return nullptr;
    std::memset(p, 0, sizeof *p);
    p->type = AG_TEST_PLANE_ID;
    return p;
}
int planeCheck(ag_ob* o)
{
    return ag_check_class_rec(ag_id_object(o), AG_POB2_ID, "AG_TEST_PLANE", sizeof(agTestPlane)) ? 1 : 0;
}
int planeCheckPrint(ag_ob* o, int indent)
{
    if (!planeCheck(o))
        return 0;
    ag_print_message(o, 1, indent);
    return 100;
}
int planeCompare(ag_ob* a, ag_ob* b)
{
    const agTestPlane* x = as<agTestPlane>(a);
    const agTestPlane* y = as<agTestPlane>(b);
    return sameBits(x->origin, y->origin, 3) && sameBits(x->eu, y->eu, 3) && sameBits(x->ev, y->ev, 3) ? 0 : 1;
}
ag_ob* planeCreate() { return reinterpret_cast<ag_ob*>(newPlane()); }
// Carries pinched over along with the vectors, but not the box, which belongs to the source.
ag_ob* planeCopy(ag_ob* o)
{
    agTestPlane* copy = newPlane();
    if (!copy)
        return nullptr;
    std::memcpy(copy, o, sizeof *copy);
    copy->box = nullptr;
    return reinterpret_cast<ag_ob*>(copy);
}
int planeDelete(ag_ob** o)
{
    ag_db_mmbox(&as<agTestPlane>(*o)->box, 3);
    ag_dal(*o, sizeof(agTestPlane));
    return 0;
}
int planePrint(ag_ob*, int) { return 0; }
// pinched keeps the 0 from newPlane, since the payload holds only the three vectors and the box.
int planeRead(void* stream, ag_ob* o)
{
    agTestPlane* p = as<agTestPlane>(o);
    if (ag_fread_doubles(p->origin, 3, stream) != 3 || ag_fread_doubles(p->eu, 3, stream) != 3 ||
        ag_fread_doubles(p->ev, 3, stream) != 3)
        return -1;
    return ag_box_read_dim(stream, 3, &p->box);
}
int planeWrite(ag_ob* o, void* stream)
{
    const agTestPlane* p = as<agTestPlane>(o);
    if (ag_fwrite_doubles(p->origin, 3, stream) != 3 || ag_fwrite_doubles(p->eu, 3, stream) != 3 ||
        ag_fwrite_doubles(p->ev, 3, stream) != 3)
        return -1;
    return ag_box_write(p->box, 3, stream);
}
int planeSize(ag_ob* o) { return static_cast<int>(sizeof(agTestPlane)) + ag_box_size(as<agTestPlane>(o)->box, 3); }
// Joins the four corners origin, origin + eu, origin + eu + ev and origin + ev. A pinched patch
// never reaches origin + eu, yet its coefficients u v and v stay within [0, 1], so this box still
// contains it, if sometimes loosely.
ag_mmbox* planeBox(ag_ob* o)
{
    agTestPlane* p = as<agTestPlane>(o);
    if (!p->box) {
        p->box = ag_box_store_get(3);
        if (!p->box)
            return nullptr;
        ag_box_V_join(nullptr, p->origin, p->box, 3);
        double corner[3];
        ag_V_ApB(p->origin, p->eu, corner, 3);
        ag_box_V_join(p->box, corner, p->box, 3);
        ag_V_ApB(corner, p->ev, corner, 3);
        ag_box_V_join(p->box, corner, p->box, 3);
        // Starts again from the origin, because corner has by now collected both edge vectors.
        ag_V_ApB(p->origin, p->ev, corner, 3);
        ag_box_V_join(p->box, corner, p->box, 3);
    }
    return p->box;
}
int planeBoxdel(ag_ob* o)
{
    ag_ret_box(&as<agTestPlane>(o)->box, 3);
    return 0;
}
int planeBoxGet(ag_ob* o, double* min, double* max)
{
    const ag_mmbox* box = planeBox(o);
    if (!box)
        return -1;
    if (min)
        ag_V_copy(box->min, min, 3);
    if (max)
        ag_V_copy(box->max, max, 3);
    return 0;
}
int planeBoxSet(ag_ob* o, double* min, double* max)
{
    ag_mmbox* box = planeBox(o);
    if (!box)
        return -1;
    ag_V_copy(min, box->min, 3);
    ag_V_copy(max, box->max, 3);
    return 0;
}
int planeDim(ag_ob*) { return 3; }
// This class refuses the operation but counts the call first, so a test can tell a refusal by the
// class from a call that never arrived.
int planeMirror(ag_ob*, double*, double*)
{
    ++sCalls.mirror;
    return -1;
}
int planeScale(ag_ob*, double*, double) { return -1; }
int planeTransform(ag_ob*, double**)
{
    ++sCalls.transform;
    return -1;
}
// Only the origin moves; eu and ev are offsets from it and not points.
int planeTranslate(ag_ob* o, double* v)
{
    ag_V_ApB(as<agTestPlane>(o)->origin, v, as<agTestPlane>(o)->origin, 3);
    return planeBoxdel(o);
}
int planeClosePoint(ag_ob*, double*, double*) { return -1; }
// The low ends of u and v come first, then the two high ends.
int planeDomain(ag_ob*, double* bounds)
{
    bounds[0] = bounds[1] = 0.0;
    bounds[2] = bounds[3] = 1.0;
    return 0;
}
int planePointOn(ag_ob*, double*, double, double*) { return -1; }
// No tolerance here, unlike segmentTInDomain: both parameters must lie in [0, 1] exactly, borders
// included.
int planeTInDomain(ag_ob*, double u, double v) { return u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0 ? 1 : 0; }
// Each output is a combination of eu and ev read from a coefficient table, with the origin added
// to the point only. Returns 1 instead of 0 when u is exactly 0.5, the inner break.
int planeEval(double u, double v, ag_ob* o, int, int n, double** result)
{
    ++sCalls.eval;
    sCalls.lastEvalN = n;
    const agTestPlane* p = as<agTestPlane>(o);
    // Coefficients of eu and ev in P, Pu, Pv, Puu, Puv, Pvv.
    const double plain[6][2] = {{u, v}, {1, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}};
    // Derivatives of u v eu + v ev: Pu = v eu, Pv = u eu + ev, Puv = eu. At v = 0, Pu vanishes,
    // which makes that side degenerate. At u = v = 0.5 the point is origin + 0.25 eu + 0.5 ev.
    const double pinched[6][2] = {{u * v, v}, {v, 0}, {u, 1}, {0, 0}, {1, 0}, {0, 0}};
    const double(*coefficients)[2] = p->pinched ? pinched : plain;
    // Entries are packed by total order: n = 0 needs 1, n = 1 needs 3 and n = 2 needs 6, which is
    // as far as the tables go.
    const int outputs = (n + 1) * (n + 2) / 2;
    for (int k = 0; k < outputs && k < 6; ++k) {
        double* out = result[k];
        if (!out)
            continue;
        for (int i = 0; i < 3; ++i)
            out[i] = (k == 0 ? p->origin[i] : 0.0) + coefficients[k][0] * p->eu[i] + coefficients[k][1] * p->ev[i];
    }
    // At the inner u break the derivatives may jump (they do not: the test asks the generic code).
    return u == 0.5 ? 1 : 0;
}
int planeSpanCount(ag_ob*, int* countU, int* countV)
{
    *countU = 2;
    *countV = 1;
    return 0;
}
// Writes one more break than planeSpanCount reports spans, so the arrays need room for 3 and 2
// values.
int planeSpanVector(ag_ob*, double* breaksU, double* breaksV)
{
    breaksU[0] = 0.0;
    breaksU[1] = 0.5;
    breaksU[2] = 1.0;
    breaksV[0] = 0.0;
    breaksV[1] = 1.0;
    return 0;
}
// Direction 1 holds u at value and runs along ev; any other direction holds v and runs along eu.
// For value 0.25 and direction 1 the curve goes from origin + 0.25 eu to that point + ev. The
// caller owns the new segment, whose default domain [0, 1] matches the free parameter.
ag_ob* planeIsoCurve(ag_ob* o, double value, int direction)
{
    const agTestPlane* p = as<agTestPlane>(o);
    double start[3], end[3];
    ag_V_ApbB(p->origin, value, direction == 1 ? p->eu : p->ev, start, 3);
    ag_V_ApB(start, direction == 1 ? p->ev : p->eu, end, 3);
    return reinterpret_cast<ag_ob*>(agTestMakeSegment(3, start, end));
}

// ---- Nest

const char* const kNestCheck[] = {"0: 0 (number of valid AG_TEST_NEST ag_check() messages)"};
const char* const kNestCompare[] = {"0: 1 (number of valid AG_TEST_NEST ag_compare() messages)",
                                    "1: Nests hold different objects"};
const ag_message_tables kNestMessages = {kNestCheck, kNestCompare};

// An empty nest is valid; otherwise the verdict is that of the child's own class, reached through
// ag_check.
int nestCheck(ag_ob* o)
{
    ag_ob* child = as<agTestNest>(o)->child;
    return child && ag_check(child) != 0 ? 1 : 0;
}
int nestCheckPrint(ag_ob* o, int) { return nestCheck(o) ? 100 : 0; }
int nestCompare(ag_ob* a, ag_ob* b) { return ag_compare(as<agTestNest>(a)->child, as<agTestNest>(b)->child) ? 1 : 0; }
// The memory is not zeroed here, so a field added to agTestNest must be set by hand.
ag_ob* nestCreate()
{
    auto* n = static_cast<agTestNest*>(ag_al_mem(sizeof(agTestNest)));
    if (!n)
        return nullptr;
    n->type = AG_TEST_NEST_ID;
    n->child = nullptr;
    return reinterpret_cast<ag_ob*>(n);
}
int nestDelete(ag_ob** o)
{
    // Iterative: a deep chain must not recurse once per level.
    ag_ob* current = *o;
    // Frees one nest per pass. For a nest holding a nest holding a segment, the first pass frees
    // the outer record; the second deletes the segment, frees the inner record and ends the loop.
    while (current) {
        // The child has to be read before ag_dal frees the record that points to it.
        ag_ob* child = as<agTestNest>(current)->child;
        if (child && ag_id_object(child) != AG_TEST_NEST_ID) {
            (void)ag_delete(&child);
            child = nullptr;
        }
        ag_dal(current, sizeof(agTestNest));
        current = child;
    }
    *o = nullptr;
    return 0;
}
// Copies the child with ag_copy, so the two nests share nothing. If that fails, nestDelete frees
// the new nest and sets copy to null, which makes the final return report the failure.
ag_ob* nestCopy(ag_ob* o)
{
    ag_ob* copy = nestCreate();
    if (!copy)
        return nullptr;
    if (ag_ob* child = as<agTestNest>(o)->child) {
        as<agTestNest>(copy)->child = ag_copy(child);
        if (!as<agTestNest>(copy)->child)
            nestDelete(&copy);
    }
    return copy;
}
// level is a depth budget: each nest passes on one less, so level 1 stops here and level 3 reaches
// two objects further down.
int nestPrint(ag_ob* o, int level)
{
    ag_ob* child = as<agTestNest>(o)->child;
    return child && level > 1 ? ag_print(child, level - 1) : 0;
}
// Expects o fresh from nestCreate: for flag 0 it leaves child as it is, and for flag 1 it
// overwrites the pointer without deleting a previous child.
int nestRead(void* stream, ag_ob* o)
{
    std::int32_t flag = 0;
    if (ag_fread_ints(&flag, 1, stream) != 1 || (flag != 0 && flag != 1))
        return -1;
    if (flag == 0)
        return 0;
    as<agTestNest>(o)->child = ag_read(stream);
    return as<agTestNest>(o)->child ? 0 : -1;
}
int nestWrite(ag_ob* o, void* stream)
{
    ag_ob* child = as<agTestNest>(o)->child;
    const std::int32_t flag = child ? 1 : 0;
    if (ag_fwrite_ints(&flag, 1, stream) != 1)
        return -1;
    return child ? ag_write(child, stream) : 0;
}
int nestCount(ag_ob* o) { return as<agTestNest>(o)->child ? 1 : 0; }
ag_ob* nestIndex(ag_ob* o, int index) { return index == 0 ? as<agTestNest>(o)->child : nullptr; }
int nestSize(ag_ob* o) { return static_cast<int>(sizeof(agTestNest)) + ag_size(as<agTestNest>(o)->child); }

// Sets the defaults shared by the records, so it must run before a maker assigns its own
// callbacks: the plane later replaces display, the nest replaces count and index.
void fillOb(ag_class_record& r, int parent, const char* name, int size, const ag_message_tables* messages)
{
    r.parent = parent;
    r.name = name;
    r.size = size;
    r.messages = messages;
    r.next = r.prev = r.owner = &noObject;
    r.index = &noElement;
    r.count = &noCount;
    r.display = &countDisplay;
}

ag_class_record_pob1 makeSegmentRecord()
{
    ag_class_record_pob1 r{};
    fillOb(r, AG_POB1_ID, "AG_TEST_SEGMENT", sizeof(agTestSegment), &kSegmentMessages);
    r.check = &segmentCheck;
    r.check_print = &segmentCheckPrint;
    r.compare = &segmentCompare;
    r.copy = &segmentCopy;
    r.create = &segmentCreate;
    r.del = &segmentDelete;
    r.print = &segmentPrint;
    r.read = &segmentRead;
    r.write = &segmentWrite;
    r.size_of = &segmentSize;
    r.box = &segmentBox;
    r.boxdel = &segmentBoxdel;
    r.box_get = &segmentBoxGet;
    r.box_set = &segmentBoxSet;
    r.dim = &segmentDim;
    r.mirror = &segmentMirror;
    r.scale = &segmentScale;
    r.transform = &segmentTransform;
    r.translate = &segmentTranslate;
    r.close_point = &segmentClosePoint;
    r.domain = &segmentDomain;
    r.domain_dim = 1;
    r.point_on = &segmentPointOn;
    r.t_in_domain = &segmentTInDomain;
    r.eval = &segmentEval;
    r.span_count = &segmentSpanCount;
    r.span_vector = &segmentSpanVector;
    r.divide = &segmentDivide;
    return r;
}

ag_class_record_pob2 makePlaneRecord()
{
    ag_class_record_pob2 r{};
    fillOb(r, AG_POB2_ID, "AG_TEST_PLANE", sizeof(agTestPlane), &kPlaneMessages);
    r.check = &planeCheck;
    r.check_print = &planeCheckPrint;
    r.compare = &planeCompare;
    r.copy = &planeCopy;
    r.create = &planeCreate;
    r.del = &planeDelete;
    r.print = &planePrint;
    r.read = &planeRead;
    r.write = &planeWrite;
    r.size_of = &planeSize;
    // Replaces countDisplay with the kernel's display for two-parameter objects, so displaying a
    // plane does not itself raise the display counter.
    r.display = &ag_display_pob2;
    r.box = &planeBox;
    r.boxdel = &planeBoxdel;
    r.box_get = &planeBoxGet;
    r.box_set = &planeBoxSet;
    r.dim = &planeDim;
    r.mirror = &planeMirror;
    r.scale = &planeScale;
    r.transform = &planeTransform;
    r.translate = &planeTranslate;
    r.close_point = &planeClosePoint;
    r.domain = &planeDomain;
    r.domain_dim = 2;
    r.point_on = &planePointOn;
    r.t_in_domain = &planeTInDomain;
    r.eval = &planeEval;
    r.span_count = &planeSpanCount;
    r.span_vector = &planeSpanVector;
    r.iso_curve = &planeIsoCurve;
    return r;
}

ag_class_record makeNestRecord()
{
    ag_class_record r{};
    fillOb(r, AG_OB_ID, "AG_TEST_NEST", sizeof(agTestNest), &kNestMessages);
    r.check = &nestCheck;
    r.check_print = &nestCheckPrint;
    r.compare = &nestCompare;
    r.copy = &nestCopy;
    r.create = &nestCreate;
    r.del = &nestDelete;
    r.print = &nestPrint;
    r.read = &nestRead;
    r.write = &nestWrite;
    r.count = &nestCount;
    r.index = &nestIndex;
    r.size_of = &nestSize;
    return r;
}

} // namespace

agTestCalls& agTestCallCounts() { return sCalls; }

// The records are static because the class table keeps their addresses. ag_init comes before the
// table is fetched and filled, and every call rebuilds the records from the makers, undoing any
// callback a test swapped.
void agTestRegisterClasses()
{
    static ag_class_record_pob1 segment;
    static ag_class_record_pob2 plane;
    static ag_class_record nest;
    ag_init();
    segment = makeSegmentRecord();
    plane = makePlaneRecord();
    nest = makeNestRecord();
    ag_class_record** table = ag__class_table();
    table[AG_TEST_SEGMENT_ID] = &segment;
    table[AG_TEST_PLANE_ID] = &plane;
    table[AG_TEST_NEST_ID] = &nest;
}

// dim must be 1 to 4, the room in p0 and p1, and t0 must differ from t1 for the segment to be
// evaluated. The points are copied; the caller owns the result, or gets null when allocation
// fails.
agTestSegment* agTestMakeSegment(int dim, const double* p0, const double* p1, double t0, double t1)
{
    agTestSegment* s = newSegment();
    if (!s)
        return nullptr;
    s->dim = dim;
    s->t0 = t0;
    s->t1 = t1;
    ag_V_copy(p0, s->p0, dim);
    ag_V_copy(p1, s->p1, dim);
    return s;
}

// eu and ev are edge vectors from the origin, not corner points. For a pinched patch, set pinched
// on the result.
agTestPlane* agTestMakePlane(const double* origin, const double* eu, const double* ev)
{
    agTestPlane* p = newPlane();
    if (!p)
        return nullptr;
    ag_V_copy(origin, p->origin, 3);
    ag_V_copy(eu, p->eu, 3);
    ag_V_copy(ev, p->ev, 3);
    return p;
}
