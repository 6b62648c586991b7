// The compact spline: conversions from and to the kernel's node chain, the span search with
// one-sided limits and periodic wrapping, the span loading and the pooled evaluation.

#include "agCompact.h"

#include "agKernel.h"
#include "agKnotJoin.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace awAG {

// Brings t into [lo, hi] by whole periods and keeps the end it arrives from. On [0, 4], t = -1
// gives 3 and t = 9 gives 1, while t = 8 stays on the upper end as 4 and t = -4 becomes 0. That
// choice matters to findInterval, which treats the two ends of a closed curve as different spans.
void periodicWrap(double& t, double lo, double hi)
{
    // fmod has no usable remainder for an infinity or NaN, so such a value passes through
    // unchanged.
    if (!std::isfinite(t))
        return;
    const double period = hi - lo;
    if (!(period > 0.0)) {
        // No period to step by: the one value of the domain (or nothing to do for a bad one).
        if (period == 0.0)
            t = lo;
        return;
    }
    if (lo > t) {
        const double r = std::fmod(lo - t, period);
        t = r == 0.0 ? lo : hi - r;
    } else if (t > hi) {
        const double r = std::fmod(t - hi, period);
        t = r == 0.0 ? hi : lo + r;
    } else {
        return;
    }
    // The subtraction above can round past an end.
    t = std::clamp(t, lo, hi);
}

agCompactSpline::agCompactSpline(const ag_spline* curve) { fromAG(curve); }

agCompactSpline::agCompactSpline(const agCompactSpline& other) : aw::ReferenceCount() { *this = other; }

agCompactSpline::~agCompactSpline() { release(); }

// Knots, CVs and both box corners lie in the one allocation behind buffer, so a single delete
// frees them and the other pointers must be cleared with it.
void agCompactSpline::release()
{
    delete[] buffer;
    buffer = nullptr;
    knots = cvs = boxMin = boxMax = nullptr;
}

agCompactSpline& agCompactSpline::operator=(const agCompactSpline& other)
{
    if (this == &other)
        return *this;
    release();
    // Clearing the fields first means that a copy of an empty spline ends up empty as well,
    // without sizes left from the old contents.
    span = degree = form = dim = dimh = 0;
    inputRat = reallyRat = boxValid = false;
    lastInterval = numCVs = order = firstKnot = lastKnot = 0;
    if (!other.buffer)
        return *this;
    initialize(other.span, other.degree, other.form, other.dim, other.inputRat);
    // Both flags have to follow initialize, which resets reallyRat to the input flag and marks the
    // box as out of date.
    reallyRat = other.reallyRat;
    boxValid = other.boxValid;
    std::memcpy(boxMin, other.boxMin, sizeof(double) * static_cast<std::size_t>(dim));
    std::memcpy(boxMax, other.boxMax, sizeof(double) * static_cast<std::size_t>(dim));
    if (other.span >= 1) {
        // The copy begins at knots - degree because knots points at index 0, the start of the
        // domain, with degree padding knots before it.
        std::memcpy(knots - degree, other.knots - degree, sizeof(double) * static_cast<std::size_t>(span + 2 * degree + 1));
        std::memcpy(cvs, other.cvs, sizeof(double) * static_cast<std::size_t>(numCVs) * static_cast<std::size_t>(dimh));
    }
    lastInterval = 0;
    return *this;
}

// Sets the sizes and lays out one buffer: knots, CVs, box minimum, box maximum. Degree 3 with span
// 2 takes 9 knots, indices -3 to 5, and 5 CVs. A new buffer starts as zeros, but one that is kept
// for matching sizes still holds its old numbers, so the caller must fill it in.
void agCompactSpline::initialize(int newSpan, int newDegree, int newForm, int newDim, bool rational)
{
    // Compared before the members are overwritten below; afterwards the test would hold for every
    // request that finds a buffer.
    const bool same = buffer && newSpan == span && newDegree == degree && newDim == dim && rational == inputRat;
    span = newSpan;
    degree = newDegree;
    form = newForm;
    dim = newDim;
    inputRat = rational;
    dimh = newDim + (rational ? 1 : 0);
    reallyRat = rational;
    boxValid = false;
    lastInterval = 0;
    numCVs = span + degree;
    order = degree + 1;
    firstKnot = -degree;
    lastKnot = span + degree;
    const std::size_t knotCount = static_cast<std::size_t>(span + 2 * degree + 1);
    const std::size_t cvCount = static_cast<std::size_t>(numCVs) * static_cast<std::size_t>(dimh);
    if (!same) {
        delete[] buffer;
        buffer = new double[knotCount + cvCount + 2 * static_cast<std::size_t>(dim)]();
    }
    knots = buffer + degree;
    cvs = buffer + knotCount;
    boxMin = cvs + cvCount;
    boxMax = boxMin + dim;
}

