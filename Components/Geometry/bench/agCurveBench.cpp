// Points per second of curve evaluation along a curve of three cubic pieces of 10 spans each, in
// parameter order (the curve's spline cursor bs moves at most one piece per call, each spline's
// node cursor one span), against the same parameters on one cubic spline of 30 spans.

#include "agCurve.h"
#include "agGeneric.h"
#include "agSpline.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kCurvePieces = 3;
constexpr int kCurvePieceSpans = 10;
constexpr int kCurveDegree = 3;
constexpr int kCurveParameters = 4096;

std::vector<double> curveBenchPoints(int first, int count)
{
    std::vector<double> P;
    for (int i = first; i < first + count; ++i) {
        P.push_back(i);
        P.push_back(std::sin(0.7 * i));
    }
    return P;
}

// Clamped knots 0..spans shifted by offset (spans + 2m - 1 values).
std::vector<double> curveBenchKnots(int spans, double offset)
{
    std::vector<double> k;
    for (int i = 0; i < kCurveDegree - 1; ++i)
        k.push_back(offset);
    for (int i = 0; i <= spans; ++i)
        k.push_back(offset + i);
    for (int i = 0; i < kCurveDegree - 1; ++i)
        k.push_back(offset + spans);
    return k;
}

void curveBenchEvaluate(benchmark::State& state, ag_ob* object)
{
    std::vector<double> t(kCurveParameters);
    for (int i = 0; i < kCurveParameters; ++i)
        t[i] = kCurvePieces * kCurvePieceSpans * (i + 0.5) / kCurveParameters;
    double p[2];
    for (auto _ : state) {
        for (double u : t) {
            ag_eval1_0(u, object, p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCurveParameters);
}

void BM_CurveOfThreeSplines(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_curve* curve = ag_bld_crv(2);
    const int pointsPerPiece = kCurvePieceSpans + kCurveDegree;
    for (int k = 0; k < kCurvePieces; ++k) {
        // Each piece starts at the control point the previous one ends at (clamped ends meet).
        const std::vector<double> P = curveBenchPoints(k * (pointsPerPiece - 1), pointsPerPiece);
        const std::vector<double> K = curveBenchKnots(kCurvePieceSpans, k * kCurvePieceSpans);
        int error = 0;
        ag_spline* bs = ag_bs_array(kCurveDegree, kCurvePieceSpans, K.data(), 0, P.data(), 2, 0, &error);
        if (!bs) {
            state.SkipWithError("spline not built");
            ag_db_crv(&curve);
            return;
        }
        ag_crv_app_bs(curve, bs);
    }
    curveBenchEvaluate(state, reinterpret_cast<ag_ob*>(curve));
    ag_db_crv(&curve);
}
BENCHMARK(BM_CurveOfThreeSplines);

void BM_OneSpline(benchmark::State& state)
{
    agTestRegisterClasses();
    const int spans = kCurvePieces * kCurvePieceSpans;
    const std::vector<double> P = curveBenchPoints(0, spans + kCurveDegree);
    int error = 0;
    ag_spline* bs = ag_bs_array(kCurveDegree, spans, nullptr, 0, P.data(), 2, 0, &error);
    if (!bs) {
        state.SkipWithError("spline not built");
        return;
    }
    curveBenchEvaluate(state, reinterpret_cast<ag_ob*>(bs));
    ag_db_bs(&bs);
}
BENCHMARK(BM_OneSpline);

} // namespace
