// The surface of agSurfaceBench.cpp (a clamped bicubic of 10 x 10 spans on [0, 10]^2, control
// points (i, j, sin(0.7 i) cos(0.3 j) + 0.1 i j / 13)) evaluated through SISL's s1421 at the same
// 64 x 64 parameter pairs, in rows and shuffled, with 0, 1 and 2 derivatives: points per second.

#include <sisl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    const int spans = 10, order = 4, n = spans + 3, grid = 64;
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < spans; ++i)
        knots.push_back(i);
    for (int i = 0; i < 4; ++i)
        knots.push_back(spans);
    // SISL keeps the points with u running fastest, as the kernel's rows do.
    std::vector<double> coef;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            coef.push_back(i);
            coef.push_back(j);
            coef.push_back(std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n);
        }
    SISLSurf* surface = newSurf(n, n, order, order, knots.data(), knots.data(), coef.data(), 1, 3, 1);
    if (!surface)
        return 1;
    std::vector<double> uv;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            uv.push_back(spans * (i + 0.5) / grid);
            uv.push_back(spans * (j + 0.5) / grid);
        }
    std::vector<double> shuffled;
    {
        std::vector<int> index(grid * grid);
        for (int k = 0; k < grid * grid; ++k)
            index[k] = k;
        std::shuffle(index.begin(), index.end(), std::mt19937(12345));
        for (int k : index) {
            shuffled.push_back(uv[2 * k]);
            shuffled.push_back(uv[2 * k + 1]);
        }
    }
    double corner[3 * 6], normal[3];
    int ileft1 = 0, ileft2 = 0, status = 0;
    double origin[2] = {0, 0};
    s1421(surface, 0, origin, &ileft1, &ileft2, corner, normal, &status);
    if (status < 0 || corner[0] != 0.0 || corner[1] != 0.0)
        return 2;
    for (int derivatives = 0; derivatives <= 2; ++derivatives)
        for (const std::vector<double>* parameters : {&uv, &shuffled}) {
            double out[3 * 6];
            double sink = 0;
            long points = 0;
            const auto start = std::chrono::steady_clock::now();
            double elapsed = 0;
            do {
                for (std::size_t k = 0; k < parameters->size(); k += 2) {
                    s1421(surface, derivatives, const_cast<double*>(&(*parameters)[k]), &ileft1, &ileft2, out,
                          normal, &status);
                    sink += out[0];
                }
                points += grid * grid;
                elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } while (elapsed < 0.5);
            std::printf("s1421 n=%d %-8s %.3g points/s (%g)\n", derivatives, parameters == &uv ? "rows" : "shuffled",
                        points / elapsed, sink);
        }
    freeSurf(surface);
    return 0;
}
