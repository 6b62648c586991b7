// Generic object operations: the dispatchers and the operations that combine class methods.

#include "agGeneric.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"
#include "Projection/agTedge.h"

#include <cmath>

namespace {

// Carries out operations on an untyped object by finding its class record and calling the matching
// entry. OB-level calls need only a record, while the others go through levelOf, which also
// requires descent from the level's abstract class before the record is cast to the larger type.
// On top of the plain dispatchers sit combined operations: rotation, unit tangent and curvature,
// trimming, smoothness tests, surface normals and display, all built from the same class methods.
// Most failures come back as -1 or null. The rotation matrix and the display density are static
// state shared by all callers.
const ag_class_record* recordOf(const ag_ob* object)
{
    const int id = ag_id_object(object);
    return id != 0 ? ag_get_class_record(id) : nullptr;
}

// The record of the object's class when it descends from the given abstract class.
template <class Record>
const Record* levelOf(const ag_ob* object, int level)
{
    if (!object)
        return nullptr;
    const int id = ag_id_object(object);
    const ag_class_record* record = ag_get_class_record(id);
    // Both tests are needed: ag_child answers 1 for an id equal to the level even when that entry
    // is empty, and without the descent test the cast below could read entries the record does not
    // have.
    if (!record || !ag_child(id, level))
        return nullptr;
    return static_cast<const Record*>(record);
}
const ag_class_record_gob* gobOf(const ag_ob* o) { return levelOf<ag_class_record_gob>(o, AG_GOB_ID); }
const ag_class_record_pob* pobOf(const ag_ob* o) { return levelOf<ag_class_record_pob>(o, AG_POB_ID); }
const ag_class_record_pob1* pob1Of(const ag_ob* o) { return levelOf<ag_class_record_pob1>(o, AG_POB1_ID); }
const ag_class_record_pob2* pob2Of(const ag_ob* o) { return levelOf<ag_class_record_pob2>(o, AG_POB2_ID); }

// Pi divided by 180; an angle of 90 becomes about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Holds the matrices up to n = 4, whose 5 by 5 entries fill the 25 numbers exactly. Larger ones
// use the allocated block below.
double sRotateStorage[25];
double* sRotateRows[5];
double* sRotateBlock = nullptr;
double** sRotateBlockRows = nullptr;
// Edge length of the block, not its element count: the block holds the square of this many numbers
// and the row table this many pointers.
int sRotateBlockSize = 0;

void freeRotateBlock()
{
    if (sRotateBlock)
        ag_dal_dbl(&sRotateBlock, sRotateBlockSize * sRotateBlockSize);
    if (sRotateBlockRows)
        ag_dal(sRotateBlockRows, sizeof(double*) * static_cast<std::size_t>(sRotateBlockSize));
    sRotateBlockSize = 0;
}

// Extra lines shown inside each span. At 0 only the inner breaks are shown.
int sDisplayDensity = 0;

} // namespace

// ---- OB level

int ag_check(ag_ob* object)
{
    if (!object)
        return -1;
    const int id = ag_id_object(object);
    if (id == 0)
        return -2;
    // An id with an empty table entry already fails here, as ag_name gives null and ag_id turns
    // that into 0. The test also catches a class whose name leads to a different, lower id.
    if (ag_id(ag_name(id)) != id)
        return -3;
    const ag_class_record* record = ag_get_class_record(id);
    if (!record || !record->check)
        return -4;
    return record->check(object);
}

int ag_compare(ag_ob* a, ag_ob* b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return -2;
    const ag_class_record* record = recordOf(a);
    if (!record)
        return -3;
    if (ag_id_object(a) != ag_id_object(b))
        return -4;
    const int r = record->compare(a, b);
    // Lifts a class's compare result into the range that ag_message reads as compare messages: 3
    // becomes 503. Zero and negative results pass unchanged, so -1 to -4 from the tests above can
    // also come from the class.
    return r <= 0 ? r : r + 500;
}

ag_ob* ag_copy(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->copy(object) : nullptr;
}

ag_ob* ag_create(int id)
{
    const ag_class_record* record = id != 0 ? ag_get_class_record(id) : nullptr;
    return record ? record->create() : nullptr;
}

// The class's own answer is dropped and the pointer is set to null once del has been called. Null
// input and an unknown class both give 0, and in the second case the pointer is left as it was.
int ag_delete(ag_ob** object)
{
    if (!object || !*object)
        return 0;
    const ag_class_record* record = recordOf(*object);
    if (!record)
        return 0;
    (void)record->del(object);
    *object = nullptr;
    return 0;
}

ag_ob* ag_next(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->next(object) : nullptr;
}
ag_ob* ag_prev(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->prev(object) : nullptr;
}
ag_ob* ag_owner(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->owner(object) : nullptr;
}
ag_ob* ag_index(ag_ob* object, int index)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->index(object, index) : nullptr;
}
int ag_count(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->count(object) : 0;
}
int ag_size(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->size_of(object) : 0;
}
int ag_display(ag_ob* object)
{
    const ag_class_record* record = recordOf(object);
    return record ? record->display(object) : 0;
}

