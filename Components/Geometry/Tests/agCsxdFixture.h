#pragma once
// A fixture for the curve-surface intersection tests: a header whose ring it frees, and curves of
// one spline (3-D, polynomial or rational) that it keeps and frees.

#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agIntersect.h"
#include "agSurfaceFixture.h"

#include <vector>

class agCsxdFixture : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        ag_db_csxdl_eps(&m_hdr.csxd0);
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        agSurfaceFixture::TearDown();
    }
    // A curve of one spline of degree m and n spans through the points (x, y, z[, w]), knots 0..n
    // clamped when knots is null; its form found on demand (closed when its ends meet).
    ag_curve* curve(int m, int n, const std::vector<double>& P, const double* knots = nullptr, bool rational = false)
    {
        int error = 0;
        ag_spline* bs = ag_bs_array(m, n, knots, 0, P.data(), 3, rational ? 1 : 0, &error);
        EXPECT_EQ(error, 0);
        ag_set_form_bs_invalid(bs);
        ag_curve* c = ag_crv_bs(bs);
        ag_set_form_crv_invalid(c);
        m_curves.push_back(c);
        return c;
    }
    // The header on curve c and surface s with an empty ring (the old ring freed).
    void setUp(ag_curve* c, ag_surface* s, double eps = 1e-6)
    {
        ag_db_csxdl_eps(&m_hdr.csxd0);
        m_hdr = AG_XCS_HEADER{AG_XCS_HEADER_ID, eps, reinterpret_cast<ag_ob*>(c), reinterpret_cast<ag_ob*>(s), nullptr};
    }
    // Copies of the ring's records in order.
    std::vector<ag_csxd> records() const
    {
        std::vector<ag_csxd> out;
        if (ag_csxd* r = m_hdr.csxd0)
            do {
                out.push_back(*r);
                r = r->next;
            } while (r != m_hdr.csxd0);
        return out;
    }
    AG_XCS_HEADER m_hdr{AG_XCS_HEADER_ID, 0.0, nullptr, nullptr, nullptr};
    std::vector<ag_curve*> m_curves;
};
