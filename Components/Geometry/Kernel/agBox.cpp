// Min-max boxes.

#include "agBox.h"

#include "agKernel.h"
#include "agStream.h"
#include "agVector.h"

#include <cmath>
#include <cstdio>

// Builds, combines, queries and streams axis-aligned boxes held as a record with two separately
// allocated corner arrays. The record does not store its dimension, so the caller must pass the
// same one from building to release. A first coordinate with min above max marks an empty box, the
// state a new box starts in. Queries and joins read the corners directly without testing for that
// mark, so callers check ag_q_box_valid first where a box may be empty.
ag_mmbox* ag_bld_mmbox(int dim)
{
    if (dim <= 0)
        return nullptr;
    auto* box = static_cast<ag_mmbox*>(ag_al_mem(sizeof(ag_mmbox)));
    if (!box)
        return nullptr;
    box->min = ag_al_dbl(dim);
    box->max = ag_al_dbl(dim);
    if (!box->min || !box->max) {
        ag_db_mmbox(&box, dim);
        return nullptr;
    }
    for (int i = 0; i < dim; ++i) {
        box->min[i] = 1.0;
        box->max[i] = -1.0;
    }
    return box;
}

void ag_db_mmbox(ag_mmbox** box, int dim)
{
    if (!box || !*box)
        return;
    // The corners go before the record because their pointers live in it. dim must be the one used
    // for building, as it is passed on as the array size.
    ag_dal_dbl(&(*box)->min, dim);
    ag_dal_dbl(&(*box)->max, dim);
    ag_dal(*box, sizeof(ag_mmbox));
}

void ag_box_copy(const ag_mmbox* a, ag_mmbox* b, int dim)
{
    if (!a || !b)
        return;
    for (int i = 0; i < dim; ++i) {
        b->min[i] = a->min[i];
        b->max[i] = a->max[i];
    }
}

void ag_box_box_join(const ag_mmbox* a, const ag_mmbox* b, ag_mmbox* r, int dim)
{
    // r must already have its corners. It may be a or b itself, since each coordinate is read
    // before it is written. A null operand leaves a plain copy of the other.
    if (!r || (!a && !b))
        return;
    if (!b) {
        ag_box_copy(a, r, dim);
        return;
    }
    if (!a) {
        ag_box_copy(b, r, dim);
        return;
    }
    for (int i = 0; i < dim; ++i) {
        r->min[i] = std::fmin(a->min[i], b->min[i]);
        r->max[i] = std::fmax(a->max[i], b->max[i]);
    }
}

// Pass a null box to start from the point alone. An empty box is not neutral here: joining 5 to
// min 1, max -1 gives 1 to 5.
void ag_box_V_join(const ag_mmbox* a, const double* p, ag_mmbox* r, int dim)
{
    if (!r || (!a && !p))
        return;
    if (!p) {
        ag_box_copy(a, r, dim);
        return;
    }
    for (int i = 0; i < dim; ++i) {
        const double lo = a ? a->min[i] : p[i];
        const double hi = a ? a->max[i] : p[i];
        r->min[i] = p[i] < lo ? p[i] : lo;
        r->max[i] = p[i] > hi ? p[i] : hi;
    }
}

// Points on the boundary count as inside.
int ag_box_Vin(const double* p, const ag_mmbox* a, int dim)
{
    for (int i = 0; i < dim; ++i)
        if (p[i] < a->min[i] || p[i] > a->max[i])
            return 0;
    return 1;
}

// Tests that a lies within b, shared faces included; the order of the arguments matters.
int ag_box_Xin(const ag_mmbox* a, const ag_mmbox* b, int dim)
{
    for (int i = 0; i < dim; ++i)
        if (b->min[i] > a->min[i] || a->max[i] > b->max[i])
            return 0;
    return 1;
}

// The gap is compared axis by axis, not as a distance: boxes 1 apart in both x and y pass with eps
// 1, although their corners are 1.41 apart.
int ag_box_Xover(const ag_mmbox* a, const ag_mmbox* b, double eps, int dim)
{
    for (int i = 0; i < dim; ++i)
        if (b->min[i] - a->max[i] > eps || a->min[i] - b->max[i] > eps)
            return 0;
    return 1;
}

namespace {

// How far coordinate i of p lies outside the box (0 inside).
double gapOutside(const ag_mmbox* a, const double* p, int i)
{
    if (p[i] < a->min[i])
        return a->min[i] - p[i];
    if (p[i] > a->max[i])
        return p[i] - a->max[i];
    return 0.0;
}

} // namespace