// ---- GOB level

ag_mmbox* ag_box(ag_ob* object)
{
    const ag_class_record_gob* record = gobOf(object);
    return record ? record->box(object) : nullptr;
}
// From the GOB level on, int methods answer -1 for an object of the wrong level, whereas ag_count,
// ag_size and ag_display answer 0 when there is no record.
int ag_boxdel(ag_ob* object)
{
    const ag_class_record_gob* record = gobOf(object);
    return record ? record->boxdel(object) : -1;
}
int ag_box_get(ag_ob* object, double* min, double* max)
{
    const ag_class_record_gob* record = gobOf(object);
    return record ? record->box_get(object, min, max) : -1;
}
int ag_box_set(ag_ob* object, double* min, double* max)
{
    const ag_class_record_gob* record = gobOf(object);
    return record ? record->box_set(object, min, max) : -1;
}
int ag_dim(ag_ob* object)
{
    const ag_class_record_gob* record = gobOf(object);
    return record ? record->dim(object) : -1;
}
int ag_mirror(ag_ob* object, double* point, double* normal)
{
    const ag_class_record_gob* record = gobOf(object);
    // Needs at least two dimensions, while scaling and translating accept one. The dimension is
    // asked last, once the record is known to exist.
    if (!record || !point || !normal || record->dim(object) <= 1)
        return -1;
    return record->mirror(object, point, normal);
}
int ag_scale(ag_ob* object, double* centre, double factor)
{
    const ag_class_record_gob* record = gobOf(object);
    if (!record || !centre || record->dim(object) <= 0)
        return -1;
    return record->scale(object, centre, factor);
}
int ag_translate(ag_ob* object, double* vector)
{
    const ag_class_record_gob* record = gobOf(object);
    if (!record || !vector || record->dim(object) <= 0)
        return -1;
    return record->translate(object, vector);
}
int ag_transform(ag_ob* object, double** matrix)
{
    const ag_class_record_gob* record = gobOf(object);
    if (!record || !matrix)
        return -1;
    const int dim = record->dim(object);
    if (dim <= 0)
        return -1;
    // The matrix is homogeneous, so an object of dimension 3 needs 4 rows. Only the row pointers
    // are tested; each row must hold dim+1 numbers.
    for (int i = 0; i <= dim; ++i)
        if (!matrix[i])
            return -1;
    return record->transform(object, matrix);
}

// Gives rows for an (n+1) by (n+1) matrix that belongs to this function, so callers must not free
// it. The next call may reuse or release the storage, and the contents are not reset, so every
// entry has to be written before use.
double** ag_rotate_mat(int n)
{
    if (n <= 4) {
        freeRotateBlock();
        // A negative n still yields one row instead of an empty or negative size.
        const int size = n + 1 > 0 ? n + 1 : 1;
        for (int i = 0; i < size; ++i)
            sRotateRows[i] = sRotateStorage + i * size;
        return sRotateRows;
    }
    const int size = n + 1;
    if (sRotateBlockSize == size)
        return sRotateBlockRows;
    freeRotateBlock();
    sRotateBlock = ag_al_dbl(size * size);
    sRotateBlockRows = static_cast<double**>(ag_al_mem(sizeof(double*) * static_cast<std::size_t>(size)));
    // Set before the test below because freeRotateBlock works out the amounts to release from it,
    // also when only one of the two allocations succeeded.
    sRotateBlockSize = size;
    if (!sRotateBlock || !sRotateBlockRows) {
        freeRotateBlock();
        return nullptr;
    }
    for (int i = 0; i < size; ++i)
        sRotateBlockRows[i] = sRotateBlock + i * size;
    return sRotateBlockRows;
}

int ag_rotate(ag_ob* object, double* point, double* axis, double angle)
{
    // Comes before the argument tests, so a zero angle answers 0 even for a null object or one
    // that cannot be rotated.
    if (angle == 0.0)
        return 0;
    const ag_class_record_gob* record = gobOf(object);
    if (!record || !point || !axis)
        return -1;
    const int dim = record->dim(object);
    if (dim != 2 && dim != 3)
        return -1;
    const double radians = angle * kDegreesToRadians;
    if (dim == 3) {
        double** m = ag_rotate_mat(3);
        ag_H_rot_pt(point, axis, radians, m);
        return record->transform(object, m);
    }
    // A plane object turns in its plane: about z only, with the translation kept.
    if (axis[0] != 0.0 || axis[1] != 0.0 || axis[2] == 0.0)
        return -1;
    // The rotation is first built as a 4 by 4 matrix in local storage, because ag_H_rot_pt works
    // in space, and is then reduced to the 3 by 3 form a plane object takes.
    double storage[16];
    double* rows[4] = {storage, storage + 4, storage + 8, storage + 12};
    const double point3[3] = {point[0], point[1], 0.0};
    ag_H_rot_pt(point3, axis, radians, rows);
    double** m = ag_rotate_mat(2);
    // Leaves out the z row and z column, so the translation moves from column 3 to column 2: a row
    // {a, b, 0, t} becomes {a, b, t}.
    for (int i = 0; i < 2; ++i) {
        m[i][0] = rows[i][0];
        m[i][1] = rows[i][1];
        m[i][2] = rows[i][3];
    }
    m[2][0] = m[2][1] = 0.0;
    m[2][2] = 1.0;
    return record->transform(object, m);
}

