// Small numeric solvers: linear systems, quadratic zeros, homogeneous quadratic directions, and the
// real zeros of polynomials on an interval.

#include "agSolve.h"

#include "Intersection/agZeroin.h"
#include "agKernel.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>
#include <utility>

int ag_slv_2x2(double* x, double a, double b, double c, double d, double e, double f)
{
    const double det = a * e - b * d;
    const double nx = c * e - b * f, ny = a * f - c * d;
    // The ratio is tested before dividing, so each accepted component stays below 1e10 in size.
    // Both comparisons are strict, so a zero determinant fails even when nx and ny are zero too.
    // For x + y = 3, x - y = 1: det = -2, nx = -4, ny = -2, giving (2, 1).
    if (std::abs(det) * 1e10 > std::abs(nx) && std::abs(det) * 1e10 > std::abs(ny)) {
        x[0] = nx / det;
        x[1] = ny / det;
        return 1;
    }
    x[0] = x[1] = 0.0;
    return 0;
}

int ag_slv_eqn3(const double* U, const double* V, const double* W, const double* r, double* x, double* det)
{
    const double D = ag_v_trip(U, V, W);
    if (det)
        *det = D;
    // Only an exactly zero determinant is refused. Nearly dependent vectors still return 0 with
    // large components, and a caller wanting a margin must judge det itself.
    if (D == 0.0) {
        x[0] = x[1] = x[2] = 0.0;
        return 1;
    }
    const double k = 1.0 / D;
    x[0] = k * ag_v_trip(r, V, W);
    x[1] = k * ag_v_trip(U, r, W);
    x[2] = k * ag_v_trip(U, V, r);
    return 0;
}

