// Vector, matrix and scalar functions of the kernel.

#include "agVector.h"

#include "agKernel.h"

#include <cmath>

// Dimensions 2 to 4 are written out; any other n takes the loop, which gives 0 for n <= 0.
double ag_v_dot(const double* a, const double* b, int n)
{
    switch (n) {
    case 2:
        return a[0] * b[0] + a[1] * b[1];
    case 3:
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    case 4:
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    default: {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += a[i] * b[i];
        return sum;
    }
    }
}

double ag_v_len2(const double* a, int n) { return ag_v_dot(a, a, n); }
double ag_v_len(const double* a, int n) { return std::sqrt(ag_v_len2(a, n)); }

double ag_v_len1(const double* a, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(a[i]);
    return sum;
}

double ag_v_dist2(const double* a, const double* b, int n)
{
    switch (n) {
    case 2: {
        const double x = a[0] - b[0], y = a[1] - b[1];
        return x * x + y * y;
    }
    case 3: {
        const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        return x * x + y * y + z * z;
    }
    case 4: {
        const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2], w = a[3] - b[3];
        return x * x + y * y + z * z + w * w;
    }
    default: {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d = a[i] - b[i];
            sum += d * d;
        }
        return sum;
    }
    }
}

double ag_v_dist(const double* a, const double* b, int n) { return std::sqrt(ag_v_dist2(a, b, n)); }

double ag_v_dist1(const double* a, const double* b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(a[i] - b[i]);
    return sum;
}

// The dot product of a - b with c, without a temporary vector. With a unit c it is the signed
// distance of a from the plane through b with normal c.
double ag_v_difdot(const double* a, const double* b, const double* c, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * c[i];
    return sum;
}

// Positive when b lies counterclockwise of a: (1, 0) and (0, 1) give 1, and swapping them gives
// -1.
double ag_v_wedge(const double* a, const double* b) { return a[0] * b[1] - a[1] * b[0]; }

// In two dimensions normal is not read and may be null. Any other dim is treated as 3, with the
// sign taken relative to normal.
double ag_v_gwedge(const double* normal, const double* a, const double* b, int dim)
{
    if (dim == 2)
        return ag_v_wedge(a, b);
    double c[3];
    ag_V_AxB(a, b, c);
    return ag_v_dot(normal, c, 3);
}

// The signed volume of the box spanned by the three vectors, 0 when they lie in one plane.
double ag_v_trip(const double* a, const double* b, const double* c)
{
    double bc[3];
    ag_V_AxB(b, c, bc);
    return ag_v_dot(a, bc, 3);
}

double ag_v_xnorm(const double* a, const double* b)
{
    double c[3];
    ag_V_AxB(a, b, c);
    return ag_v_len(c, 3);
}

void ag_V_AxB(const double* a, const double* b, double* c)
{
    // The three components are finished before c is written, so c may be a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x;
    c[1] = y;
    c[2] = z;
}

// Writes the product in every case and tells how far it can be relied on: bit 1 when a is
// negligible beside b, bit 2 when b is negligible beside a (3 for two zero vectors), 4 when they
// are nearly parallel, otherwise 0. The lengths are taken first because c may overwrite an input.
int ag_V_AxB_ok(const double* a, const double* b, double* c)
{
    const double lengthA = ag_v_len(a, 3);
    const double lengthB = ag_v_len(b, 3);
    ag_V_AxB(a, b, c);
    int status = 0;
    if (lengthA <= AG_tol_mach10 * lengthB)
        status |= 1;
    if (lengthB <= AG_tol_mach10 * lengthA)
        status |= 2;
    if (status)
        return status;
    // The product's length is |a||b| times the sine of the angle, so this compares the sine with
    // the tolerance, whatever the lengths. Opposite directions count as parallel too.
    return ag_v_len(c, 3) <= lengthA * lengthB * AG_tol_machsqrt ? 4 : 0;
}