// ---- POB level

int ag_close_point(ag_ob* object, double* point, double* parameter)
{
    const ag_class_record_pob* record = pobOf(object);
    if (!record || !point || !parameter)
        return -1;
    return record->close_point(object, point, parameter);
}
int ag_domain(ag_ob* object, double* bounds)
{
    const ag_class_record_pob* record = pobOf(object);
    if (!record || !bounds)
        return -1;
    return record->domain(object, bounds);
}
int ag_domain_dim(ag_ob* object)
{
    const ag_class_record_pob* record = pobOf(object);
    return record ? record->domain_dim : -1;
}
int ag_point_on(ag_ob* object, double* point, double tol, double* parameter)
{
    const ag_class_record_pob* record = pobOf(object);
    if (!record || !point || !parameter)
        return -1;
    return record->point_on(object, point, tol, parameter);
}

// ---- One-parameter objects

int ag_eval1_n(double t, ag_ob* object, int side, int n, double** result)
{
    if (n < 0 || !result || !object)
        return -1;
    const ag_class_record_pob1* record = pob1Of(object);
    if (!record)
        return -1;
    // Lowers the order to the highest one that has an output: with n = 2 and no second-derivative
    // vector the class is asked for order 1. Null entries below that order are passed on, so the
    // class's eval must accept them.
    for (int k = n; k >= 1; --k)
        if (result[k])
            return record->eval(t, object, side, k, result);
    // With no output at all the answer is 0 and nothing is evaluated.
    return result[0] ? record->eval(t, object, side, 0, result) : 0;
}

namespace {

int evalUpTo(double t, ag_ob* object, int side, double* p, double* d1, double* d2)
{
    const ag_class_record_pob1* record = pob1Of(object);
    if (!record)
        return -1;
    double* result[3] = {p, d1, d2};
    // The last output given decides the order, so asking for d2 alone still evaluates to order 2
    // with p and d1 null. With no outputs the order is -1 and the call answers 0.
    const int n = d2 ? 2 : (d1 ? 1 : (p ? 0 : -1));
    return n < 0 ? 0 : record->eval(t, object, side, n, result);
}

} // namespace

int ag_eval1_0(double t, ag_ob* object, double* p) { return evalUpTo(t, object, 1, p, nullptr, nullptr); }
int ag_eval1_1(double t, ag_ob* object, double* p, double* d1) { return evalUpTo(t, object, 1, p, d1, nullptr); }
int ag_eval1_2(double t, ag_ob* object, double* p, double* d1, double* d2)
{
    return evalUpTo(t, object, 1, p, d1, d2);
}
// Side -1 evaluates from the left, which matters only at a break where the two neighbouring spans
// differ.
int ag_evalb1_0(double t, ag_ob* object, double* p) { return evalUpTo(t, object, -1, p, nullptr, nullptr); }
int ag_evalb1_1(double t, ag_ob* object, double* p, double* d1) { return evalUpTo(t, object, -1, p, d1, nullptr); }

