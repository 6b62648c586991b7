#pragma once
// A synthetic supplier of pre-computed patch data: the exact cone P(u, v) = (v cos u, v sin u,
// 1 - v) over [0, 2 pi] x [0, 1], collapsed to its apex at v = 0, attached to a bicubic-by-linear
// net that only approximates it. The supplier's data are a heap block its destroy frees; the
// counters say how often destroy ran and with how many records still alive.

#include "agSrfPrc.h"
#include "agSurfaceFixture.h"

#include <cmath>
#include <vector>

struct agSrfPrcSupplier {
    int destroys = 0;
    int evaluations = 0;
    int liveAtDestroy = -1;
};

inline agSrfPrcSupplier& agSrfPrcCounters()
{
    static agSrfPrcSupplier counters;
    return counters;
}

// The partial of order (i, j) of the cone.
inline void agSrfPrcConePartial(double u, double v, int i, int j, double* out)
{
    const double c = std::cos(u + 0.5 * M_PI * i), s = std::sin(u + 0.5 * M_PI * i);
    if (j == 0) {
        out[0] = v * c;
        out[1] = v * s;
        out[2] = i == 0 ? 1.0 - v : 0.0;
    } else if (j == 1) {
        out[0] = c;
        out[1] = s;
        out[2] = i == 0 ? -1.0 : 0.0;
    } else {
        out[0] = out[1] = out[2] = 0.0;
    }
}

inline int agSrfPrcConeEval(double u, double v, int nu, int nv, ag_surface*, double** out)
{
    ++agSrfPrcCounters().evaluations;
    const int D = nu > nv ? nu : nv;
    int index = 0;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= (nu < D - j ? nu : D - j); ++i, ++index)
            if (out[index])
                agSrfPrcConePartial(u, v, i, j, out[index]);
    return 0;
}

inline void agSrfPrcConeDestroy(ag_srf_prc** record)
{
    agSrfPrcSupplier& c = agSrfPrcCounters();
    ++c.destroys;
    // The data must still be there: the last record standing owns them.
    auto* block = static_cast<int*>((*record)->data[0]);
    c.liveAtDestroy = *block;
    ag_dal(block, sizeof(int));
}

class agSrfPrcFixture : public agSurfaceFixture {
protected:
    void SetUp() override
    {
        agSurfaceFixture::SetUp();
        agSrfPrcCounters() = agSrfPrcSupplier{};
    }
    // Attaches the cone supplier (evaluate and destroy; other slots as given) to s.
    static ag_srf_prc* attachCone(ag_surface* s, ag_srf_prc_ops ops = {})
    {
        ops.eval = agSrfPrcConeEval;
        ops.destroy = agSrfPrcConeDestroy;
        ag_srf_prc* record = ag_bld_srf_prc(s, &ops);
        EXPECT_NE(record, nullptr);
        auto* block = static_cast<int*>(ag_al_mem(sizeof(int)));
        *block = 12345;
        record->data[0] = block;
        return record;
    }
    static void cone(double u, double v, double* P) { agSrfPrcConePartial(u, v, 0, 0, P); }
    // A net of degrees mu by mv and spans nu by nv over [u0, u1] x [v0, v1] (clamped, uniform),
    // its points the cone at uniformly spread parameters: close to the cone, not on it.
    ag_surface* coneNet(int mu, int mv, int nu, int nv, double u0, double u1, double v0, double v1)
    {
        auto knots = [](int m, int n, double a, double b) {
            std::vector<double> k(static_cast<std::size_t>(m - 1), a);
            for (int i = 0; i <= n; ++i)
                k.push_back(a + (b - a) * i / n);
            k.resize(k.size() + static_cast<std::size_t>(m - 1), b);
            return k;
        };
        std::vector<double> pts;
        const int cu = nu + mu, cv = nv + mv;
        for (int j = 0; j < cv; ++j)
            for (int i = 0; i < cu; ++i) {
                double P[3];
                cone(u0 + (u1 - u0) * i / (cu - 1), v0 + (v1 - v0) * j / (cv - 1), P);
                pts.insert(pts.end(), P, P + 3);
            }
        return keep(agTestMakeSurface(3, mu, mv, knots(mu, nu, u0, u1), knots(mv, nv, v0, v1), pts));
    }
    // The whole cone: bicubic in u (4 spans over [0, 2 pi]), linear in v, with the supplier.
    ag_surface* wholeCone()
    {
        ag_surface* s = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
        attachCone(s);
        return s;
    }
};