// clang-format off
int ag_V_ApB(const double* a, const double* b, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a[i] + b[i]; return 0; }
// Each result element depends only on inputs of the same index, so the output may be one of the
// input arrays. An output shifted against an input would read values already overwritten. This
// holds for the one-line functions below as well.
int ag_V_AmB(const double* a, const double* b, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a[i] - b[i]; return 0; }
int ag_V_ApbB(const double* a, double b, const double* bv, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a[i] + b * bv[i]; return 0; }
int ag_V_AmbB(const double* a, double b, const double* bv, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a[i] - b * bv[i]; return 0; }
int ag_V_aA(double a, const double* av, double* b, int n) { for (int i = 0; i < n; ++i) b[i] = a * av[i]; return 0; }
int ag_V_aApB(double a, const double* av, const double* b, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a * av[i] + b[i]; return 0; }
int ag_V_aAmB(double a, const double* av, const double* b, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a * av[i] - b[i]; return 0; }
int ag_V_aApbB(double a, const double* av, double b, const double* bv, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = a * av[i] + b * bv[i]; return 0; }
int ag_V_ApbBpcC(const double* a, double b, const double* bv, double c, const double* cv, double* d, int n) { for (int i = 0; i < n; ++i) d[i] = a[i] + b * bv[i] + c * cv[i]; return 0; }
int ag_V_aApbBpcC(double a, const double* av, double b, const double* bv, double c, const double* cv, double* d, int n) { for (int i = 0; i < n; ++i) d[i] = a * av[i] + b * bv[i] + c * cv[i]; return 0; }
int ag_V_aApbBpC(double a, const double* av, double b, const double* bv, const double* c, double* d, int n) { for (int i = 0; i < n; ++i) d[i] = a * av[i] + b * bv[i] + c[i]; return 0; }
int ag_V_aApbBmC(double a, const double* av, double b, const double* bv, const double* c, double* d, int n) { for (int i = 0; i < n; ++i) d[i] = a * av[i] + b * bv[i] - c[i]; return 0; }
int ag_V_aA_4sum(double a, const double* av, double b, const double* bv, double c, const double* cv, double d, const double* dv, double* e, int n) { for (int i = 0; i < n; ++i) e[i] = a * av[i] + b * bv[i] + c * cv[i] + d * dv[i]; return 0; }
int ag_V_peq(double b, const double* a, double* bv, int n) { for (int i = 0; i < n; ++i) bv[i] += b * a[i]; return 0; }
int ag_V_meq(double b, const double* a, double* bv, int n) { for (int i = 0; i < n; ++i) bv[i] -= b * a[i]; return 0; }
int ag_V_mid(const double* a, const double* b, double* c, int n) { for (int i = 0; i < n; ++i) c[i] = (a[i] + b[i]) * 0.5; return 0; }
int ag_V_neg(const double* a, double* b, int n) { for (int i = 0; i < n; ++i) b[i] = -a[i]; return 0; }
int ag_V_copy(const double* a, double* b, int n) { for (int i = 0; i < n; ++i) b[i] = a[i]; return 0; }
int ag_V_zero(double* a, int n) { for (int i = 0; i < n; ++i) a[i] = 0.0; return 0; }
// clang-format on

int ag_V_swap(double* a, double* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const double t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
    return 0;
}

// Returns a so that the call can stand as an argument of another one.
double* ag_V_set2(double* a, double x, double y)
{
    a[0] = x;
    a[1] = y;
    return a;
}

double* ag_V_set3(double* a, double x, double y, double z)
{
    a[0] = x;
    a[1] = y;
    a[2] = z;
    return a;
}

// Both arrays hold n + 1 values, the weight last. It must not be 0, as it divides the coordinates:
// with n = 2, (2, 4, 2) becomes (1, 2, 2). The weight is read first, so p may be pw.
int ag_V_Pw_to_real(const double* pw, double* p, int n)
{
    const double w = pw[n];
    for (int i = 0; i < n; ++i)
        p[i] = pw[i] / w;
    p[n] = w;
    return 0;
}

// The inverse of ag_V_Pw_to_real: (1, 2, 2) becomes (2, 4, 2) again.
int ag_V_Pw_to_hom(const double* p, double* pw, int n)
{
    const double w = p[n];
    for (int i = 0; i < n; ++i)
        pw[i] = p[i] * w;
    pw[n] = w;
    return 0;
}

// Scales a to length 1 in place and returns 1. A vector too short to have a usable direction is
// set to zero and 0 is returned, which keeps the division below away from a vanishing length.
int ag_V_norm(double* a, int n)
{
    const double length2 = ag_v_len2(a, n);
    if (length2 < AG_tol_mach2) {
        for (int i = 0; i < n; ++i)
            a[i] *= 0.0;
        return 0;
    }
    const double length = std::sqrt(length2);
    for (int i = 0; i < n; ++i)
        a[i] /= length;
    return 1;
}

