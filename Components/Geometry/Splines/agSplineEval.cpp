// Evaluation of B-spline spans: de Boor's triangle from the span end farther from t, differencing
// into derivatives, and the quotient rule for rational splines in homogeneous coordinates.

#include "agSplineEval.h"

#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Each EvalWork carries a buffer of this size as a member, so every evaluation takes 64 KiB of
// stack even when its block ends up coming from ag_alloca. Raising the limit therefore costs stack
// in all callers.
constexpr std::size_t kStackBlockBytes = 65536;

// Working storage of one evaluation: rows rows of width doubles, a row pointer table and 2·m
// knots. A block up to 64 KiB lies in the caller's frame; larger ones come from ag_alloca.
class EvalWork {
public:
    EvalWork(int rows, int width, int knots)
    {
        // A cubic in three dimensions with nd = 2 gets 7 rows of 5 doubles and 12 knots: 47
        // doubles and 7 row pointers, 432 bytes with 8-byte pointers, far below the limit.
        const std::size_t doubles = static_cast<std::size_t>(rows) * width + knots;
        const std::size_t bytes = doubles * sizeof(double) + static_cast<std::size_t>(rows) * sizeof(double*);
        void* block = bytes <= kStackBlockBytes ? static_cast<void*>(m_local) : ag_alloca(&m_scratch, bytes);
        // On a failed allocation the row table stays null, which is what ok() tests; the callers
        // must ask before using rows() or knots().
        if (!block)
            return;
        auto* values = static_cast<double*>(block);
        // The block holds the rows first, then the knots, then the pointer table.
        m_knots = values + static_cast<std::size_t>(rows) * width;
        m_rows = reinterpret_cast<double**>(m_knots + knots);
        for (int i = 0; i < rows; ++i)
            m_rows[i] = values + static_cast<std::size_t>(i) * width;
    }
    ~EvalWork()
    {
        // Set only when the block came from ag_alloca; a block in m_local goes away with the
        // object.
        if (m_scratch)
            ag_alloca_end(&m_scratch);
    }
    // The row and knot pointers may point into m_local, so a copy would refer to the storage of
    // the object it was copied from.
    EvalWork(const EvalWork&) = delete;
    EvalWork& operator=(const EvalWork&) = delete;

    bool ok() const { return m_rows != nullptr; }
    double** rows() const { return m_rows; }
    double* knots() const { return m_knots; }

private:
    alignas(double) unsigned char m_local[kStackBlockBytes];
    ag_alloca_cell* m_scratch = nullptr;
    double** m_rows = nullptr;
    double* m_knots = nullptr;
};

// The result is used as the highest row index, so it must cover the degree (m + 1 control points)
// as well as the highest derivative asked for.
int workDegree(const ag_spline* bs, int nd) { return std::max({bs->m, nd, 6}); }
// The one extra double holds the weight behind the dim coordinates of a homogeneous point.
int workWidth(const ag_spline* bs) { return std::max(bs->dim, 4) + 1; }

