/*
 * Checks what happens to pointers, flags and parameter ranges when shells and faces are copied,
 * transposed, re-parameterised, flipped or built around existing records. The helpers walk the
 * circular face, boundary and tedge lists in a fixed order, so a source and its copy can be
 * compared index by index. Many checks rest on one rule: twin tedges share a single edge, held by
 * one of them while the other has a null edge and reaches it through its twin. Values are often
 * preset to something other than the expected result, so that a call which changes nothing would
 * fail.
 */
#include "Projection/agFaceShell.h"

#include "Projection/agTedge.h"
#include "agBox.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agFaceShellFixture.h"
#include "agShellQuery.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

class agShellCopyTest : public agFaceShellFixture {
protected:
    // Every face of the shell in ring order.
    static std::vector<AG_FACE*> faces(AG_SHELL* shell)
    {
        std::vector<AG_FACE*> all;
        // The list is circular, so the walk ends on coming back to face0. The shell needs at least
        // one face, because f is followed before the condition is tested; the tests with empty
        // shells therefore do not call this.
        AG_FACE* f = shell->face0;
        do {
            all.push_back(f);
            f = f->next;
        } while (f != shell->face0);
        return all;
    }
    // Every tedge of the face, boundary by boundary.
    static std::vector<AG_TEDGE*> tedges(AG_FACE* face)
    {
        std::vector<AG_TEDGE*> all;
        // Both rings are circular and walked like the face ring: the face needs a boundary and
        // each boundary a tedge. Starting at ob and te0 makes index k mean the same place in a
        // face and in its copy.
        AG_BOUNDARY* b = face->ob;
        do {
            AG_TEDGE* te = b->te0;
            do {
                all.push_back(te);
                te = te->next;
            } while (te != b->te0);
            b = b->next;
        } while (b != face->ob);
        return all;
    }
    // Every record pointer reachable from the shell (faces, surfaces, boundaries, tedges, curves,
    // boxes).
    static std::set<const void*> records(AG_SHELL* shell)
    {
        std::set<const void*> all{shell, shell->box};
        for (AG_FACE* f : faces(shell)) {
            all.insert({f, f->srf, f->box, f->ob});
            for (AG_TEDGE* te : tedges(f))
                all.insert({te, te->edge, te->pedge, te->owner, te->owner->box});
        }
        // A tedge that leaves its edge to its twin adds a null here, as does a box not yet
        // computed. Left in, null would appear in both sets and be reported as a shared record.
        all.erase(nullptr);
        return all;
    }
    // Counts tedges that have a twin, so a pair inside the shell is met from both sides and the
    // total is halved. The cube has 6 faces of 4 tedges, giving n = 24 and 12 pairs. It also
    // checks on the way that each twin points back.
    static int twinPairs(AG_SHELL* shell)
    {
        int n = 0;
        for (AG_FACE* f : faces(shell))
            for (AG_TEDGE* te : tedges(f))
                if (te->twin) {
                    EXPECT_EQ(te->twin->twin, te);
                    ++n;
                }
        return n / 2;
    }
};

