// The polygon scan fill of a 2000-point lasso over a 2000 by 2000 tile (Mpixel/s of tile), and
// the stroke mask of a shape whose path has 1000 points, at brush radius 8 (dabs/s: the dabs are
// counted from the path's length and the engine's dab spacing at that radius, one every
// 0.3656 r with the default spacing bias).

#include "FakePaintHost.h"
#include "Shape.h"
#include "ShapeFillRenderer.h"
#include "ShapeImageParms.h"
#include "ShapeStrokeRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int kLassoPoints = 2000;
constexpr int kLassoTile = 2000;
constexpr int kPathPoints = 1000;
constexpr float kStrokeRadius = 8.0f;

// A wobbling star around the tile's centre: a hand-drawn lasso's many crossings per line.
std::vector<std::pair<double, double>> lassoPoints(int count, double side)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * std::numbers::pi * i / count;
        const double r = side * (0.30 + 0.12 * std::sin(17.0 * t) + 0.05 * std::cos(63.0 * t));
        points.emplace_back(side / 2 + r * std::cos(t), side / 2 + r * std::sin(t));
    }
    return points;
}

void BM_ScanFillLasso(benchmark::State& state)
{
    const auto points = lassoPoints(kLassoPoints, kLassoTile);
    ilTile tile(0, 0, 0, kLassoTile, kLassoTile, 1);
    for (auto _ : state) {
        auto* segments = new LineSeg[points.size()];
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& [x, y] = points[i];
            const auto& [nx, ny] = points[(i + 1) % points.size()];
            segments[i] = LineSeg{static_cast<float>(x), static_cast<float>(y), static_cast<float>(nx - x),
                                  static_cast<float>(ny - y)};
        }
        ShapeFillRenderer renderer(segments, kLassoPoints, tile);
        benchmark::DoNotOptimize(renderer.GetShapeMask());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLassoTile * kLassoTile / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanFillLasso)->Unit(benchmark::kMillisecond);

void BM_StrokeMask(benchmark::State& state)
{
    FakePaintHost& host = FakePaintHost::sInstall();
    // A wavy open path of 1000 points across 2000 pixels.
    std::vector<std::pair<double, double>> points;
    double length = 0.0;
    for (int i = 0; i < kPathPoints; ++i) {
        const double x = 100.0 + 2.0 * i;
        const double y = 500.0 + 200.0 * std::sin(i * 0.02);
        if (!points.empty())
            length += std::hypot(x - points.back().first, y - points.back().second);
        points.emplace_back(x, y);
    }
    ag_spline* piece = host.makePolyline(points, false);
    aw::Reference<ShapeImageParms> parms(new ShapeImageParms());
    BrushParameters brush = parms->GetBrush();
    brush.minRadius = brush.maxRadius = kStrokeRadius;
    parms->SetBrush(brush);
    parms->SetFillOn(false);
    aw::Reference<Shape> shape(new Shape(nullptr, host.makeCurve({piece}), nullptr, parms.get(), "bench"));
    ShapeStrokeRenderer* renderer = shape->GetStrokeRenderer();
    for (auto _ : state) {
        renderer->SetMaskDirty(true);
        renderer->RenderShapeMask(shape.get());
        benchmark::DoNotOptimize(renderer->GetShapeMask());
    }
    const double spacing = (75.0 - 2.37467 * (kStrokeRadius - 1.05)) * ((kStrokeRadius - 4.0) * 0.03125 + 0.5) *
                           kStrokeRadius * 0.01;
    const double dabs = std::floor(length / spacing) + 1.0;
    state.counters["dabs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * dabs, benchmark::Counter::kIsRate);
    shape = nullptr;
    host.freeSpline(piece);
}
BENCHMARK(BM_StrokeMask)->Unit(benchmark::kMillisecond);

} // namespace