// The return value is 0 in every case; only status tells of a vector that is too short. Then b
// becomes the last axis, (0, 0, 1) for n = 3, so the caller still holds a unit vector. For n < 1 b
// is not written.
int ag_V_unit(const double* a, double* b, int n, int* status)
{
    *status = 0;
    if (n < 1)
        return 0;
    const double length2 = ag_v_len2(a, n);
    if (length2 < AG_tol_mach2) {
        for (int i = 0; i < n - 1; ++i)
            b[i] = 0.0;
        b[n - 1] = 1.0;
        *status = -1;
        return 0;
    }
    const double length = std::sqrt(length2);
    for (int i = 0; i < n; ++i)
        b[i] = a[i] / length;
    return 0;
}

// Unlike ag_V_norm, a vector that is too short is copied unchanged, with result 0. The second test
// still guards the division when eps is 0 or negative.
int ag_V_unit_eps(const double* a, double* b, int n, double eps)
{
    const double length = ag_v_len(a, n);
    if (length < eps || length < AG_tol_mach) {
        ag_V_copy(a, b, n);
        return 0;
    }
    for (int i = 0; i < n; ++i)
        b[i] = a[i] / length;
    return 1;
}

// Builds a right-handed set of perpendicular unit vectors with u along a. For a vanishing a only u
// is written, as zero, so a caller must check u before using v and w.
void ag_V_basis_3d(const double* a, double* u, double* v, double* w)
{
    const double length2 = ag_v_len2(a, 3);
    if (length2 < AG_tol_mach2) {
        ag_V_zero(u, 3);
        return;
    }
    const double length = std::sqrt(length2);
    for (int i = 0; i < 3; ++i)
        u[i] = a[i] / length;
    const double ax = std::fabs(u[0]), ay = std::fabs(u[1]), az = std::fabs(u[2]);
    // Picks the index of the largest component. In a unit vector that is at least 0.577, so h
    // below cannot come near 0.
    const int i = (az > ax && az > ay) ? 2 : (ay > ax ? 1 : 0);
    const int j = (i + 1) % 3;
    const double h = std::sqrt(u[i] * u[i] + u[j] * u[j]);
    // Turning the pair (u[i], u[j]) by a right angle makes v perpendicular to u. For a = (0, 0,
    // 2), i = 2 and j = 0 give v = (1, 0, 0) and w = (0, 1, 0).
    v[i] = -u[j] / h;
    v[j] = u[i] / h;
    v[(j + 1) % 3] = 0.0;
    ag_V_AxB(u, v, w);
}

// Works on the magnitude of the exponent and inverts at the end. Small exponents have fixed
// products; larger ones use repeated squaring. Exponent 0 gives 1 for any x, also 0.
double ag_pow(double x, int k)
{
    // Widen before negating: -INT_MIN overflows an int.
    const long long m = k < 0 ? -static_cast<long long>(k) : k;
    double result;
    switch (m) {
    case 0:
        return 1.0;
    case 1:
        result = x;
        break;
    case 2:
        result = x * x;
        break;
    case 3:
        result = x * (x * x);
        break;
    case 4: {
        const double x2 = x * x;
        result = x2 * x2;
        break;
    }
    case 5: {
        const double x2 = x * x;
        result = x * (x2 * x2);
        break;
    }
    case 6: {
        const double x3 = x * (x * x);
        result = x3 * x3;
        break;
    }
    case 7: {
        const double x3 = x * (x * x);
        result = x * (x3 * x3);
        break;
    }
    default: {
        double squares[64];
        long long exponents[64];
        int count = 0;
        squares[0] = x;
        exponents[0] = 1;
        // squares[i] holds x to the power 2^i, up to the largest such power not above m. As m is
        // at most 2^31, the tables are never filled.
        while (count + 1 < 64 && exponents[count] * 2 <= m) {
            squares[count + 1] = squares[count] * squares[count];
            exponents[count + 1] = exponents[count] * 2;
            ++count;
        }
        result = squares[count];
        long long rest = m - exponents[count];
        // Takes the powers that add up to m, largest first. For m = 13 it starts from x^8 with
        // rest 5, takes x^4, skips x^2 and takes x.
        for (int i = count - 1; i >= 0 && rest > 0; --i) {
            if (exponents[i] <= rest) {
                result *= squares[i];
                rest -= exponents[i];
            }
        }
        break;
    }
    }
    return k < 0 ? 1.0 / result : result;
}

double ag_fn_rlimit(double x, double a, double b) { return x < a ? a : (x > b ? b : x); }

