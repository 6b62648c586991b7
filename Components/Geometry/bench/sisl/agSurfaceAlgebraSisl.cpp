// The workload of agSurfaceAlgebraBench.cpp through SISL's s1421: the clamped bicubic of 10 x 10
// spans on [0, 10]^2 (control points (i, j, sin(0.7 i) cos(0.3 j) + 0.1 i j / 13)), polynomial and
// rational (the weight of the k-th point, u running fastest, 1 + 0.25 ((7 k) mod 5) / 4), at the
// same 64 x 64 parameter pairs in rows and shuffled, with 0, 1 and 2 derivatives, and with the
// first derivatives and normal (s1421 always writes the normal): points per second.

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
    for (int rational = 0; rational <= 1; ++rational) {
        std::vector<double> coef;
        int k = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i, ++k) {
                const double w = rational ? 1.0 + 0.25 * ((k * 7) % 5) / 4.0 : 1.0;
                coef.push_back(i * (rational ? w : 1.0));
                coef.push_back(j * (rational ? w : 1.0));
                coef.push_back((std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n) * (rational ? w : 1.0));
                if (rational)
                    coef.push_back(w);
            }
        SISLSurf* surface =
            newSurf(n, n, order, order, knots.data(), knots.data(), coef.data(), rational ? 2 : 1, 3, 1);
        if (!surface)
            return 1;
        int ileft1 = 0, ileft2 = 0, status = 0;
        for (int derivatives = 0; derivatives <= 2; ++derivatives)
            for (const std::vector<double>* parameters : {&uv, &shuffled}) {
                double out[3 * 6], normal[3];
                double sink = 0;
                long points = 0;
                const auto start = std::chrono::steady_clock::now();
                double elapsed = 0;
                do {
                    for (std::size_t q = 0; q < parameters->size(); q += 2) {
                        s1421(surface, derivatives, const_cast<double*>(&(*parameters)[q]), &ileft1, &ileft2, out,
                              normal, &status);
                        sink += out[0] + normal[2];
                    }
                    points += grid * grid;
                    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                } while (elapsed < 0.5);
                std::printf("s1421 %s n=%d%s %-8s %.3g points/s (%g)\n", rational ? "rational  " : "polynomial",
                            derivatives, derivatives == 1 ? " (with normal)" : "",
                            parameters == &uv ? "rows" : "shuffled", points / elapsed, sink);
            }
        freeSurf(surface);
    }
    return 0;
}