TEST_F(agShellCopyTest, AShellCopySharesNothingAndKeepsItsTwins)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    // Boxes are computed before copying, so that the source has box records which a copy could
    // wrongly share and the comparison of record sets covers them.
    ASSERT_NE(ag_box(ob(cube)), nullptr);
    for (AG_FACE* f : faces(cube))
        ASSERT_NE(ag_box(ob(f->ob)), nullptr);
    AG_SHELL* copy = keep(reinterpret_cast<AG_SHELL*>(ag_copy(ob(cube))));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_check(ob(copy)), 0);
    EXPECT_EQ(copy->outer, cube->outer);
    EXPECT_EQ(twinPairs(copy), 12);
    const std::set<const void*> a = records(cube), b = records(copy);
    for (const void* p : b)
        EXPECT_EQ(a.count(p), 0u) << "the copy shares a record";
    EXPECT_TRUE(ag_q_box_valid(copy->box));
    // Twins are paired inside the copy, faces, flags and order kept.
    const std::vector<AG_FACE*> fa = faces(cube), fb = faces(copy);
    ASSERT_EQ(fb.size(), 6u);
    for (size_t i = 0; i < fa.size(); ++i) {
        EXPECT_EQ(fb[i]->owner, copy);
        EXPECT_EQ(fb[i]->flipnorm, fa[i]->flipnorm);
        const std::vector<AG_TEDGE*> ta = tedges(fa[i]), tb = tedges(fb[i]);
        ASSERT_EQ(ta.size(), tb.size());
        for (size_t k = 0; k < ta.size(); ++k) {
            // The shared edge must stay with the same one of the two twins as in the source, so
            // both the direction flag and the presence of an edge are compared.
            EXPECT_EQ(tb[k]->revedge, ta[k]->revedge);
            EXPECT_EQ(tb[k]->edge != nullptr, ta[k]->edge != nullptr);
            // A twin pointer taken over unchanged would lead to a face owned by the source cube;
            // going through the face to its owner shows that it was redirected.
            EXPECT_EQ(ag_face_of_te(tb[k]->twin)->owner, copy);
        }
    }
    // Editing the copy leaves the source.
    double before[3];
    ag_snode* corner = fa[0]->srf->node0;
    for (int k = 0; k < 3; ++k)
        before[k] = corner->Pw[k];
    fb[0]->srf->node0->Pw[2] += 7.0;
    double shift[3] = {0, 0, 3};
    // The first tedge may not hold its edge; the twin then does, and both cases must move an edge
    // of the copy.
    ag_translate(ob(fb[1]->ob->te0->edge ? fb[1]->ob->te0->edge : fb[1]->ob->te0->twin->edge), shift);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(corner->Pw[k], before[k]);
    EXPECT_EQ(ag_check(ob(cube)), 0);
}

TEST_F(agShellCopyTest, AFaceCopyOwnsEveryEdgeItReaches)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    // This face must have a tedge that leaves its edge to a twin, as asserted below. Otherwise the
    // two values of edges in the loop would give the same result and prove nothing.
    AG_FACE* face = cube->face0->next->next;
    int borrowed = 0;
    for (AG_TEDGE* te : tedges(face))
        borrowed += te->edge ? 0 : 1;
    ASSERT_GT(borrowed, 0) << "the fixture must hold tedges whose twins own the edge";
    for (int edges : {1, 0}) {
        AG_FACE* copy = keep(ag_face_copy(face, edges));
        EXPECT_EQ(copy->owner, nullptr);
        // A copied face stands alone, so its ring consists of itself and it has no owner.
        EXPECT_EQ(copy->next, copy);
        const std::vector<AG_TEDGE*> ta = tedges(face), tb = tedges(copy);
        ASSERT_EQ(tb.size(), 4u);
        for (size_t k = 0; k < ta.size(); ++k) {
            EXPECT_EQ(tb[k]->twin, nullptr);
            // With edges 1 each tedge of the copy gets an edge, also where the source reaches it
            // through the twin. With 0 just the edges held by the face itself are copied, and a
            // borrowing tedge stays without one.
            EXPECT_EQ(tb[k]->edge != nullptr, edges == 1 || ta[k]->edge != nullptr) << edges;
            EXPECT_NE(tb[k]->edge, ag_edge_of_te(ta[k]));
        }
    }
    // The class copy method: every edge, twinless tedges without continuity class; it checks.
    for (AG_TEDGE* te : tedges(face))
        te->gcon = 0;
    // The source tedges were just set to 0, so the -1 expected in the copy cannot be a value
    // carried over from them.
    AG_FACE* copy = keep(reinterpret_cast<AG_FACE*>(ag_copy(ob(face))));
    ASSERT_NE(copy, nullptr);
    for (AG_TEDGE* te : tedges(copy))
        EXPECT_EQ(te->gcon, -1);
    EXPECT_EQ(ag_check(ob(copy)), 0);
}