// A value exactly on an end counts as trimmed, so 0 means strictly between a and b.
int ag_fn_rtrim(double* x, double a, double b)
{
    if (*x <= a) {
        *x = a;
        return -1;
    }
    if (*x >= b) {
        *x = b;
        return 1;
    }
    return 0;
}

// Wraps x into the half-open range from a up to, but without, b; b must be greater than a.
double ag_fn_rmod(double x, double a, double b)
{
    if (a <= x && x < b)
        return x;
    const double r = std::fmod(x - a, b - a);
    // fmod keeps the sign of x - a, so a negative remainder needs one more period, and r + (b - a)
    // + a is r + b. With a = 2 and b = 5, x = 1 gives r = -1 and the result 4, while x = 5 gives
    // 2.
    return r < 0.0 ? r + b : r + a;
}

// Like ag_fn_rmod, but the range includes b, so a parameter at the end stays there. On the range 0
// to 1, 2.0 wraps to 0 and is then moved to 1, while -1.0 stays at 0.
int ag_period_shift(double a, double b, double* t)
{
    const double given = *t;
    if (given >= a && given <= b)
        return 0;
    const double r = std::fmod(given - a, b - a);
    double shifted = r < 0.0 ? r + b : r + a;
    // A value past the end that wraps onto the very start belongs at the end.
    if (given >= b && shifted - a <= (b - a) * AG_tol_mach)
        shifted = b;
    *t = shifted;
    return 0;
}

// The value 1e15 is left as it is and answered with 1, like a null pointer. The weighted sum meets
// both ends exactly: 0 gives a and 1 gives b, without the rounding of a + t * (b - a).
int ag_01_to_ab(double a, double b, double* t)
{
    if (!t || *t == 1e15)
        return 1;
    *t = (1.0 - *t) * a + *t * b;
    return 0;
}

namespace {
// Holds odd rows n = 7 to 51 with k = 3 to 25. A 0 means not yet computed, which is unambiguous
// because the entries kept here are at least 35.
double sBinomialCache[23][23];
}

double ag_binom(int n, int k)
{
    if (k < 0 || k > n)
        return 0.0;
    // Uses the symmetry of the row: (9, 7) becomes (9, 2), which is 36. Afterwards k is at most n
    // / 2, and the table's width relies on that.
    if (k > n / 2)
        k = n - k;
    if (k == 0)
        return 1.0;
    if (k == 1)
        return n;
    // The conversion comes before the product, so n * (n - 1) cannot overflow an int.
    if (k == 2)
        return static_cast<double>(n) * (n - 1) * 0.5;
    // Even rows are sums of two entries of the odd row below. Rows from 53 up are not stored, and
    // each further row can double the number of calls before the table is reached.
    if (n % 2 == 0 || n >= 53)
        return ag_binom(n - 1, k - 1) + ag_binom(n - 1, k);
    // An odd n with k >= 3 after the folding is at least 7, so both indexes start at 0; n = 51
    // with k = 25 reaches the last element, [22][22].
    double& cached = sBinomialCache[(n - 7) / 2][k - 3];
    if (cached == 0.0)
        cached = ag_binom(n - 1, k - 1) + ag_binom(n - 1, k);
    return cached;
}

// Fills the whole table, in rising n so that the sums find their terms ready. After this ag_binom
// only reads it.
void ag_binom_init()
{
    for (int n = 0; n <= 51; ++n)
        for (int k = 0; k <= 51; ++k)
            (void)ag_binom(n, k);
}

// Each row reads the whole of x, so y must not overlap x. The column count comes before the row
// count here, the reverse of ag_M_MV.
int ag_M_apply(double* const* m, const double* x, double* y, int columns, int rows)
{
    for (int i = 0; i < rows; ++i)
        y[i] = ag_v_dot(m[i], x, columns);
    return 0;
}

int ag_M_MV(double* const* m, const double* x, double* y, int rows, int columns)
{
    return ag_M_apply(m, x, y, columns, rows);
}

// Applies a homogeneous matrix of rows + 1 rows and n + 1 columns to a point whose weight is taken
// as 1. The result -1 has two meanings: a failed allocation, with q untouched, or a resulting
// weight of 0, with q holding the undivided values.
int ag_H_apply(double* const* h, const double* p, double* q, int n, int rows)
{
    // All outputs from the inputs first: q may be p.
    double values[64];
    double* work = rows <= 64 ? values : ag_al_dbl(rows);
    if (!work)
        return -1;
    for (int i = 0; i < rows; ++i)
        work[i] = ag_v_dot(h[i], p, n) + h[i][n];
    const double w = ag_v_dot(h[rows], p, n) + h[rows][n];
    for (int i = 0; i < rows; ++i)
        q[i] = w == 0.0 ? work[i] : work[i] / w;
    if (work != values)
        ag_dal_dbl(&work, rows);
    return w == 0.0 ? -1 : 0;
}