// The span evaluator shared by the point-list and array entries. result holds nd + 1 vectors
// (null ones skipped); R and u are the caller's working rows (max(m, nd) + 1) and 2m knots.
int evalSpan(double t, int nd, ag_spline* bs, double* const* result, double** R, double* u)
{
    if (ag_q_bs_prc(bs)) {
        // The record's evaluator answers for the span; its rows are the working rows.
        const int wanted = std::max(nd, 0);
        if (ag_eval_bs_prc(t, wanted, bs, R) != 0)
            return -3;
        for (int k = 0; k <= wanted; ++k)
            if (result[k])
                ag_V_copy(R[k], result[k], bs->dim);
        return 0;
    }
    const int m = bs->m;
    const int dim = bs->dim;
    const bool rational = bs->rat != 0;
    const int len = ag_bs_point_len(bs);
    int order = std::max(nd, 0);
    if (m < order) {
        // A polynomial of degree m has no derivatives above m, so those results are zeroed and the
        // order is cut. A rational spline keeps its order: only the derivatives of numerator and
        // weight vanish there, while the quotient's generally do not, so zero rows are fed to the
        // quotient rule below.
        if (!rational) {
            for (int k = m + 1; k <= order; ++k)
                if (result[k])
                    ag_V_zero(result[k], dim);
            order = m;
        } else {
            for (int k = m + 1; k <= order; ++k)
                ag_V_zero(R[k], len);
        }
    }
    const ag_cnode* node = bs->node;
    if (!node || !node->next || !node->t || !node->next->t)
        return -1;
    const double t0 = *node->t;
    const double t1 = *node->next->t;
    // An empty span has no polynomial of its own; bs->node must be the left node of a span of
    // positive length.
    if (t0 == t1)
        return -1;
    // u(m - 1) is the span end nearer to t, u(m) the farther one.
    const bool mirrored = t - t0 > t1 - t;
    // Stepping back m - 1 nodes makes the span's own ends fall on indices m - 1 and m of the 2m
    // knots.
    const ag_cnode* left = node;
    for (int i = 1; i < m; ++i) {
        if (!left->prev || !left->prev->t)
            return -1;
        left = left->prev;
    }
    const ag_cnode* p = left;
    for (int i = 0; i < 2 * m; ++i, p = p->next) {
        if (!p || !p->t)
            return -1;
        // When t is nearer the right end, knots and points are both stored in reverse. The
        // formulas below use only ratios of differences, so they hold unchanged and the
        // derivatives need no change of sign.
        u[mirrored ? 2 * m - 1 - i : i] = *p->t;
    }
    p = node;
    for (int j = 0; j <= m; ++j, p = p->next) {
        if (!p || !p->Pw)
            return -1;
        double* row = R[mirrored ? m - j : j];
        // A positive rat means coordinates stored without their weight, so they are multiplied by
        // it here. Otherwise the stored components are copied as they stand.
        if (bs->rat > 0) {
            const double w = p->Pw[dim];
            for (int k = 0; k < dim; ++k)
                row[k] = p->Pw[k] * w;
            row[dim] = w;
        } else {
            ag_V_copy(p->Pw, row, len);
        }
    }
    // The triangle is built in place. With j rising, R[j + 1] still holds the previous stage when
    // R[j] is computed. At the end R[0] is the point at t and R[j] keeps its value of stage m - j,
    // which the differencing needs. For t² on [0, 1] (points 0, 0, 1) at t = 0.25 the rows end as
    // 0.0625, 0.25, 1.
    for (int r = 1; r <= m; ++r) {
        for (int j = 0; j <= m - r; ++j) {
            const double a = u[j + r - 1];
            const double b = u[j + m];
            const double alpha = std::abs(b - a) > AG_tol_mach ? (t - a) / (b - a) : 1.0;
            double* rj = R[j];
            const double* rj1 = R[j + 1];
            for (int k = 0; k < len; ++k)
                rj[k] = (1.0 - alpha) * rj[k] + alpha * rj1[k];
        }
    }
    // Turns the rows left by the triangle into derivatives. Here j must fall, so that R[j - 1] is
    // still of the previous stage. In the t² example the first pass gives R[2] = (1 - 0.25) · 2 /
    // 0.75 = 2 and R[1] = (0.25 - 0.0625) · 2 / 0.75 = 0.5; the second gives R[2] = (2 - 0.5) · 1
    // / 0.75 = 2.
    const int differenced = std::min(order, m);
    for (int r = 1; r <= differenced; ++r) {
        for (int j = differenced; j >= r; --j) {
            // Since j >= r, the index is at least m: the knot is the farther span end or one
            // beyond it. For t inside the span the divisor is thus at least half the span length,
            // which is why the knots were mirrored.
            const double d = u[j + m - r] - t;
            const double f = std::abs(d) > AG_tol_mach ? (m + 1 - r) / d : 0.0;
            double* rj = R[j];
            const double* rj1 = R[j - 1];
            for (int k = 0; k < len; ++k)
                rj[k] = (rj[k] - rj1[k]) * f;
        }
    }
    int code = 0;
    if (rational) {
        const double w = R[0][dim];
        if (w == 0.0) {
            code = -1;
        } else {
            for (int k = 0; k < dim; ++k)
                R[0][k] /= w;
            // Orders must rise: order k uses the finished quotient derivatives R[k - i] of lower
            // order. Only the first dim components are divided, so R[i][dim] remains the i-th
            // derivative of the weight.
            for (int k = 1; k <= order; ++k) {
                for (int i = 1; i <= k; ++i)
                    ag_V_meq(ag_binom(k, i) * R[i][dim], R[k - i], R[k], dim);
                for (int c = 0; c < dim; ++c)
                    R[k][c] /= w;
            }
        }
    }
    for (int k = 0; k <= order; ++k)
        if (result[k])
            ag_V_copy(R[k], result[k], dim);
    return code;
}

// Returns -4 for a null spline and -1 when the working storage cannot be had; other codes are
// those of evalSpan. result must have max(nd, 0) + 1 entries.
int evalSpanArray(double t, int nd, ag_spline* bs, double* const* result)
{
    if (!bs)
        return -4;
    const int mw = workDegree(bs, nd);
    EvalWork work(mw + 1, workWidth(bs), 2 * mw);
    if (!work.ok())
        return -1;
    return evalSpan(t, nd, bs, result, work.rows(), work.knots());
}