// Copies the node chain into flat arrays. A null or degenerate curve returns early and leaves the
// object as it was. A rat of -1 is stored as a non-rational spline with one more dimension, so its
// last coordinate counts as an ordinary one.
void agCompactSpline::fromAG(const ag_spline* curve)
{
    if (!curve || !curve->node0 || curve->m < 1 || curve->n < 1 || curve->dim < 1)
        return;
    const int m = curve->m, n = curve->n;
    initialize(n, m, curve->form, curve->dim + (curve->rat == -1 ? 1 : 0), curve->rat == 1);
    // Knots 1 - m to n + m - 1 from the leftmost node.
    const ag_cnode* node = AGI_getFirstSplineNode(curve);
    double last = 0.0;
    for (int i = 1 - m; i <= n + m - 1; ++i) {
        // A node without a knot, or a chain that ends early, repeats the last knot read, which
        // keeps the sequence from falling back to zero.
        if (node && node->t)
            last = *node->t;
        knots[i] = last;
        node = node ? node->next : nullptr;
    }
    // The chain supplies no knots -m and n + m, so the outermost gap is continued: for degree 2,
    // knots[-1] = 1 and knots[0] = 3 give knots[-2] = -1. For degree 1 that gap would already be a
    // span of the domain, so the end knot is repeated instead.
    if (m != 1) {
        knots[-m] = knots[1 - m] - (knots[2 - m] - knots[1 - m]);
        knots[n + m] = knots[n + m - 1] + (knots[n + m - 1] - knots[n + m - 2]);
    } else {
        knots[-1] = knots[0];
        knots[n + 1] = knots[n];
    }
    node = curve->node0;
    for (int i = 0; i < numCVs; ++i) {
        double* cv = cvs + static_cast<std::ptrdiff_t>(i) * dimh;
        if (node && node->Pw)
            std::memcpy(cv, node->Pw, sizeof(double) * static_cast<std::size_t>(dimh));
        node = node ? node->next : nullptr;
    }
}

// Builds a new kernel curve that this object keeps no pointer to. The two outermost knots are not
// written, since fromAG derives them again. An empty spline or a failed allocation gives null,
// after the partly built curve has been released.
ag_spline* agCompactSpline::toAG() const
{
    if (!buffer)
        return nullptr;
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, 0, degree, span, inputRat ? 1 : 0, form);
    if (!bs)
        return nullptr;
    ag_cnode* node = AGI_getFirstSplineNode(bs);
    for (int i = 1 - degree; i <= span + degree - 1 && node; ++i, node = node->next) {
        node->t = ag_al_dbl(1);
        if (!node->t) {
            ag_db_bs(&bs);
            return nullptr;
        }
        *node->t = knots[i];
    }
    node = bs->node0;
    for (int i = 0; i < numCVs && node; ++i, node = node->next)
        ag_V_copy(cvs + static_cast<std::ptrdiff_t>(i) * dimh, node->Pw, dimh);
    AGI_joinSplineKnotPointers(bs);
    return bs;
}

// To be called after the CVs are edited in place: it drops the cached box and goes back to
// treating the spline as rational whenever its input was. The interval hint can stay, because the
// search clamps and corrects it.
void agCompactSpline::modified()
{
    reallyRat = inputRat;
    boxValid = false;
}