// Fills a 4 by 4 matrix that turns by angle, in radians, about the line through point along axis.
// The axis must have length 1, or the matrix is no pure rotation. About (0, 0, 1) a quarter turn
// takes the x direction to y.
void ag_H_rot_pt(const double* point, const double* axis, double angle, double** m)
{
    const double c = std::cos(angle), s = std::sin(angle), h = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double r[3][3] = {{x * x * h + c, x * y * h - z * s, x * z * h + y * s},
                            {x * y * h + z * s, y * y * h + c, y * z * h - x * s},
                            {x * z * h - y * s, y * z * h + x * s, z * z * h + c}};
    // M = T(p) R T(-p): the translation column is p - R p.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
        m[i][3] = point[i] - (r[i][0] * point[0] + r[i][1] * point[1] + r[i][2] * point[2]);
    }
    // This last row keeps the weight at 1, so ag_H_apply divides by 1 for such a matrix.
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
}

// Gauss-Jordan elimination with row pivoting. The matrix a is used up as working space, so a
// caller that still needs it must pass a copy, and b must be separate storage. Returns 1 with a
// determinant of 0 when a column has no usable pivot; b is then only partly worked out.
int ag_M_inv(double** a, int n, double** b, double* det)
{
    if (n <= 0) {
        *det = 1.0;
        return 0;
    }
    const double tol = 100.0 * AG_tol_mach;
    // b starts as the identity and receives every row operation done on a, so it holds the inverse
    // once a has become the identity.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b[i][j] = i == j ? 1.0 : 0.0;
    double d = 1.0;
    for (int k = 0; k < n; ++k) {
        double sum = 0.0;
        double largest = -1.0;
        int pivotRow = k;
        for (int r = k; r < n; ++r) {
            const double value = std::fabs(a[r][k]);
            sum += value;
            if (value > largest) {
                largest = value;
                pivotRow = r;
            }
        }
        // The first column is still on the caller's scale, so its limit is far smaller. Later
        // columns have been through the scaling below and are held to tol itself.
        const double limit = k == 0 ? tol * tol * (n - k) : tol * (n - k);
        if (sum < limit) {
            *det = 0.0;
            return 1;
        }
        // Columns before k are already 0 in both rows of a, so only the rest is swapped there,
        // while b needs its full rows. Each swap turns the determinant's sign.
        if (pivotRow != k) {
            for (int j = k; j < n; ++j) {
                const double t = a[k][j];
                a[k][j] = a[pivotRow][j];
                a[pivotRow][j] = t;
            }
            for (int j = 0; j < n; ++j) {
                const double t = b[k][j];
                b[k][j] = b[pivotRow][j];
                b[pivotRow][j] = t;
            }
            d = -d;
        }
        // Row equilibration of the rows below the pivot.
        const double e = (n - k) / sum;
        // Scaling a row in both a and b leaves the inverse unchanged but multiplies the
        // determinant by e, so d is divided by it once per row. With n = 2, k = 0 and a column sum
        // of 4, e is 0.5 and d doubles.
        for (int r = k + 1; r < n; ++r) {
            for (int j = k; j < n; ++j)
                a[r][j] *= e;
            for (int j = 0; j < n; ++j)
                b[r][j] *= e;
            d /= e;
        }
        const double g = a[k][k];
        for (int j = k + 1; j < n; ++j)
            a[k][j] /= g;
        a[k][k] = 1.0;
        for (int j = 0; j < n; ++j)
            b[k][j] /= g;
        d *= g;
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int o = 0; o < n; ++o) {
            if (o == k)
                continue;
            const double t = a[o][k];
            a[o][k] = 0.0;
            for (int j = k + 1; j < n; ++j) {
                a[o][j] -= a[k][j] * t;
                // The cutoff is absolute, here and for b below: whatever falls under tol in this
                // step is stored as 0, whatever the size of the other entries.
                if (std::fabs(a[o][j]) < tol)
                    a[o][j] = 0.0;
            }
            for (int j = 0; j < n; ++j) {
                b[o][j] -= b[k][j] * t;
                if (std::fabs(b[o][j]) < tol)
                    b[o][j] = 0.0;
            }
        }
    }
    *det = d;
    return 0;
}

