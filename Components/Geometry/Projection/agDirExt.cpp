// Direction extrema of splines.

#include "Projection/agDirExt.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agVector.h"

#include <cmath>
#include <vector>

// Grows by one for each span that the control value test could not settle, and nothing here resets
// it.
long ag__ext_spans_converted = 0;

namespace {

// A rational span of degree m has a derivative numerator of degree 2m - 2. Its zeros and the two
// span ends make at most 2m entries, which fits.
constexpr int kDirExtMaxEntries = 2 * AG_SPLINE_MAX_BUILD_DEGREE + 2;

// These codes mark a stationary side of a point. A plain sign stands for a side where the value
// moves at once.
bool dirExtTurning(int code) { return code == AG_EXT_FLAT || code == AG_EXT_RISE || code == AG_EXT_FALL; }

// The real value of a one-dimensional control point.
double dirExtValue(const ag_spline* bs, const double* Pw) { return bs->rat < 0 ? Pw[0] / Pw[1] : Pw[0]; }

// The ring under construction, in parameter order; `pending` is a record made at a span's end
// whose right code the next span decides.
struct DirExtRing {
    ag_spline* bs;
    ag_bs_pt* first = nullptr;
    ag_bs_pt* pending = nullptr;
    bool failed = false;

    // The new record goes between the last and the first, so calls made in parameter order keep
    // the ring sorted. With atFront it takes the same place but becomes the head. When allocation
    // fails, failed stays set and the caller must stop and drop the ring.
    ag_bs_pt* add(double t, int left, int right, ag_cnode* node, bool atFront = false)
    {
        auto* r = static_cast<ag_bs_pt*>(ag_al_mem(sizeof(ag_bs_pt)));
        if (!r) {
            failed = true;
            return nullptr;
        }
        *r = {r, r, bs, left, right, node, t};
        if (first) {
            ag_bs_pt* last = first->prev;
            r->next = first;
            r->prev = last;
            last->next = r;
            first->prev = r;
            if (atFront)
                first = r;
        } else {
            first = r;
        }
        return r;
    }
    // The head moves on when it is the one removed. A pending pointer to the record is not cleared
    // here, so the caller has to do that.
    void remove(ag_bs_pt* r)
    {
        if (r->next == r) {
            first = nullptr;
        } else {
            r->prev->next = r->next;
            r->next->prev = r->prev;
            if (first == r)
                first = r->next;
        }
        void* block = r;
        ag_dal_mem(&block, sizeof(ag_bs_pt));
    }
};

// Degree 1: the control polygon is the curve; a record wherever the sign of its steps changes.
void dirExtPolygon(ag_spline* bs, const double* d, bool closed, DirExtRing& ring)
{
    const int n = bs->n;
    std::vector<ag_cnode*> nodes;
    std::vector<int> signs;
    double previous = 0.0;
    ag_cnode* p = bs->node0;
    for (int k = 0; k <= n && p && p->Pw; ++k, p = p->next) {
        // With rat < 0 the coordinates are stored multiplied by the weight, so the projection is
        // divided by it. Otherwise they are used as they stand.
        const double w = bs->rat != 0 ? p->Pw[bs->dim] : 1.0;
        const double value = ag_v_dot(p->Pw, d, bs->dim) / (bs->rat < 0 ? w : 1.0);
        if (k > 0)
            signs.push_back(ag_sign_tol(value - previous, AG_tol_dist));
        nodes.push_back(p);
        previous = value;
    }
    const int segments = static_cast<int>(signs.size());
    if (segments < 1)
        return;
    // An open polygon always records its start. A closed one records it only if the last segment
    // and the first have different signs.
    if (!closed)
        ring.add(*nodes[0]->t, AG_EXT_END, signs[0], nodes[0]);
    else if (signs[segments - 1] != signs[0])
        ring.add(*nodes[0]->t, AG_EXT_SEAM, signs[0], nodes[0]);
    // A flat step counts as a sign of its own. Open values 0, 2, 2, 1 give signs +, 0, -, hence
    // records at both ends of the flat segment as well as at the two ends of the curve.
    for (int k = 1; k < segments && !ring.failed; ++k)
        if (signs[k - 1] != signs[k])
            ring.add(*nodes[k]->t, signs[k - 1], signs[k], nodes[k]);
    if (!closed && !ring.failed)
        ring.add(*nodes[segments]->t, signs[segments - 1], AG_EXT_END, nodes[segments - 1]);
}

// The node ending the span that starts at p (the next other knot pointer), and the last node of
// p's run of shared knots (the start of the non-empty span there).
ag_cnode* dirExtSpanEnd(ag_cnode* p)
{
    int length = 0;
    return ag__knot_run_end(p, &length)->next;
}

ag_cnode* dirExtRunLast(ag_cnode* p)
{
    int length = 0;
    return ag__knot_run_end(p, &length);
}

// Higher degrees, on the spline projected to one dimension: span by span.
void dirExtSpans(ag_spline* bs, bool closed, DirExtRing& ring, int* status)
{
    const int m = bs->m;
    double t[kDirExtMaxEntries];
    int left[kDirExtMaxEntries], right[kDirExtMaxEntries];
    double values[AG_SPLINE_MAX_BUILD_DEGREE + 1];
    int previousEnd = 0, firstStart = 0;
    double lastStep = 0.0;
    ag_cnode* firstNode = nullptr;
    ag_cnode* lastNode = nullptr;
    // Equal knots share one pointer, so comparing t addresses is enough to detect the end.
    // Starting from the last node of each run skips spans of zero length.
    for (ag_cnode* h = dirExtRunLast(bs->node0); h && h->t != bs->noden->t;) {
        ag_cnode* end = dirExtSpanEnd(h);
        if (!end || !end->t) {
            *status = 2;
            return;
        }
        const ag_cnode* p = h;
        for (int i = 0; i <= m; ++i, p = p->next) {
            if (!p || !p->Pw) {
                *status = 2;
                return;
            }
            values[i] = dirExtValue(bs, p->Pw);
        }
        // If all control values of the span step the same way by more than the tolerance, the span
        // is monotone, because a spline with positive weights crosses a level no more often than
        // its control polygon. Any small or opposite step sets sign to 0 and leads to the exact
        // search.
        int sign = ag_sign_tol(values[1] - values[0], AG_tol_dist);
        for (int i = 1; i < m && sign != 0; ++i)
            if (ag_sign_tol(values[i + 1] - values[i], AG_tol_dist) != sign)
                sign = 0;
        int start = sign, finish = sign, count = 0;
        if (sign == 0) {
            // Not monotone: the Bezier form finds its extrema.
            bs->node = h;
            ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
            ++ag__ext_spans_converted;
            if (!Bez) {
                *status = 1;
                return;
            }
            ag_ext_Bez(Bez, t, left, right, &count);
            ag_Bez_ret(&Bez);
            // A successful search always reports the two span ends, so fewer than two entries
            // means it failed.
            if (count < 2) {
                *status = 1;
                return;
            }
            start = right[0];
            finish = left[count - 1];
        }
        // The code leaving the previous span and the code entering this one together decide
        // whether the shared knot is recorded.
        const double t0 = *h->t, t1 = *end->t;
        if (!firstNode) {
            firstNode = h;
            firstStart = start;
            if (!closed)
                ring.add(t0, AG_EXT_END, start, h);
        } else if (dirExtTurning(previousEnd)) {
            // Flat on both sides means that the constant stretch continues through the knot, so
            // the provisional record is dropped. Otherwise it receives its real right code.
            if (previousEnd == AG_EXT_FLAT && start == AG_EXT_FLAT)
                ring.remove(ring.pending);
            else
                ring.pending->code_r = start;
            ring.pending = nullptr;
        } else if (dirExtTurning(start) || start == -previousEnd) {
            ring.add(t0, previousEnd, start, h);
        }
        // The first and last entries are the span ends, which the knot handling covers, so only
        // inner extrema are added. A monotone span has count 0 and adds none.
        for (int i = 1; i + 1 < count; ++i)
            ring.add(t[i], left[i], right[i], h);
        // The right code END is provisional. The next span or the end of the curve replaces it, or
        // removes the record.
        if (dirExtTurning(finish))
            ring.pending = ring.add(t1, finish, AG_EXT_END, h);
        if (ring.failed) {
            *status = 1;
            return;
        }
        previousEnd = finish;
        // Only the step of the last span matters. It tells whether an open curve that is not
        // stationary at its end leaves rising or falling.
        lastStep = values[m] - values[m - 1];
        lastNode = h;
        h = dirExtRunLast(end);
    }
    if (!firstNode)
        return;
    if (!closed) {
        if (ring.pending)
            ring.pending->code_r = AG_EXT_END;
        else
            ring.add(*bs->noden->t, lastStep > 0.0 ? AG_EXT_LEAVE_RISE : AG_EXT_LEAVE_FALL, AG_EXT_END, lastNode);
    } else {
        // The seam as an inner knot between the last span and the first, recorded at the start.
        if (ring.pending)
            ring.remove(ring.pending);
        const bool changes = (dirExtTurning(previousEnd) && !(previousEnd == AG_EXT_FLAT && firstStart == AG_EXT_FLAT)) || dirExtTurning(firstStart) || firstStart == -previousEnd;
        if (changes)
            ring.add(*firstNode->t, AG_EXT_SEAM, firstStart, firstNode, true);
    }
    ring.pending = nullptr;
    if (ring.failed)
        *status = 1;
}

} // namespace

