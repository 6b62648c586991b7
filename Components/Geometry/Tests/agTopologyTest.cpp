/*
 * Builds tedge rings, boundaries, faces and shells, then puts them through the generic check, box,
 * evaluation, copy, delete and stream calls. Many tests start from a sound plane face or cube,
 * damage one field and expect one exact check code. The stream tests write to memory and read
 * back, with both sound bytes and bytes changed by hand. The fixture owns the outermost objects
 * and deletes them after each test, while whatever is built into a face or shell goes with its
 * parent. Objects that come back from a read are deleted by the test itself.
 */
#include "agTopology.h"

#include "agClass.h"
#include "agConic.h"
#include "agGeneric.h"
#include "agBox.h"
#include "agCurve.h"
#include "agKernel.h"
#include "agList.h"
#include "agPoint.h"
#include "agStream.h"
#include "agSurfaceIntersect.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"
#include "agTestTopology.h"
#include "agVector.h"
#include "Projection/agTeSing.h"
#include "Projection/agTedge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The pointer goes through void*, so the compiler checks nothing: whatever is passed must begin
// like an ag_ob.
ag_ob* ob(void* p) { return static_cast<ag_ob*>(p); }

const double kO[3] = {0, 0, 0}, kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};

// The members are public because the lambdas in the test tables reach them through an
// agTopologyTest&. From the derived classes that TEST_F makes, protected members could not be used
// through a reference to the base.
class agTopologyTest : public ::testing::Test {
public:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        // Objects go in the order they were kept, so a part kept after the whole that holds it
        // would already be gone when its turn comes. Keep only the outermost object.
        for (ag_ob*& o : m_kept)
            ag_delete(&o);
        ag_cleanup();
    }
    // Hands the object to the fixture and returns it with its own type, so a builder call can be
    // wrapped in place. The expectation does not stop the test, so a null is stored too and
    // reaches ag_delete in TearDown.
    template <class T>
    T* keep(T* object)
    {
        EXPECT_NE(object, nullptr);
        m_kept.push_back(ob(object));
        return object;
    }
    // A plane face of the unit square in z = 0 that checks 0.
    AG_FACE* planeFace(int flipnorm = 0) { return keep(agTestPlaneFace(kO, kX, kY, flipnorm)); }
    // Goes straight to the check_print entry of the object's class record. Unlike ag_check, which
    // answers the first fault's code, this check prints what it finds and carries on.
    static int checkPrint(ag_ob* object)
    {
        return ag_get_class_record(ag_id_object(object))->check_print(object, 0);
    }
    // The object stays with the caller. A failed write is reported but does not stop the test, so
    // the result may then hold only the bytes written before the failure.
    static std::vector<std::uint8_t> bytesOf(ag_ob* object)
    {
        agTestMemoryStream out;
        EXPECT_EQ(ag_write(object, &out), 0);
        return out.bytes;
    }
    // Reads from the start of a copy of the bytes. The result is null when the bytes are refused;
    // otherwise it belongs to the caller and is not in m_kept.
    static ag_ob* readBack(const std::vector<std::uint8_t>& bytes)
    {
        agTestMemoryStream in{bytes, 0};
        return ag_read(&in);
    }
    std::vector<ag_ob*> m_kept;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it is in place
    // for the whole life of the kept objects.
    agTestMemoryHooks m_hooks;
};

// ---- Builders and rings.

TEST_F(agTopologyTest, BuildersLinkRingsAndOwners)
{
    // The first two arguments are the next and prev neighbours, the fourth is the edge, the sixth
    // revedge, the seventh gcon, the ninth the pedge and the last the twin. With no neighbours the
    // new tedge forms a ring of one.
    AG_TEDGE* a = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    // With prev only, b goes right after a. In a ring of two, b is then both neighbours of a. The
    // last argument sets the twin link on both sides.
    AG_TEDGE* b = ag_bld_te(nullptr, a, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->prev, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->twin, b);
    EXPECT_EQ(b->twin, a);
    // With next only, the new one goes just before it.
    AG_TEDGE* c = ag_bld_te(a, nullptr, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, nullptr);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(b->next, c);
    // The boundary takes the whole ring through its first tedge and writes itself as owner into
    // each. The ring now runs a, b, c, so index 0 is a and index -1 wraps round to c.
    AG_BOUNDARY* bnd = keep(ag_bld_bnd(nullptr, nullptr, nullptr, 0, a));
    for (AG_TEDGE* te : {a, b, c})
        EXPECT_EQ(te->owner, bnd);
    EXPECT_EQ(ag_count(ob(bnd)), 3);
    EXPECT_EQ(ag_index(ob(bnd), -1), ob(c));
    EXPECT_EQ(ag_index(ob(bnd), 0), ob(a));
    AG_FACE* face = ag_bld_face(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(face, nullptr);
    AG_SHELL* shell = ag_bld_sh(nullptr, nullptr, nullptr, 0, face);
    EXPECT_EQ(face->owner, shell);
    EXPECT_EQ(ag_count(ob(shell)), 1);
    ag_ob* s = ob(shell);
    ag_delete(&s);
}

TEST_F(agTopologyTest, DeletingATedgeClosesTheRingAndMovesTheFirst)
{
    AG_FACE* face = planeFace();
    AG_BOUNDARY* bnd = face->ob;
    AG_TEDGE* first = bnd->te0;
    AG_TEDGE* second = first->next;
    AG_TEDGE* last = first->prev;
    // The deleted tedge is te0 itself, so the boundary must move its first pointer as well as
    // close the ring; otherwise te0 would point at freed memory.
    EXPECT_EQ(ag_db_te(&first), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(bnd->te0, second);
    EXPECT_EQ(ag_count(ob(bnd)), 3);
    EXPECT_EQ(last->next, second);
    EXPECT_EQ(second->prev, last);
    // Down to one and then none.
    while (bnd->te0 && bnd->te0->next != bnd->te0) {
        // ag_db_te clears the pointer it is given, so te0 is passed through a copy. That way the
        // value seen in te0 afterwards is the one the deletion put there.
        AG_TEDGE* te = bnd->te0;
        ag_db_te(&te);
    }
    AG_TEDGE* alone = bnd->te0;
    ag_db_te(&alone);
    EXPECT_EQ(bnd->te0, nullptr);
}

TEST_F(agTopologyTest, DeletingTheOwningTwinHandsTheEdgeOver)
{
    const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0};
    ag_curve* edge = ag_crv_line_t2pt(0, 1, P, Q, 3);
    AG_TEDGE* owner = ag_bld_te(nullptr, nullptr, nullptr, edge, 0, 0, 1, 1, nullptr, 0, nullptr);
    // Only this twin is kept: the edge passes to it when the owner goes, and is then freed along
    // with it. It starts without an edge and with gcon 1.
    AG_TEDGE* other = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 1, 1, 1, nullptr, 0, owner));
    ag_db_te(&owner);
    EXPECT_EQ(other->edge, edge);
    EXPECT_EQ(other->twin, nullptr);
    // The gcon of 1 has to go back to -1 with the twin, since a tedge without a twin fails the
    // check with 33 when its gcon is 1.
    EXPECT_EQ(other->gcon, -1);
    EXPECT_EQ(ag_edge_of_te(other), edge);
}