// Collects the vectors of the first nd + 1 entries of a list (missing entries count as null).
template <class Body>
int withListVectors(int nd, const ag_cpoint* list, Body body)
{
    const int count = std::max(nd, 0) + 1;
    // Up to nd = 15 the pointers fit in the local array; beyond that they come from ag_alloca and
    // are released after body has run.
    constexpr int kLocal = 16;
    double* local[kLocal];
    ag_alloca_cell* scratch = nullptr;
    double** vectors =
        count <= kLocal ? local : static_cast<double**>(ag_alloca(&scratch, sizeof(double*) * count));
    if (!vectors)
        return -1;
    for (int k = 0; k < count; ++k) {
        vectors[k] = list ? list->P : nullptr;
        if (list)
            list = list->next;
    }
    const int code = body(static_cast<double* const*>(vectors));
    if (scratch)
        ag_alloca_end(&scratch);
    return code;
}

} // namespace

// The span is the one starting at bs->node; the caller has to set it, as no search for t is made
// here.
int ag_eval_span_n(double t, int nd, ag_spline* bs, double** result) { return evalSpanArray(t, nd, bs, result); }

int ag_eval_span(double t, int nd, ag_spline* bs, ag_cpoint* list)
{
    if (!bs)
        return -4;
    // Sized by nd too: a point list asking for more orders than max(m, 6) would otherwise run
    // past the working rows.
    return withListVectors(nd, list, [&](double* const* v) { return evalSpanArray(t, nd, bs, v); });
}

int ag_eval_span_0(double t, ag_spline* bs, double* p)
{
    double* result[1] = {p};
    return ag_eval_span_n(t, 0, bs, result);
}
int ag_eval_span_1(double t, ag_spline* bs, double* p, double* d1)
{
    double* result[2] = {p, d1};
    return ag_eval_span_n(t, 1, bs, result);
}
int ag_eval_span_2(double t, ag_spline* bs, double* p, double* d1, double* d2)
{
    double* result[3] = {p, d1, d2};
    return ag_eval_span_n(t, 2, bs, result);
}

// Evaluates numerator and weight without the division, by presenting a rational spline as a
// polynomial one with one more dimension. The list's vectors need dim + 1 doubles then. The spline
// itself is altered during the call, so both fields must be put back on every path.
int ag_eval_hspan(double t, int nd, ag_spline* bs, ag_cpoint* list)
{
    if (!bs)
        return -4;
    const int rat = bs->rat;
    const int dim = bs->dim;
    if (rat != 0) {
        bs->rat = 0;
        bs->dim = dim + 1;
    }
    const int code = ag_eval_span(t, nd, bs, list);
    bs->rat = rat;
    bs->dim = dim;
    return code;
}

int ag_eval_crv(double t, int nd, ag_curve* curve, ag_cpoint* list)
{
    // Receives t by address and may change it; the evaluation below uses the updated t and the
    // spline then current in curve->bs. Its non-negative result is passed on as the return value.
    const int found = ag_set_crv_t(curve, &t);
    if (found < 0)
        return -1;
    if (ag_eval_span(t, nd, curve->bs, list) != 0)
        return -1;
    return found;
}

int ag_eval_bs(double t, int nd, ag_spline* bs, ag_cpoint* list)
{
    if (!bs)
        return -1;
    // A curve of this one spline, on the stack rather than shared between callers.
    ag_curve curve{};
    curve.type = AG_CURVE_ID;
    curve.dim = bs->dim;
    curve.nbs = 1;
    // Any positive form counts as closed here.
    curve.form = ag_get_form_bs(bs) > 0 ? AG_FORM_CLOSED : AG_FORM_OPEN;
    curve.bs0 = curve.bs = bs;
    return ag_eval_crv(t, nd, &curve, list);
}

