#include "Projection/agFaceJoin.h"

#include "Projection/agFaceShell.h"
#include "Projection/agJoin.h"
#include "agFaceShellFixture.h"
#include "agGeneric.h"
#include "agList.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

class agFaceJoinTest : public agFaceShellFixture {
protected:
    struct Census {
        int faces = 0;
        int tedges = 0;
        int twinned = 0;
        int pairs = 0;
    };
    static Census census(AG_SHELL* shell)
    {
        Census c;
        AG_FACE* f = shell->face0;
        do {
            ++c.faces;
            AG_BOUNDARY* b = f->ob;
            do {
                AG_TEDGE* te = b->te0;
                do {
                    ++c.tedges;
                    if (te->twin) {
                        ++c.twinned;
                        EXPECT_EQ(te->twin->twin, te);
                        EXPECT_TRUE((te->edge == nullptr) != (te->twin->edge == nullptr));
                    }
                    te = te->next;
                } while (te != b->te0);
                b = b->next;
            } while (b != f->ob);
            f = f->next;
        } while (f != shell->face0);
        c.pairs = c.twinned / 2;
        return c;
    }
    // A unit square face from ag_face_srf on the plane o + u a + v b (normal a x b).
    static AG_FACE* square(const std::array<double, 3>& o, const std::array<double, 3>& a,
                           const std::array<double, 3>& b)
    {
        return ag_face_srf(agTestPlanePatch(o.data(), a.data(), b.data()));
    }
    // The six faces of the unit cube, normals outward.
    static std::vector<AG_FACE*> cubeFaces()
    {
        return {
            square({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), // z = 0, normal -z
            square({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), // z = 1, +z
            square({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), // y = 0, -y
            square({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), // y = 1, +y
            square({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), // x = 0, -x
            square({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), // x = 1, +x
        };
    }
    // The bottom face with the four sides joined one at a time (each meets a face already in):
    // the open box of five, kept; faces[1], the top, stays out.
    void openBox(const std::vector<AG_FACE*>& faces, AG_SHELL*& box)
    {
        box = keep(ag_sh_face(faces[0]));
        int status = 0;
        for (std::size_t k : {2, 3, 4, 5})
            ASSERT_GT(ag_sh_join_face_e(box, faces[k], 0.002, 0.001, 0, 10, &status), 0) << k;
    }
    static ag_ob* listOf(const std::vector<AG_FACE*>& faces)
    {
        auto* list = reinterpret_cast<ag_list*>(ag_create(AG_LIST_ID));
        for (AG_FACE* f : faces) {
            list->link = list->link0 ? list->link0->prev : nullptr;
            ag_add_link(list, ob(f), 1);
        }
        return ob(list);
    }
};

// The tedge of the face owning or sharing the edge along y = 0, x in [0, 1].
AG_TEDGE* fjtOnXAxis(AG_FACE* face)
{
    AG_TEDGE* te = face->ob->te0;
    do {
        double d[2], P[3];
        ag_curve* edge = te->edge ? te->edge : (te->twin ? te->twin->edge : nullptr);
        if (edge && ag_domain(reinterpret_cast<ag_ob*>(edge), d) == 0 &&
            ag_eval1_0(0.5 * (d[0] + d[1]), reinterpret_cast<ag_ob*>(edge), P) >= 0 && std::fabs(P[0] - 0.5) < 1e-9 &&
            std::fabs(P[1]) < 1e-9 && std::fabs(P[2]) < 1e-9)
            return te;
        te = te->next;
    } while (te != face->ob->te0);
    return nullptr;
}

TEST_F(agFaceJoinTest, TwoFacesShareOneEdge)
{
    // The loser of the edge is the tedge with the larger e_tol; it runs against the edge unless
    // one face is flipped. The test mode finds the pair and changes nothing.
    for (int flip : {0, 1}) {
        AG_FACE* a = keep(square({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        AG_FACE* b = keep(flip ? square({0, 0, 0}, {1, 0, 0}, {0, -1, 0}) : square({0, -1, 0}, {1, 0, 0}, {0, 1, 0}));
        b->flipnorm = flip;
        AG_TEDGE* tb = b->ob->te0;
        do {
            tb->e_tol = 1e-4;
            tb = tb->next;
        } while (tb != b->ob->te0);
        double gap = 0.0;
        EXPECT_EQ(rma_join_face_face(a, b, 0.002, 0.001, 0, 10, 1, &gap, nullptr, nullptr, nullptr, nullptr), 1);
        AG_TEDGE* ta = fjtOnXAxis(a);
        tb = fjtOnXAxis(b);
        ASSERT_NE(ta, nullptr);
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(ta->twin, nullptr);
        EXPECT_EQ(rma_join_face_face(a, b, 0.002, 0.001, 0, 10, 0, &gap, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(ta->twin, tb);
        EXPECT_NE(ta->edge, nullptr);
        EXPECT_EQ(tb->edge, nullptr);
        EXPECT_EQ(tb->revedge, flip ? 0 : 1) << flip;
        EXPECT_EQ(ta->gcon, 1);
        EXPECT_EQ(ag_check(ob(a)), 0);
        EXPECT_EQ(ag_check(ob(b)), 0);
        EXPECT_LT(gap, 1e-9);
    }
}

TEST_F(agFaceJoinTest, AFaceSpanningTwoEdgesIsCutInTwo)
{
    AG_FACE* a = keep(square({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_FACE* left = keep(square({0, -1, 0}, {0.5, 0, 0}, {0, 1, 0}));
    AG_FACE* right = keep(square({0.5, -1, 0}, {0.5, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(rma_join_face_face(a, left, 0.002, 0.001, 0, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rma_join_face_face(a, right, 0.002, 0.001, 0, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    int count = 0;
    int twinned = 0;
    AG_TEDGE* te = a->ob->te0;
    do {
        ++count;
        twinned += te->twin ? 1 : 0;
        te = te->next;
    } while (te != a->ob->te0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(twinned, 2);
    EXPECT_EQ(ag_check(ob(a)), 0);
}

TEST_F(agFaceJoinTest, SixSquaresJoinIntoAClosedCube)
{
    ag_ob* list = listOf(cubeFaces());
    const int joinedAll = Ag_join_list(&list);
    keep(list);
    ASSERT_EQ(joinedAll, 0);
    ASSERT_EQ(ag_id_object(list), AG_SHELL_ID);
    auto* shell = reinterpret_cast<AG_SHELL*>(list);
    EXPECT_EQ(shell->outer, 1);
    EXPECT_EQ(ag_check(list), 0);
    const Census c = census(shell);
    EXPECT_EQ(c.faces, 6);
    EXPECT_EQ(c.tedges, 24);
    EXPECT_EQ(c.twinned, 24);
    EXPECT_EQ(c.pairs, 12);
}

TEST_F(agFaceJoinTest, AWrongNormalIsTurnedByTheOrientationTest)
{
    std::vector<AG_FACE*> faces = cubeFaces();
    AG_SHELL* shell = nullptr;
    // The sides first, the top last.
    ASSERT_NO_FATAL_FAILURE(openBox(faces, shell));
    int status = 0;
    AG_FACE* last = faces[1];
    last->flipnorm = 1;
    EXPECT_EQ(ag_sh_join_face_e(shell, last, 0.002, 0.001, 0, 10, &status), 4);
    EXPECT_EQ(last->flipnorm, 0);
    EXPECT_EQ(last->owner, shell);
    EXPECT_EQ(census(shell).pairs, 12);
    EXPECT_EQ(ag_check(ob(shell)), 0);
    EXPECT_EQ(shell->outer, 1);
}

TEST_F(agFaceJoinTest, TheInterfaceChecksTheShellItHandsOut)
{
    // A top face joined through the interface into the open box of five: the closed, checked
    // result is a new shell; the caller's objects stay as they were.
    std::vector<AG_FACE*> faces = cubeFaces();
    AG_SHELL* box = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBox(faces, box));
    AG_FACE* top = keep(faces[1]);
    ag_ob* out = nullptr;
    const int joined = Ag_join(ob(top), ob(box), &out);
    ASSERT_EQ(joined, 0);
    keep(out);
    EXPECT_EQ(census(reinterpret_cast<AG_SHELL*>(out)).pairs, 12);
    EXPECT_EQ(reinterpret_cast<AG_SHELL*>(out)->outer, 1);
    EXPECT_EQ(census(box).faces, 5);
    EXPECT_EQ(census(box).pairs, 8);
    EXPECT_EQ(top->owner, nullptr);
    // A face that meets nothing: -5 after both orientations.
    AG_FACE* away = keep(square({5, 5, 5}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(Ag_join_face_sh(ob(away), ob(box), &out), -5);
}

TEST_F(agFaceJoinTest, EmptyShellsCornersAndGrids)
{
    // A face into an empty shell becomes its only face.
    AG_SHELL* empty = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr));
    AG_FACE* first = square({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    int status = 7;
    EXPECT_EQ(ag_sh_join_face_e(empty, first, 0.002, 0.001, 0, 10, &status), -1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(empty->face0, first);
    EXPECT_EQ(first->owner, empty);

    // Two shells meeting at one corner only.
    AG_SHELL* corner = keep(ag_sh_face(square({1, 1, 0}, {1, 0, 0}, {0, 1, 0})));
    EXPECT_EQ(ag_sh_join_sh(empty, corner, 0.002, &status), 0);
    EXPECT_EQ(corner->face0->owner, corner);
    ag_ob* joined = nullptr;
    EXPECT_EQ(Ag_join_sh_sh(ob(empty), ob(corner), &joined), -5);
    EXPECT_EQ(joined, nullptr);

    // A 2 x 3 grid of unit squares in one plane: one open shell.
    std::vector<AG_FACE*> grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            grid.push_back(square({double(i), double(j), 0}, {1, 0, 0}, {0, 1, 0}));
    ag_ob* list = listOf(grid);
    ASSERT_EQ(Ag_join_list(&list), 0);
    keep(list);
    ASSERT_EQ(ag_id_object(list), AG_SHELL_ID);
    const Census c = census(reinterpret_cast<AG_SHELL*>(list));
    EXPECT_EQ(c.faces, 6);
    EXPECT_EQ(c.pairs, 7);
    EXPECT_EQ(c.tedges - c.twinned, 10);
    EXPECT_EQ(reinterpret_cast<AG_SHELL*>(list)->outer, 0);
    EXPECT_EQ(ag_check(list), 0);
}

} // namespace