// ---- Tedge checks.

TEST_F(agTopologyTest, TedgeChecksReportTheFirstFault)
{
    // Each maker gets the running fixture, so what it builds is kept until TearDown and the tedge
    // it returns stays valid during the check. The expected value is the exact ag_check code, with
    // 0 for sound.
    struct Case {
        const char* name;
        std::function<AG_TEDGE*(agTopologyTest&)> make;
        int expected;
    };
    const Case cases[] = {
        {"sound", [](agTopologyTest& t) { return t.planeFace()->ob->te0; }, 0},
        {"alone", [](agTopologyTest& t) {
             // Both curves are given, so code 4 cannot come from a missing edge or pedge. The
             // tedge simply stands outside a boundary.
             const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0}, p[2] = {0, 0}, q[2] = {1, 0};
             return t.keep(ag_bld_te(nullptr, nullptr, nullptr, ag_crv_line_t2pt(0, 1, P, Q, 3), 0, 0, -1, 1,
                                     ag_crv_line_t2pt(0, 1, p, q, 2), 0, nullptr));
         }, 4},
        {"3-D pedge", [](agTopologyTest& t) {
             AG_TEDGE* te = t.planeFace()->ob->te0;
             const double p[3] = {0, 0, 0}, q[3] = {1, 0, 0};
             // The tedge owns its pedge, so the old curve is freed before a 3-D line takes its
             // place.
             ag_db_crv(&te->pedge);
             te->pedge = ag_crv_line_t2pt(0, 1, p, q, 3);
             return te;
         }, 17},
        {"gcon 1 without twin", [](agTopologyTest& t) {
             AG_TEDGE* te = t.planeFace()->ob->te0;
             te->gcon = 1;
             return te;
         }, 33},
        {"gcon -2 without twin", [](agTopologyTest& t) {
             AG_TEDGE* te = t.planeFace()->ob->te0;
             // The lower limit of -1 named in the message of fault 39 belongs to twinned tedges.
             // Here, without a twin, -2 passes.
             te->gcon = -2;
             return te;
         }, 0},
        {"mono 0", [](agTopologyTest& t) {
             AG_TEDGE* te = t.planeFace()->ob->te0;
             te->mono = 0;
             return te;
         }, 36},
        {"twins running one way", [](agTopologyTest& t) {
             AG_SHELL* cube = t.keep(agTestCubeShell());
             AG_TEDGE* te = cube->face0->ob->te0;
             // A tedge's way along the edge is revedge combined with its face's flipnorm by
             // exclusive or, and sound twins differ in it. The next line picks the revedge that
             // makes both equal: with a twin of revedge 1 and both flipnorms 0, twinWay is true
             // and te gets revedge 1 as well.
             const bool twinWay = (te->twin->revedge != 0) != (ag_face_of_te(te->twin)->flipnorm != 0);
             te->revedge = twinWay != (cube->face0->flipnorm != 0) ? 1 : 0;
             return te;
         }, 9},
        {"twinned gcon 3", [](agTopologyTest& t) {
             AG_SHELL* cube = t.keep(agTestCubeShell());
             AG_TEDGE* te = cube->face0->ob->te0;
             te->gcon = 3;
             return te;
         }, 39},
        {"cube tedge", [](agTopologyTest& t) { return t.keep(agTestCubeShell())->face0->next->ob->te0->next; }, 0},
    };
    for (const Case& c : cases) {
        AG_TEDGE* te = c.make(*this);
        EXPECT_EQ(ag_check(ob(te)), c.expected) << c.name;
    }
}

TEST_F(agTopologyTest, TedgeCheckAndPrintGoesOnPastAFault)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* te = cube->face0->ob->te0;
    // Two faults at once: ag_check would stop at the first. The printing check must name both 36
    // and 39, and it answers 100 instead of either code.
    te->mono = 0;
    te->gcon = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(checkPrint(ob(te)), 100);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("36: tedge->mono != 1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("39: ->gcon has illegal value (<-1 or >2)"), std::string::npos) << printed;
}

TEST_F(agTopologyTest, ReversedTedgeEvaluatesItsEdgeBackwards)
{
    const double P[3] = {0, 0, 0}, Q[3] = {2, 0, 0};
    AG_TEDGE* te = keep(ag_bld_te(nullptr, nullptr, nullptr, ag_crv_line_t2pt(0, 1, P, Q, 3), 0, 1, -1, 1, nullptr,
                                  0, nullptr));
    double p[3], d[3];
    // With revedge 1 the tedge's parameter is the negated edge parameter. So -0.25 reads the edge
    // at 0.25, where x is 2 * 0.25 = 0.5, and the edge's derivative of 2 comes back as -2.
    EXPECT_GE(ag_eval1_1(-0.25, ob(te), p, d), 0);
    EXPECT_NEAR(p[0], 0.5, 1e-14);
    EXPECT_NEAR(p[1], 0.0, 1e-14);
    EXPECT_NEAR(d[0], -2.0, 1e-14);
    EXPECT_NEAR(d[1], 0.0, 1e-14);
    // The tangent runs the tedge's way too.
    double tangent[3];
    EXPECT_GE(ag_eval1_t(-0.25, ob(te), tangent), 0);
    EXPECT_NEAR(tangent[0], -1.0, 1e-14);
}

