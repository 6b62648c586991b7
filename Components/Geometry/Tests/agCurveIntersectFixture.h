#pragma once
// A fixture for the curve-curve intersection tests: builds curves that it owns, runs the driver on
// two of them and lists the records of the ring it leaves.

#include "Intersection/agCurveCurve.h"
#include "Intersection/agCurveRecords.h"
#include "agCurveObjects.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <vector>

class agCurveIntersectFixture : public agSplineFixture {
protected:
    void TearDown() override
    {
        clear();
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        agSplineFixture::TearDown();
    }
    // A curve owning bs.
    ag_curve* own(ag_spline* bs)
    {
        EXPECT_NE(bs, nullptr);
        ag_curve* c = ag_crv_bs(bs);
        m_curves.push_back(c);
        return c;
    }
    // A spline of the arrays (knots null: 0 .. n), not yet owned.
    static ag_spline* spline(int m, int n, const double* P, int dim = 2, const double* knots = nullptr)
    {
        int error = 0;
        ag_spline* bs = ag_bs_array(m, n, knots, 0, P, dim, 0, &error);
        EXPECT_EQ(error, 0);
        return bs;
    }
    ag_curve* curve(int m, int n, const double* P, int dim = 2, const double* knots = nullptr)
    {
        return own(spline(m, n, P, dim, knots));
    }
    // Runs the driver on A and B; answers its error.
    int intersect(ag_curve* A, ag_curve* B, double eps = -1.0)
    {
        m_header.eps = eps;
        m_header.crvA = A;
        m_header.crvB = B;
        int err = -1;
        ag_x_crv_crv_eps(&m_header, &err);
        return err;
    }
    // The records in ring order from the first, each checked to be linked both ways.
    std::vector<const ag_ccxd*> records() const
    {
        std::vector<const ag_ccxd*> out;
        const ag_ccxd* r = m_header.ccxd0;
        if (!r)
            return out;
        do {
            EXPECT_EQ(r->next->prev, r);
            out.push_back(r);
            r = r->next;
        } while (r != m_header.ccxd0);
        return out;
    }
    void clear() { ag_db_ccxdl_eps(&m_header.ccxd0); }

    AG_XCC_HEADER m_header{14, -1.0, nullptr, nullptr, nullptr};
    std::vector<ag_curve*> m_curves;
};
