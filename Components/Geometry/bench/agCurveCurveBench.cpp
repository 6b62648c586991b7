// Curve-curve intersection of two 2-D cubic B-splines of 20 spans: a pair crossing eleven times
// (argument 0) and a near-tangent pair, two parabolas touching within 1e-7 (argument 1). Items are
// intersection calls; the counters give the records found, the span subdivision calls, the leaf
// pairs, the Bezier and box store uses (gets and returns, counted through the ag_lock hook) and the
// kernel allocations (through its allocation hook) per call.

#include "Intersection/agCurveCurve.h"
#include "Intersection/agPlyPly.h"
#include "agCurveObjects.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

long ccxBenchStoreUses = 0;
void (*ccxBenchLock)() = nullptr;
// Counts the Bezier and box store uses: each is bracketed by ag_lock.
void ccxBenchCountingLock()
{
    ++ccxBenchStoreUses;
    if (ccxBenchLock)
        ccxBenchLock();
}

// A clamped uniform cubic over [0, 20] with x = t / 5 and y the cubic polynomial whose blossom is
// given (the control points are the blossom at three consecutive knots).
ag_curve* ccxBenchCurve(double (*blossom)(double, double, double))
{
    const int n = 20;
    auto knot = [n](int i) { return static_cast<double>(std::clamp(i, 0, n)); };
    std::vector<double> P;
    for (int i = 0; i < n + 3; ++i) {
        const double a = knot(i - 2) / 5.0, b = knot(i - 1) / 5.0, c = knot(i) / 5.0;
        P.push_back((a + b + c) / 3.0);
        P.push_back(blossom(a, b, c));
    }
    int error = 0;
    ag_spline* bs = ag_bs_array(3, n, nullptr, 0, P.data(), 2, 0, &error);
    return bs ? ag_crv_bs(bs) : nullptr;
}

void BM_CurveCurveIntersect(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_curve* A = nullptr;
    ag_curve* B = nullptr;
    if (state.range(0) == 0) {
        // A: a wave of control points two up, two down; B: a low wave across it.
        std::vector<double> P, Q;
        for (int i = 0; i < 23; ++i) {
            P.push_back(0.2 * i);
            P.push_back((i / 2) % 2 ? -1.0 : 1.0);
            Q.push_back(0.2 * i + 0.05);
            Q.push_back(0.1 * std::sin(0.9 * i));
        }
        int error = 0;
        A = ag_crv_bs(ag_bs_array(3, 20, nullptr, 0, P.data(), 2, 0, &error));
        B = ag_crv_bs(ag_bs_array(3, 20, nullptr, 0, Q.data(), 2, 0, &error));
    } else {
        // y = (x - 2)^2 / 4 and y = 1e-7 - (x - 2)^2 / 4: blossoms of the quadratics.
        A = ccxBenchCurve([](double a, double b, double c) {
            return ((a - 2) * (b - 2) + (b - 2) * (c - 2) + (c - 2) * (a - 2)) / 12.0;
        });
        B = ccxBenchCurve([](double a, double b, double c) {
            return 1e-7 - ((a - 2) * (b - 2) + (b - 2) * (c - 2) + (c - 2) * (a - 2)) / 12.0;
        });
    }
    if (!A || !B) {
        state.SkipWithError("curves not built");
        return;
    }
    int records = 0;
    const std::uint64_t calls0 = ag__x_ply_ply_calls();
    const std::uint64_t leaves0 = ag_ccx_leaf_pairs();
    agTestCountingAllocator counting;
    ccxBenchLock = ag_lock;
    ag_lock = &ccxBenchCountingLock;
    ccxBenchStoreUses = 0;
    for (auto _ : state) {
        AG_XCC_HEADER header{14, -1.0, A, B, nullptr};
        int err = 0;
        ag_x_crv_crv_eps(&header, &err);
        records = 0;
        if (ag_ccxd* r = header.ccxd0) {
            do {
                ++records;
                r = r->next;
            } while (r != header.ccxd0);
        }
        ag_db_ccxdl_eps(&header.ccxd0);
        if (err != 0)
            state.SkipWithError("intersection failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records"] = records;
    state.counters["subdivision_calls"] = static_cast<double>(ag__x_ply_ply_calls() - calls0) / n;
    state.counters["leaf_pairs"] = static_cast<double>(ag_ccx_leaf_pairs() - leaves0) / n;
    state.counters["allocations"] = static_cast<double>(counting.allocations()) / n;
    state.counters["store_uses"] = static_cast<double>(ccxBenchStoreUses) / n;
    ag_lock = ccxBenchLock;
    state.SetItemsProcessed(state.iterations());
    ag_db_crv(&A);
    ag_db_crv(&B);
}
BENCHMARK(BM_CurveCurveIntersect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