TEST_F(agTopologyTest, ReversedTedgeSpanVectorIsNegatedAndReversed)
{
    const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0}, R[3] = {1, 1, 0};
    ag_curve* edge = ag_crv_line_t2pt(0, 1, P, Q, 3);
    ag_curve* more = ag_crv_line_t2pt(1, 2, Q, R, 3);
    ag_crv_app_bs(edge, more->bs0);
    // The span now belongs to edge, so it is taken out of more before the deletion, which would
    // otherwise free it under the edge that uses it.
    more->bs0 = more->bs = nullptr;
    more->nbs = 0;
    ag_db_crv(&more);
    AG_TEDGE* te = keep(ag_bld_te(nullptr, nullptr, nullptr, edge, 0, 1, -1, 1, nullptr, 0, nullptr));
    double values[3];
    // The edge has the knots 0, 1, 2. Negated and put back in rising order they become -2, -1, 0.
    ASSERT_EQ(ag_span_vector(ob(te), values), 3);
    EXPECT_DOUBLE_EQ(values[0], -2.0);
    EXPECT_DOUBLE_EQ(values[1], -1.0);
    EXPECT_DOUBLE_EQ(values[2], 0.0);
}

// ---- Boundaries and faces.

TEST_F(agTopologyTest, BoundaryOrientationFollowsItsType)
{
    AG_FACE* face = planeFace();
    EXPECT_EQ(ag_check(ob(face->ob)), 0);
    // The loop runs counter-clockwise, as type 0 asks. The same loop labelled type 1 contradicts
    // its direction and gives 12, while type 2 gives 13.
    face->ob->btype = 1;
    EXPECT_EQ(ag_check(ob(face->ob)), 12);
    face->ob->btype = 2;
    EXPECT_EQ(ag_check(ob(face->ob)), 13);
}

TEST_F(agTopologyTest, BoundaryBoxComesFromPedgesOrTheFaceDomain)
{
    AG_FACE* face = planeFace();
    double min[2], max[2];
    ASSERT_EQ(ag_box_get(ob(face->ob), min, max), 0);
    EXPECT_DOUBLE_EQ(min[0], 0.0);
    EXPECT_DOUBLE_EQ(max[1], 1.0);
    // The face domain is the outer boundary's box, whatever the surface's.
    AG_BOUNDARY* inner = agTestPlaneLoop({0.2, 0.1, 0.8, 0.1, 0.8, 0.9, 0.2, 0.9}, kO, kX, kY, 0);
    // The margins differ, 0.2 in u and 0.1 in v, so a domain with u and v swapped would show. The
    // order is u min, v min, u max, v max.
    AG_FACE* small = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(kO, kX, kY), 0, 0, inner));
    double d[4];
    ASSERT_EQ(ag_domain(ob(small), d), 0);
    EXPECT_DOUBLE_EQ(d[0], 0.2);
    EXPECT_DOUBLE_EQ(d[1], 0.1);
    EXPECT_DOUBLE_EQ(d[2], 0.8);
    EXPECT_DOUBLE_EQ(d[3], 0.9);
}

TEST_F(agTopologyTest, FaceChecksReportTheFirstFault)
{
    // Each row damages a fresh face, so faults never add up. The face checks its boundaries too: a
    // type that contradicts the loop's direction comes back as the face's code 2, not as the
    // boundary's own 12.
    struct Case {
        const char* name;
        std::function<void(AG_FACE*)> damage;
        int expected;
    };
    const Case cases[] = {
        {"sound", [](AG_FACE*) {}, 0},
        {"outer boundary of type 1", [](AG_FACE* f) { f->ob->btype = 1; }, 2},
        {"second boundary of type 0",
         [](AG_FACE* f) {
             // A counter-clockwise inner loop passes as a boundary of type 0, so the face finds it.
             AG_BOUNDARY* inner = agTestPlaneLoop({0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75}, kO, kX, kY, 0);
             // The inner loop is linked in by hand: with two boundaries, each is both next and
             // prev of the other. The owner is set as well, so that the loop belongs to the face
             // like the first one.
             inner->owner = f;
             inner->next = inner->prev = f->ob;
             f->ob->next = f->ob->prev = inner;
         },
         9},
        {"flipnorm 2", [](AG_FACE* f) { f->flipnorm = 2; }, 12},
        {"ftype -1", [](AG_FACE* f) { f->ftype = -1; }, 13},
        {"no boundary", [](AG_FACE* f) {
             // Deleting the boundary, instead of just clearing f->ob, frees it and leaves the
             // unlinking from the face to the deletion.
             ag_ob* b = ob(f->ob);
             ag_delete(&b);
         }, 10},
    };
    for (const Case& c : cases) {
        AG_FACE* face = planeFace();
        c.damage(face);
        EXPECT_EQ(ag_check(ob(face)), c.expected) << c.name;
    }
}

TEST_F(agTopologyTest, FaceWithAnOuterLoopOfTypeOneFailsWithEight)
{
    // A clockwise loop is a sound boundary of type 1, so the face's own test decides.
    AG_BOUNDARY* cw = agTestPlaneLoop({0, 0, 0, 1, 1, 1, 1, 0}, kO, kX, kY, 1);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(kO, kX, kY), 0, 0, cw));
    // A sound boundary is what separates this from the type 1 row in
    // FaceChecksReportTheFirstFault, where the loop contradicts its type and the face stops
    // earlier with 2.
    EXPECT_EQ(ag_check(ob(face->ob)), 0);
    EXPECT_EQ(ag_check(ob(face)), 8);
}

// ---- Shells.

