// The root brackets of agSolveBench.cpp through OpenCascade's math_BracketedRoot: the same 256
// degree-8 polynomials (the same generator and seed), each root's bracket solved to tolerance 0
// (as ag_zeroin is asked), evaluations per root and nanoseconds per root.

#include <math_BracketedRoot.hxx>
#include <math_Function.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Multiplies random factors into polynomials whose real roots are known, then has the solver find
// each root again from a bracket around it. Coefficients are stored in ascending powers, so p[k]
// belongs to x^k, while roots keeps the order of drawing. One PolynomialFunction serves all
// solves: main points it at the current polynomial first, and its call count runs on over all
// rounds to give the average.
struct Polynomial {
    std::vector<double> p;
    std::vector<double> roots;
};

class PolynomialFunction : public math_Function {
public:
    const Polynomial* poly = nullptr;
    long calls = 0;
    Standard_Boolean Value(const Standard_Real x, Standard_Real& f) override
    {
        ++calls;
        // Horner's rule from the top coefficient down; it needs poly set and nine coefficients
        // present.
        double v = poly->p[8];
        for (int k = 8; k >= 1; --k)
            v = v * x + poly->p[k - 1];
        f = v;
        return Standard_True;
    }
};

} // namespace

int main()
{
    std::mt19937 random(97);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Polynomial> polys(256);
    for (Polynomial& poly : polys) {
        poly.p = {1.0 + unit(random)};
        auto times = [&](const std::vector<double>& f) {
            std::vector<double> r(poly.p.size() + f.size() - 1, 0.0);
            for (std::size_t i = 0; i < poly.p.size(); ++i)
                for (std::size_t j = 0; j < f.size(); ++j)
                    r[i + j] += poly.p[i] * f[j];
            poly.p = r;
        };
        // Gives 4, 6 or 8 real roots; as the count is even, quadratics can fill the rest to
        // exactly degree 8.
        const int real = 4 + 2 * static_cast<int>(unit(random) * 3);
        for (int i = 0; i < real; ++i) {
            const double r = unit(random);
            poly.roots.push_back(r);
            times({-r, 1.0});
        }
        while (poly.p.size() < 9) {
            const double c = unit(random), d = 0.05 + unit(random);
            // This is (x - c)^2 + d^2 with d at least 0.05, which has no real root, so roots stays
            // the complete list.
            times({c * c + d * d, -2.0 * c, 1.0});
        }
    }
    PolynomialFunction f;
    long roots = 0;
    double sink = 0;
    const int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        for (const Polynomial& poly : polys) {
            f.poly = &poly;
            std::vector<double> r = poly.roots;
            std::sort(r.begin(), r.end());
            for (std::size_t k = 0; k < r.size(); ++k) {
                // Neighbouring brackets meet halfway between roots, so distinct roots give a sign
                // change in each: 0.2, 0.5 and 0.9 give [0.19, 0.35], [0.35, 0.7] and [0.7, 0.91].
                const double lo = k == 0 ? r[k] - 0.01 : 0.5 * (r[k - 1] + r[k]);
                const double hi = k + 1 == r.size() ? r[k] + 0.01 : 0.5 * (r[k] + r[k + 1]);
                math_BracketedRoot solver(f, lo, hi, 0.0);
                sink += solver.IsDone() ? solver.Root() : 0.0;
                ++roots;
            }
        }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("math_BracketedRoot: %.0f ns per root, %.2f evaluations per root (sink %g)\n", ns / roots,
                static_cast<double>(f.calls) / roots, sink);
    return 0;
}