// The nodes from node0 on hold the power coefficients a(0) to a(m). With AG_POWER01 t is the local
// parameter itself; otherwise it is mapped from the first knot interval, and derivatives are
// scaled back to t.
int ag_eval_pow(double t, int nd, ag_spline* bs, ag_cpoint* list)
{
    if (!bs || !bs->node0 || !bs->node0->next)
        return -1;
    const int m = bs->m;
    const int dim = bs->dim;
    const bool unit = bs->ctype == AG_POWER01;
    const double t0 = *bs->node0->t;
    if (ag_q_bs_prc(bs)) {
        const double t1 = *bs->noden->t;
        // The pre-computed evaluator works in the knot parameter, so a unit t is mapped to it and
        // the k-th derivative gains the factor (t1 - t0)^k. With knots 2 and 6, t = 0.25 becomes 3
        // and the first two derivatives are multiplied by 4 and 16.
        const double tp = unit ? (1.0 - t) * t0 + t * t1 : t;
        return withListVectors(nd, list, [&](double* const* v) {
            if (const int code = evalSpanArray(tp, nd, bs, v); code != 0)
                return code;
            if (unit) {
                double factor = 1.0;
                for (int k = 1; k <= nd; ++k) {
                    factor *= t1 - t0;
                    if (v[k])
                        ag_V_aA(factor, v[k], v[k], dim);
                }
            }
            return 0;
        });
    }
    double s = t;
    double f = 1.0;
    if (!unit) {
        const double t1 = *bs->node0->next->t;
        if (std::abs(t1 - t0) > AG_tol_mach) {
            f = 1.0 / (t1 - t0);
            s = (t - t0) * f;
        }
    }
    const int order = std::max(nd, 0);
    const int rows = std::max(m, order) + 1;
    const int len = ag_bs_point_len(bs);
    EvalWork work(rows, workWidth(bs), 0);
    if (!work.ok())
        return -1;
    double** R = work.rows();
    const ag_cnode* last = bs->node0;
    for (int i = 0; i < m && last->next; ++i)
        last = last->next;
    // Horner from a(m) down: R(i - 1) = R(i) s + a(i - 1).
    ag_V_copy(last->Pw, R[m], len);
    const ag_cnode* p = last;
    for (int i = m; i >= 1; --i) {
        p = p->prev;
        ag_V_aApB(s, R[i], p->Pw, R[i - 1], len);
    }
    // Repeating Horner's scheme on its own intermediate rows leaves the k-th derivative divided by
    // k! in R[k]. For 1 + 2s + 3s² at s = 2 the first scheme gives rows 17, 8, 3; the pass k = 1
    // makes R[1] = 3 · 2 + 8 = 14, the first derivative, and R[2] = 3 is half the second.
    const int top = std::min(m, order);
    for (int k = 1; k <= top; ++k)
        for (int j = m - 1; j >= k; --j)
            ag_V_aApB(s, R[j + 1], R[j], R[j], len);
    return withListVectors(nd, list, [&](double* const* v) {
        if (bs->rat == 0) {
            double factor = 1.0;
            double factorial = 1.0;
            if (v[0])
                ag_V_copy(R[0], v[0], dim);
            for (int k = 1; k <= order; ++k) {
                factor *= unit ? 1.0 : f;
                factorial *= k;
                if (!v[k])
                    continue;
                if (k > m)
                    ag_V_zero(v[k], dim);
                else
                    ag_V_aA(factorial * factor, R[k], v[k], dim);
            }
            return 0;
        }
        double factorial = 1.0;
        // The quotient rule needs true derivatives, so the factorials go in first, on the weight
        // component too.
        for (int k = 2; k <= top; ++k) {
            factorial *= k;
            ag_V_aA(factorial, R[k], R[k], len);
        }
        for (int k = m + 1; k <= order; ++k)
            ag_V_zero(R[k], len);
        const double w = R[0][dim];
        const double h = w >= AG_tol_mach ? 1.0 / w : 1.0;
        ag_V_aA(h, R[0], R[0], dim);
        for (int k = 1; k <= order; ++k) {
            ag_V_meq(R[k][dim], R[0], R[k], dim);
            for (int l = 1; l <= k - 1; ++l)
                ag_V_meq(ag_binom(k, l) * R[k - l][dim], R[l], R[k], dim);
            ag_V_aA(h, R[k], R[k], dim);
        }
        if (v[0])
            ag_V_copy(R[0], v[0], dim);
        // The quotient rule ran in s; the chain rule factor f^k is applied only to the results,
        // since the lower rows had to stay in s until the last order was done.
        double factor = 1.0;
        for (int k = 1; k <= order; ++k) {
            factor *= unit ? 1.0 : f;
            if (v[k])
                ag_V_aA(factor, R[k], v[k], dim);
        }
        return 0;
    });
}

