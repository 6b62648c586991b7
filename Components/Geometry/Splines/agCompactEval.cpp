// The compact evaluators: de Boor triangles run in place on the loaded rows, then difference
// passes give the derivatives; rational results go through the quotient rule. The unrolled forms
// are the general loops instantiated for fixed widths and degrees, so they give the same bits.

#include "agCompactEval.h"

#include "agKernel.h"
#include "agVector.h"

#include <awVector.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace awAG {

// The pools. Their contexts are destroyed at exit with them, so a leak checker sees none.
aw::vector<agCompactSplineEval*> evalSplineCache;
aw::vector<agCompactSurfaceEval*> evalCache;

namespace {

struct compactEvalPoolJanitor {
    ~compactEvalPoolJanitor()
    {
        for (agCompactSplineEval* c : evalSplineCache)
            delete c;
        evalSplineCache.clear();
        for (agCompactSurfaceEval* c : evalCache)
            delete c;
        evalCache.clear();
    }
};
// Defined after the pools, so destroyed before them.
compactEvalPoolJanitor sCompactEvalPoolJanitor;

} // namespace

// ---- Spline context

agCompactSplineEval::~agCompactSplineEval()
{
    delete[] buffer;
    delete[] rows;
}

void agCompactSplineEval::resize(int wanted, int newDim, int newDimh)
{
    if (capacity >= wanted && dim == newDim && dimh == newDimh && buffer)
        return;
    wanted = std::max(wanted, 1);
    delete[] buffer;
    delete[] rows;
    buffer = new double[static_cast<std::size_t>(wanted) * static_cast<std::size_t>(newDimh + 2)]();
    rows = new double*[static_cast<std::size_t>(wanted)];
    capacity = wanted;
    dim = newDim;
    dimh = newDimh;
    knotWork = buffer + (wanted - 1);
    rowStore = buffer + 2 * wanted;
    for (int r = 0; r < wanted; ++r)
        rows[r] = rowStore + static_cast<std::ptrdiff_t>(r) * newDimh;
}

template <int W, int M>
void agCompactSplineEval::evalRows(int a)
{
    const int w = W > 0 ? W : dimh;
    const int m = M >= 0 ? M : degree;
    const double t = param;
    const double tol = AG_tol_mach;
    for (int L = 1; L <= m; ++L)
        for (int k = 0; k <= m - L; ++k) {
            const double g = knotWork[k + L - m];
            const double h = knotWork[k + 1];
            const double alpha = std::fabs(h - g) <= tol ? 1.0 : (t - g) / (h - g);
            const double beta = 1.0 - alpha;
            double* r0 = rows[k];
            const double* r1 = rows[k + 1];
            for (int d = 0; d < w; ++d)
                r0[d] = beta * r0[d] + alpha * r1[d];
        }
    for (int i = 1; i <= a; ++i)
        for (int j = a; j >= i; --j) {
            const double q = knotWork[j - i + 1];
            const double f = std::fabs(q - t) <= tol ? 0.0 : (m - i + 1) / (q - t);
            double* r0 = rows[j];
            const double* r1 = rows[j - 1];
            for (int d = 0; d < w; ++d)
                r0[d] = (r0[d] - r1[d]) * f;
        }
}

void agCompactSplineEval::evalRowsAny(int a) { evalRows<0, -1>(a); }

void agCompactSplineEval::eval(int a)
{
    if (degree == 3 && dimh == 3)
        evalRows<3, 3>(a);
    else if (degree == 3 && dimh == 4)
        evalRows<4, 3>(a);
    else if (dimh == 4)
        evalRows<4, -1>(a);
    else if (dimh == 3)
        evalRows<3, -1>(a);
    else
        evalRowsAny(a);
}

void agCompactSplineEval::createNonRationalDerivatives(int a)
{
    const double w = rows[0][dim];
    if (w == 0.0)
        return;
    const double inv = 1.0 / w;
    for (int d = 0; d < dim; ++d)
        rows[0][d] *= inv;
    for (int k = 1; k <= a; ++k) {
        double* rk = rows[k];
        for (int j = 1; j <= k; ++j) {
            const double c = ag_binom(k, j) * rows[j][dim];
            const double* s = rows[k - j];
            for (int d = 0; d < dim; ++d)
                rk[d] -= c * s[d];
        }
        for (int d = 0; d < dim; ++d)
            rk[d] *= inv;
    }
}

void agCompactSplineEval::loadResult(int n, int a, double** results) const
{
    if (!results)
        return;
    for (int i = 0; i <= a; ++i)
        if (results[i])
            std::memcpy(results[i], rows[i], sizeof(double) * static_cast<std::size_t>(dim));
    for (int i = a + 1; i <= n; ++i)
        if (results[i] && dim > 0)
            std::fill(results[i], results[i] + dim, 0.0);
}