TEST_F(agTopologyTest, ShellChecksWeighUnpairedTedges)
{
    AG_FACE* face = agTestPlaneFace(kO, kX, kY);
    AG_SHELL* open = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, face));
    EXPECT_EQ(ag_check(ob(open)), 0);
    // The lone face has four tedges without twins, so it passes with outer 0 and fails with 1. The
    // cube is the reverse: all its tedges are twinned, and outer 0 gives 12.
    open->outer = 1;
    EXPECT_EQ(ag_check(ob(open)), 10);
    open->outer = -1;
    EXPECT_EQ(ag_check(ob(open)), 11);

    AG_SHELL* cube = keep(agTestCubeShell());
    EXPECT_EQ(ag_check(ob(cube)), 0);
    cube->outer = 0;
    EXPECT_EQ(ag_check(ob(cube)), 12);
    // Outer has to be put back first, or the check could still answer 12 and never reach the
    // twins' directions.
    cube->outer = 1;
    // A face turned over makes its twins run the same way as their neighbours'.
    cube->face0->flipnorm = 1 - cube->face0->flipnorm;
    EXPECT_EQ(ag_check(ob(cube)), 14);
}

TEST_F(agTopologyTest, ShellBoxJoinsItsFaces)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    double min[3], max[3];
    ASSERT_EQ(ag_box_get(ob(cube), min, max), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(min[i], 0.0);
        EXPECT_DOUBLE_EQ(max[i], 1.0);
    }
    double shift[3] = {1, 2, 3};
    // The box was already asked for once before the move, so the second answer also shows that no
    // outdated box is returned. In z the range 0 to 1 becomes 3 to 4.
    EXPECT_EQ(ag_translate(ob(cube), shift), 0);
    ASSERT_EQ(ag_box_get(ob(cube), min, max), 0);
    EXPECT_DOUBLE_EQ(min[2], 3.0);
    EXPECT_DOUBLE_EQ(max[2], 4.0);
    EXPECT_EQ(ag_check(ob(cube)), 0);
}

TEST_F(agTopologyTest, DeletingAShellInAPartMovesThePartsFirstShell)
{
    ag_ob* part = keep(ag_create(AG_PART_ID));
    AG_SHELL* a = agTestStripShell(1);
    AG_SHELL* b = ag_bld_sh(nullptr, a, part, 0, agTestPlaneFace(kO, kX, kY));
    // The strip shell was built outside the part, so its owner and the part's first shell are set
    // by hand. The second shell was built after it with the part given, and needs neither.
    a->owner = part;
    reinterpret_cast<ag_part*>(part)->oshell = ob(a);
    EXPECT_EQ(ag_count(part), 2);
    ag_ob* first = ob(a);
    ag_delete(&first);
    EXPECT_EQ(reinterpret_cast<ag_part*>(part)->oshell, ob(b));
    EXPECT_EQ(ag_count(part), 1);
}

// ---- Streams.

TEST_F(agTopologyTest, ObjectsSurviveTheStream)
{
    // Every maker returns an object the fixture already holds, so the loop deletes only the copy
    // that was read.
    struct Case {
        const char* name;
        std::function<ag_ob*(agTopologyTest&)> make;
    };
    const Case cases[] = {
        {"tedge", [](agTopologyTest& t) {
             AG_FACE* f = t.planeFace();
             // The copy stands alone, outside the face's boundary, so the tedge is written as an
             // outermost object.
             return t.keep(ag_copy(ob(f->ob->te0)));
         }},
        {"boundary", [](agTopologyTest& t) { return ob(t.planeFace()->ob); }},
        {"face", [](agTopologyTest& t) { return ob(t.planeFace()); }},
        {"face with its box", [](agTopologyTest& t) {
             AG_FACE* f = t.planeFace();
             // Asking for the boxes builds them, so the face and its boundary carry them into the
             // stream.
             EXPECT_NE(ag_box(ob(f)), nullptr);
             EXPECT_NE(ag_box(ob(f->ob)), nullptr);
             return ob(f);
         }},
        {"cube shell", [](agTopologyTest& t) { return ob(t.keep(agTestCubeShell())); }},
        {"132-tedge shell", [](agTopologyTest& t) { return ob(t.keep(agTestStripShell(33))); }},
    };
    for (const Case& c : cases) {
        ag_ob* object = c.make(*this);
        ag_ob* again = readBack(bytesOf(object));
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_EQ(ag_compare(object, again), 0) << c.name;
        ag_delete(&again);
    }
}

TEST_F(agTopologyTest, ShellStreamRestoresTwinsAcrossFaces)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    ag_ob* again = readBack(bytesOf(ob(cube)));
    ASSERT_NE(again, nullptr);
    AG_SHELL* copy = reinterpret_cast<AG_SHELL*>(again);
    // Counts every tedge that has a twin: six faces of four tedges make 24. Rings have no end
    // marker, so both walks run until they are back at their first element, which the do loops
    // visit once.
    int twins = 0;
    AG_FACE* f = copy->face0;
    do {
        AG_TEDGE* te = f->ob->te0;
        do {
            ASSERT_NE(te->twin, nullptr);
            EXPECT_EQ(te->twin->twin, te);
            EXPECT_NE(ag_face_of_te(te->twin), f);
            ++twins;
            te = te->next;
        } while (te != f->ob->te0);
        f = f->next;
    } while (f != copy->face0);
    EXPECT_EQ(twins, 24);
    EXPECT_EQ(ag_check(again), 0);
    ag_delete(&again);
}

TEST_F(agTopologyTest, FaceStreamKeepsTwinsWithinTheFaceAndLeavesRevedgeZeroOrOne)
{
    AG_FACE* face = keep(agTestPlaneFace(kO, kX, kY, 0, false));
    AG_TEDGE* bottom = face->ob->te0;
    AG_TEDGE* top = bottom->next->next;
    bottom->twin = top;
    top->twin = bottom;
    // Writing changes the object here: revedge is -1 before the write, and the tedges visited
    // below have 1 after it. The comparison with the copy relies on that.
    EXPECT_EQ(bottom->revedge, -1);
    ag_ob* again = readBack(bytesOf(ob(face)));
    ASSERT_NE(again, nullptr);
    AG_TEDGE* b2 = reinterpret_cast<AG_FACE*>(again)->ob->te0;
    // The twins were set between the first and third tedge of the ring, so the copy must show the
    // same distance of two steps, and its second tedge must stay without a twin.
    EXPECT_EQ(b2->twin, b2->next->next);
    EXPECT_EQ(b2->next->next->twin, b2);
    EXPECT_EQ(b2->next->twin, nullptr);
    for (AG_TEDGE* te = bottom; te != bottom->prev; te = te->next)
        EXPECT_EQ(te->revedge, 1);
    EXPECT_EQ(ag_compare(ob(face), again), 0);
    ag_delete(&again);
}

