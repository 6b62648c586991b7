// The curve of agCompactBench.cpp (a clamped 3-D cubic of 50 spans on [0, 50], control points
// (i, sin(0.7 i), cos(0.3 i))) evaluated through SISL's s1221 at the same 4096 parameters, in
// increasing order and shuffled, with 0, 1 and 2 derivatives: points per second.

#include <sisl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

// Builds the curve once, checks a single evaluation, then times six runs, three derivative orders
// by two parameter orders, all on the same curve object. Returns 1 when the curve cannot be built
// and 2 when the check fails, in both cases before anything is printed.
int main()
{
    const int spans = 50, order = 4, n = spans + 3, count = 4096;
    // The vector must hold n + order values: 4 zeros, 1 to 49 and 4 times 50 make 57 = 53 + 4.
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < spans; ++i)
        knots.push_back(i);
    for (int i = 0; i < 4; ++i)
        knots.push_back(spans);
    std::vector<double> coef;
    for (int i = 0; i < n; ++i)
        coef.insert(coef.end(), {static_cast<double>(i), std::sin(0.7 * i), std::cos(0.3 * i)});
    SISLCurve* curve = newCurve(n, order, knots.data(), coef.data(), 1, 3, 1);
    if (!curve)
        return 1;
    std::vector<double> t(count);
    // The half step keeps every parameter inside the interval: the first is about 0.006, the last
    // about 49.994.
    for (int i = 0; i < count; ++i)
        t[i] = spans * (i + 0.5) / count;
    std::vector<double> shuffled = t;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));
    int left = 0, status = 0;
    // Room for the position and two derivatives, three coordinates each.
    double out[3 * 3];
    // A clamped curve starts at its first control point, (0, 0, 1), so x has to be exactly 0.
    s1221(curve, 0, 0.0, &left, out, &status);
    if (status < 0 || out[0] != 0.0)
        return 2;
    for (int derivatives = 0; derivatives <= 2; ++derivatives)
        for (const std::vector<double>* parameters : {&t, &shuffled}) {
            double sink = 0;
            long points = 0;
            const auto start = std::chrono::steady_clock::now();
            double elapsed = 0;
            // The clock is read once per pass of 4096 points, which keeps its cost out of the
            // rate.
            do {
                for (double ti : *parameters) {
                    s1221(curve, derivatives, ti, &left, out, &status);
                    // Summed and later printed so that the results count as used.
                    sink += out[0];
                }
                points += count;
                elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } while (elapsed < 0.5);
            std::printf("s1221 n=%d %-8s %.3g points/s (%g)\n", derivatives, parameters == &t ? "rising" : "shuffled",
                        points / elapsed, sink);
        }
    freeCurve(curve);
    return 0;
}
