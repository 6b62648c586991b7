// Faces sewn into one shell: the unit cube's six sides each cut into k x k squares (6 k^2 plane
// faces from ag_face_srf, normals outward), joined face by face into one shell with
// ag_sh_join_face_e (tolerances 0.002 and 0.001, the interface's), passes over the faces left
// outside until every face is in. Counters: twin pairs made (12 k^2 expected).
// bench/occt/agFaceJoinOcct.cpp (built apart, never linked) sews the same faces with
// OpenCascade's BRepBuilderAPI_Sewing.

#include "Projection/agFaceJoin.h"
#include "Projection/agFaceShell.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestTopology.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The squares of the cube's sides: origin, then the two edge vectors (their cross product outward).
std::vector<AG_FACE*> faceJoinBenchCube(int k)
{
    const double h = 1.0 / k;
    struct Side {
        double o[3], a[3], b[3];
    };
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    std::vector<AG_FACE*> faces;
    for (const Side& s : sides)
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                double o[3], a[3], b[3];
                for (int c = 0; c < 3; ++c) {
                    o[c] = s.o[c] + i * h * s.a[c] + j * h * s.b[c];
                    a[c] = h * s.a[c];
                    b[c] = h * s.b[c];
                }
                faces.push_back(ag_face_srf(agTestPlanePatch(o, a, b)));
            }
    return faces;
}

void BM_FaceJoinCube(benchmark::State& state)
{
    agTestRegisterClasses();
    const int k = static_cast<int>(state.range(0));
    long pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<AG_FACE*> faces = faceJoinBenchCube(k);
        state.ResumeTiming();
        AG_SHELL* shell = ag_sh_face(faces[0]);
        std::vector<AG_FACE*> outside(faces.begin() + 1, faces.end());
        int made = 0;
        int status = 0;
        while (!outside.empty()) {
            std::vector<AG_FACE*> left;
            for (AG_FACE* f : outside) {
                const int n = ag_sh_join_face_e(shell, f, 0.002, 0.001, 0, 10, &status);
                if (n > 0)
                    made += n;
                else
                    left.push_back(f);
            }
            if (left.size() == outside.size())
                break;
            outside.swap(left);
        }
        state.PauseTiming();
        pairs = made;
        for (AG_FACE* f : outside) {
            ag_ob* dead = reinterpret_cast<ag_ob*>(f);
            ag_delete(&dead);
        }
        ag_ob* dead = reinterpret_cast<ag_ob*>(shell);
        ag_delete(&dead);
        state.ResumeTiming();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["faces"] = 6.0 * k * k;
    ag_cleanup();
}

BENCHMARK(BM_FaceJoinCube)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