// Each object refused here has a counterpart in DamagedStreamsAreRefused: a shell without faces, a
// face on a 2-D surface and a tedge with a 1-D pedge. Every write gets its own stream, so bytes
// left by a refused write cannot affect the next.
TEST_F(agTopologyTest, WritersRefuseWhatReadersRefuse)
{
    AG_SHELL* empty = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr));
    agTestMemoryStream out;
    EXPECT_EQ(ag_write(ob(empty), &out), -1);

    const std::vector<double> points = {0, 0, 1, 0, 0, 1, 1, 1};
    AG_FACE* flat = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestMakeSurface(2, 1, 1, {0, 1}, {0, 1}, points),
                                     0, 0, agTestPlaneLoop({0, 0, 1, 0, 1, 1, 0, 1}, kO, kX, kY, 0)));
    agTestMemoryStream out2;
    EXPECT_EQ(ag_write(ob(flat), &out2), -1);

    AG_TEDGE* te = planeFace()->ob->te0;
    const double p[1] = {0}, q[1] = {1};
    ag_db_crv(&te->pedge);
    te->pedge = ag_crv_line_t2pt(0, 1, p, q, 1);
    agTestMemoryStream out3;
    EXPECT_EQ(ag_write(ob(te), &out3), -1);
}

// Big-endian pieces of a stream.
void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // The most significant byte goes first, so 258 becomes 0, 0, 1, 2. The value is made unsigned
    // before the shift, which turns -1 into four bytes of 255.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
}
void putDouble(std::vector<std::uint8_t>& out, double v)
{
    std::uint64_t bits;
    // The bits are copied with memcpy because reading a double through an integer pointer is
    // undefined in C++.
    std::memcpy(&bits, &v, sizeof bits);
    for (int s = 56; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> s));
}
// The terminating zero is written too, so "AG_FACE" takes eight bytes.
void putName(std::vector<std::uint8_t>& out, const char* name) { out.insert(out.end(), name, name + std::strlen(name) + 1); }
void putBytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}
// Replaces the int counted from the end (1 the last).
void setIntFromEnd(std::vector<std::uint8_t>& bytes, int fromEnd, std::int32_t v)
{
    std::vector<std::uint8_t> four;
    putInt(four, v);
    // With fromEnd 7 the write starts 28 bytes before the end. The bytes must be at least that
    // long, and everything after the target must be four-byte ints for the count to land on the
    // right one.
    std::memcpy(&bytes[bytes.size() - 4 * static_cast<std::size_t>(fromEnd)], four.data(), 4);
}

