// A trimmed edge against a face per segment-face pair, and the orientation of closed shells by a
// ray: 1024 random segments (seed 2027) from z in [-1.2, -0.8] to z in [0.8, 1.2] over the unit
// square against the plane face [0, 1]^2 (the straight-segment path, stype 1) and against the
// bicubic graph z = 10 v f(u) trimmed to [0.1, 0.9]^2 (the general path); ag_sh_set_outer on the
// unit cube of 6 faces, on the unit cube whose sides are cut into 4 x 4 squares (96 faces) and on
// the cylinder of radius 1 and height 2 closed by two discs (3 faces).
// bench/occt/agTeFaceOcct.cpp (built apart, never linked) runs the same segments and faces
// through OpenCascade's IntCurvesFace_Intersector and orients the same solids with
// BRepClass3d_SolidClassifier::PerformInfinitePoint.

#include "Intersection/agTedgeFace.h"
#include "agConic.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agShellQuery.h"
#include "agTestCappedCylinder.h"
#include "agTestClasses.h"
#include "agTestCrvSrf.h"
#include "agTestTopology.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<AG_TEDGE*> teFaceBenchSegments()
{
    std::mt19937 rng(2027);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<AG_TEDGE*> out;
    for (int k = 0; k < 1024; ++k) {
        const double A[3] = {u01(rng), u01(rng), -1.2 + 0.4 * u01(rng)};
        const double B[3] = {u01(rng), u01(rng), 0.8 + 0.4 * u01(rng)};
        ag_curve* edge = ag_crv_line_t2pt(0.0, 1.0, A, B, 3);
        out.push_back(ag_bld_te(nullptr, nullptr, nullptr, edge, 0.0, 0, -1, 0, nullptr, 0.0, nullptr));
    }
    return out;
}

void teFaceBenchRun(benchmark::State& state, AG_FACE* face, double eps)
{
    const std::vector<AG_TEDGE*> segments = teFaceBenchSegments();
    std::size_t i = 0;
    long points = 0;
    for (auto _ : state) {
        ag_tefxdp* list = nullptr;
        int status = 0, err = 0;
        ag_x_te_face_eps(segments[i], face, eps, &list, &status, &err);
        if (list) {
            ag_tefxdp* p = list;
            do {
                ++points;
                p = p->next;
            } while (p != list);
        }
        (void)ag_db_tefxdpl(&list);
        i = i + 1 == segments.size() ? 0 : i + 1;
    }
    state.counters["points/pair"] = static_cast<double>(points) / static_cast<double>(state.iterations());
    for (AG_TEDGE* te : segments) {
        ag_ob* o = reinterpret_cast<ag_ob*>(te);
        ag_delete(&o);
    }
    ag_ob* f = reinterpret_cast<ag_ob*>(face);
    ag_delete(&f);
}

void BM_TedgeFacePlanar(benchmark::State& state)
{
    agTestRegisterClasses();
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    AG_FACE* face = agTestPlaneFace(O, X, Y);
    face->srf->stype = 1;
    teFaceBenchRun(state, face, 1e-5);
}
BENCHMARK(BM_TedgeFacePlanar);

void BM_TedgeFaceGeneral(benchmark::State& state)
{
    agTestRegisterClasses();
    AG_BOUNDARY* outer = agTestPlaneLoop({0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9}, nullptr, nullptr, nullptr, 0, false);
    AG_FACE* face = ag_bld_face(nullptr, nullptr, nullptr, agTestCubicGraphSurface(), 0, 0, outer);
    teFaceBenchRun(state, face, 1e-7);
}
BENCHMARK(BM_TedgeFaceGeneral);

void BM_ShellOuter(benchmark::State& state)
{
    agTestRegisterClasses();
    AG_SHELL* shell =
        state.range(0) > 0 ? agTestCubeShell(static_cast<int>(state.range(0))) : agTestCappedCylinder(1.0, 2.0);
    for (auto _ : state) {
        shell->outer = 0;
        ag_sh_set_outer(shell);
        if (shell->outer != 1) {
            state.SkipWithError("not oriented outward");
            break;
        }
    }
    ag_ob* o = reinterpret_cast<ag_ob*>(shell);
    ag_delete(&o);
}
BENCHMARK(BM_ShellOuter)->Arg(1)->Arg(4)->Arg(0); // 0: the capped cylinder

} // namespace