// On entry m is the arc's centre, on return the middle of the shorter arc between p0 and p1. For
// (1, 0), (0, 1) and centre (0, 0), d is (1, 1), f is 0.707 and m becomes (0.707, 0.707).
int ag_2d_arc_center_to_midpoint(const double* p0, const double* p1, double* m)
{
    const double d[2] = {p0[0] + p1[0] - 2.0 * m[0], p0[1] + p1[1] - 2.0 * m[1]};
    const double d2 = d[0] * d[0] + d[1] * d[1];
    // The centre lies midway between the points, a half circle, and no side is preferred; m is
    // left unchanged.
    if (d2 == 0.0)
        return -1;
    const double f = std::sqrt(ag_v_dist2(p0, m, 2) / d2);
    m[0] += d[0] * f;
    m[1] += d[1] * f;
    return 0;
}

// Drops p onto the plane through q with the given unit normal and returns how far the foot lies
// from q, that is, the distance without its part along the normal.
double ag_V_proj_clspt_srf(const double* p, const double* q, const double* normal)
{
    const double along = ag_v_difdot(p, q, normal, 3);
    double r[3];
    ag_V_AmbB(p, along, normal, r, 3);
    return ag_v_dist(r, q, 3);
}

namespace {

// Clamps x into [0, limit] and answers how far it lay outside.
double clampInto(double& x, double limit)
{
    if (x < 0.0) {
        const double over = -x;
        x = 0.0;
        return over;
    }
    if (x > limit) {
        const double over = x - limit;
        x = limit;
        return over;
    }
    return 0.0;
}

// |D + tV - sU|^2
double segmentGap2(const double* d, const double* u, double s, const double* v, double t, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = d[i] + t * v[i] - s * u[i];
        sum += x * x;
    }
    return sum;
}

} // namespace

// Squared distance between the segments p + s * u, s from 0 to a, and q + t * v, t from 0 to b; u
// and v must be unit vectors. Returns -1 when the work array cannot be allocated. s2 and t2 are
// written only when parallel segments overlap, so read them only when unique is 0.
double ag_d2_linlin(const double* p, const double* u, double a, const double* q, const double* v, double b,
                    double* s, double* t, double* s2, double* t2, int* parallel, int* unique, int n)
{
    double dStack[8];
    double* d = n <= 8 ? dStack : ag_al_dbl(n);
    if (!d)
        return -1.0;
    ag_V_AmB(q, p, d, n);
    const double c = ag_v_dot(u, v, n);
    const double dU = ag_v_dot(d, u, n);
    const double dV = ag_v_dot(d, v, n);
    // The squared sine of the angle; the product form loses less precision than 1 - c * c when c
    // is close to 1 or -1.
    const double w = (1.0 - c) * (1.0 + c);
    double result;
    if (w > AG_tol_mach10) {
        *parallel = 0;
        *unique = 1;
        const double sFree = (dU - c * dV) / w;
        double sc = sFree;
        const double gs = clampInto(sc, a);
        // Uses the unclamped s, so that both overshoots are measured from the same free minimum.
        double tc = c * sFree - dV;
        const double gt = clampInto(tc, b);
        // The parameter that overshot more stays at its end and the other is solved again for it.
        // With c = 0.6, dU = 2.1, dV = 0.3 and a = b = 1, the free minimum is s = 3, t = 1.5; s is
        // held at 1 and t becomes 0.3. Equal overshoots, also two zeros, keep the clamped pair.
        if (gs > gt) {
            tc = c * sc - dV;
            clampInto(tc, b);
        } else if (gs < gt) {
            sc = dU + c * tc;
            clampInto(sc, a);
        }
        *s = sc;
        *t = tc;
        result = segmentGap2(d, u, sc, v, tc, n);
    } else {
        *parallel = 1;
        // The second segment's ends as parameters on the first line. With opposite directions c is
        // near -1 and the end at t = b has the lower one.
        const double atStart = dU;       // t = 0
        const double atEnd = dU + c * b; // t = b
        const bool startIsLow = atStart <= atEnd;
        const double lo = startIsLow ? atStart : atEnd;
        const double hi = startIsLow ? atEnd : atStart;
        if (lo > a) {
            *s = a;
            *t = startIsLow ? 0.0 : b;
            *unique = 1;
            result = segmentGap2(d, u, *s, v, *t, n);
        } else if (hi < 0.0) {
            *s = 0.0;
            *t = startIsLow ? b : 0.0;
            *unique = 1;
            result = segmentGap2(d, u, *s, v, *t, n);
        } else {
            // The common stretch runs from sLow to sHigh. For a = 4, b = 5, equal directions and q
            // two units ahead and one aside, it runs from s = 2, t = 0 to s = 4, t = 2, at squared
            // distance 1.
            const double sLow = lo > 0.0 ? lo : 0.0;
            const double tLow = c * sLow - dV;
            const double sHigh = hi < a ? hi : a;
            const double tHigh = c * sHigh - dV;
            const double dLow = segmentGap2(d, u, sLow, v, tLow, n);
            const double dHigh = segmentGap2(d, u, sHigh, v, tHigh, n);
            *s2 = sHigh;
            *t2 = tHigh;
            // Directions that are only nearly parallel can touch at one end of the stretch; that
            // end is then reported as the single solution. Otherwise the first pair goes to s and
            // t, and the distance is the mean of both ends.
            if (dLow > AG_tol_dist2 && dHigh <= AG_tol_dist2) {
                *s = sHigh;
                *t = tHigh;
                *unique = 1;
                result = dHigh;
            } else if (dLow <= AG_tol_dist2 && dHigh > AG_tol_dist2) {
                *s = sLow;
                *t = tLow;
                *unique = 1;
                result = dLow;
            } else {
                *s = sLow;
                *t = tLow;
                *unique = 0;
                result = (dLow + dHigh) * 0.5;
            }
        }
    }
    if (d != dStack)
        ag_dal_dbl(&d, n);
    return result;
}