TEST_F(agShellCopyTest, TwinsInsideOneFaceArePairedInItsCopy)
{
    // A cylinder face around its whole domain: the seam tedges are twins of one face.
    ag_surface* cyl = agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER);
    cyl->formu = 1;
    AG_FACE* face = keep(ag_face_srf(cyl));
    ASSERT_NE(face, nullptr);
    int seam = 0;
    for (AG_TEDGE* te : tedges(face))
        seam += te->twin ? 1 : 0;
    // The two seam tedges are each other's twins, while the tedges on the two circles have none.
    // The loop below needs both kinds.
    ASSERT_EQ(seam, 2);
    AG_FACE* copy = keep(reinterpret_cast<AG_FACE*>(ag_copy(ob(face))));
    const std::vector<AG_TEDGE*> ta = tedges(face), tb = tedges(copy);
    for (size_t k = 0; k < ta.size(); ++k) {
        if (!ta[k]->twin) {
            EXPECT_EQ(tb[k]->twin, nullptr);
            continue;
        }
        ASSERT_NE(tb[k]->twin, nullptr);
        EXPECT_EQ(ag_face_of_te(tb[k]->twin), copy);
        EXPECT_EQ(tb[k]->twin->twin, tb[k]);
        EXPECT_EQ(tb[k]->edge != nullptr, ta[k]->edge != nullptr) << "only the owner copies the shared edge";
    }
    // The natural boundary's rational circles close exactly at the seam: both check clean.
    EXPECT_EQ(ag_check(ob(face)), 0);
    EXPECT_EQ(ag_check(ob(copy)), 0);
    AG_FACE* wavy = keep(ag_face_srf(agTestWavyBicubic(2)));
    EXPECT_EQ(ag_check(ob(wavy)), 0);
    EXPECT_EQ(ag_check(ob(keep(reinterpret_cast<AG_FACE*>(ag_copy(ob(wavy)))))), 0);
}

TEST_F(agShellCopyTest, TwinsOutsideTheShellAndTwinlessShells)
{
    // A shell of one face whose tedges have no twins copies without twins.
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, O2[3] = {1, 0, 0};
    AG_SHELL* lone = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, agTestPlaneFace(O, X, Y)));
    AG_SHELL* loneCopy = keep(ag_sh_copy(lone));
    EXPECT_EQ(twinPairs(loneCopy), 0);
    EXPECT_EQ(ag_check(ob(loneCopy)), 0);
    // Two twinned faces, only the second in the shell: its tedge whose twin (in the face left
    // out) owns the edge gets a copy of that edge and no twin.
    AG_FACE* left = agTestPlaneFace(O, X, Y);
    AG_FACE* right = agTestPlaneFace(O2, X, Y);
    agTestTwinFaces({left, right});
    // No shell takes this face, so it is kept by itself; the other one goes into the shell and is
    // kept through it.
    keep(left);
    AG_SHELL* half = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, right));
    AG_TEDGE* borrowed = nullptr;
    for (AG_TEDGE* te : tedges(right))
        if (te->twin && !te->edge)
            borrowed = te;
    ASSERT_NE(borrowed, nullptr);
    // Both twins get a continuity class first, so the negative value found in the copy shows that
    // it was reset along with the lost twin.
    borrowed->gcon = borrowed->twin->gcon = 1;
    AG_SHELL* copy = keep(ag_sh_copy(half));
    EXPECT_EQ(twinPairs(copy), 0);
    for (AG_TEDGE* te : tedges(copy->face0)) {
        ASSERT_NE(te->edge, nullptr);
        EXPECT_LT(te->gcon, 0);
    }
    EXPECT_EQ(ag_check(ob(copy)), 0);
    EXPECT_EQ(ag_sh_copy(nullptr), nullptr);
    EXPECT_EQ(ag_face_copy(nullptr, 1), nullptr);
}