// Bounds the control points, not the curve itself, over the first dim coordinates, so a weight is
// left out. The result is cached until modified or initialize clears boxValid. An empty spline
// leaves min and max untouched, and either pointer may be null.
void agCompactSpline::getBoundingBox(double* min, double* max) const
{
    if (!buffer)
        return;
    if (!boxValid) {
        std::fill(boxMin, boxMin + dim, 1e200);
        std::fill(boxMax, boxMax + dim, -1e200);
        for (int i = 0; i < numCVs; ++i) {
            const double* cv = cvs + static_cast<std::ptrdiff_t>(i) * dimh;
            for (int c = 0; c < dim; ++c) {
                boxMin[c] = std::min(boxMin[c], cv[c]);
                boxMax[c] = std::max(boxMax[c], cv[c]);
            }
        }
        boxValid = true;
    }
    if (min)
        std::memcpy(min, boxMin, sizeof(double) * static_cast<std::size_t>(dim));
    if (max)
        std::memcpy(max, boxMax, sizeof(double) * static_cast<std::size_t>(dim));
}

void agCompactSpline::getDomain(double& tmin, double& tmax) const
{
    tmin = buffer ? knots[0] : 0.0;
    tmax = buffer ? knots[span] : 0.0;
}

int agCompactSpline::findInterval(double& t, bool side, int n, int curveForm, double lo, double hi,
                                  const double* kn, int hint)
{
    if (curveForm > 0)
        periodicWrap(t, lo, hi);
    // The hint is only a start: one from another object must not lead the search out of range.
    int i = std::clamp(hint, 0, n - 1);
    // The walk up passes every knot not above t and the walk down undoes the overshoot, so a knot
    // that stands several times ends in its last, non-empty span.
    while (t >= kn[i] && i < n - 1)
        ++i;
    while (kn[i] > t && i > 0)
        --i;
    int e = i;
    // The tolerance scales with the domain length, so a parameter within rounding of a knot
    // follows the one-sided rule too.
    const double tol = (hi - lo) * AG_tol_mach;
    if (std::fabs(t - kn[e]) <= tol) {
        if (!side && (e > 0 || curveForm > 0)) {
            // The left limit at the start of a closed curve is taken at its end, so t moves to hi
            // along with the span.
            if (e == 0) {
                t = hi;
                e = n - 1;
            } else {
                // Steps back over empty spans. With knots 0, 1, 1, 2 and t = 1 the search gives
                // span 2; the left limit starts at span 1, which has no length, and settles on
                // span 0.
                int j = e - 1;
                while (j > 0 && kn[j] == kn[j + 1])
                    --j;
                e = j;
            }
        }
    } else if (std::fabs(t - kn[e + 1]) <= tol && side && (e < n - 1 || curveForm > 0)) {
        // Here t lies just below the next knot and the right limit is wanted, so the span after it
        // is used; past the last span a closed curve continues at lo.
        if (e == n - 1) {
            t = lo;
            e = 0;
        } else {
            int j = e + 1;
            while (j < n - 1 && kn[j] == kn[j + 1])
                ++j;
            e = j;
        }
    }
    return e;
}

namespace {

// The span's knots and CVs into the context, in load order; W doubles per CV (0: dimh), M the
// degree (-1: m). Fixed sizes only let the compiler unroll.
template <int W, int M>
void compactSplineLoad(const double* knots, const double* cvs, int e, bool forward, bool homogenise, int m,
                       int dim, int dimh, agCompactSplineEval* context)
{
    const int deg = M >= 0 ? M : m;
    const int w = W > 0 ? W : dimh;
    const int d = W > 0 ? W - (homogenise ? 1 : 0) : dim;
    double* kw = context->knotWork;
    // Backward loading mirrors the knots about the span, so kw[0] is the span end nearer to t in
    // both directions and the evaluation needs no second version.
    if (forward)
        for (int j = -deg; j <= deg + 1; ++j)
            kw[j] = knots[e + j];
    else
        for (int j = -deg; j <= deg + 1; ++j)
            kw[j] = knots[e + 1 - j];
    // Span e depends on CVs e to e + deg. For degree 3 and e = 2, rows 0 to 3 receive CVs 2, 3, 4,
    // 5 forward, or 5, 4, 3, 2 backward.
    for (int r = 0; r <= deg; ++r) {
        const double* cv = cvs + static_cast<std::ptrdiff_t>(forward ? e + r : e + deg - r) * w;
        double* row = context->rows[r];
        if (homogenise) {
            // Stored coordinates are already divided by the weight, so they are multiplied back:
            // (2, 3) with weight 0.5 becomes (1, 1.5, 0.5).
            const double weight = cv[d];
            for (int k = 0; k < d; ++k)
                row[k] = weight * cv[k];
            row[d] = weight;
        } else {
            for (int k = 0; k < w; ++k)
                row[k] = cv[k];
        }
    }
}

} // namespace

