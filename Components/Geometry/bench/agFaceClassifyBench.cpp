// Classifications per second against a plane face of 40 boundary tedges (a star of 20 points,
// radii 0.45 and 0.3 about (0.5, 0.5) in the unit square, straight edges with their 3-D lines):
// the parity test ag_q_f_uv_act and the signed distance ag_act_pt_face (tol 1e-3) at 1024 random
// points of the unit square, and ag_act_pt_face at 1024 points within 5e-4 of an edge (the edge
// path), with the kernel allocations per call. bench/occt/agFaceClassifyOcct.cpp runs the same
// face and points through BRepClass_FaceClassifier and BRepTopAdaptor_FClass2d.

#include "Projection/agFaceClassify.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestTopology.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> faceClassifyBenchStar()
{
    std::vector<double> uv;
    for (int k = 0; k < 40; ++k) {
        const double a = 2.0 * M_PI * k / 40.0, r = k % 2 == 0 ? 0.45 : 0.3;
        uv.push_back(0.5 + r * std::cos(a));
        uv.push_back(0.5 + r * std::sin(a));
    }
    return uv;
}

std::vector<double> faceClassifyBenchPoints(bool nearEdges)
{
    std::mt19937 random(2029);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> pts;
    const std::vector<double> star = faceClassifyBenchStar();
    for (int i = 0; i < 1024; ++i) {
        if (!nearEdges) {
            pts.push_back(unit(random));
            pts.push_back(unit(random));
            continue;
        }
        const int k = static_cast<int>(random() % 40);
        const double* a = &star[2 * k];
        const double* b = &star[2 * ((k + 1) % 40)];
        const double s = unit(random), off = (unit(random) - 0.5) * 1e-3;
        const double du = b[0] - a[0], dv = b[1] - a[1], len = std::hypot(du, dv);
        pts.push_back(a[0] + s * du - off * dv / len);
        pts.push_back(a[1] + s * dv + off * du / len);
    }
    return pts;
}

void faceClassifyBenchRun(benchmark::State& state, int which)
{
    agTestRegisterClasses();
    {
        const double o[3] = {0, 0, 0}, ax[3] = {1, 0, 0}, bx[3] = {0, 1, 0};
        AG_BOUNDARY* outer = agTestPlaneLoop(faceClassifyBenchStar(), o, ax, bx, 0);
        AG_FACE* face = ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(o, ax, bx), 0, 0, outer);
        const std::vector<double> pts = faceClassifyBenchPoints(which == 2);
        std::size_t i = 0;
        long inside = 0;
        agTestCountingAllocator counting;
        const int allocationsBefore = agTestCountingAllocator::allocations();
        for (auto _ : state) {
            const double* uv = &pts[2 * i];
            if (which == 0) {
                inside += ag_q_f_uv_act(face, uv[0], uv[1], nullptr) > 0 ? 1 : 0;
            } else {
                int cls = 0, status = 0;
                double distance = 0.0;
                ag_act_pt_face(face, uv, 1e-3, &cls, nullptr, nullptr, nullptr, nullptr, &distance, &status);
                inside += cls > 0 ? 1 : 0;
            }
            i = (i + 1) % 1024;
        }
        const double calls = static_cast<double>(state.iterations());
        state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / calls;
        state.counters["inside"] = static_cast<double>(inside) / calls;
        state.SetItemsProcessed(state.iterations());
        ag_ob* f = reinterpret_cast<ag_ob*>(face);
        ag_delete(&f);
    }
    ag_cleanup();
}

void BM_FaceParity(benchmark::State& state) { faceClassifyBenchRun(state, 0); }
void BM_FaceSignedDistance(benchmark::State& state) { faceClassifyBenchRun(state, 1); }
void BM_FaceSignedDistanceNearEdges(benchmark::State& state) { faceClassifyBenchRun(state, 2); }
BENCHMARK(BM_FaceParity);
BENCHMARK(BM_FaceSignedDistance);
BENCHMARK(BM_FaceSignedDistanceNearEdges);

} // namespace