int ag_eval_pow_dP(double t, ag_spline* bs, double* d1)
{
    if (!bs || !bs->node0 || !bs->node0->next)
        return -1;
    const int dim = bs->dim;
    if (bs->rat != 0) {
        double local[10];
        // The local array has room for dim + 1 doubles up to dim = 9.
        double* point = dim < 10 ? local : ag_al_dbl(dim + 1);
        if (!point)
            return -1;
        ag_cpoint entries[2];
        const int code = ag_eval_pow(t, 1, bs, ag_set_cp1(&entries[0], &entries[1], point, d1));
        if (point != local)
            ag_dal_dbl(&point, dim + 1);
        return code;
    }
    const int m = bs->m;
    double s = t;
    double f = 1.0;
    if (bs->ctype != AG_POWER01) {
        const double t0 = *bs->node0->t;
        const double t1 = *bs->node0->next->t;
        if (std::abs(t1 - t0) > AG_tol_mach) {
            f = 1.0 / (t1 - t0);
            s = (t - t0) * f;
        }
    }
    // Horner's scheme on the derivative's coefficients i a(i), accumulated in d1 itself. For 1 +
    // 2s + 3s² at s = 2: d1 starts as 2 · 3 = 6 and ends as 6 · 2 + 2 = 14, before the scaling by
    // f.
    const ag_cnode* a1 = bs->node0->next;
    if (m == 1) {
        ag_V_aA(f, a1->Pw, d1, dim);
        return 0;
    }
    const ag_cnode* p = a1;
    for (int i = 1; i < m && p->next; ++i)
        p = p->next;
    ag_V_aA(m, p->Pw, d1, dim); // m a(m)
    for (int i = m - 1; i >= 2; --i) {
        p = p->prev;
        ag_V_aApbB(s, d1, i, p->Pw, d1, dim); // i a(i) + D s
    }
    ag_V_aApB(s, d1, a1->Pw, d1, dim);
    ag_V_aA(f, d1, d1, dim);
    return 0;
}

// Returns 1 for t within the span, 0 for t outside it, where the polynomial is still evaluated,
// and -1 on failure.
int ag_eval_Bez(double t, int nd, ag_spline* bs, ag_cpoint* list)
{
    if (!bs)
        return -2;
    ag_cnode* node = bs->node ? bs->node : bs->node0;
    if (!node || !node->next || !node->t || !node->next->t)
        return -1;
    bs->node = node;
    double* a = node->t;
    double* b = node->next->t;
    // For AG_BEZIER01 the two knot values are overwritten with 0 and 1 during the evaluation. The
    // writing goes through the knot pointers, so nodes sharing them follow; both values must be
    // restored before any return.
    const double saved0 = *a;
    const double saved1 = *b;
    const bool unit = bs->ctype == AG_BEZIER01;
    if (unit) {
        *a = 0.0;
        *b = 1.0;
    }
    // Read before the restoring, so that the final range test uses the interval t was given in.
    const double lo = *a;
    const double hi = *b;
    const int code = ag_eval_span(t, nd, bs, list);
    *a = saved0;
    *b = saved1;
    if (code != 0)
        return -1;
    return lo <= t && t <= hi ? 1 : 0;
}

// Sums c[k] x^k / k! for k = 0 to n by nesting, without forming powers or factorials; c must have
// n + 1 entries. With c = {1, 1, 1}, n = 2 and x = 1 the value goes 1, 1.5, 2.5.
double ag_eval_taylor_fn_0(double x, const double* c, int n)
{
    double value = c[n];
    for (int k = n; k >= 1; --k)
        value = value * x / k + c[k - 1];
    return value;
}

// This and the wrappers below pass the object as an ag_ob to the generic evaluators instead of
// working on the span at bs->node.
int ag_eval_crv_0(double t, ag_curve* curve, double* p) { return ag_eval1_0(t, reinterpret_cast<ag_ob*>(curve), p); }
int ag_eval_crv_1(double t, ag_curve* curve, double* p, double* d1)
{
    return ag_eval1_1(t, reinterpret_cast<ag_ob*>(curve), p, d1);
}
int ag_eval_crv_t(double t, ag_curve* curve, double* tangent)
{
    return ag_eval1_t(t, reinterpret_cast<ag_ob*>(curve), tangent);
}
int ag_eval_bs_0(double t, ag_spline* bs, double* p) { return ag_eval1_0(t, reinterpret_cast<ag_ob*>(bs), p); }
int ag_eval_bs_1(double t, ag_spline* bs, double* p, double* d1)
{
    return ag_eval1_1(t, reinterpret_cast<ag_ob*>(bs), p, d1);
}
int ag_eval_bs_2(double t, ag_spline* bs, double* p, double* d1, double* d2)
{
    return ag_eval1_2(t, reinterpret_cast<ag_ob*>(bs), p, d1, d2);
}
int ag_eval_bs_0_t(double t, ag_spline* bs, double* p, double* tangent)
{
    return ag_eval1_0tk(t, reinterpret_cast<ag_ob*>(bs), 1, p, tangent, nullptr);
}