TEST_F(agTopologyTest, DamagedStreamsAreRefused)
{
    const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0}, p2[2] = {0, 0}, q2[2] = {1, 0}, p1[1] = {0}, q1[1] = {1};
    ag_curve* edge = ag_crv_line_t2pt(0, 1, P, Q, 3);
    ag_curve* pedge = ag_crv_line_t2pt(0, 1, p2, q2, 2);
    ag_curve* pedge1 = ag_crv_line_t2pt(0, 1, p1, q1, 1);
    const std::vector<std::uint8_t> edgeBytes = bytesOf(ob(edge));
    const std::vector<std::uint8_t> pedgeBytes = bytesOf(ob(pedge));
    const std::vector<std::uint8_t> pedge1Bytes = bytesOf(ob(pedge1));
    // A point list is a valid object of the wrong class; its bytes later stand where a tedge's
    // edge belongs.
    AG_CP_LIST* cpl = ag_bld_cpl(nullptr, nullptr, 2, 3);
    const std::vector<std::uint8_t> cplBytes = bytesOf(ob(cpl));
    for (ag_curve** c : {&edge, &pedge, &pedge1})
        ag_db_crv(c);
    ag_ob* cplOb = ob(cpl);
    ag_delete(&cplOb);

    // Only five pieces vary. The rest stay at values with which soundTedge reads, so a refusal
    // comes from the piece that was changed.
    auto tedge = [&](std::int32_t flag, const std::vector<std::uint8_t>& e, const std::vector<std::uint8_t>& pe,
                     std::int32_t gcon, double eTol) {
        std::vector<std::uint8_t> out;
        putName(out, "AG_TEDGE");
        putInt(out, flag);
        putBytes(out, e);
        putInt(out, 1);
        putBytes(out, pe);
        putInt(out, 0);
        putInt(out, gcon);
        putInt(out, 1);
        putDouble(out, eTol);
        putDouble(out, 0.0);
        return out;
    };
    // The count is written as given and not taken from the tedges, so it can claim more than the
    // bytes hold.
    auto boundary = [&](std::int32_t count, const std::vector<std::uint8_t>& tedges) {
        std::vector<std::uint8_t> out;
        putName(out, "AG_BOUNDARY");
        putInt(out, count);
        putBytes(out, tedges);
        putInt(out, 0);
        putInt(out, 0);
        return out;
    };
    const std::vector<std::uint8_t> soundTedge = tedge(1, edgeBytes, pedgeBytes, -1, 0.0);

    // The face with two tedges twinned within it, and the cube shell.
    AG_FACE* face = keep(agTestPlaneFace(kO, kX, kY));
    AG_TEDGE* bottom = face->ob->te0;
    AG_TEDGE* top = bottom->next->next;
    // Twins share one edge, so top gives up its own, and its revedge of 1 makes it run bottom's
    // edge backwards.
    ag_db_crv(&top->edge);
    bottom->twin = top;
    top->twin = bottom;
    top->revedge = 1;
    const std::vector<std::uint8_t> faceBytes = bytesOf(ob(face));
    const std::vector<std::uint8_t> cubeBytes = bytesOf(ob(keep(agTestCubeShell())));
    // The face's tail: end marker, n, four entries, flipnorm, ftype, box count.
    // The shell's tail: end marker, n, 24 entries, outer, box count.
    auto faceEntries = [&](std::vector<std::int32_t> entries) {
        std::vector<std::uint8_t> b = faceBytes;
        // Entries number the tedges from 1, with 0 for no twin. The sound table is 3, 0, 1, 0, as
        // bottom and top are tedges 1 and 3. Counted from the end, the four entries are ints 7 to
        // 4, and n is int 8.
        for (int k = 0; k < 4; ++k)
            setIntFromEnd(b, 7 - k, entries[k]);
        return b;
    };
    auto faceN = [&](std::int32_t n) {
        std::vector<std::uint8_t> b = faceBytes;
        setIntFromEnd(b, 8, n);
        return b;
    };
    // From the end, int 1 is the box count, 2 is outer, 3 is the entry of tedge 24, 26 that of
    // tedge 1, and 27 is n.
    auto cubeInt = [&](int fromEnd, std::int32_t v) {
        std::vector<std::uint8_t> b = cubeBytes;
        setIntFromEnd(b, fromEnd, v);
        return b;
    };
    std::vector<std::uint8_t> faceMarker2 = faceBytes;
    {
        // The first boundary marker follows the surface.
        std::vector<std::uint8_t> head;
        putName(head, "AG_FACE");
        putInt(head, 1);
        const std::size_t at = head.size() + bytesOf(ob(face->srf)).size();
        // The marker starts at that offset, and its lowest byte is the last of the four, so this
        // turns 1 into 2.
        faceMarker2[at + 3] = 2;
    }
    std::vector<std::uint8_t> flatFace;
    {
        const std::vector<double> points = {0, 0, 1, 0, 0, 1, 1, 1};
        ag_surface* flat = agTestMakeSurface(2, 1, 1, {0, 1}, {0, 1}, points);
        // Put together by hand because the writer refuses a 2-D face. The five zeros at the end
        // are the end marker, n, flipnorm, ftype and the box count.
        putName(flatFace, "AG_FACE");
        putInt(flatFace, 1);
        putBytes(flatFace, bytesOf(ob(flat)));
        putInt(flatFace, 1);
        putBytes(flatFace, boundary(1, soundTedge));
        putInt(flatFace, 0);
        putInt(flatFace, 0);
        putInt(flatFace, 0);
        putInt(flatFace, 0);
        putInt(flatFace, 0);
        ag_db_srf(&flat);
    }
    std::vector<std::uint8_t> shellOfFlat;
    putName(shellOfFlat, "AG_SHELL");
    putInt(shellOfFlat, 1);
    putBytes(shellOfFlat, flatFace);
    // The shell's tail: end marker, n = 1 for the single tedge, its entry 0, then outer 0 and box
    // count 0.
    putInt(shellOfFlat, 0);
    putInt(shellOfFlat, 1);
    putInt(shellOfFlat, 0);
    putInt(shellOfFlat, 0);
    putInt(shellOfFlat, 0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"face twin entry n + 1", faceEntries({3, 0, 5, 0})},
        {"face twin entry -1", faceEntries({3, 0, -1, 0})},
        {"face twin entry its own number", faceEntries({1, 0, 3, 0})},
        {"face twins one-sided 1 -> 2 -> 3", faceEntries({2, 3, 0, 0})},
        {"face n 2^31 - 1", faceN(INT32_MAX)},
        {"face n 3 for four tedges", faceN(3)},
        {"face boundary marker 2", faceMarker2},
        {"shell twin entry n + 1", cubeInt(3, 25)},
        {"shell twin entry -1", cubeInt(3, -1)},
        {"shell twin entry its own number", cubeInt(3, 24)},
        {"shell twin one-sided", cubeInt(3, 1)},
        {"shell n 2^31 - 1", cubeInt(27, INT32_MAX)},
        {"shell n 0", cubeInt(27, 0)},
        {"shell outer 2", cubeInt(2, 2)},
        {"shell first marker 0", [&] {
             // The end marker comes straight after the name, so this shell has no face at all.
             std::vector<std::uint8_t> b;
             putName(b, "AG_SHELL");
             putInt(b, 0);
             putInt(b, 1);
             return b;
         }()},
        {"shell of a 2-D face", shellOfFlat},
        {"2-D face", flatFace},
        {"boundary count 0", boundary(0, {})},
        {"boundary count -1", boundary(-1, {})},
        {"boundary count 2^31 - 1", boundary(INT32_MAX, soundTedge)},
        {"tedge flag 2", tedge(2, edgeBytes, pedgeBytes, -1, 0.0)},
        {"tedge gcon 3", tedge(1, edgeBytes, pedgeBytes, 3, 0.0)},
        {"tedge e_tol -1", tedge(1, edgeBytes, pedgeBytes, -1, -1.0)},
        {"tedge point list as edge", tedge(1, cplBytes, pedgeBytes, -1, 0.0)},
        {"tedge 1-D pedge", tedge(1, edgeBytes, pedge1Bytes, -1, 0.0)},
    };
    for (const Case& c : cases) {
        ag_ob* object = readBack(c.bytes);
        EXPECT_EQ(object, nullptr) << c.name;
        // Null is the expected value here. The call matters when a damaged stream is read after
        // all, so that the failed case does not leak as well.
        ag_delete(&object);
    }
    // The sound pieces read, so the refusals above are the damage's.
    for (const auto* bytes : {&soundTedge, &faceBytes, &cubeBytes}) {
        ag_ob* object = readBack(*bytes);
        EXPECT_NE(object, nullptr);
        ag_delete(&object);
    }
    ag_ob* oneBoundary = readBack(boundary(1, soundTedge));
    EXPECT_NE(oneBoundary, nullptr);
    ag_delete(&oneBoundary);
    // Every cut of every sound stream; the box comes last and is optional, so a face or shell cut
    // in its final box count reads without box.
    for (const auto* bytes : {&soundTedge, &faceBytes, &cubeBytes}) {
        // A tedge has no box, so each of its cuts must fail. For a face or shell, the last four
        // cut lengths only reach into the box count, and those must still read.
        const std::size_t boxAt = bytes == &soundTedge ? bytes->size() : bytes->size() - 4;
        for (std::size_t n = 0; n < bytes->size(); ++n) {
            ag_ob* object = readBack(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + n));
            if (n < boxAt)
                EXPECT_EQ(object, nullptr) << n;
            else
                EXPECT_NE(object, nullptr) << n;
            ag_delete(&object);
        }
    }
}