double ag_box_Vld2(const ag_mmbox* a, const double* p, int dim)
{
    double sum = 0.0;
    for (int i = 0; i < dim; ++i) {
        const double d = gapOutside(a, p, i);
        sum += d * d;
    }
    return sum;
}

// Squared distance between the nearest points, 0 when the boxes touch or overlap. Gaps of 3 in x
// and 4 in y give 25.
double ag_box_Xld2(const ag_mmbox* a, const ag_mmbox* b, int dim)
{
    double sum = 0.0;
    for (int i = 0; i < dim; ++i) {
        double d = 0.0;
        if (b->min[i] > a->max[i])
            d = b->min[i] - a->max[i];
        else if (a->min[i] > b->max[i])
            d = a->min[i] - b->max[i];
        sum += d * d;
    }
    return sum;
}

// Takes the squared tolerance, which avoids a root. The sum never decreases, so the walk can stop
// at the first coordinate that exceeds it.
int ag_box_pt_eps2(const ag_mmbox* a, const double* p, double eps2, int dim)
{
    double sum = 0.0;
    for (int i = 0; i < dim; ++i) {
        const double d = gapOutside(a, p, i);
        sum += d * d;
        if (sum > eps2)
            return 0;
    }
    return 1;
}

void ag_pt_mid_box(const ag_mmbox* a, double* p, int dim)
{
    for (int i = 0; i < dim; ++i)
        p[i] = (a->min[i] + a->max[i]) * 0.5;
}

int ag_tr_box_trn(ag_mmbox* a, const double* v, int dim)
{
    if (!a || !v || !a->min || !a->max || dim <= 0)
        return -1;
    for (int i = 0; i < dim; ++i) {
        a->min[i] += v[i];
        a->max[i] += v[i];
    }
    return 0;
}

// Scales about the fixed point p. With p = 1 and s = 2, the range 0 to 3 becomes -1 to 5. s must
// not be negative, or min and max would change places.
int ag_tr_box_scl(ag_mmbox* a, const double* p, double s, int dim)
{
    if (!a || !p || !a->min || !a->max || dim <= 0)
        return -1;
    for (int i = 0; i < dim; ++i) {
        a->min[i] = s * a->min[i] + (1.0 - s) * p[i];
        a->max[i] = s * a->max[i] + (1.0 - s) * p[i];
    }
    return 0;
}

// The first coordinate alone decides, which is why ag_box_invalidate needs to reset no other.
int ag_q_box_valid(const ag_mmbox* a) { return a && a->min && a->max && a->max[0] >= a->min[0] ? 1 : 0; }

int ag_box_invalidate(ag_mmbox* a)
{
    if (a && a->min && a->max) {
        a->min[0] = 1.0;
        a->max[0] = -1.0;
    }
    return 0;
}

int ag_box_get_corners(const ag_mmbox* a, int dim, double* min, double* max)
{
    if (!a)
        return -1;
    if (min)
        ag_V_copy(a->min, min, dim);
    if (max)
        ag_V_copy(a->max, max, dim);
    return 0;
}

int ag_box_set_corners(ag_mmbox*& a, int dim, const double* min, const double* max)
{
    // a is a reference, so a box built here reaches the caller, who then owns it. A corner not
    // given keeps its old values, or the empty marks in a new box.
    if (dim < 1 || (!a && !(a = ag_bld_mmbox(dim))))
        return -1;
    if (min)
        ag_V_copy(min, a->min, dim);
    if (max)
        ag_V_copy(max, a->max, dim);
    return 0;
}

// Returns 0 for a consistent or null box, 1 for a negative dimension, 2 or 3 for a corner present
// at dimension 0, 4 or 5 for a missing corner and 6 for min above max, which an empty box also
// gives.
int ag_box_check(const ag_mmbox* a, int dim)
{
    if (!a)
        return 0;
    if (dim < 0)
        return 1;
    if (dim == 0) {
        if (a->min)
            return 2;
        if (a->max)
            return 3;
        return 0;
    }
    if (!a->min)
        return 4;
    if (!a->max)
        return 5;
    for (int i = 0; i < dim; ++i)
        if (a->min[i] > a->max[i])
            return 6;
    return 0;
}

