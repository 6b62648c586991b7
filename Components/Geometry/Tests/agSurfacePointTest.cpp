#include "agSurfacePoint.h"

#include <gtest/gtest.h>

namespace {

// Every entry (i, j) of a triangle of the given order: reached by i steps along unext and j along
// vnext (in either order), linked back both ways, its vector the one given for it, and no link
// leading out of the triangle.
void expectTriangle(ag_spoint* g, int order, double* const* vectors)
{
    int index = 0;
    for (int total = 0; total <= order; ++total) {
        for (int j = 0; j <= total; ++j, ++index) {
            const int i = total - j;
            SCOPED_TRACE(i);
            SCOPED_TRACE(j);
            ag_spoint* e = ag_sp_at(g, i, j);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->P, vectors[index]);
            ag_spoint* viaV = g;
            for (int k = 0; k < j; ++k)
                viaV = viaV->vnext;
            for (int k = 0; k < i; ++k)
                viaV = viaV->unext;
            EXPECT_EQ(viaV, e);
            EXPECT_EQ(e->uprev, i > 0 ? ag_sp_at(g, i - 1, j) : nullptr);
            EXPECT_EQ(e->vprev, j > 0 ? ag_sp_at(g, i, j - 1) : nullptr);
            if (total == order) {
                EXPECT_EQ(e->unext, nullptr);
                EXPECT_EQ(e->vnext, nullptr);
            } else {
                EXPECT_EQ(e->unext->uprev, e);
                EXPECT_EQ(e->vnext->vprev, e);
            }
        }
    }
}

TEST(agSurfacePointTest, RecordsAndSettersLinkTheirTriangles)
{
    ag_spts1 r1;
    ag_spts2 r2;
    ag_spts3 r3;
    double* v1[] = {r1.P, r1.Pu, r1.Pv};
    double* v2[] = {r2.P, r2.Pu, r2.Pv, r2.Puu, r2.Puv, r2.Pvv};
    double* v3[] = {r3.P, r3.Pu, r3.Pv, r3.Puu, r3.Puv, r3.Pvv, r3.Puuu, r3.Puuv, r3.Puvv, r3.Pvvv};
    expectTriangle(ag_init_spts1(&r1), 1, v1);
    expectTriangle(ag_init_spts2(&r2), 2, v2);
    expectTriangle(ag_init_spts3(&r3), 3, v3);
    EXPECT_EQ(r3.s[7].uprev, &r3.s[4]); // Puuv: uprev Puv, vprev Puu
    EXPECT_EQ(r3.s[7].vprev, &r3.s[3]);

    ag_spoint g[6];
    double a[6][3];
    double* v[] = {a[0], a[1], a[2], a[3], a[4], a[5]};
    for (ag_spoint& e : g)
        e = {&g[5], &g[5], &g[5], &g[5], nullptr};
    EXPECT_EQ(ag_set_sp1(&g[0], &g[1], &g[2], a[0], a[1], a[2]), &g[0]);
    expectTriangle(g, 1, v);
    EXPECT_EQ(ag_set_sp2(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], a[0], a[1], a[2], a[3], a[4], a[5]), &g[0]);
    expectTriangle(g, 2, v);
    EXPECT_EQ(ag_sp_at(g, 3, 0), nullptr);
}

} // namespace
