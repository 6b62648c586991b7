// Brent's root finder, step for step as the ZEROIN routine.

#include "Intersection/agZeroin.h"

#include "agKernel.h"

#include <cmath>

// Looks for a zero of a caller-supplied function, whose data pointer is passed through untouched.
// The entry tests both ends for an immediate root, then hands the bracket and its end values to
// the loop. There b is the best estimate, a the one before it and c the end of opposite sign, so
// the zero stays between b and c.
double ag_zeroin(double a, double b, double tol, double (*f)(double x, void* data), void* data)
{
    const double fa = f(a, data);
    if (std::abs(fa) < AG_tol_mach)
        return a;
    const double fb = f(b, data);
    if (std::abs(fb) < AG_tol_mach)
        return b;
    return ag_zeroin2(a, b, fa, fb, tol, f, data);
}

double ag_zeroin2(double a, double b, double fa, double fb, double tol, double (*f)(double x, void* data),
                  void* data)
{
    double c = 0.0, fc = 0.0, d = 0.0, e = 0.0;
    bool newBracket = true;
    for (;;) {
        if (newBracket) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Keeps the smaller residual at b. After the exchange a equals c, which selects the secant
        // formula below.
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2.0 * AG_tol_mach * std::abs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::abs(xm) <= tol1 || fb == 0.0)
            return b;
        bool bisect = true;
        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            const double s = fb / fa;
            double p = 0.0, q = 0.0;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            // With p made non-negative, p / q is taken if it stays within about three quarters of
            // the way to c and under half the step before last; otherwise the bracket is halved.
            if (2.0 * p < 3.0 * xm * q - std::abs(tol1 * q) && p < std::abs(0.5 * e * q)) {
                e = d;
                d = p / q;
                bisect = false;
            }
        }
        if (bisect) {
            d = xm;
            e = xm;
        }
        a = b;
        fa = fb;
        if (std::abs(d) > tol1)
            b += d;
        else
            b += xm > 0.0 ? tol1 : -tol1;
        fb = f(b, data);
        // Dividing fc by its magnitude leaves its sign, so the product cannot overflow. An equal
        // sign means c no longer brackets, and the previous b replaces it.
        newBracket = fb * (fc / std::abs(fc)) > 0.0;
    }
}