// ---- Tedge-face intersection records.

TEST_F(agTopologyTest, IntersectionPointRecordsStartUnset)
{
    // Without a point and uv given, these fields hold 1e20 as the unset mark, while V2 starts at
    // zero. A record built without a neighbour is a ring of its own.
    ag_tefxdp* p = ag_bld_tefxdp(nullptr, 1, nullptr, nullptr, 0.5, 0.5, 0.0, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, p);
    for (double v : p->P)
        EXPECT_EQ(v, 1e20);
    EXPECT_EQ(p->uv[0], 1e20);
    EXPECT_EQ(p->uv_tw[1], 1e20);
    EXPECT_EQ(p->V2[2], 0.0);
    const double P[3] = {1, 2, 3}, uv[4] = {0.1, 0.2, 0.3, 0.4};
    // The first argument is the next record, so q goes just before p. The four uv numbers are
    // split: 0.1 and 0.2 go to uv, 0.3 and 0.4 to uv_tw.
    ag_tefxdp* q = ag_bld_tefxdp(p, 2, P, uv, 1, 2, 3, 7, nullptr);
    EXPECT_EQ(p->prev, q);
    EXPECT_EQ(q->next, p);
    EXPECT_EQ(q->uv_tw[1], 0.4);
    EXPECT_EQ(q->mark, 7);
    EXPECT_EQ(ag_db_tefxdpl(&p), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(agTopologyTest, DestroyingPointRecordsFreesTheirDataAndBranches)
{
    // Created before the first record, so that every allocation below is in the count that the end
    // of the test compares with the frees.
    agTestCountingAllocator counting;
    ag_tefxdp* ring = nullptr;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t tan[2] = {1, -1}, side[2] = {3, 4};
        const double uv[2] = {0.5, 0.5};
        ag_tefxd* data = ag_bld_tefxd(nullptr, nullptr, uv, tan, side, nullptr, 0.25);
        ag_tefxd* second = ag_bld_tefxd(data, nullptr, uv, nullptr, nullptr, nullptr, 0.75);
        EXPECT_EQ(data->tan[1], -1);
        EXPECT_EQ(data->side[0], 3);
        EXPECT_EQ(data->prev, second);
        // On the first turn ring is null and the record starts a ring; later ones go in before it.
        // Each record carries a ring of two data records and a singular point, all of which the
        // one call below must free.
        ag_tefxdp* p = ag_bld_tefxdp(ring, 0, nullptr, nullptr, i, i, 0, 0, data);
        p->sing = ag_bld_xss_sing_pt(nullptr, nullptr);
        if (!ring)
            ring = p;
    }
    EXPECT_EQ(ag_db_tefxdpl(&ring), 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(counting.allocations(), counting.frees());
}

TEST_F(agTopologyTest, SetFaceMonoPreparesOnlyTedgesNotYetMonotone)
{
    AG_FACE* face = planeFace();
    // The box is built first, so the test can see whether it is kept or dropped. With every tedge
    // already marked monotone the call answers 0 and leaves it valid.
    ASSERT_NE(ag_box(ob(face->ob)), nullptr);
    int failed = 0;
    EXPECT_EQ(ag_set_face_mono(face, &failed), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(ag_q_box_valid(face->ob->box));
    // A straight pedge is monotone as it is: prepared, and the boundary's box dropped.
    face->ob->te0->mono = 0;
    EXPECT_EQ(ag_set_face_mono(face, &failed), 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(face->ob->te0->mono, 1);
    EXPECT_FALSE(ag_q_box_valid(face->ob->box));
    EXPECT_EQ(ag_set_face_mono(nullptr, &failed), 0);
}


// ---- Natural boundaries and singular tedges.

// The bicubic on [0, 1] x [0, 2]; closed in v its first and last rows of points coincide.
ag_surface* topologyBicubic(bool closedV)
{
    std::vector<double> points;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Points are listed with u running fastest. In the closed form the rows trace y, z
            // through (0,0), (1,0), (1,1) and back to (0,0). In the open form the corner i = j = 3
            // is (1, 2, 0.9).
            const double loop[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
            if (closedV)
                points.insert(points.end(), {i / 3.0, loop[j][0], loop[j][1]});
            else
                points.insert(points.end(), {i / 3.0, 2.0 * j / 3.0, 0.1 * i * j});
        }
    return agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 2, 2}, points, 0, 0, 0, closedV ? 1 : 0);
}

TEST_F(agTopologyTest, NaturalBoundaryOfAnOpenSurface)
{
    ag_surface* srf = topologyBicubic(false);
    AG_BOUNDARY* bnd = ag_bld_srf_bnd(srf, 1);
    ASSERT_NE(bnd, nullptr);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd));
    ASSERT_EQ(ag_count(ob(bnd)), 4);
    // The sides run counter-clockwise from (0,0), the direction a boundary of type 0 needs. Each
    // pedge is evaluated at the start of its own domain, so both the order and the direction of
    // the sides are tested.
    const double starts[4][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
    for (int side = 0; side < 4; ++side) {
        AG_TEDGE* te = reinterpret_cast<AG_TEDGE*>(ag_index(ob(bnd), side));
        EXPECT_NE(te->edge, nullptr);
        EXPECT_EQ(te->revedge, 0);
        EXPECT_EQ(te->gcon, -1);
        EXPECT_EQ(te->mono, 1);
        EXPECT_EQ(te->twin, nullptr);
        double d[2], uv[2];
        ASSERT_EQ(ag_domain(ob(te->pedge), d), 0);
        ag_eval1_0(d[0], ob(te->pedge), uv);
        EXPECT_NEAR(uv[0], starts[side][0], 1e-15) << side;
        EXPECT_NEAR(uv[1], starts[side][1], 1e-15) << side;
    }
    EXPECT_EQ(bnd->btype, 0);
    EXPECT_EQ(ag_check(ob(face)), 0);
    // With flag 0 the tedges get pedges but no edges, and revedge is -1. This boundary is never
    // put into a face, so it is deleted here.
    AG_BOUNDARY* bare = ag_bld_srf_bnd(srf, 0);
    EXPECT_EQ(bare->te0->revedge, -1);
    EXPECT_EQ(bare->te0->edge, nullptr);
    ag_ob* b = ob(bare);
    ag_delete(&b);
    EXPECT_EQ(ag_bld_srf_bnd(nullptr, 1), nullptr);
}

TEST_F(agTopologyTest, NaturalBoundaryOfASurfaceClosedInV)
{
    ag_surface* srf = topologyBicubic(true);
    AG_BOUNDARY* bnd = ag_bld_srf_bnd(srf, 1);
    ASSERT_NE(bnd, nullptr);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd));
    AG_TEDGE* vmin = bnd->te0;
    AG_TEDGE* vmax = vmin->next->next;
    // The sides v = 0 and v = 2 are the same curve in space, so only the first one owns an edge
    // and the other refers to it through its twin.
    EXPECT_EQ(vmax->edge, nullptr);
    EXPECT_EQ(vmax->twin, vmin);
    EXPECT_EQ(vmin->twin, vmax);
    EXPECT_EQ(vmax->revedge, 1);
    EXPECT_EQ(vmin->revedge, 0);
    double d[2];
    // The reversed side runs from u = 1 back to 0, and its pedge uses the negated parameter, which
    // gives the domain -1 to 0.
    ASSERT_EQ(ag_domain(ob(vmax->pedge), d), 0);
    EXPECT_DOUBLE_EQ(d[0], -1.0);
    EXPECT_DOUBLE_EQ(d[1], 0.0);
    EXPECT_EQ(ag_check(ob(face)), 0);
    // Through the stream, the twins within the face come back.
    ag_ob* again = readBack(bytesOf(ob(face)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ag_compare(ob(face), again), 0);
    AG_TEDGE* vmin2 = reinterpret_cast<AG_FACE*>(again)->ob->te0;
    EXPECT_EQ(vmin2->twin, vmin2->next->next);
    EXPECT_EQ(ag_check(again), 0);
    ag_delete(&again);
}

