#pragma once
// Shared by the compact tests: registers the kernel's classes, frees what a test keeps, and
// compares vectors within a relative tolerance.

#include "agCompact.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

class agCompactFixture : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        for (ag_surface*& s : m_surfaces)
            ag_db_srf(&s);
        ag_cleanup();
    }
    ag_spline* keep(ag_spline* bs)
    {
        EXPECT_NE(bs, nullptr);
        return m_splines.emplace_back(bs);
    }
    ag_surface* keep(ag_surface* s)
    {
        EXPECT_NE(s, nullptr);
        return m_surfaces.emplace_back(s);
    }
    static ag_ob* ob(void* p) { return reinterpret_cast<ag_ob*>(p); }

    // |a - b| within tol times the larger of 1 and |b|, coordinate by coordinate scaled by |b|.
    static ::testing::AssertionResult near(const double* a, const double* b, int n, double tol)
    {
        double scale = 1.0;
        for (int i = 0; i < n; ++i)
            scale = std::max(scale, std::fabs(b[i]));
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(a[i] - b[i]) <= tol * scale))
                return ::testing::AssertionFailure()
                       << "coordinate " << i << ": " << a[i] << " against " << b[i] << " (scale " << scale << ")";
        return ::testing::AssertionSuccess();
    }

    std::vector<ag_spline*> m_splines;
    std::vector<ag_surface*> m_surfaces;
};