void agCompactSplineEval::doEvaluation(int n, double** results)
{
    const int a = std::min(degree, std::max(n, 0));
    eval(a);
    if (!rational) {
        loadResult(n, a, results);
        return;
    }
    // The homogeneous derivatives above the degree are zero, the real ones are not: the quotient
    // rule runs to n on the rows the context holds.
    const int top = std::min(std::max(n, 0), capacity - 1);
    for (int r = a + 1; r <= top; ++r)
        std::fill(rows[r], rows[r] + dimh, 0.0);
    createNonRationalDerivatives(top);
    loadResult(n, top, results);
}

// ---- Surface context

agCompactSurfaceEval::~agCompactSurfaceEval()
{
    delete[] buffer;
    delete[] rows;
}

void agCompactSurfaceEval::resize(int N)
{
    const int step = std::max(4, dimh);
    if (capacity >= N && pointStep >= step && buffer)
        return;
    N = std::max({N, capacity, 1});
    delete[] buffer;
    delete[] rows;
    pointStep = std::max(step, pointStep);
    rowStep = pointStep * N;
    const std::size_t size = 4 * static_cast<std::size_t>(N) + static_cast<std::size_t>(N) * static_cast<std::size_t>(rowStep);
    buffer = new double[size]();
    rows = new double*[static_cast<std::size_t>(N)];
    capacity = N;
    knotWorkU = buffer + (N - 1);
    knotWorkV = buffer + 2 * N + (N - 1);
    grid = buffer + 4 * N;
    for (int r = 0; r < N; ++r)
        rows[r] = grid + static_cast<std::ptrdiff_t>(r) * rowStep;
}

void agCompactSurfaceEval::setUp(int mu, int mv, int newDim, int newDimh)
{
    degreeU = mu;
    degreeV = mv;
    dim = newDim;
    dimh = newDimh;
    rational = newDimh > newDim;
    resize(std::max(mu + 1, mv + 1));
}

namespace {

// The general surface arithmetic; W doubles per point (0: the context's point width), MU and MV
// the degrees (-1: the context's). Fixed arguments only let the compiler unroll.
template <int W, int MU, int MV>
void compactGridEval(agCompactSurfaceEval& c, int n)
{
    const int w = W > 0 ? W : c.pointStep;
    const int mu = MU >= 0 ? MU : c.degreeU;
    const int mv = MV >= 0 ? MV : c.degreeV;
    const int ps = c.pointStep;
    const double tol = AG_tol_knot2;
    const double pu = c.paramU, pv = c.paramV;
    const double* ku = c.knotWorkU;
    const double* kv = c.knotWorkV;
    // 1. u triangle over whole rows.
    for (int L = 1; L <= mu; ++L)
        for (int k = 0; k <= mu - L; ++k) {
            const double g = ku[k + L - mu], h = ku[k + 1];
            const double alpha = std::fabs(h - g) < tol ? 1.0 : (pu - g) / (h - g);
            const double beta = 1.0 - alpha;
            double* a = c.rows[k];
            const double* b = c.rows[k + 1];
            for (int p = 0; p <= mv; ++p)
                for (int d = 0; d < w; ++d)
                    a[p * ps + d] = beta * a[p * ps + d] + alpha * b[p * ps + d];
        }
    // 2. v triangle along the rows that carry derivatives.
    const int nr = std::min(n, mu);
    for (int r = 0; r <= nr; ++r)
        for (int L = 1; L <= mv; ++L)
            for (int k = 0; k <= mv - L; ++k) {
                const double g = kv[k + L - mv], h = kv[k + 1];
                const double alpha = std::fabs(h - g) < tol ? 1.0 : (pv - g) / (h - g);
                const double beta = 1.0 - alpha;
                double* a = c.rows[r] + k * ps;
                const double* b = a + ps;
                for (int d = 0; d < w; ++d)
                    a[d] = beta * a[d] + alpha * b[d];
            }
    // 3. u differences.
    for (int i = 1; i <= nr; ++i)
        for (int r = nr; r >= i; --r) {
            const double q = ku[r - i + 1] - pu;
            const double f = std::fabs(q) < tol ? 0.0 : (mu - i + 1) / q;
            double* a = c.rows[r];
            const double* b = c.rows[r - 1];
            const int last = std::min(mv, n - r);
            for (int p = 0; p <= last; ++p)
                for (int d = 0; d < w; ++d)
                    a[p * ps + d] = (a[p * ps + d] - b[p * ps + d]) * f;
        }
    // 4. Rows above the u degree.
    for (int r = mu + 1; r <= n; ++r)
        for (int p = 0; p <= n - r; ++p)
            std::fill(c.rows[r] + p * ps, c.rows[r] + p * ps + w, 0.0);
    // 5. v differences.
    const int nc = std::min(n, mv);
    for (int i = 1; i <= nc; ++i)
        for (int p = nc; p >= i; --p) {
            const double q = kv[p - i + 1] - pv;
            const double f = std::fabs(q) < tol ? 0.0 : (mv - i + 1) / q;
            const int last = std::min(mu, n - p);
            for (int r = 0; r <= last; ++r) {
                double* a = c.rows[r] + p * ps;
                const double* b = a - ps;
                for (int d = 0; d < w; ++d)
                    a[d] = (a[d] - b[d]) * f;
            }
        }
    // 6. Points beyond the v degree.
    for (int p = mv + 1; p <= n; ++p)
        for (int r = 0; r <= n - p; ++r)
            std::fill(c.rows[r] + p * ps, c.rows[r] + p * ps + w, 0.0);
}

} // namespace