TEST_F(agTopologyTest, TedgeOnACollapsedSideIsSingular)
{
    // The bottom row of the net collapses to the origin.
    ag_surface* srf = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
    auto faceOfLine = [&](double u0) {
        const double p[2] = {u0, 0}, q[2] = {1, 0};
        AG_TEDGE* te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1, ag_crv_line_t2pt(0, 1, p, q, 2), 0,
                                 nullptr);
        AG_BOUNDARY* bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
        // A kept face deletes its surface, so only the call with u0 = 0 may hand over srf itself.
        // The other call gets a copy, or the surface would be freed twice.
        return keep(ag_bld_face(nullptr, nullptr, nullptr, u0 == 0 ? srf : ag_srf_copy(srf, nullptr), 0, 0, bnd));
    };
    AG_TEDGE* te = faceOfLine(0.0)->ob->te0;
    // Filled with 9 so that a pole that was never written cannot pass for the origin.
    double pole[3] = {9, 9, 9};
    EXPECT_EQ(ag_q_te_sing(te, 0, pole), 1);
    for (double c : pole)
        EXPECT_NEAR(c, 0.0, 1e-15);
    // The singular tedge stands for its point.
    double p[3], d[3];
    // No edge was given, so the point is the pole whatever the parameter, and the derivative is
    // zero.
    EXPECT_EQ(ag_eval1_1(0.5, ob(te), p, d), 0);
    EXPECT_NEAR(p[2], 0.0, 1e-15);
    EXPECT_EQ(d[0], 0.0);
    const double near[3] = {0, 0, 1e-9};
    double t = -1;
    // The point is 1e-9 from the pole, inside the tolerance of 1e-6. The whole tedge is that one
    // point, and the parameter answered is 0.
    EXPECT_EQ(ag_point_on(ob(te), const_cast<double*>(near), 1e-6, &t), 1);
    EXPECT_EQ(t, 0.0);
    EXPECT_NE(ag_check(ob(te)), 12);
    // With the end check, a line starting off its start knot is not the side.
    AG_TEDGE* off = faceOfLine(0.25)->ob->te0;
    EXPECT_EQ(ag_q_te_sing(off, 1, nullptr), 0);
}


TEST_F(agTopologyTest, FailedAllocationsFailTheReadWithoutLeaks)
{
    for (int faces : {6, 33}) {
        ag_ob* shell = ob(keep(faces == 6 ? agTestCubeShell() : agTestStripShell(33)));
        const std::vector<std::uint8_t> bytes = bytesOf(shell);
        int refused = 0;
        // Every allocation of the cube's read fails once; the strip's (its twin table allocated)
        // every 5th.
        for (int k = 0;; k += faces == 6 ? 1 : 5) {
            agTestCountingAllocator counting;
            // Larger k lets the read get further before an allocation fails. The loop has no end
            // condition of its own: it stops at the first k with which the read succeeds.
            agTestCountingAllocator::failAfter(k);
            ag_ob* object = readBack(bytes);
            // Failing is switched off before anything else runs, so the comparison and the
            // deletion can allocate again.
            agTestCountingAllocator::failAfter(-1);
            if (object) {
                // The compare builds the surfaces' boxes, which the box store keeps.
                EXPECT_EQ(ag_compare(shell, object), 0);
                ag_delete(&object);
                break;
            }
            EXPECT_EQ(counting.allocations(), counting.frees()) << k;
            ++refused;
        }
        // Guards against an empty test: if the failures never took effect, the first read would
        // succeed and nothing would have been tried.
        EXPECT_GT(refused, 10);
    }
}

} // namespace
