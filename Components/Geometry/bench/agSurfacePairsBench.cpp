// Decisions on surface pairs: calls per second of ag_xss_q_ov_pt on coincident NURBS planes,
// cylinders and spheres (their property records warm on the surfaces) and on a bicubic against its
// copy (the second-order test), of the closed-form classifiers ag_xss_cycy_typ and ag_xss_spsp_typ
// over 1024 random pairs, and of ag_xss_at_singA at a cone's apex against a plane through it (two
// branches) with the kernel allocations per call.

#include "Intersection/agSingBranch.h"
#include "Intersection/agSurfacePairs.h"
#include "agKernel.h"
#include "agSurfaceAnalytic.h"
#include "agTestAnalytic.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"
#include "agVector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Each benchmark builds its surfaces or property records first, then times one decision per
// iteration and frees what it built afterwards. The overlap and apex runs also check the answer,
// so a wrong decision is reported as an error instead of a speed. The values of this enum are the
// benchmark argument itself, so they must stay consecutive for the dense range that runs from the
// first to the last.
enum SurfacePairsBenchKind { kPairsPlanes = 0,
                             kPairsCylinders = 1,
                             kPairsSpheres = 2,
                             kPairsBicubics = 3 };

ag_surface* surfacePairsBenchSurface(int kind, double shift)
{
    agTestFrame f;
    // The same shift lifts the turned surfaces through their frame and the plane through its
    // corners; the bicubic ignores it.
    f.O[2] = shift;
    switch (kind) {
    case kPairsPlanes: {
        const double P00[3] = {0, 0, shift}, P10[3] = {1, 0, shift}, P01[3] = {0, 1, shift}, P11[3] = {1, 1, shift};
        return agTestBilinear(P00, P10, P01, P11, AG_PLANE);
    }
    case kPairsCylinders:
        return agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER, f);
    case kPairsSpheres:
        return agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE, f);
    default:
        return agTestBicubicS1();
    }
}

void BM_OverlapAtAPoint(benchmark::State& state)
{
    agTestRegisterClasses();
    const int kind = static_cast<int>(state.range(0));
    ag_surface* A = surfacePairsBenchSurface(kind, 0.0);
    // The analytic kinds get a second surface built 1e-8 away, so the two are nearly but not
    // exactly coincident. The bicubic builder takes no shift, so its partner is a copy.
    ag_surface* B = kind == kPairsBicubics ? ag_srf_copy(A, nullptr) : surfacePairsBenchSurface(kind, 1e-8);
    // Both surfaces are built with the same parametrisation, so one parameter pair names the same
    // point on each, up to the shift.
    const double uv[2] = {0.5, 0.5};
    int err = 0;
    for (auto _ : state) {
        const int answer = ag_xss_q_ov_pt(uv, A, uv, B, AG_tol_dist, &err);
        benchmark::DoNotOptimize(answer);
        if (answer == 0) {
            state.SkipWithError("no overlap");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&A);
    ag_db_srf(&B);
    ag_cleanup();
}
BENCHMARK(BM_OverlapAtAPoint)->ArgName("kind")->DenseRange(kPairsPlanes, kPairsBicubics);

void BM_ClosedFormPairs(benchmark::State& state)
{
    const bool spheres = state.range(0) != 0;
    std::mt19937 random(146);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), radius(0.3, 2.0);
    // Entries 2k and 2k + 1 form a pair, so 2048 records give 1024 pairs.
    std::vector<ag_pro_cyl> cylinders(2048);
    std::vector<ag_pro_sph> balls(2048);
    for (std::size_t i = 0; i < cylinders.size(); ++i) {
        ag_pro_cyl& c = cylinders[i];
        // Before the odd entries are tilted, the axis leans at most about 8 degrees from z; adding
        // 1 to x brings it to roughly 45 degrees.
        double axis[3] = {0.1 * unit(random), 0.1 * unit(random), 1.0};
        if (i % 2 == 1) // every other pair skew
            axis[0] += 1.0;
        // Normalising must come before the end point is computed: only with a unit axis does C1
        // lie exactly h = 3 from C0.
        ag_V_norm(axis, 3);
        ag_V_set3(c.C0, unit(random), unit(random), unit(random));
        ag_V_copy(axis, c.axis, 3);
        c.h = 3.0;
        ag_V_ApbB(c.C0, c.h, axis, c.C1, 3);
        c.r = radius(random);
        c.orient = 1;
        ag_pro_sph& s = balls[i];
        // Centres spread over [-2, 2] in each coordinate with radii from 0.3 to 2, so the pairs
        // can be apart, crossing or nested.
        ag_V_set3(s.C, 2 * unit(random), 2 * unit(random), 2 * unit(random));
        ag_V_set3(s.axis, 0, 0, 1);
        s.r = radius(random);
        s.orient = 1;
    }
    std::size_t i = 0;
    double P1[3], Q1[3], D1[3], P2[3], Q2[3], D2[3], T[3], dev, r;
    int types[2];
    for (auto _ : state) {
        const int code = spheres ? ag_xss_spsp_typ(&balls[i], &balls[i + 1], AG_tol_dist, &dev, P1, D1, &r, types)
                                 : ag_xss_cycy_typ(&cylinders[i], &cylinders[i + 1], AG_tol_dist, P1, Q1, D1, P2,
                                                   Q2, D2, T, &dev);
        benchmark::DoNotOptimize(code);
        // The step of 2 keeps i even, so i + 1 is at most 2047 and the index wraps from 2046 to 0.
        i = (i + 2) % cylinders.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosedFormPairs)->ArgName("spheres")->Arg(0)->Arg(1);

void BM_BranchesAtAnApex(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* cone = agTestTurned({{0, 0, 1}, {1, 1, 1}}, 1, {0, 1}, AG_CONE);
    // The four corners average to the origin, so the bilinear plane passes through the apex at
    // parameters (0.5, 0.5), the values handed to the call below.
    const double P00[3] = {-1, 0.3, -1}, P10[3] = {1, -0.3, -1}, P01[3] = {-1, 0.3, 1}, P11[3] = {1, -0.3, 1};
    ag_surface* plane = agTestBilinear(P00, P10, P01, P11, AG_SRF_GENERAL);
    agTestCountingAllocator counting;
    // The baseline is read after both surfaces exist, so their construction is not counted.
    const int before = agTestCountingAllocator::allocations();
    int err = 0, branches = 0;
    for (auto _ : state) {
        ag_find_snode(0.5, 0.5, plane);
        ag_xss_sing_pt* list = ag_xss_at_singA(cone, 0, plane, 0.5, 0.5, &err);
        branches = 0;
        for (ag_xss_sing_pt* r = list; r; r = r->next)
            ++branches;
        // The list is freed within the iteration, so its release is part of the measured time and
        // the lists do not pile up.
        ag_db_xss_sing_pt_lst(&list);
    }
    if (branches != 2)
        state.SkipWithError("not two branches");
    const double calls = static_cast<double>(state.iterations());
    // Dividing by a double keeps fractions, and the count is read before the surfaces are
    // released.
    state.counters["allocations"] = (agTestCountingAllocator::allocations() - before) / calls;
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&cone);
    ag_db_srf(&plane);
    ag_cleanup();
}
BENCHMARK(BM_BranchesAtAnApex);

} // namespace