int ag_box_size(const ag_mmbox* a, int dim)
{
    if (!a)
        return 0;
    const int corner = dim > 0 ? static_cast<int>(sizeof(double)) * dim : 0;
    return static_cast<int>(sizeof(ag_mmbox)) + (a->min ? corner : 0) + (a->max ? corner : 0);
}

// Clips the segment p0 to p1 against the box widened by eps, one axis at a time. lo and hi bound
// the part of the segment, as a parameter from 0 to 1, that is still inside; once they cross, the
// segment misses.
int ag_q_box_line(const ag_mmbox* a, const double* p0, const double* p1, int dim, double eps)
{
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < dim; ++i) {
        const double low = a->min[i] - eps;
        const double high = a->max[i] + eps;
        if ((p0[i] <= low && p1[i] <= low) || (p0[i] >= high && p1[i] >= high))
            return 0;
        const double f = p1[i] - p0[i];
        // An almost constant coordinate would make the divisions below unstable. The test above
        // has already rejected a segment lying beyond this slab, so the axis sets no limit.
        if (std::fabs(f) < AG_tol_machsqrt)
            continue;
        double u1 = (low - p0[i]) / f;
        double u2 = (high - p0[i]) / f;
        // A falling coordinate meets the high face first. From 2 to 0 against the slab 0 to 1, u1
        // = 1 and u2 = 0.5 are exchanged to enter at 0.5 and leave at 1.
        if (f < 0.0) {
            const double swap = u1;
            u1 = u2;
            u2 = swap;
        }
        if (u1 > hi || u2 < lo)
            return 0;
        if (u1 > lo)
            lo = u1;
        if (u2 < hi)
            hi = u2;
    }
    return 1;
}

namespace {

void printCorner(const double* corner, int dim)
{
    if (!corner) {
        ag_prstr(" is NULL");
        return;
    }
    char text[100];
    for (int i = 0; i < dim; ++i) {
        std::snprintf(text, sizeof text, " %10g", corner[i]);
        ag_prstr(text);
    }
}

} // namespace

int ag_box_print(const ag_mmbox* a, int dim)
{
    if (!a) {
        ag_prstr("bounding box is NULL\n");
        return 0;
    }
    ag_prstr("bounding box min");
    printCorner(a->min, dim);
    ag_prstr("\n");
    ag_prstr("             max");
    printCorner(a->max, dim);
    ag_prstr("\n");
    return 0;
}

int ag_box_write(const ag_mmbox* a, int dim, void* stream)
{
    if (!stream)
        return -1;
    // A box lacking either corner is written as count 0, like a null one, so the reader never
    // expects coordinates that do not follow.
    const bool whole = dim >= 0 && a && a->min && a->max;
    const std::int32_t count = whole ? dim : 0;
    if (ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    if (count > 0 && (ag_fwrite_doubles(a->min, count, stream) != count || ag_fwrite_doubles(a->max, count, stream) != count))
        return -1;
    return 0;
}

namespace {

// Reads both corners of a box of count coordinates; null on a short stream.
ag_mmbox* readCorners(void* stream, int count)
{
    ag_mmbox* box = ag_bld_mmbox(count);
    if (!box)
        return nullptr;
    // Min is read before max, matching the order ag_box_write uses. After a short read the result
    // is what the release leaves in box.
    if (ag_fread_doubles(box->min, count, stream) != count || ag_fread_doubles(box->max, count, stream) != count)
        ag_db_mmbox(&box, count);
    return box;
}

} // namespace

ag_mmbox* ag_box_read(void* stream)
{
    if (!stream)
        return nullptr;
    std::int32_t count = 0;
    // The count is checked before it sizes an allocation. A stored count of 0 also gives null, so
    // this form cannot tell no box from a failure; ag_box_read_dim can.
    if (ag_fread_ints(&count, 1, stream) != 1 || count <= 0 || count > AG_BOX_MAX_STREAM_DIM)
        return nullptr;
    return readCorners(stream, count);
}

int ag_box_read_dim(void* stream, int dim, ag_mmbox** box)
{
    if (!box)
        return -1;
    *box = nullptr;
    if (!stream)
        return -1;
    std::int32_t count = 0;
    if (ag_fread_ints(&count, 1, stream) != 1)
        return -1;
    if (count == 0)
        return 0;
    // The owner will index the corners by its own dimension, so a different count is refused
    // before anything is allocated.
    if (count != dim || count < 0 || count > AG_BOX_MAX_STREAM_DIM)
        return -1;
    *box = readCorners(stream, count);
    return *box ? 0 : -1;
}