// Entry 0 and the last entry are the span ends, with zeros of the derivative between them in
// increasing t. On unusable input or a failed conversion count stays 0, and callers must test for
// that.
void ag_ext_Bez(ag_spline* Bez, double* t, int* code_l, int* code_r, int* count)
{
    *count = 0;
    if (!Bez || !Bez->node0 || Bez->m < 1 || Bez->m > AG_SPLINE_MAX_BUILD_DEGREE)
        return;
    const int m = Bez->m;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    double values[AG_SPLINE_MAX_BUILD_DEGREE + 1];
    const ag_cnode* p = Bez->node0;
    for (int i = 0; i <= m; ++i, p = p->next)
        values[i] = dirExtValue(Bez, p->Pw);
    // Finds the first and last control steps that exceed the tolerance. Their positions show
    // whether the curve is stationary at an end, and their signs give its direction there.
    int firstStep = -1, lastStep = -1, firstSign = 0, lastSign = 0;
    for (int k = 0; k < m; ++k) {
        const int s = ag_sign_tol(values[k + 1] - values[k], AG_tol_dist);
        if (s == 0)
            continue;
        if (firstStep < 0) {
            firstStep = k;
            firstSign = s;
        }
        lastStep = k;
        lastSign = s;
    }
    Bez->node = Bez->node0;
    if (firstStep < 0) {
        t[0] = t0, code_l[0] = AG_EXT_SPAN_END, code_r[0] = AG_EXT_FLAT;
        t[1] = t1, code_l[1] = AG_EXT_FLAT, code_r[1] = AG_EXT_SPAN_END;
        *count = 2;
        return;
    }
    // If the first steps are negligible, the derivative vanishes at that end, and the doubled sign
    // marks this. Cubic values 0, 0, 1, 3 have firstStep = 1, so the start code is twice the
    // rising sign, while the end keeps the plain sign.
    const bool stationaryStart = firstStep != 0, stationaryEnd = lastStep != m - 1;
    const int start = stationaryStart ? 2 * firstSign : firstSign;
    const int finish = stationaryEnd ? 2 * lastSign : lastSign;
    t[0] = t0, code_l[0] = AG_EXT_SPAN_END, code_r[0] = start;
    int n = 1;
    if (m > 1) {
        // Zeros of the derivative's numerator inside (0, 1), from the power basis of a copy.
        ag_spline* power = ag_Bez_copy(Bez, nullptr);
        if (!power || !ag_bs_Bez_to_pow(power)) {
            if (power)
                ag_Bez_ret(&power);
            return;
        }
        {
            double X[AG_SPLINE_MAX_BUILD_DEGREE + 1], w[AG_SPLINE_MAX_BUILD_DEGREE + 1];
            const ag_cnode* q = power->node0;
            for (int i = 0; i <= m; ++i, q = q->next) {
                X[i] = q->Pw[0];
                w[i] = power->rat != 0 ? q->Pw[1] : (i == 0 ? 1.0 : 0.0);
            }
            // Holds the coefficients of the derivative's numerator by rising power. Values 0, 1, 0
            // of a quadratic have power form 2s - 2s², so the numerator is 2 - 4s with its zero at
            // s = 0.5.
            double numerator[kDirExtMaxEntries] = {};
            int degree = m - 1;
            if (power->rat == 0) {
                for (int j = 1; j <= m; ++j)
                    numerator[j - 1] = j * X[j];
            } else {
                // w X' - w' X; its term of degree 2m - 1 cancels.
                degree = 2 * m - 2;
                for (int i = 0; i <= m; ++i)
                    for (int j = 1; j <= m; ++j)
                        if (i + j - 1 <= degree)
                            numerator[i + j - 1] += j * (w[i] * X[j] - w[j] * X[i]);
            }
            double zeros[kDirExtMaxEntries];
            int found = ag_ply_zero(numerator, degree, 0.0, 0, 1.0, 0, zeros);
            int lo = 0;
            // A stationary end is itself a zero of the derivative and already has its entry, so a
            // zero found next to it is discarded. For 0, 0, 1, 3 the curve is 3s² and its
            // derivative 6s vanishes at the start.
            if (found > 0 && stationaryStart && zeros[0] < 1e-5)
                lo = 1;
            if (found > lo && stationaryEnd && zeros[found - 1] > 0.99999)
                --found;
            // The first and last control values of a Bezier span are its end values, so they serve
            // as neighbours for the first and last zeros.
            double previous = values[0];
            for (int i = lo; i < found; ++i) {
                double f = 0.0;
                ag_cpoint entry{nullptr, nullptr, &f};
                ag_eval_Bez(zeros[i], 0, Bez, &entry);
                t[n] = t0 + (t1 - t0) * zeros[i];
                // The direction comes from comparing neighbouring values and not from a second
                // derivative. For 0, 1, 0 the value at the zero is 0.5, so the left code is rising
                // and the right code falling: a maximum. A zero where the curve only pauses gets
                // the same direction on both sides.
                code_l[n] = 2 * ag_sign_tol(f - previous, 0.0);
                if (n > 1)
                    code_r[n - 1] = code_l[n];
                previous = f;
                ++n;
            }
            if (n > 1)
                code_r[n - 1] = 2 * ag_sign_tol(values[m] - previous, 0.0);
        }
        ag_Bez_ret(&power);
    }
    t[n] = t1, code_l[n] = finish, code_r[n] = AG_EXT_SPAN_END;
    *count = n + 1;
    Bez->node = Bez->node0;
}