void agCompactSpline::loadWorkspace(double t, bool side, agCompactSplineEval* context) const
{
    const int m = degree;
    // A context set up for another spline is fitted first (nothing happens for a matching one).
    if (context->capacity < m + 1 || context->dim != dim || context->dimh != dimh)
        context->resize(std::max(m + 1, context->capacity), dim, dimh);
    context->degree = m;
    context->rational = dimh > dim;
    const int e = findInterval(t, side, span, form, knots[0], knots[span], knots, context->interval);
    // Measured after findInterval, which may have moved t by wrapping; the distances must belong
    // to the span it returned.
    const double dl = t - knots[e], dr = knots[e + 1] - t;
    const bool forward = dr >= dl;
    const bool homogenise = reallyRat;
    if (m == 3 && dimh == 3)
        compactSplineLoad<3, 3>(knots, cvs, e, forward, homogenise, m, dim, dimh, context);
    else if (m == 3 && dimh == 4)
        compactSplineLoad<4, 3>(knots, cvs, e, forward, homogenise, m, dim, dimh, context);
    else if (dimh == 3)
        compactSplineLoad<3, -1>(knots, cvs, e, forward, homogenise, m, dim, dimh, context);
    else if (dimh == 4)
        compactSplineLoad<4, -1>(knots, cvs, e, forward, homogenise, m, dim, dimh, context);
    else
        compactSplineLoad<0, -1>(knots, cvs, e, forward, homogenise, m, dim, dimh, context);
    context->interval = e;
    context->param = t;
    context->forward = forward;
}

// Runs one evaluation on a pooled context: the last span goes in as the search hint and the new
// one is saved, so neighbouring parameters are found in a few steps. An empty spline leaves
// results untouched.
void agCompactSpline::eval_n(double t, bool side, double** results, int n) const
{
    if (!buffer)
        return;
    agCompactSplineEval* context = getSplineEvalCtx(degree, dim, dimh);
    context->interval = lastInterval;
    // The quotient rule needs a row for each derivative from 0 to n, even above the degree.
    if (context->rational && context->capacity <= n)
        context->resize(n + 1, dim, dimh);
    loadWorkspace(t, side, context);
    context->doEvaluation(n, results);
    lastInterval = context->interval;
    returnSplineEvalCtx(context);
}

// Lists the padding knots as well, from -degree to span + degree; an empty spline prints only its
// header lines.
void agCompactSpline::print(std::FILE* stream) const
{
    if (!stream)
        return;
    std::fprintf(stream, "%s\n", "--------------------");
    std::fprintf(stream, "agCompactSpline: degree: %d\n", degree);
    std::fprintf(stream, "                 span: %d\n", span);
    std::fprintf(stream, "                 form: %d\n", form);
    std::fprintf(stream, "                 dim dimh: %d %d\n", dim, dimh);
    std::fprintf(stream, "                  input rat: %d really rat: %d\n", inputRat ? 1 : 0, reallyRat ? 1 : 0);
    std::fprintf(stream, "%s\n", "knots: ");
    if (!buffer)
        return;
    for (int i = -degree; i <= span + degree; ++i)
        std::fprintf(stream, "       : %f\n", knots[i]);
    std::fprintf(stream, "%s\n", "CVs:");
    for (int i = 0; i < numCVs; ++i) {
        std::fprintf(stream, "  cv: ");
        for (int d = 0; d < dimh; ++d)
            std::fprintf(stream, "%f ", cvs[static_cast<std::ptrdiff_t>(i) * dimh + d]);
        std::fprintf(stream, "\n");
    }
}

} // namespace awAG