TEST_F(agShellCopyTest, TransposingAFaceSwapsItsParameters)
{
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    // A loop that is not symmetric in u and v, with boxes computed.
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(O, X, Y), 0, 0,
                                     agTestPlaneLoop({0, 0, 1, 0, 1, 0.5, 0, 0.5}, O, X, Y, 0)));
    ASSERT_EQ(ag_check(ob(face)), 0);
    ASSERT_NE(ag_box(ob(face->ob)), nullptr);
    std::vector<AG_TEDGE*> before = tedges(face);
    std::vector<std::array<double, 2>> starts;
    for (AG_TEDGE* te : before) {
        ASSERT_NE(ag_box(ob(te->pedge)), nullptr);
        double p[2];
        ag_q_crv_soe(te->pedge, 0, p);
        starts.push_back({p[0], p[1]});
        te->gcon = -1;
    }
    (void)ag_check(ob(face));
    // The numbers are taken out before the call because the box is changed by it. The loop reaches
    // 1 in u but 0.5 in v, so swapped axes cannot pass for unswapped ones.
    const double lo[2] = {face->ob->box->min[0], face->ob->box->min[1]};
    const double hi[2] = {face->ob->box->max[0], face->ob->box->max[1]};
    ag_face_trns(face);
    const std::vector<AG_TEDGE*> after = tedges(face);
    ASSERT_EQ(after.size(), before.size());
    const size_t n = before.size();
    // With n = 4 the index (2n - 1 - k) % n gives 3, 2, 1, 0 for k = 0 to 3. The same tedge
    // records are expected in reverse order, not new ones.
    for (size_t k = 0; k < n; ++k) {
        // The loop runs the other way round: the old last tedge first.
        EXPECT_EQ(after[k], before[(2 * n - 1 - k) % n]);
        // Toggled with the reversed pedge, then turned back with the edge by the
        // re-parameterisation, since the tedge has no twin.
        EXPECT_EQ(after[k]->revedge, 0);
        EXPECT_EQ(after[k]->gcon, -1);
        // The reversed pedge ends where it started, with u and v swapped.
        AG_TEDGE* te = after[k];
        const auto& s = starts[(2 * n - 1 - k) % n];
        double p[2];
        ag_q_crv_soe(te->pedge, 1, p);
        // For example, the old second tedge started at (1, 0); it is now third in the loop and its
        // pedge must end at (0, 1).
        EXPECT_DOUBLE_EQ(p[0], s[1]);
        EXPECT_DOUBLE_EQ(p[1], s[0]);
    }
    EXPECT_EQ(face->ob->box->min[0], lo[1]);
    EXPECT_EQ(face->ob->box->max[1], hi[0]);
    EXPECT_EQ(ag_check(ob(face)), 0);
    // Transposing twice gives the face back.
    ag_face_trns(face);
    // The vectors hold pointers, so this also demands that te0 is the original first tedge again.
    EXPECT_EQ(tedges(face), before);
    for (AG_TEDGE* te : before)
        EXPECT_EQ(te->revedge, 0);
    EXPECT_EQ(ag_check(ob(face)), 0);
}

TEST_F(agShellCopyTest, TransposingAShellFaceResetsItsNeighbours)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_FACE* face = cube->face0;
    for (AG_FACE* f : faces(cube))
        for (AG_TEDGE* te : tedges(f))
            te->gcon = 0;
    std::vector<int> revedges;
    for (AG_TEDGE* te : tedges(face))
        revedges.push_back(te->revedge);
    ag_face_trns(face);
    const std::vector<AG_TEDGE*> after = tedges(face);
    for (size_t k = 0; k < after.size(); ++k) {
        AG_TEDGE* te = after[k];
        EXPECT_EQ(te->gcon, -1);
        EXPECT_EQ(te->twin->gcon, -1);
        // Unlike the lone face above, these tedges all have twins, so the re-parameterisation may
        // not turn the shared edges back and the toggled flag stays. For 4 tedges, k = 0 is
        // compared with the old flag at index 3.
        EXPECT_EQ(te->revedge, 1 - revedges[(2 * after.size() - 1 - k) % after.size()]);
    }
}