// The control points of bs are overwritten during the call for degrees above 1 and then restored,
// so nothing else may use the spline meanwhile. The caller owns the ring and frees it with
// ag_db_bs_pt. Null or incomplete input gives a null ring with status 0.
void ag_ext_dir_bs(const double* d, ag_spline* bs, ag_bs_pt** ring, int* status)
{
    int local = 0;
    if (!status)
        status = &local;
    *status = 0;
    if (!ring)
        return;
    *ring = nullptr;
    if (!d || !bs || !bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t || bs->m < 1)
        return;
    // The span arrays have a fixed size set by this degree, so a higher one is refused before any
    // control point is touched.
    if (bs->m > AG_SPLINE_MAX_BUILD_DEGREE) {
        *status = 2;
        return;
    }
    const bool closed = ag_get_form_bs(bs) >= AG_FORM_CLOSED;
    DirExtRing out{bs};
    if (bs->m == 1) {
        dirExtPolygon(bs, d, closed, out);
        if (out.failed)
            *status = 1;
    } else {
        // Project every control point on d for the call (keeping its weight).
        const int dim = bs->dim, len = ag_bs_point_len(bs);
        std::vector<double> saved;
        for (ag_cnode* p = bs->node0; p && p->Pw; p = p->next) {
            saved.insert(saved.end(), p->Pw, p->Pw + len);
            // The dot product needs the original coordinates, so it is taken before Pw[0] is
            // overwritten. The weight moves to Pw[1], where a rational spline of dim 1 keeps it.
            const double f = ag_v_dot(p->Pw, d, dim);
            const double w = bs->rat != 0 ? p->Pw[dim] : 1.0;
            p->Pw[0] = f;
            if (bs->rat != 0)
                p->Pw[1] = w;
        }
        // The span search moves the cursor, so it is kept here and put back with the dimension and
        // the points, whatever the status.
        ag_cnode* const cursor = bs->node;
        bs->dim = 1;
        dirExtSpans(bs, closed, out, status);
        bs->dim = dim;
        bs->node = cursor;
        // The points go back in the same walk and with the same length as they were saved, which
        // keeps from in step with the nodes.
        const double* from = saved.data();
        for (ag_cnode* p = bs->node0; p && p->Pw; p = p->next, from += len)
            ag_V_copy(from, p->Pw, len);
    }
    // A failure frees the partly built ring, so the caller receives either a complete ring or
    // null.
    if (*status != 0)
        ag_db_bs_pt(&out.first);
    *ring = out.first;
}

void ag_db_bs_pt(ag_bs_pt** ring)
{
    if (!ring || !*ring)
        return;
    ag_bs_pt* first = *ring;
    ag_bs_pt* p = first;
    do {
        // The link is read before its record is freed. Afterwards first serves only as an address
        // that tells when the walk has come round.
        ag_bs_pt* next = p->next;
        void* block = p;
        ag_dal_mem(&block, sizeof(ag_bs_pt));
        p = next;
    } while (p && p != first);
    *ring = nullptr;
}
