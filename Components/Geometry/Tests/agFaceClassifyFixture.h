#pragma once
// Faces for the boundary-ray, classification and face iso-curve tests: loops of straight or curved
// monotone pedges (no 3-D edges unless asked), faces with holes, and a sampled polygon of a face's
// trims with an even-odd test and a distance to it (bucketed along u) as the truth.

#include "agBox.h"
#include "agClass.h"
#include "agConic.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"
#include "agTestTopology.h"
#include "agTopology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

class agFaceClassifyFixture : public ::testing::Test {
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

    static ag_curve* line2(double ua, double va, double ub, double vb)
    {
        const double a[2] = {ua, va}, b[2] = {ub, vb};
        return ag_crv_line_t2pt(0.0, 1.0, a, b, 2);
    }
    // A rational quadratic arc about (cu, cv) of radius r from angle a0 to a1 (degrees, a quarter
    // at most, inside one quadrant so it is monotone).
    static ag_curve* arc2(double cu, double cv, double r, double a0, double a1)
    {
        const double d = M_PI / 180.0;
        const double h = (a1 - a0) * 0.5 * d, m = (a0 + a1) * 0.5 * d;
        const double w = std::cos(h);
        const double P[9] = {cu + r * std::cos(a0 * d), cv + r * std::sin(a0 * d), 1.0,
                             cu + r * std::cos(m) / w, cv + r * std::sin(m) / w, w,
                             cu + r * std::cos(a1 * d), cv + r * std::sin(a1 * d), 1.0};
        int err = 0;
        return ag_crv_bs(ag_bs_array(2, 1, nullptr, 3, P, 2, 1, &err));
    }
    // A two-span cubic through a monotone polygon on the circle (angles a0 .. a1 in four steps).
    static ag_curve* cubic2(double cu, double cv, double r, double a0, double a1)
    {
        const double d = M_PI / 180.0;
        double P[10];
        for (int i = 0; i < 5; ++i) {
            const double a = (a0 + (a1 - a0) * i / 4.0) * d;
            P[2 * i] = cu + r * std::cos(a);
            P[2 * i + 1] = cv + r * std::sin(a);
        }
        const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
        int err = 0;
        return ag_crv_bs(ag_bs_array(3, 2, knots, 2, P, 2, 0, &err));
    }
    // A boundary of tedges (no 3-D edges) over the pedges in order.
    static AG_BOUNDARY* loop(const std::vector<ag_curve*>& pedges, int btype)
    {
        AG_TEDGE* first = nullptr;
        for (ag_curve* p : pedges) {
            AG_TEDGE* te = ag_bld_te(first, nullptr, nullptr, nullptr, 0.0, -1, -1, 1, p, 0.0, nullptr);
            if (!first)
                first = te;
        }
        return ag_bld_bnd(nullptr, nullptr, nullptr, btype, first);
    }
    static AG_BOUNDARY* polygon(const std::vector<double>& uv, int btype)
    {
        std::vector<ag_curve*> p;
        const size_t n = uv.size() / 2;
        for (size_t k = 0; k < n; ++k)
            p.push_back(line2(uv[2 * k], uv[2 * k + 1], uv[2 * ((k + 1) % n)], uv[2 * ((k + 1) % n) + 1]));
        return loop(p, btype);
    }
    // The face of srf with the boundaries in order (the first outer).
    AG_FACE* face(ag_surface* srf, const std::vector<AG_BOUNDARY*>& bnds)
    {
        for (size_t k = 1; k < bnds.size(); ++k) {
            AG_BOUNDARY* b = bnds[k];
            AG_BOUNDARY* o = bnds[0];
            b->prev = o->prev;
            b->next = o;
            o->prev->next = b;
            o->prev = b;
        }
        return keep(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnds.empty() ? nullptr : bnds[0]));
    }
    static ag_surface* unitPlane()
    {
        const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
        return agTestPlanePatch(o, a, b);
    }

    // The trims of a face sampled into closed polygons, with an even-odd inside test and the
    // distance to the nearest sample segment, both looking only at the segments of nearby u buckets.
    struct Truth {
        struct Seg {
            double a[2], b[2];
        };
        double u0 = 0, u1 = 1;
        int nb = 1;
        std::vector<std::vector<Seg>> buckets;
        void build(AG_FACE* f, int samplesPerPedge, double lo, double hi, int nbuckets)
        {
            u0 = lo, u1 = hi, nb = nbuckets;
            buckets.assign(nb, {});
            AG_BOUNDARY* b = f->ob;
            do {
                AG_TEDGE* te = b->te0;
                do {
                    double d[2];
                    ag_domain(ob(te->pedge), d);
                    double prev[2];
                    ag_eval1_0(d[0], ob(te->pedge), prev);
                    for (int i = 1; i <= samplesPerPedge; ++i) {
                        double p[2];
                        ag_eval1_0(d[0] + (d[1] - d[0]) * i / samplesPerPedge, ob(te->pedge), p);
                        add(Seg{{prev[0], prev[1]}, {p[0], p[1]}});
                        prev[0] = p[0], prev[1] = p[1];
                    }
                    te = te->next;
                } while (te != b->te0);
                b = b->next;
            } while (b != f->ob);
        }
        int bucket(double u) const { return std::clamp(static_cast<int>((u - u0) / (u1 - u0) * nb), 0, nb - 1); }
        void add(const Seg& s)
        {
            const int i0 = bucket(std::min(s.a[0], s.b[0])), i1 = bucket(std::max(s.a[0], s.b[0]));
            for (int i = i0; i <= i1; ++i)
                buckets[i].push_back(s);
        }
        // Crossings of the upward ray (half-open rule on u).
        bool inside(double u, double v) const
        {
            int n = 0;
            for (const Seg& s : buckets[bucket(u)]) {
                if ((s.a[0] <= u) == (s.b[0] <= u))
                    continue;
                const double w = s.a[1] + (u - s.a[0]) / (s.b[0] - s.a[0]) * (s.b[1] - s.a[1]);
                if (w > v)
                    ++n;
            }
            return n % 2 == 1;
        }
        double distance(double u, double v) const
        {
            double best = 1e300;
            const int i = bucket(u);
            for (int k = std::max(0, i - 1); k <= std::min(nb - 1, i + 1); ++k)
                for (const Seg& s : buckets[k]) {
                    const double dx = s.b[0] - s.a[0], dy = s.b[1] - s.a[1];
                    const double l2 = dx * dx + dy * dy;
                    double t = l2 > 0 ? ((u - s.a[0]) * dx + (v - s.a[1]) * dy) / l2 : 0.0;
                    t = std::clamp(t, 0.0, 1.0);
                    best = std::min(best, std::hypot(u - s.a[0] - t * dx, v - s.a[1] - t * dy));
                }
            return best;
        }
    };

    std::vector<ag_ob*> m_kept;
};
