#pragma once
// A fixture for the face and shell tests: registers the kernel's classes, keeps the objects a test
// builds and deletes them afterwards; and small faces on curved surfaces.

#include "agClass.h"
#include "agConic.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"
#include "agTopology.h"

#include <gtest/gtest.h>

#include <vector>

class agFaceShellFixture : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
            ag_delete(&*it);
        ag_cleanup();
    }
    template <class T>
    T* keep(T* object)
    {
        EXPECT_NE(object, nullptr);
        m_kept.push_back(reinterpret_cast<ag_ob*>(object));
        return object;
    }
    static ag_ob* ob(void* p) { return static_cast<ag_ob*>(p); }

    // A straight pedge from a to b over [t0, t1].
    static ag_curve* line2(double t0, double t1, double ua, double va, double ub, double vb)
    {
        const double a[2] = {ua, va}, b[2] = {ub, vb};
        return ag_crv_line_t2pt(t0, t1, a, b, 2);
    }

    // Two faces of one smooth wavy bicubic on [0, 2]^2 (each its own copy of it), A on u in [0, 1]
    // and B on u in [1, 2], twinned along u = 1: A's tedge owns the iso-curve as its edge (revedge
    // 0, pedge up the line u = 1 over [0, 2]), B's runs down it (revedge 1, pedge over [-2, 0]).
    // The other sides are edgeless straight pedges. Returns A's shared tedge; e_tol on both.
    AG_TEDGE* splitWavy(double eTol = 0.0)
    {
        ag_surface* srfA = agTestWavyBicubic(2);
        ag_surface* srfB = ag_srf_copy(srfA, nullptr);
        ag_curve* edge = ag_crv_bs(ag_bs_srf_u(1.0, srfA, nullptr));
        AG_TEDGE* a = nullptr;
        AG_TEDGE* b = nullptr;
        const double loopA[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}};
        const double loopB[4][4] = {{1, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 1, 2}, {1, 2, 1, 0}};
        AG_TEDGE* firstA = nullptr;
        AG_TEDGE* firstB = nullptr;
        for (int k = 0; k < 4; ++k) {
            const double* s = loopA[k];
            const bool shared = k == 1;
            AG_TEDGE* te = ag_bld_te(firstA, nullptr, nullptr, shared ? edge : nullptr, shared ? eTol : 0.0, 0, -1, 1,
                                     shared ? line2(0, 2, s[0], s[1], s[2], s[3]) : line2(0, 1, s[0], s[1], s[2], s[3]),
                                     0.0, nullptr);
            if (!firstA)
                firstA = te;
            if (shared)
                a = te;
        }
        for (int k = 0; k < 4; ++k) {
            const double* s = loopB[k];
            const bool shared = k == 3;
            AG_TEDGE* te = ag_bld_te(firstB, nullptr, nullptr, nullptr, shared ? eTol : 0.0, shared ? 1 : 0, -1, 1,
                                     shared ? line2(-2, 0, s[0], s[1], s[2], s[3]) : line2(0, 1, s[0], s[1], s[2], s[3]),
                                     0.0, shared ? a : nullptr);
            if (!firstB)
                firstB = te;
            if (shared)
                b = te;
        }
        (void)b;
        keep(ag_bld_face(nullptr, nullptr, nullptr, srfA, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, firstA)));
        keep(ag_bld_face(nullptr, nullptr, nullptr, srfB, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, firstB)));
        return a;
    }

    std::vector<ag_ob*> m_kept;
};