TEST_F(agShellCopyTest, ReParameterisingStartsEdgesAndPedgesAtZero)
{
    AG_SHELL* strip = keep(agTestStripShell(2));
    // Finds a twinned tedge, then moves to the twin if that one holds the edge. The search ends
    // because the two faces of the strip share an edge.
    AG_TEDGE* owner = strip->face0->ob->te0;
    while (!owner->twin)
        owner = owner->next;
    if (!owner->edge)
        owner = owner->twin;
    AG_TEDGE* twin = owner->twin;
    ASSERT_EQ(twin->revedge, 1);
    // Shifted away from 0: the shared edge, the owner's pedge and the twin's (running against it).
    ag_crv_re_par(5.0, owner->edge);
    ag_crv_re_par(5.0, owner->pedge);
    // This pedge runs against the shared edge, so its parameters are the edge's negated: an edge
    // over [5, 6] needs the pedge over [-6, -5]. Starting at 5 like the others would break that
    // match.
    ag_crv_re_par(-6.0, twin->pedge);
    // A twinless tedge running against its own edge.
    AG_TEDGE* lone = owner->next;
    ASSERT_EQ(lone->twin, nullptr);
    // Reversing the edge and setting revedge have to go together, since the flag records how the
    // edge runs relative to the tedge. The check that follows confirms that the prepared strip is
    // still valid.
    ag_crv_rev_dir(lone->edge);
    lone->revedge = 1;
    ASSERT_EQ(ag_check(ob(strip)), 0);
    // Preset to a value other than 0, so that the 0 expected afterwards must have been written by
    // the call.
    int err = 7;
    ag_face_re_par(ag_face_of_te(owner), &err);
    EXPECT_EQ(err, 0);
    double d[2];
    ASSERT_EQ(ag_dom_def_crv(owner->edge, d), 0);
    EXPECT_EQ(d[0], 0.0);
    ASSERT_EQ(ag_dom_def_crv(owner->pedge, d), 0);
    EXPECT_EQ(d[0], 0.0);
    // The twin's pedge lies in the neighbouring face, yet it has to follow the shared edge. With
    // the edge now over [0, 1], the negated range is [-1, 0].
    ASSERT_EQ(ag_dom_def_crv(twin->pedge, d), 0);
    EXPECT_EQ(d[1], 0.0) << "a revedge 1 pedge ends at 0";
    EXPECT_EQ(d[0], -1.0);
    // With no twin depending on its direction, the edge could be turned to run with the tedge,
    // which clears the flag.
    EXPECT_EQ(lone->revedge, 0);
    ASSERT_EQ(ag_dom_def_crv(lone->edge, d), 0);
    EXPECT_EQ(d[0], 0.0);
    ASSERT_EQ(ag_dom_def_crv(lone->pedge, d), 0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(ag_check(ob(strip)), 0);
}

TEST_F(agShellCopyTest, ShellsAroundFacesAndFlippedNormals)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    std::vector<int> flips;
    for (AG_FACE* f : faces(cube))
        flips.push_back(f->flipnorm);
    EXPECT_EQ(ag_sh_flipnrm(cube), cube);
    EXPECT_EQ(cube->outer, -1);
    const std::vector<AG_FACE*> fs = faces(cube);
    for (size_t i = 0; i < fs.size(); ++i)
        EXPECT_EQ(fs[i]->flipnorm, 1 - flips[i]);
    AG_SHELL* empty = keep(ag_bld_sh(nullptr, nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(ag_sh_flipnrm(empty), empty);
    // A shell without faces has nothing to flip, so its flag keeps the value it was built with,
    // whereas the cube's became -1.
    EXPECT_EQ(empty->outer, 1);
    EXPECT_EQ(ag_sh_flipnrm(nullptr), nullptr);
    // A shell around the faces of an open strip: every face owned, open.
    AG_SHELL* strip = agTestStripShell(3);
    AG_FACE* ring = strip->face0;
    // The face ring is detached first so that deleting the strip's shell leaves the faces for the
    // new shell. This is also why the strip is not passed to keep.
    strip->face0 = nullptr;
    ag_ob* o = ob(strip);
    ag_delete(&o);
    AG_SHELL* shell = keep(ag_sh_face(ring));
    EXPECT_EQ(shell->outer, 0);
    for (AG_FACE* f : faces(shell))
        EXPECT_EQ(f->owner, shell);
    EXPECT_EQ(ag_sh_face(nullptr), nullptr);
}

TEST_F(agShellCopyTest, AFaceAroundAPeriodicSurfaceClampsIt)
{
    // Degree 2 in u over [0, 4] with unclamped knots, periodic; degree 1 in v.
    std::vector<double> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 6; ++i) {
            // The remainder makes control points 4 and 5 repeat points 0 and 1, so the angles run
            // 0, 90, 180, 270, 0, 90 degrees. That overlap of two points closes the degree 2 curve
            // smoothly across the end of the period.
            const double a = 2.0 * M_PI * (i % 4) / 4.0;
            pts.insert(pts.end(), {std::cos(a), std::sin(a), double(j)});
        }
    ag_surface* srf = agTestMakeSurface(3, 2, 1, {-1, 0, 1, 2, 3, 4, 5}, {0, 1}, pts, 0, 0, 2, 0);
    ASSERT_NE(srf, nullptr);
    ASSERT_EQ(ag_q_srf_mek_u(srf), 0);
    double P[3];
    // The point is evaluated while the knots are still unclamped, to show later that clamping
    // changed the representation and not the shape.
    ASSERT_GE(ag_eval_srf_0(1.5, 0.5, srf, P), 0);
    AG_FACE* face = keep(ag_face_srf(srf));
    ASSERT_NE(face, nullptr);
    // The face takes the surface itself rather than a copy, so srf can be queried below to see the
    // clamping done in place.
    EXPECT_EQ(face->srf, srf);
    EXPECT_EQ(ag_q_srf_mek_u(srf), 1);
    EXPECT_EQ(srf->formu, 1);
    EXPECT_EQ(*srf->node0->u, 0.0);
    EXPECT_EQ(*srf->noden->u, 4.0);
    double Q[3];
    ASSERT_GE(ag_eval_srf_0(1.5, 0.5, srf, Q), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(Q[k], P[k], 1e-12);
    EXPECT_EQ(tedges(face).size(), 4u);
    EXPECT_EQ(face->flipnorm, 0);
    EXPECT_EQ(ag_face_srf(nullptr), nullptr);
}

TEST_F(agShellCopyTest, OpenTedgesAndTheOrientationFlag)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_FACE* face = cube->face0;
    EXPECT_EQ(ag_n_face_null_twin(face, 0), 0);
    // Set to the value opposite to an outward shell's, so that a call which simply wrote 1 for
    // closed shells would be noticed.
    cube->outer = -1;
    ag_sh_set_outer(cube);
    EXPECT_EQ(cube->outer, -1) << "a closed shell keeps its value";
    // Deleting a neighbour leaves the tedge that bordered it open.
    ag_ob* neighbour = ob(ag_face_of_te(face->ob->te0->twin));
    ag_delete(&neighbour);
    EXPECT_EQ(ag_n_face_null_twin(face, 0), 1);
    EXPECT_EQ(ag_n_face_null_twin(face, 1), 1);
    ag_sh_set_outer(cube);
    EXPECT_EQ(cube->outer, 0);
    AG_SHELL* strip = keep(agTestStripShell(3));
    EXPECT_EQ(ag_n_face_null_twin(strip->face0->next, 0), 2);
    // The middle face of three has two open sides. With 0 both are counted, while with 1 the
    // answer is 1, so the second argument asks whether there is an open tedge rather than how
    // many.
    EXPECT_EQ(ag_n_face_null_twin(strip->face0->next, 1), 1);
    strip->outer = 1;
    ag_sh_set_outer(strip);
    EXPECT_EQ(strip->outer, 0);
    AG_SHELL* empty = keep(ag_bld_sh(nullptr, nullptr, nullptr, 1, nullptr));
    ag_sh_set_outer(empty);
    // Having no faces counts as open here, so the flag drops from the 1 it was built with to 0.
    EXPECT_EQ(empty->outer, 0);
    ag_sh_set_outer(nullptr);
    EXPECT_EQ(ag_n_face_null_twin(nullptr, 0), 0);
}

} // namespace