int ag_slv_nxn(double** rows, double* rhs, double* x, int n)
{
    if (n <= 0)
        return 1;
    // Each row is scaled to length n, its right side with it, so the pivot test below means the
    // same for rows of any size. A singular result may leave rows and right sides already changed.
    for (int i = 0; i < n; ++i) {
        const double L = ag_v_len1(rows[i], n);
        if (std::abs(rhs[i]) * AG_tol_mach > L || AG_tol_mach > std::abs(L))
            return 0;
        const double f = n / L;
        ag_V_aA(f, rows[i], rows[i], n);
        rhs[i] *= f;
    }
    for (int i = 0; i < n; ++i) {
        int pivot = i;
        for (int j = i + 1; j < n; ++j)
            if (std::abs(rows[j][i]) > std::abs(rows[pivot][i]))
                pivot = j;
        if (pivot != i) {
            // Only row pointers and right sides move. Columns keep their order, so x needs no
            // reordering, but the caller's pointer array may come back permuted.
            std::swap(rows[pivot], rows[i]);
            std::swap(rhs[pivot], rhs[i]);
        }
        const double v = rows[i][i];
        if (std::abs(v) < AG_tol_mach)
            return 0;
        for (int k = i; k < n; ++k)
            rows[i][k] /= v;
        rows[i][i] = 1.0;
        rhs[i] /= v;
        for (int j = i + 1; j < n; ++j) {
            const double m = rows[j][i];
            for (int k = i + 1; k < n; ++k)
                rows[j][k] -= m * rows[i][k];
            rhs[j] -= m * rhs[i];
            rows[j][i] = 0.0;
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double sum = rhs[k];
        for (int m = k + 1; m < n; ++m)
            sum -= rows[k][m] * x[m];
        x[k] = sum;
    }
    return 1;
}

int ag_quad_zero(double a, double b, double c, double* roots)
{
    const double tol = AG_tol_mach;
    // A leading coefficient negligible beside b and c would send one root towards infinity, so the
    // equation is taken as linear, and as constant when b is negligible beside c.
    if ((std::abs(b) + std::abs(c) + tol) * tol > std::abs(a)) {
        if ((std::abs(c) + tol) * tol > std::abs(b))
            return std::abs(c) < tol ? -1 : 0;
        roots[0] = -c / b;
        return 1;
    }
    const double D = b * b - 4.0 * a * c;
    if (D > 0.0) {
        const double s = std::sqrt(D);
        // r1 adds two terms of like sign, which avoids cancellation and keeps it away from 0; r2
        // then follows from the product of the roots, c / a. For x^2 - 3x + 2: s = 1, r1 = 2, r2 =
        // 2 / (1 * 2) = 1.
        const double r1 = b > 0.0 ? -(b + s) / (2.0 * a) : (s - b) / (2.0 * a);
        const double r2 = c / (a * r1);
        roots[0] = std::min(r1, r2);
        roots[1] = std::max(r1, r2);
        return 2;
    }
    if (std::abs(a) * AG_tol_mach10 >= std::sqrt(std::abs(D))) {
        roots[0] = -b / (2.0 * a);
        return 1;
    }
    return 0;
}

int ag_slv_quad_hom_tol(double a, double b, double c, double tol, double* s1, double* s2)
{
    const double h = std::abs(a) + std::abs(b) + std::abs(c);
    if (h < AG_tol_mach2) {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
        return -1;
    }
    const double t = std::max(AG_tol_mach, tol);
    // With b dominant the form is close to b x y, whose directions are the two axes; a or c
    // dominant below leaves x^2 or y^2, one axis counted once.
    if (t * std::abs(b) > std::abs(a) + std::abs(c)) {
        ag_V_set2(s1, 1.0, 0.0);
        ag_V_set2(s2, 0.0, 1.0);
        return 2;
    }
    if (t * std::abs(a) > std::abs(b) + std::abs(c)) {
        ag_V_set2(s1, 0.0, 1.0);
        ag_V_set2(s2, 0.0, 1.0);
        return 1;
    }
    if (t * std::abs(c) > std::abs(a) + std::abs(b)) {
        ag_V_set2(s1, 1.0, 0.0);
        ag_V_set2(s2, 1.0, 0.0);
        return 1;
    }
    a /= h;
    b /= h;
    c /= h;
    double D = b * b - 4.0 * a * c;
    if (D >= -t && D <= t) {
        const double r = std::sqrt(std::abs(4.0 * a * c));
        D = (b - r) * (b + r);
    }
    if (D < -t) {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
        return 0;
    }
    const double s = D > 0.0 ? std::sqrt(D) : 0.0;
    // B takes the sign that adds, so the directions B : 2a and 2c : B avoid cancellation and need
    // no division, even for a = 0 or c = 0. For (1, -3, 2), before scaling, B = 4 gives (4, 2) and
    // (4, 4), that is slopes 1/2 and 1.
    const double B = b > 0.0 ? -(b + s) : s - b;
    ag_V_set2(s1, B, 2.0 * a);
    if (B < 0.0)
        ag_V_neg(s1, s1, 2);
    ag_V_norm(s1, 2);
    if (std::abs(s) < t * std::abs(b)) {
        ag_V_copy(s1, s2, 2);
        return 1;
    }
    ag_V_set2(s2, 2.0 * c, B);
    if (2.0 * c < 0.0)
        ag_V_neg(s2, s2, 2);
    ag_V_norm(s2, 2);
    if (s1[1] > s2[1])
        ag_V_swap(s1, s2, 2);
    return 2;
}

double ag_horner1(const double* p, int n, double x)
{
    double value = p[n];
    for (int k = n; k >= 1; --k)
        value = value * x + p[k - 1];
    return value;
}

int ag_sign_tol(double a, double tol) { return a > tol ? 1 : a < -tol ? -1 : 0; }

long ag__ply_zero_calls = 0;

double ag_ply_zero_callback(double x, void* data)
{
    ++ag__ply_zero_calls;
    const auto* d = static_cast<const ag_ply_data*>(data);
    return ag_horner1(d->p, d->n, x);
}

namespace {

// The recursion of ag_ply_zero on a normalised polynomial q of degree n with tolerance eps.
int plyZeroNormalised(const double* q, int n, double a, int includeA, double b, int includeB, double* roots,
                      double eps)
{
    int u = n;
    while (u > 0 && std::abs(q[u]) < eps)
        --u;
    if (u <= 0)
        return 0;
    if (u == 1) {
        double r = -q[0] / q[1];
        // An included end reaches out by eps and the root is then pulled back onto it; an excluded
        // end rejects roots within eps of it.
        const bool left = includeA ? a < r + eps : a < r - eps;
        const bool right = includeB ? r - eps < b : r + eps < b;
        if (!left || !right)
            return 0;
        if (includeA && r < a)
            r = a;
        if (includeB && r > b)
            r = b;
        roots[0] = r;
        return 1;
    }
    agWorkVector<22> derivative(u);
    agWorkVector<22> critical(u + 1);
    if (!derivative.data() || !critical.data())
        return 0;
    double* dq = derivative.data();
    for (int k = 0; k < u; ++k)
        dq[k] = (k + 1) * q[k + 1];
    // The zeros of the derivative cut [a, b] into stretches where q is monotone, so a stretch
    // holds at most one crossing. For x^3 - x on [-2, 2] the cuts are near -0.577 and 0.577, the
    // values -6, 0.385, -0.385, 6, and the three sign changes give -1, 0 and 1.
    int m = plyZeroNormalised(dq, u - 1, a, 0, b, 0, critical.data(), eps);
    if (m < 0)
        m = 0;
    ag_ply_data data{q, u};
    int count = 0;
    double left = a;
    double fa = ag_horner1(q, u, a);
    bool leftTaken = false;
    if (includeA && std::abs(fa) <= eps) {
        roots[count++] = a;
        leftTaken = true;
    }
    for (int i = 0; i <= m && count <= u; ++i) {
        const double x = i < m ? critical.data()[i] : b;
        const bool isB = i == m;
        const double f = ag_horner1(q, u, x);
        // After a cut taken as a root the next stretch is passed over, as q starts it near 0 and a
        // rounding sign could report the same root twice. The first stretch is searched even when
        // a was taken.
        if (!leftTaken || i == 0) {
            bool taken = false;
            if (std::abs(f) < eps) {
                if (!isB || includeB) {
                    roots[count++] = x;
                    taken = true;
                }
            } else if ((fa < 0.0 && f > 0.0) || (fa > 0.0 && f < 0.0)) {
                const double z = ag_zeroin(left, x, 0.0, &ag_ply_zero_callback, &data);
                if (count > 0 && z - eps <= roots[count - 1])
                    roots[count - 1] = 0.5 * (roots[count - 1] + z);
                else
                    roots[count++] = z;
            }
            leftTaken = taken;
        } else {
            leftTaken = false;
        }
        left = x;
        fa = f;
    }
    return count;
}

} // namespace

int ag_ply_zero(const double* p, int n, double a, int includeA, double b, int includeB, double* roots)
{
    if (n < 0)
        return -1;
    const double L = ag_v_len1(p, n + 1);
    const double eps = (n + 1) * (std::abs(a) + std::abs(b)) * AG_tol_mach;
    if (eps >= L)
        return -1;
    agWorkVector<21> q(n + 1);
    if (!q.data())
        return -1;
    ag_V_aA(1.0 / L, p, q.data(), n + 1);
    return plyZeroNormalised(q.data(), n, a, includeA, b, includeB, roots, eps);
}

namespace {

// The polynomial of ply_zero_x_callback (process-wide: ag_ply_zero_x is for the main thread only).
const double* sPlyZeroX = nullptr;
int sPlyZeroXDegree = 0;

// The exact sign at an end, the sign within AG_tol_mach10 inside.
int plySign(double value, bool end)
{
    if (end)
        return value > 0.0 ? 1 : value < 0.0 ? -1 : 0;
    return ag_sign_tol(value, AG_tol_mach10);
}

} // namespace

double ply_zero_x_callback(double x, void*) { return ag_horner1(sPlyZeroX, sPlyZeroXDegree, x); }

int ag_ply_zero_x(const double* p, int n, double a, int includeA, double b, int includeB, double* roots)
{
    if (n < 0)
        return -1;
    const double eps = (std::abs(a) + std::abs(b)) * AG_tol_mach10;
    // The triangular table of q and its derivatives, and two zero lists of n + 2.
    agWorkVector<595> table((n + 3) * (n + 2) / 2);
    agWorkArray<double*, 34> rows(n + 2);
    agWorkVector<34> zerosA(n + 2), zerosB(n + 2);
    if (!table.data() || !rows.data() || !zerosA.data() || !zerosB.data())
        return -1;
    const double S = ag_v_len1(p, n + 1);
    if (S < 1e-20)
        return -1;
    double* q = table.data();
    ag_V_aA(1.0 / S, p, q, n + 1);
    int d = n;
    while (d > 0 && !(std::abs(q[d]) > AG_tol_mach))
        --d;
    if (d == 0)
        return 0;
    rows[0] = q;
    for (int k = 1; k <= d; ++k) {
        // Row k - 1 holds d - k + 2 coefficients, so the rows lie end to end: for d = 3 they start
        // at 0, 4, 7 and 9.
        rows[k] = rows[k - 1] + (d - k + 2);
        for (int j = 1; j <= d - k + 1; ++j)
            rows[k][j - 1] = j * rows[k - 1][j];
    }
    double* zeros = zerosA.data();
    double* next = zerosB.data();
    int count = 0;
    // Works up from the linear derivative to q itself. The zeros of one row, ascending, cut [a, b]
    // for the row above it; the first pass has no cuts.
    for (int k = d; k >= 1; --k) {
        const double* f = rows[k - 1];
        const int degree = d - k + 1;
        // ag_zeroin gets no data here, so the callback's polynomial must be set before the row is
        // searched.
        sPlyZeroX = f;
        sPlyZeroXDegree = degree;
        int found = 0;
        double left = a;
        int leftSign = plySign(ag_horner1(f, degree, a), true);
        for (int i = 0; i <= count; ++i) {
            const bool atB = i == count;
            const double x = atB ? b : zeros[i];
            const int sign = plySign(ag_horner1(f, degree, x), atB);
            // A cut where f is within tolerance is a zero that touches; requiring a non-zero sign
            // on its left keeps a run of such cuts to one zero. A zero at b is left to the end
            // tests below.
            if (!atB && sign == 0 && leftSign != 0) {
                next[found++] = x;
            } else if (leftSign * sign < 0) {
                next[found++] = ag_zeroin(left, x, 0.0, &ply_zero_x_callback, nullptr);
            }
            left = x;
            leftSign = sign;
        }
        // Zeros closer than eps to an end belong to that end.
        int first = 0;
        if (found > 0 && next[0] - a < eps)
            first = 1;
        if (found > first && b - next[found - 1] < eps)
            --found;
        count = 0;
        for (int i = first; i < found; ++i)
            zeros[count++] = next[i];
    }
    const double qa = std::abs(ag_horner1(q, d, a)), qb = std::abs(ag_horner1(q, d, b));
    int total = 0;
    // An end counts when q is within tolerance there, unless q is no larger halfway to the nearest
    // zero: the small value then belongs to that zero, not to the end.
    if (includeA && qa <= AG_tol_mach10 &&
        !(count > 0 && std::abs(ag_horner1(q, d, 0.5 * (a + zeros[0]))) <= qa))
        roots[total++] = a;
    for (int i = 0; i < count; ++i)
        roots[total++] = zeros[i];
    if (includeB && qb <= AG_tol_mach10 &&
        !(count > 0 && std::abs(ag_horner1(q, d, 0.5 * (zeros[count - 1] + b))) <= qb))
        roots[total++] = b;
    return total;
}

int ag_q_ply_zero(const double* p, int n, double x)
{
    const double k = AG_tol_knot;
    // Room for every zero the finder may write (n + 2), on the stack up to degree 32.
    agWorkVector<34> roots(n + 2 > 0 ? n + 2 : 1);
    if (!roots.data())
        return 0;
    // The window reaches twice the accepted distance, which keeps accepted zeros off its ends. A
    // count of -1 skips the loop and gives 0.
    const int count = ag_ply_zero_x(p, n, x - 2.0 * k, 1, x + 2.0 * k, 1, roots.data());
    for (int i = 0; i < count; ++i)
        if (std::abs(roots.data()[i] - x) < k)
            return 1;
    return 0;
}