void agCompactSurfaceEval::doEvaluation_3(int n) { compactGridEval<3, -1, -1>(*this, n); }
void agCompactSurfaceEval::doEvaluation_3_3x3(int n) { compactGridEval<3, 3, 3>(*this, n); }
void agCompactSurfaceEval::doEvaluation_3_5x5(int n) { compactGridEval<3, 5, 5>(*this, n); }
void agCompactSurfaceEval::doEvaluation_4(int n)
{
    if (pointStep == 4)
        compactGridEval<4, -1, -1>(*this, n);
    else
        compactGridEval<0, -1, -1>(*this, n);
}

void agCompactSurfaceEval::createNonRationalDerivatives(int n)
{
    const int wi = dim;
    const double w00 = point(0, 0)[wi];
    if (w00 == 0.0) // left homogeneous, as the spline context leaves it
        return;
    const double c0 = 1.0 / w00;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= k; ++j) {
            const int i = k - j;
            double* s = point(i, j);
            for (int d = 0; d < dim; ++d)
                s[d] *= c0;
            for (int p = 0; p <= i; ++p)
                for (int q = 0; q <= j; ++q) {
                    if (p == 0 && q == 0)
                        continue;
                    const double coef = ag_binom(i, p) * ag_binom(j, q) * (point(p, q)[wi] * c0);
                    const double* lower = point(i - p, j - q);
                    for (int d = 0; d < dim; ++d)
                        s[d] -= coef * lower[d];
                }
        }
}

void agCompactSurfaceEval::loadResultN(int n, int count, double** results) const
{
    if (!results)
        return;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= k; ++j) {
            double* out = results[k * (k + 1) / 2 + j];
            if (out)
                std::memcpy(out, point(k - j, j), sizeof(double) * static_cast<std::size_t>(count));
        }
}

void agCompactSurfaceEval::loadResult3(int n, double** results) const { loadResultN(n, 3, results); }
void agCompactSurfaceEval::loadResult4(int n, double** results) const { loadResultN(n, 4, results); }

void agCompactSurfaceEval::doEvaluation(int n, double** results)
{
    if (dimh == 3 && degreeU == 5 && degreeV == 5)
        doEvaluation_3_5x5(n);
    else if (dimh == 3 && degreeU == 3 && degreeV == 3)
        doEvaluation_3_3x3(n);
    else if (dimh == 3)
        doEvaluation_3(n);
    else
        doEvaluation_4(n);
    if (rational)
        createNonRationalDerivatives(n);
    if (dim == 3)
        loadResult3(n, results);
    else if (dim == 4)
        loadResult4(n, results);
    else
        loadResultN(n, dim, results);
}

// ---- Pools

namespace {

template <class Context>
Context* compactPoolTake(aw::vector<Context*>& pool)
{
    Context* context = nullptr;
    if (ag_lock)
        ag_lock();
    if (!pool.empty()) {
        context = pool.back();
        pool.pop_back();
    }
    if (ag_unlock)
        ag_unlock();
    return context ? context : new Context();
}

template <class Context>
void compactPoolGive(aw::vector<Context*>& pool, Context* context)
{
    if (!context)
        return;
    if (!ag_lock) {
        delete context;
        return;
    }
    ag_lock();
    pool.push_back(context);
    if (ag_unlock)
        ag_unlock();
}

} // namespace

agCompactSplineEval* getSplineEvalCtx(int degree, int dim, int dimh)
{
    agCompactSplineEval* context = compactPoolTake(evalSplineCache);
    context->resize(degree + 1, dim, dimh);
    context->rational = dimh > dim;
    context->degree = degree;
    context->interval = 0;
    return context;
}

void returnSplineEvalCtx(agCompactSplineEval* context) { compactPoolGive(evalSplineCache, context); }

agCompactSurfaceEval* getSurfaceEvalCtx(int mu, int mv, int dim, int dimh)
{
    agCompactSurfaceEval* context = compactPoolTake(evalCache);
    context->setUp(mu, mv, dim, dimh);
    context->intervalU = 0;
    context->intervalV = 0;
    return context;
}

void returnSurfaceEvalCtx(agCompactSurfaceEval* context) { compactPoolGive(evalCache, context); }

int splineEvalPoolSize() { return evalSplineCache.size(); }
int surfaceEvalPoolSize() { return evalCache.size(); }

} // namespace awAG
