#pragma once
// A fixture for the spline tests: registers the kernel's classes, keeps the splines and the curve a
// test builds and frees them afterwards (a curve frees the splines it owns).

#include "agKernel.h"
#include "agSpline.h"
#include "agTestClasses.h"

#include <gtest/gtest.h>

#include <vector>

class agSplineFixture : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        ag_db_crv(&m_curve);
        ag_cleanup();
    }

    ag_spline* keep(ag_spline* bs)
    {
        EXPECT_NE(bs, nullptr);
        m_splines.push_back(bs);
        return bs;
    }
    ag_spline* array(int m, int n, const double* knots, const double* P, int dim, int rational = 0)
    {
        int error = 0;
        ag_spline* bs = ag_bs_array(m, n, knots, 0, P, dim, rational, &error);
        EXPECT_EQ(error, 0);
        return keep(bs);
    }
    // Hands the kept splines, ringed from first, to a new curve of count splines.
    ag_curve* curveOf(ag_spline* first, int count)
    {
        m_curve = ag_bld_crv(first->dim);
        m_curve->bs0 = first;
        m_curve->nbs = count;
        m_splines.clear();
        return m_curve;
    }
    static void link(ag_spline* a, ag_spline* b)
    {
        a->next = a->prev = b;
        b->next = b->prev = a;
    }

    std::vector<ag_spline*> m_splines;
    ag_curve* m_curve = nullptr;
};
