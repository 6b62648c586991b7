/*
 * Exercises the records that hold surface intersection results, without computing an intersection:
 * the tests fill headers by hand and pass them to the generic object calls for checking,
 * comparing, indexing, printing, copying and deleting. The headers borrow the fixture's two
 * surfaces but own their rings of segments and points, so a test deletes its headers itself and
 * TearDown then frees the surfaces. The last test covers the linking and freeing of singular point
 * lists, which need no header.
 */
#include "agSurfaceIntersect.h"

#include "agClass.h"
#include "agConic.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agList.h"
#include "agPoint.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ag_ob* ob(void* p) { return static_cast<ag_ob*>(p); }

class agSurfaceIntersectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        agTestRegisterClasses();
        const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        // Both patches start at the origin and share the x direction, so the x axis, where
        // header() lays its curves, is common to the two.
        m_srfA = agTestPlanePatch(o, x, y);
        m_srfB = agTestPlanePatch(o, x, z);
    }
    void TearDown() override
    {
        ag_db_srf(&m_srfA);
        ag_db_srf(&m_srfB);
        ag_cleanup();
    }
    // A header over both surfaces with two csegs and the given refpts' Va x values.
    AG_XSS_HEADER* header(const std::vector<double>& refpts)
    {
        auto* h = reinterpret_cast<AG_XSS_HEADER*>(ag_create(AG_XSS_HEADER_ID));
        h->srfA = m_srfA;
        h->srfB = m_srfB;
        h->eps = 1e-6;
        h->ftol = 1e-6;
        for (int k = 0; k < 2; ++k) {
            // The first call gets a null ring and its record becomes cseg0; the second joins that
            // ring, which makes cseg0->prev the last record.
            auto* c = static_cast<ag_xss_cseg*>(ag_al_loop(h->cseg0, nullptr, sizeof(ag_xss_cseg)));
            if (!h->cseg0)
                h->cseg0 = c;
            // The 3D lines end at x = 1 for k = 0 and x = 2 for k = 1, while the parameter lines
            // are the same for both csegs.
            const double P[3] = {0, 0, 0}, Q[3] = {1.0 + k, 0, 0}, p[2] = {0, 0}, q[2] = {1, 0};
            c->crv = ag_crv_line_t2pt(0, 1, P, Q, 3);
            c->pcrvA = ag_crv_line_t2pt(0, 1, p, q, 2);
            c->pcrvB = ag_crv_line_t2pt(0, 1, p, q, 2);
            c->V_id0 = k;
        }
        auto* s = static_cast<ag_xss_pseg*>(ag_al_loop(nullptr, nullptr, sizeof(ag_xss_pseg)));
        h->pseg0 = s;
        for (int k = 0; k < 3; ++k) {
            auto* p = static_cast<ag_xss_ppt*>(ag_al_loop(s->ppt0, nullptr, sizeof(ag_xss_ppt)));
            if (!s->ppt0)
                s->ppt0 = p;
        }
        for (double x : refpts) {
            auto* r = static_cast<ag_xss_refpt*>(ag_al_loop(h->refpt0, nullptr, sizeof(ag_xss_refpt)));
            if (!h->refpt0)
                h->refpt0 = r;
            r->Va[0] = r->Vb[0] = x;
            r->ptype = 1;
        }
        return h;
    }
    ag_surface* m_srfA = nullptr;
    ag_surface* m_srfB = nullptr;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans both.
    agTestMemoryHooks m_hooks;
};

TEST_F(agSurfaceIntersectTest, FreshHeadersCheckAsTheirNullsAllow)
{
    // Only the 3D header passes its check while still empty, yet writing is refused with -2 for
    // each of the three.
    for (auto [id, expected] : {std::pair{AG_XSS_3D_HEADER_ID, 0}, {AG_XFF_HEADER_ID, 2}, {AG_XSS_HEADER_ID, 2}}) {
        ag_ob* h = ag_create(id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ag_check(h), expected) << id;
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(h, &stream), -2);
        ag_delete(&h);
    }
}

TEST_F(agSurfaceIntersectTest, XssHeaderChecksTolerancesAndRings)
{
    AG_XSS_HEADER* h = header({1.0});
    EXPECT_EQ(ag_check(ob(h)), 0);
    h->ftol = -0.5;
    EXPECT_EQ(ag_check(ob(h)), 5);
    // ftol is still -0.5 here, so getting 4 instead of 5 shows that eps is tested first.
    h->eps = -1;
    EXPECT_EQ(ag_check(ob(h)), 4);
    // Zero tolerances are valid: the check gets past 4 and 5 and reports the broken back link as
    // 6.
    h->eps = h->ftol = 0;
    h->cseg0->next->prev = nullptr;
    EXPECT_EQ(ag_check(ob(h)), 6);
    // Closes the ring again before ag_delete has to free it.
    h->cseg0->next->prev = h->cseg0;
    ag_ob* o = ob(h);
    ag_delete(&o);
}