// Squared distance from q to the parallelogram p0 + g * e1 + h * e2, g from 0 to a, h from 0 to b;
// st receives g and h of the nearest point. e1, e2 and normal must be unit vectors, with normal
// perpendicular to the other two. e1 and e2 may be skew to each other but not parallel, or the
// denominator is 0.
double ag_d2_prl_pt(const double* p0, const double* e1, const double* e2, const double* normal, double a, double b,
                    const double* q, double* st)
{
    double d[3];
    ag_V_AmB(q, p0, d, 3);
    double e2xn[3], e1xn[3];
    ag_V_AxB(e2, normal, e2xn);
    ag_V_AxB(e1, normal, e1xn);
    const double denominator = ag_v_dot(e2, e1xn, 3);
    // The product with e2 x normal removes the parts of d along e2 and normal, leaving g; h is
    // found the same way through e1 x normal.
    const double g = -ag_v_dot(d, e2xn, 3) / denominator;
    const double h = ag_v_dot(d, e1xn, 3) / denominator;
    const double f = ag_v_dot(e1, e2, 3);
    double chosenG = g, chosenH = h, k = 0.0;
    if (!(g >= 0.0 && g <= a && h >= 0.0 && h <= b)) {
        double g1 = g;
        clampInto(g1, a);
        // With g held at its limit, the best h shifts by f times the cut-off part, because the
        // axes need not be perpendicular.
        const double hShifted = h + f * (g - g1);
        double h1 = hShifted;
        clampInto(h1, b);
        const double k1 = (g - g1) * (g - g1) + (h - h1) * (h - h1) + 2.0 * f * (g - g1) * (h - h1);
        chosenG = g1;
        chosenH = h1;
        k = k1;
        // When h had to be clamped as well, the nearest point may lie on the other pair of edges,
        // so the same is tried with h clamped first and the smaller gap wins.
        if (!(hShifted >= 0.0 && hShifted <= b)) {
            double h2 = h;
            clampInto(h2, b);
            double g2 = g + f * (h - h2);
            clampInto(g2, a);
            const double k2 = (g - g2) * (g - g2) + (h - h2) * (h - h2) + 2.0 * f * (g - g2) * (h - h2);
            if (k2 < k1) {
                chosenG = g2;
                chosenH = h2;
                k = k2;
            }
        }
    }
    st[0] = chosenG;
    st[1] = chosenH;
    const double out = ag_v_dot(d, normal, 3);
    return k + out * out;
}