namespace {

// The real coordinates of a control point into p.
void controlPoint(const ag_spline* bs, const ag_cnode* node, double* p)
{
    // The weight follows the coordinates when rat is negative: {2, 4, 2} in two dimensions gives
    // the point {1, 2}. A zero weight cannot be divided by, so the coordinates are copied as they
    // are.
    if (bs->rat < 0 && node->Pw[bs->dim] != 0.0)
        ag_V_aA(1.0 / node->Pw[bs->dim], node->Pw, p, bs->dim);
    else
        ag_V_copy(node->Pw, p, bs->dim);
}

// The direction of the control polygon at a clamped end of the spline where the derivative
// vanishes: from the end point to the first control point that differs from it (at the start),
// or from the last differing one to the end point (at the end). 1 with the direction in d, 0 when
// t is at no end or no point differs, -1 when the end is not clamped or the chain is damaged.
int endPolygonDirection(double t, const ag_spline* bs, double* d)
{
    const int dim = bs->dim;
    if (!bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t || !bs->node0->Pw)
        return -1;
    agWorkVector<6> end(dim), other(dim);
    if (!end.data() || !other.data())
        return -1;
    // Upper limit for the walks below, so they stop after this many control points even if the
    // chain goes on.
    const int points = bs->m + bs->n;
    // Being close to the end knot is not enough: the spline's current node must also stand on the
    // first span.
    if (bs->node == bs->node0 && std::fabs(t - *bs->node0->t) <= AG_tol_knot) {
        const ag_cnode* leftmost = bs->node0;
        while (leftmost->prev)
            leftmost = leftmost->prev;
        // Clamped means that the outermost knot of the chain equals the end knot exactly, with no
        // tolerance. Otherwise the curve need not start at its first control point and the polygon
        // says nothing about the tangent.
        if (!leftmost->t || *leftmost->t != *bs->node0->t)
            return -1;
        controlPoint(bs, bs->node0, end.data());
        const ag_cnode* p = bs->node0->next;
        for (int i = 1; i < points && p && p->Pw; ++i, p = p->next) {
            controlPoint(bs, p, other.data());
            // Control points that coincide with the end are what makes the derivative vanish, so
            // they are skipped until one differs.
            if (!ag_q_V_equal(end.data(), other.data(), dim)) {
                ag_V_AmB(other.data(), end.data(), d, dim);
                return 1;
            }
        }
        return 0;
    }
    // The last span begins at the node before noden, so that is where the current node must stand.
    if (bs->noden->prev && bs->node == bs->noden->prev && std::fabs(t - *bs->noden->t) <= AG_tol_knot) {
        const ag_cnode* rightmost = bs->noden;
        while (rightmost->next)
            rightmost = rightmost->next;
        if (!rightmost->t || *rightmost->t != *bs->noden->t || !rightmost->Pw)
            return -1;
        controlPoint(bs, rightmost, end.data());
        const ag_cnode* p = rightmost->prev;
        for (int i = 1; i < points && p && p->Pw; ++i, p = p->prev) {
            controlPoint(bs, p, other.data());
            if (!ag_q_V_equal(end.data(), other.data(), dim)) {
                // The operands are swapped compared with the start, so that the direction follows
                // growing t at both ends.
                ag_V_AmB(end.data(), other.data(), d, dim);
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

// The unit tangent where the first derivative vanishes, for splines and curves (through their
// current spline): at a clamped end the direction of the control polygon, elsewhere (or when the
// polygon gives none) the direction of the second derivative from the right. A tedge takes its
// edge's (own or twin's), at -t and turned round when the edge runs against it; every other class
// has none (-1).
int degenerateTangent(double t, ag_ob* object, int side, double* tangent)
{
    if (ag_id_object(object) == AG_TEDGE_ID) {
        const auto* te = reinterpret_cast<const AG_TEDGE*>(object);
        ag_curve* edge = ag_edge_of_te(te);
        if (!edge)
            return -1;
        if (te->revedge == 0)
            return degenerateTangent(t, reinterpret_cast<ag_ob*>(edge), side, tangent);
        // The edge's parameter runs the other way, so both the sign of t and the side flip: 0.3
        // from the right becomes -0.3 from the left. The resulting tangent is then negated to
        // point along the tedge.
        if (degenerateTangent(-t, reinterpret_cast<ag_ob*>(edge), side >= 0 ? -1 : 1, tangent) != 0)
            return -1;
        ag_V_neg(tangent, tangent, edge->dim);
        return 0;
    }
    // The curve's current spline may be null, which the test below catches.
    if (ag_id_object(object) == AG_CURVE_ID)
        object = reinterpret_cast<ag_ob*>(reinterpret_cast<ag_curve*>(object)->bs);
    if (!object || ag_id_object(object) != AG_SPLINE_ID)
        return -1;
    const auto* bs = reinterpret_cast<const ag_spline*>(object);
    const int dim = bs->dim;
    if (dim < 1)
        return -1;
    const int polygon = endPolygonDirection(t, bs, tangent);
    // A damaged chain or an unclamped end is a failure and does not fall back to the second
    // derivative; only a 0, or a direction that cannot be normalised, does.
    if (polygon < 0)
        return -1;
    if (polygon == 1 && ag_V_norm(tangent, dim))
        return 0;
    agWorkVector<6> p(dim), d1(dim);
    if (!p.data() || !d1.data())
        return -1;
    // The second derivative is written straight into the caller's tangent and normalised there,
    // replacing anything the polygon step left.
    double* result[3] = {p.data(), d1.data(), tangent};
    if (ag_eval1_n(t, object, 1, 2, result) < 0)
        return -1;
    return ag_V_norm(tangent, dim) ? 0 : -1;
}

} // namespace

int ag_eval1_0tk(double t, ag_ob* object, int side, double* p, double* tangent, double* curvature)
{
    const ag_class_record_pob1* record = pob1Of(object);
    if (!record)
        return -1;
    // Without tangent or curvature this is a plain point evaluation, and with no output at all it
    // answers 0 once the class is known to be right.
    if (!tangent && !curvature) {
        if (!p)
            return 0;
        double* result[1] = {p};
        return record->eval(t, object, side, 0, result);
    }
    const int n = curvature ? 2 : 1;
    const int dim = record->dim(object);
    if (dim <= 0)
        return -1;
    // Zeroed before evaluating, so a failure in the evaluation leaves zeros instead of old values.
    if (tangent)
        ag_V_zero(tangent, dim);
    if (curvature)
        ag_V_zero(curvature, dim);
    agWorkVector<6> d1(dim);
    agWorkVector<6> d2(dim);
    if (!d1.data() || !d2.data())
        return -1;
    double* result[3] = {p, d1.data(), n == 2 ? d2.data() : nullptr};
    const int status = record->eval(t, object, side, n, result);
    if (status < 0)
        return -1;

    // Estimates how long a normal first derivative is, as object size per unit of parameter: a box
    // diagonal of 10 over a domain of length 2 gives 5. Scaling the machine tolerance by it keeps
    // the test for a vanishing derivative independent of units. Without a box the size counts as
    // 1, and without a usable domain it is not divided.
    double size = 1.0;
    if (const ag_mmbox* box = record->box(object); box && box->min && box->max)
        size = ag_v_dist(box->min, box->max, dim);
    double scale = size;
    double bounds[2];
    if (ag_domain(object, bounds) >= 0 && bounds[1] != bounds[0])
        scale = size / std::fabs(bounds[1] - bounds[0]);
    const double eps = scale * AG_tol_mach;

    const int tk = ag_tk_2der(d1.data(), n == 2 ? d2.data() : nullptr, eps, dim, tangent, curvature);
    if (tk == 0)
        return status;
    // Only the tangent can be recovered from a vanishing derivative. If curvature was asked for as
    // well it stays zero, and if it was asked for alone the call fails.
    if (tk == 1 && tangent)
        return degenerateTangent(t, object, side, tangent) == 0 ? status : -1;
    return -1;
}

int ag_eval1_t(double t, ag_ob* object, double* tangent)
{
    return ag_eval1_0tk(t, object, 1, nullptr, tangent, nullptr);
}
int ag_eval1_k(double t, ag_ob* object, double* curvature)
{
    return ag_eval1_0tk(t, object, 1, nullptr, nullptr, curvature);
}
int ag_evalb1_t(double t, ag_ob* object, double* tangent)
{
    return ag_eval1_0tk(t, object, -1, nullptr, tangent, nullptr);
}
int ag_evalb1_k(double t, ag_ob* object, double* curvature)
{
    return ag_eval1_0tk(t, object, -1, nullptr, nullptr, curvature);
}

// Splits d2 into a part along the unit tangent t and the rest, and divides the rest by the squared
// length of d1. With d1 = {2, 0} and d2 = {3, 4}, t is {1, 0}, the part along it is 3, and the
// curvature is {0, 4} / 4 = {0, 1}. Answers 0 on success, 1 when d1 is too short, -1 on bad
// arguments.
int ag_tk_2der(const double* d1, const double* d2, double eps, int n, double* tangent, double* curvature)
{
    if (!d1 || n < 1 || eps < 0.0 || (curvature && !d2))
        return -1;
    const double length2 = ag_v_len2(d1, n);
    // Comparing squares avoids a root, and using "less or equal" catches a zero vector even when
    // eps is 0, so the divisions below never see a zero length.
    if (length2 <= eps * eps) {
        if (tangent)
            ag_V_zero(tangent, n);
        if (curvature)
            ag_V_zero(curvature, n);
        return 1;
    }
    // Curvature needs the unit tangent even when the caller does not want it, so a work vector
    // stands in for it.
    agWorkVector<11> work(tangent ? 0 : n);
    double* t = tangent ? tangent : work.data();
    if (!t)
        return -1;
    const double length = std::sqrt(length2);
    for (int i = 0; i < n; ++i)
        t[i] = d1[i] / length;
    if (curvature) {
        const double along = ag_v_dot(d2, t, n);
        for (int i = 0; i < n; ++i)
            curvature[i] = (d2[i] - along * t[i]) / length2;
        // A curvature with a share along the tangent is rounding noise, not curvature.
        if (ag_v_dot(d1, curvature, n) / length > AG_tol_machsqrt * ag_v_len(curvature, n))
            ag_V_zero(curvature, n);
    }
    return 0;
}

int ag_span_count(ag_ob* object)
{
    const ag_class_record_pob1* record = pob1Of(object);
    return record ? record->span_count(object) : -1;
}
int ag_span_vector(ag_ob* object, double* breaks)
{
    const ag_class_record_pob1* record = pob1Of(object);
    if (!record || !breaks)
        return -1;
    return record->span_vector(object, breaks);
}

namespace {

// The domain [t0, t1] of a one-parameter object and the knot tolerance scaled to its length.
struct Domain1 {
    double t0, t1, tol;
};
bool domainOf(const ag_class_record_pob1* record, ag_ob* object, Domain1& domain)
{
    double bounds[2];
    if (record->domain(object, bounds) < 0)
        return false;
    // The tolerance grows with the domain: a length of 10 gives ten times AG_tol_knot. The fabs
    // keeps it from going negative if the bounds are reversed.
    domain = {bounds[0], bounds[1], std::fabs(bounds[1] - bounds[0]) * AG_tol_knot};
    return true;
}

} // namespace

// A cut at or before the start gives null. At or beyond the end the object itself comes back
// uncut, so a caller has to compare the result with its input before deleting either. In between,
// the class returns the part before t and the object keeps the part after it, as ag_trim1 relies
// on.
ag_ob* ag_divide1(ag_ob* object, double t)
{
    const ag_class_record_pob1* record = pob1Of(object);
    Domain1 d;
    if (!record || !domainOf(record, object, d) || t <= d.t0 + d.tol)
        return nullptr;
    if (t >= d.t1 - d.tol)
        return object;
    return record->divide(object, t);
}

// Cuts a copy, so the input stays whole. For a domain [0, 10] with a = 2 and b = 5, the first cut
// splits off [0, 2], which is deleted, and leaves [2, 10]; the second returns [2, 5], and the
// remaining [5, 10] is deleted. Ends outside the domain are not cut, and an empty or reversed
// range gives null. The caller owns the result.
ag_ob* ag_trim1(ag_ob* object, double a, double b)
{
    const ag_class_record_pob1* record = pob1Of(object);
    Domain1 whole;
    if (!record || !domainOf(record, object, whole) || whole.tol >= b - a)
        return nullptr;
    ag_ob* piece = ag_copy(object);
    if (!piece)
        return nullptr;
    Domain1 d;
    if (whole.t0 + whole.tol < a && a < whole.t1 - whole.tol && domainOf(record, piece, d) && a > d.t0 + d.tol &&
        a < d.t1 - d.tol) {
        ag_ob* before = record->divide(piece, a);
        // Guards against deleting the piece itself, in case the class hands the same object back.
        if (before != piece)
            (void)ag_delete(&before);
    }
    if (whole.t0 + whole.tol < b && b < whole.t1 - whole.tol) {
        // The domain is read again because the first cut has moved the start of the piece.
        if (!domainOf(record, piece, d) || b <= d.t0 + d.tol) {
            (void)ag_delete(&piece);
            return nullptr;
        }
        if (b < d.t1 - d.tol) {
            ag_ob* before = record->divide(piece, b);
            if (!before) {
                (void)ag_delete(&piece);
                return nullptr;
            }
            // The wanted part is now the returned one, so the rest is deleted and the two change
            // places.
            if (before != piece) {
                (void)ag_delete(&piece);
                piece = before;
            }
        }
    }
    return piece;
}

namespace {

// Compares the unit tangents from the right and from the left by their dot product, the cosine of
// the angle between them. A failed evaluation counts as a kink.
bool tangentsMeet(ag_ob* object, double t, int dim, double limit)
{
    agWorkVector<16> right(dim);
    agWorkVector<16> left(dim);
    if (!right.data() || !left.data())
        return false;
    if (ag_eval1_t(t, object, right.data()) < 0 || ag_evalb1_t(t, object, left.data()) < 0)
        return false;
    return ag_v_dot(right.data(), left.data(), dim) >= limit;
}

// The examined parameters of one direction: the inner breaks, or the middle of a single span.
int examinedParameters(const double* breaks, int spans, double* out)
{
    // Breaks {0, 1} give the single parameter 0.5, while three spans give the two inner breaks.
    // The output therefore needs room for as many values as there are spans, and there must be at
    // least one span.
    if (spans == 1) {
        out[0] = (breaks[0] + breaks[1]) * 0.5;
        return 1;
    }
    for (int i = 1; i < spans; ++i)
        out[i - 1] = breaks[i];
    return spans - 1;
}

} // namespace

int ag_q_G1(ag_ob* object)
{
    const int dim = ag_dim(object);
    if (dim <= 0)
        return 0;
    const double limit = AG_tol_parall;
    if (pob1Of(object)) {
        const int spans = ag_span_count(object);
        // A single span has no inner break where a kink could sit, so it passes without
        // evaluation, while an empty or failing count does not.
        if (spans <= 1)
            return spans == 1 ? 1 : 0;
        agWorkVector<128> breaks(spans + 1);
        if (!breaks.data() || ag_span_vector(object, breaks.data()) < 0)
            return 0;
        for (int i = 1; i < spans; ++i)
            if (!tangentsMeet(object, breaks.data()[i], dim, limit))
                return 0;
        return 1;
    }
    // Surfaces are compared by their normals, which exist only in three dimensions; any other
    // dimension falls through to 0.
    if (pob2Of(object) && dim == 3) {
        int spansU = 0, spansV = 0;
        if (ag_span2_count(object, &spansU, &spansV) < 0 || spansU <= 0 || spansV <= 0)
            return 0;
        if (spansU == 1 && spansV == 1)
            return 1;
        agWorkVector<128> breaksU(spansU + 1);
        agWorkVector<128> breaksV(spansV + 1);
        agWorkVector<128> us(spansU);
        agWorkVector<128> vs(spansV);
        if (!breaksU.data() || !breaksV.data() || !us.data() || !vs.data() ||
            ag_span2_vector(object, breaksU.data(), breaksV.data()) < 0)
            return 0;
        const int countU = examinedParameters(breaksU.data(), spansU, us.data());
        const int countV = examinedParameters(breaksV.data(), spansV, vs.data());
        // Visits every crossing of the examined parameters. If one direction has a single span,
        // the breaks of the other are tested only at its middle.
        for (int i = 0; i < countU; ++i) {
            for (int j = 0; j < countV; ++j) {
                double normals[4][3];
                // Each quadrant takes its derivatives from a different neighbouring patch. All
                // four normals must agree with the first, and one that cannot be computed makes
                // the whole answer 0.
                for (int q = 0; q < 4; ++q)
                    if (ag_eval2_normal(us.data()[i], vs.data()[j], object, q + 1, normals[q]) < 0)
                        return 0;
                for (int q = 1; q < 4; ++q)
                    if (ag_v_dot(normals[0], normals[q], 3) < limit)
                        return 0;
            }
        }
        return 1;
    }
    return 0;
}

int ag_q_G1_at_t(ag_ob* object, double t, double tol)
{
    const int dim = ag_dim(object);
    if (dim <= 0)
        return 0;
    agWorkVector<16> right(dim);
    agWorkVector<16> left(dim);
    if (!right.data() || !left.data())
        return 0;
    const int status = ag_eval1_t(t, object, right.data());
    if (status < 0)
        return 0;
    if (status == 0)
        return 1;
    if (ag_evalb1_t(t, object, left.data()) < 0)
        return 0;
    // The tolerance is a lower limit for a cosine, not an angle: 0.5 would accept a turn of up to
    // 60 degrees, and values near 1 demand nearly equal directions.
    return ag_v_dot(right.data(), left.data(), dim) >= tol ? 1 : 0;
}

// ---- Two-parameter objects

int ag_eval2_n(double u, double v, ag_ob* object, int quadrant, int n, double** result)
{
    if (n < 0 || !result || !object)
        return -1;
    const ag_class_record_pob2* record = pob2Of(object);
    if (!record)
        return -1;
    // Unlike the one-parameter version, the order is not lowered when outputs are null; the array
    // goes to the class as given and must hold all entries of that order.
    return record->eval(u, v, object, quadrant, n, result);
}

int ag_eval2_0(double u, double v, ag_ob* object, double* p)
{
    double* result[1] = {p};
    return ag_eval2_n(u, v, object, 1, 0, result);
}
int ag_eval2_1(double u, double v, ag_ob* object, double* p, double* pu, double* pv)
{
    double* result[3] = {p, pu, pv};
    return ag_eval2_n(u, v, object, 1, 1, result);
}
int ag_eval2_2(double u, double v, ag_ob* object, double* p, double* pu, double* pv, double* puu, double* puv,
               double* pvv)
{
    double* result[6] = {p, pu, pv, puu, puv, pvv};
    return ag_eval2_n(u, v, object, 1, 2, result);
}

int ag_eval2_1normal(double u, double v, ag_ob* object, int quadrant, double* p, double* pu, double* pv,
                     double* normal)
{
    if (!normal || !pob2Of(object))
        return -1;
    // An unknown quadrant is treated as 1, the side of growing u and v.
    if (quadrant < 1 || quadrant > 4)
        quadrant = 1;
    const int dim = ag_dim(object);
    if (dim <= 0)
        return -1;
    // The cross products read three coordinates: work vectors are never shorter.
    const int size = dim > 3 ? dim : 3;
    agWorkVector<16> point(size), du(size), dv(size), duu(size), duv(size), dvv(size);
    if (!point.data() || !du.data() || !dv.data() || !duu.data() || !duv.data() || !dvv.data())
        return -1;
    // The derivatives go into work vectors first because the cross product needs them even when
    // the caller passes no pu or pv.
    double* first[3] = {p ? p : point.data(), du.data(), dv.data()};
    int result = ag_eval2_n(u, v, object, quadrant, 1, first);
    if (result < 0)
        return result;
    if (pu)
        ag_V_copy(du.data(), pu, dim);
    if (pv)
        ag_V_copy(dv.data(), pv, dim);
    const int status = ag_V_AxB_ok(du.data(), dv.data(), normal);
    // Either sign of trouble leads to the limit: the class says the point is singular, or the
    // cross product itself did not succeed.
    if (ag_q_ob_singular_pt(object, u, v, nullptr) || status != 0) {
        // At a singular point the normal is the limit along the direction of approach.
        double* second[6] = {point.data(), du.data(), dv.data(), duu.data(), duv.data(), dvv.data()};
        // The point goes into the work vector this time, so the caller's p keeps the value from
        // the first evaluation.
        if (ag_eval2_n(u, v, object, quadrant, 2, second) < 0)
            return -1;
        double bounds[4];
        if (ag_domain(object, bounds) < 0)
            return -1;
        double su, sv;
        // The approach must come from inside the domain, so at a border the sign points inwards
        // whatever the quadrant. Elsewhere quadrants 1 and 4 approach from larger u, and 1 and 2
        // from larger v. The bounds are ordered u low, v low, u high, v high.
        if (std::fabs(u - bounds[0]) <= AG_tol_knot)
            su = 1.0;
        else if (std::fabs(u - bounds[2]) <= AG_tol_knot)
            su = -1.0;
        else
            su = (quadrant == 1 || quadrant == 4) ? 1.0 : -1.0;
        if (std::fabs(v - bounds[1]) <= AG_tol_knot)
            sv = 1.0;
        else if (std::fabs(v - bounds[3]) <= AG_tol_knot)
            sv = -1.0;
        else
            sv = (quadrant == 1 || quadrant == 2) ? 1.0 : -1.0;
        double a[3], b[3], left[3], right[3];
        // Moving a small step h along (su, sv) changes du by h·a and dv by h·b. The cross product
        // then gains h·(a × dv + du × b), and where du × dv vanishes this term alone gives the
        // direction of the normal.
        ag_V_aApbB(su, duu.data(), sv, duv.data(), a, 3);
        ag_V_aApbB(su, duv.data(), sv, dvv.data(), b, 3);
        ag_V_AxB(a, dv.data(), left);
        ag_V_AxB(du.data(), b, right);
        ag_V_ApB(left, right, normal, 3);
        // Replaces the status of the evaluation, so the caller sees 1 when the normal is a limit.
        result = 1;
    }
    // If the limit vanishes as well there is no normal to give, and the call fails.
    if (!ag_V_norm(normal, 3))
        return -1;
    return result;
}

int ag_eval2_0normal(double u, double v, ag_ob* object, int quadrant, double* p, double* normal)
{
    return ag_eval2_1normal(u, v, object, quadrant, p, nullptr, nullptr, normal);
}
int ag_eval2_normal(double u, double v, ag_ob* object, int quadrant, double* normal)
{
    return ag_eval2_1normal(u, v, object, quadrant, nullptr, nullptr, nullptr, normal);
}

int ag_span2_count(ag_ob* object, int* count_u, int* count_v)
{
    const ag_class_record_pob2* record = pob2Of(object);
    if (!record || !count_u || !count_v)
        return -1;
    return record->span_count(object, count_u, count_v);
}
int ag_span2_vector(ag_ob* object, double* breaks_u, double* breaks_v)
{
    const ag_class_record_pob2* record = pob2Of(object);
    if (!record || !breaks_u || !breaks_v)
        return -1;
    return record->span_vector(object, breaks_u, breaks_v);
}

ag_ob* ag_onetwo(ag_ob* object, double value, int direction)
{
    if (direction != 1 && direction != 2)
        return nullptr;
    const ag_class_record_pob2* record = pob2Of(object);
    if (!record)
        return nullptr;
    double bounds[4];
    if (record->domain(object, bounds) < 0)
        return nullptr;
    // Direction 1 reads the value as u and direction 2 as v, with the bounds ordered u low, v low,
    // u high, v high.
    const double lo = direction == 1 ? bounds[0] : bounds[1];
    const double hi = direction == 1 ? bounds[2] : bounds[3];
    const double f = (hi - lo) * AG_tol_knot;
    // Accepts values slightly outside to absorb rounding, in proportion to the domain length. The
    // value is passed on unchanged, so the class must cope with that small excess.
    if (value < lo - f || value > hi + f)
        return nullptr;
    return record->iso_curve(object, value, direction);
}

int ag_display_density_get() { return sDisplayDensity; }

int ag_display_pob2(ag_ob* object)
{
    const ag_class_record_pob2* record = pob2Of(object);
    if (!record)
        return -1;
    int spansU = 0, spansV = 0;
    if (record->span_count(object, &spansU, &spansV) < 0)
        return -1;
    // No spans means nothing to show, which is not an error; a negative count is.
    if (spansU <= 0 || spansV <= 0)
        return spansU < 0 || spansV < 0 ? -1 : 0;
    agWorkVector<129> breaksU(spansU + 1);
    agWorkVector<129> breaksV(spansV + 1);
    if (!breaksU.data() || !breaksV.data() || record->span_vector(object, breaksU.data(), breaksV.data()) < 0)
        return -1;
    const int density = ag_display_density_get();
    // A line that fails is remembered here but does not stop the others, so as much as possible is
    // shown.
    int result = 0;
    for (int direction = 1; direction <= 2; ++direction) {
        const double* breaks = direction == 1 ? breaksU.data() : breaksV.data();
        const int spans = direction == 1 ? spansU : spansV;
        for (int c = 0; c < spans; ++c) {
            for (int i = 0; i <= density; ++i) {
                if (c == 0 && i == 0)
                    continue; // the lowest bound is a boundary, not an inner line
                // Divides each span into density + 1 equal parts, which also keeps the divisor
                // from being 0. Breaks {0, 1, 3} with density 1 give 0.5, 1 and 2; the upper bound
                // is never reached, so neither boundary is drawn.
                const double x = breaks[c] + i * (breaks[c + 1] - breaks[c]) / (density + 1);
                ag_ob* iso = ag_onetwo(object, x, direction);
                // The curve is made just for this step and deleted straight after it; ag_delete
                // accepts the null of a failed one.
                if (!iso || ag_display(iso) < 0)
                    result = -1;
                (void)ag_delete(&iso);
            }
        }
    }
    return result;
}