TEST_F(agSurfaceIntersectTest, XssHeaderComparesItsRecords)
{
    AG_XSS_HEADER* a = header({1.0, 2.0});
    AG_XSS_HEADER* b = header({1.0, 2.0});
    AG_XSS_HEADER* c = header({1.0, 2.0, 3.0});
    EXPECT_EQ(ag_compare(ob(a), ob(b)), 0);
    // Only Va of the second refpt changes, with Vb left at 2, and that alone must make the headers
    // differ.
    b->refpt0->next->Va[0] = 2.5;
    EXPECT_EQ(ag_compare(ob(a), ob(b)), 520);
    // The first two refpts of c equal those of a, so the extra third one makes the difference.
    EXPECT_EQ(ag_compare(ob(a), ob(c)), 507);
    EXPECT_EQ(ag_count(ob(a)), 2);
    // Index -1 means the last cseg's curve, reached backwards from cseg0.
    EXPECT_EQ(ag_index(ob(a), -1), ob(a->cseg0->prev->crv));
    EXPECT_EQ(ag_index(ob(a), 0), ob(a->cseg0->crv));
    for (AG_XSS_HEADER* h : {a, b, c}) {
        ag_ob* o = ob(h);
        ag_delete(&o);
    }
    // The surfaces stay.
    EXPECT_EQ(ag_check(ob(m_srfA)), 0);
    EXPECT_EQ(ag_check(ob(m_srfB)), 0);
}

TEST_F(agSurfaceIntersectTest, HeadersFreeWhatTheyOwn)
{
    // Counting starts after SetUp has made the surfaces and is compared before TearDown frees
    // them, so the totals must balance for this test's own records.
    agTestCountingAllocator counting;
    AG_XSS_HEADER* h = header({1.0, 2.0});
    EXPECT_GT(ag_size(ob(h)), static_cast<int>(sizeof(AG_XSS_HEADER)));
    // Empties the header but keeps it alive, so ag_delete must still accept one whose rings are
    // null.
    EXPECT_EQ(ag_db_Hsegs_contents(h), h);
    EXPECT_EQ(h->cseg0, nullptr);
    EXPECT_EQ(h->pseg0, nullptr);
    EXPECT_EQ(h->refpt0, nullptr);
    ag_ob* o = ob(h);
    ag_delete(&o);

    auto* ff = reinterpret_cast<AG_XFF_HEADER*>(ag_create(AG_XFF_HEADER_ID));
    for (int k = 0; k < 2; ++k) {
        auto* n = static_cast<AG_TEDL*>(ag_al_loop(ff->nteAdp, nullptr, sizeof(AG_TEDL)));
        if (!ff->nteAdp)
            ff->nteAdp = n;
        const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0};
        n->te = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_line_t2pt(0, 1, P, Q, 3), 0, 0, -1, 1, nullptr, 0,
                          nullptr);
    }
    auto& hooks = m_hooks;
    // Discards earlier output so that the search below sees only this header's text.
    hooks.takePrinted();
    EXPECT_EQ(ag_print(ob(ff), 2), 0);
    const std::string printed = hooks.takePrinted();
    EXPECT_NE(printed.find("Number new face A tedges:  2\n"), std::string::npos);
    EXPECT_NE(printed.find("                ->te = "), std::string::npos);
    o = ob(ff);
    ag_delete(&o);

    auto* x3 = reinterpret_cast<AG_XSS_3D_HEADER*>(ag_create(AG_XSS_3D_HEADER_ID));
    x3->srfA = m_srfA;
    x3->x_pts = ag_create(AG_LIST_ID);
    ag_add_link(reinterpret_cast<ag_list*>(x3->x_pts), ob(ag_bld_pt(3, nullptr)), 1);
    ag_ob* copy = ag_copy(ob(x3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(ob(x3), copy), 0);
    EXPECT_EQ(ag_print(copy, 1), 0);
    const std::string lines = hooks.takePrinted();
    EXPECT_NE(lines.find("->ftol              0\n"), std::string::npos) << lines;
    ag_delete(&copy);
    o = ob(x3);
    ag_delete(&o);
    EXPECT_EQ(counting.allocations(), counting.frees());
}

TEST_F(agSurfaceIntersectTest, SingularPointListsLinkOnlyNeighbours)
{
    ag_xss_sing_pt* a = ag_bld_xss_sing_pt(nullptr, nullptr);
    ag_xss_sing_pt* b = ag_bld_xss_sing_pt(a, nullptr);
    ag_xss_sing_pt* c = ag_bld_xss_sing_pt(b, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(a->prev, nullptr);
    // a and c already have b between them, so they are not neighbours and the call returns null.
    EXPECT_EQ(ag_bld_xss_sing_pt(a, c), nullptr);
    ag_xss_sing_pt* d = ag_bld_xss_sing_pt(c, nullptr);
    ag_xss_sing_pt* e = ag_bld_xss_sing_pt(d, nullptr);
    (void)e;
    EXPECT_EQ(ag_db_xss_sing_pt(&b), 0);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    // The first call cleared b, so repeating it has nothing to free and returns 1.
    EXPECT_EQ(ag_db_xss_sing_pt(&b), 1);
    // From a record in the middle, the whole list goes (LSan).
    EXPECT_EQ(ag_db_xss_sing_pt_lst(&d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(ag_db_xss_sing_pt_lst(&d), 1);
}

} // namespace