// Distance, not squared, from the segment q0 + t * v, t from 0 to length, to a parallelogram given
// as in ag_d2_prl_pt. The segment's point nearest the plane settles it if it lies over the
// parallelogram; otherwise the minimum is at one of the four edges.
double ag_d_prl_ln(const double* p0, const double* normal, const double* e1, const double* e2, double a, double b,
                   const double* q0, const double* v, double length)
{
    double q1[3];
    ag_V_ApbB(q0, length, v, q1, 3);
    const double o = ag_v_difdot(q0, p0, normal, 3);
    const double m = ag_v_difdot(q1, p0, normal, 3);
    double candidate[3];
    double planeDistance;
    if ((o < 0.0 && m > 0.0) || (o > 0.0 && m < 0.0)) {
        // The height above the plane changes evenly along the segment: heights 2 and -1 over a
        // length of 3 put the crossing at 2.
        ag_V_ApbB(q0, o * length / (o - m), v, candidate, 3);
        planeDistance = 0.0;
    } else if (std::fabs(o) < std::fabs(m)) {
        ag_V_copy(q0, candidate, 3);
        planeDistance = std::fabs(o);
    } else {
        ag_V_copy(q1, candidate, 3);
        planeDistance = std::fabs(m);
    }
    double rel[3];
    ag_V_AmB(candidate, p0, rel, 3);
    const double e = ag_v_dot(rel, e1, 3);
    const double k = ag_v_dot(rel, e2, 3);
    const double f = ag_v_dot(e1, e2, 3);
    const double skew = 1.0 - f * f;
    // e - f * k is the coordinate along e1 times skew, and likewise for e2. Comparing with skew *
    // a and skew * b avoids a division.
    if (e - f * k >= 0.0 && e - f * k <= skew * a && k - f * e >= 0.0 && k - f * e <= skew * b)
        return planeDistance;

    double corner1[3], corner2[3], corner3[3], minusE1[3], minusE2[3];
    ag_V_ApbB(p0, a, e1, corner1, 3);
    ag_V_ApbB(corner1, b, e2, corner2, 3);
    ag_V_ApbB(p0, b, e2, corner3, 3);
    ag_V_neg(e1, minusE1, 3);
    ag_V_neg(e2, minusE2, 3);
    // The edges run round the parallelogram, each as start, unit direction and length, the form
    // ag_d2_linlin expects.
    const struct {
        const double* start;
        const double* direction;
        double length;
    } edges[4] = {{p0, e1, a}, {corner1, e2, b}, {corner2, minusE1, a}, {corner3, minusE2, b}};
    double best = -1.0;
    for (const auto& edge : edges) {
        double s, t, s2, t2;
        int parallel, unique;
        const double d2 = ag_d2_linlin(edge.start, edge.direction, edge.length, q0, v, length, &s, &t, &s2, &t2,
                                       &parallel, &unique, 3);
        if (best < 0.0 || d2 < best)
            best = d2;
        // Contact within the tolerance ends the search, as the other edges could not improve the
        // result noticeably.
        if (best < AG_tol_dist2)
            break;
    }
    return std::sqrt(best);
}

// Sorts ascending in place, without extra memory; the order of equal values carries no meaning.
int ag_heap_sort_d(double* x, int n)
{
    if (n <= 1)
        return 0;
    auto siftDown = [x](int root, int end) {
        // The children of root are at 2 * root + 1 and the place after it; end is the first index
        // outside the heap.
        while (2 * root + 1 < end) {
            int child = 2 * root + 1;
            if (child + 1 < end && x[child + 1] > x[child])
                ++child;
            if (x[root] >= x[child])
                return;
            const double t = x[root];
            x[root] = x[child];
            x[child] = t;
            root = child;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown(i, n);
    // The root is the largest value left, so it moves behind the shrinking heap. 3, 1, 2 becomes
    // 2, 1, 3 and then 1, 2, 3.
    for (int end = n - 1; end > 0; --end) {
        const double t = x[0];
        x[0] = x[end];
        x[end] = t;
        siftDown(0, end);
    }
    return 0;
}

// Leaves x alone and sorts indexes instead: key[i] ends as the position of the i-th smallest
// value. For x = 5, 2, 9 the keys are 1, 0, 2. A single value still needs its key set, so only n <
// 1 returns early.
int ag_heap_sort_dk(const double* x, int* key, int n)
{
    if (n < 1)
        return 0;
    for (int i = 0; i < n; ++i)
        key[i] = i;
    auto siftDown = [x, key](int root, int end) {
        while (2 * root + 1 < end) {
            int child = 2 * root + 1;
            if (child + 1 < end && x[key[child + 1]] > x[key[child]])
                ++child;
            if (x[key[root]] >= x[key[child]])
                return;
            const int t = key[root];
            key[root] = key[child];
            key[child] = t;
            root = child;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown(i, n);
    for (int end = n - 1; end > 0; --end) {
        const int t = key[0];
        key[0] = key[end];
        key[end] = t;
        siftDown(0, end);
    }
    return 0;
}
