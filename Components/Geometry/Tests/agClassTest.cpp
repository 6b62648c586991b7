/*
 * Tests the class table and the generic functions that take an object and act by its class id. The
 * first tests check the table itself: ids, names, parents, and lookups that find nothing. The
 * later ones create objects or put a bare id into an ag_ob, then check messages, default answers,
 * copying and deleting. ag_init runs before each test, since lookups and object calls rely on the
 * registered classes. The last test fixes the values of the check options.
 */
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class agClassTest : public ::testing::Test {
protected:
    void SetUp() override { ag_init(); }
};

TEST_F(agClassTest, EveryClassHasItsNameAndParent)
{
    // Expected table, ids 1 to 35 without a gap. Parent 0 marks the root, and the other parents
    // are ids from this same table, so the chain of AG_SPLINE reads 11, 4, 3, 2, 1.
    const struct {
        int id;
        const char* name;
        int parent;
    } classes[] = {
        {1, "AG_OB", 0},
        {2, "AG_GOB", 1},
        {3, "AG_POB", 2},
        {4, "AG_POB1", 3},
        {5, "AG_POB2", 3},
        {6, "AG_LIST", 2},
        {7, "AG_POINT", 2},
        {8, "AG_CP_LIST", 2},
        {9, "AG_CPL_LIST", 2},
        {10, "AG_SP_ARRAY", 2},
        {11, "AG_SPLINE", 4},
        {12, "AG_CURVE", 4},
        {13, "AG_CRVS_LIST", 2},
        {14, "AG_XCC_HEADER", 1},
        {15, "AG_MESH", 2},
        {16, "AG_MESHVERTEX", 2},
        {17, "AG_MESHEDGE", 4},
        {18, "AG_MESHFACE", 5},
        {19, "AG_TRIBEZIER", 5},
        {20, "AG_SURFACE", 5},
        {21, "AG_SRFS_LIST", 2},
        {22, "AG_XCS_HEADER", 1},
        {23, "AG_XSS_3D_HEADER", 1},
        {24, "AG_XSS_HEADER", 1},
        {25, "AG_TEDGE", 4},
        {26, "AG_BOUNDARY", 2},
        {27, "AG_FACE", 5},
        {28, "AG_SHELL", 2},
        {29, "AG_PART", 2},
        {30, "AG_ASSEMBLY", 2},
        {31, "AG_XFF_HEADER", 1},
        {32, "AG_PLATE", 2},
        {33, "AG_TSS_MESH", 2},
        {34, "AG_COMPACT_SURFACE", 5},
        {35, "AG_COMPACT_SPLINE", 4},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        // Ends the test at a missing class, before the record is dereferenced below.
        ASSERT_NE(ag_name(c.id), nullptr);
        EXPECT_STREQ(ag_name(c.id), c.name);
        EXPECT_EQ(ag_id(c.name), c.id);
        EXPECT_EQ(ag_get_class_record(c.id)->parent, c.parent);
        EXPECT_EQ(ag_get_class_record(c.id)->reserved2, nullptr);
    }
    // Ids 60 to 62 hold the test classes once another suite registered them.
    for (int id = 36; id < 60; ++id)
        EXPECT_EQ(ag_get_class_record(id), nullptr) << id;
    EXPECT_EQ(ag_get_class_record(63), nullptr);
}

TEST_F(agClassTest, LookupsRefuseWhatNoClassCarries)
{
    EXPECT_EQ(ag_id("AG_SPLINE"), 11);
    // Names must match exactly, in case and in length: lower case or a trailing blank finds
    // nothing. Id 0 is the answer for no class, which is why no class carries it.
    EXPECT_EQ(ag_id("ag_spline"), 0);
    EXPECT_EQ(ag_id("AG_SPLINE "), 0);
    EXPECT_EQ(ag_id(nullptr), 0);
    EXPECT_EQ(ag_name(0), nullptr);
    // Ids beyond either end of the table must give null instead of reading outside it.
    EXPECT_EQ(ag_name(64), nullptr);
    EXPECT_EQ(ag_name(-1), nullptr);
    EXPECT_STREQ(ag_name(19), "AG_TRIBEZIER");
    EXPECT_EQ(ag_get_class_record(0), nullptr);
    EXPECT_EQ(ag_get_class_record(-5), nullptr);
    EXPECT_EQ(ag_id_object(nullptr), 0);
}

TEST_F(agClassTest, ChildWalksTheParents)
{
    const struct {
        int id, ancestor, expected;
    } cases[] = {{11, 4, 1}, {11, 3, 1}, {11, 2, 1}, {11, 1, 1}, {11, 11, 1}, {11, 5, 0}, {6, 3, 0}, {11, 0, 0}, {70, 1, 0}, {-1, 1, 0}, {40, 1, 0}, {27, 5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ag_child(c.id, c.ancestor), c.expected) << c.id << " of " << c.ancestor;
}

TEST_F(agClassTest, CheckClassRecordTestsInItsOrder)
{
    const int pointSize = ag_get_class_record(AG_POB1_ID)->size;
    EXPECT_EQ(ag_check_class_rec(AG_POB1_ID, 3, "AG_POB1", pointSize), 0);
    // An id without a record answers 4, even though the remaining arguments are those of a real
    // class.
    EXPECT_EQ(ag_check_class_rec(40, 3, "AG_POB1", pointSize), 4);
    // The parent is compared first, then the size, then the name. With all three wrong the answer
    // is 1, with size and name wrong it is 3, and with the name alone wrong it is 2. Reordering
    // the checks would change the first two answers.
    EXPECT_EQ(ag_check_class_rec(AG_POB1_ID, 1, "AG_X", pointSize + 1), 1);
    EXPECT_EQ(ag_check_class_rec(AG_POB1_ID, 3, "AG_X", pointSize + 1), 3);
    EXPECT_EQ(ag_check_class_rec(AG_POB1_ID, 3, "AG_X", pointSize), 2);
    // A null name counts as a wrong name.
    EXPECT_EQ(ag_check_class_rec(AG_POB1_ID, 3, nullptr, pointSize), 2);
    // The class adds no data of its own to the common object header.
    EXPECT_EQ(pointSize, static_cast<int>(sizeof(ag_ob)));
}

TEST_F(agClassTest, MessagesOfAnAbstractObject)
{
    ag_ob* object = ag_create(AG_POB1_ID);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(ag_message(object, 1), "1: The AG_POB1 class record has been corrupted.");
    EXPECT_STREQ(ag_message(object, 0), "No errors or differences detected in AG_POB1 object.\n");
    EXPECT_STREQ(ag_message(object, 2), "No AG_POB1 message for number 2.\n");
    EXPECT_STREQ(ag_message(object, -3), "No AG_POB1 message for number -3.\n");
    // Numbers from 500 on are answered with 500 taken off, so 501 is reported as number 1. It
    // still does not give the class's own message 1, whereas 500 reads like 0.
    EXPECT_STREQ(ag_message(object, 501), "No AG_POB1 message for number 1.\n");
    EXPECT_STREQ(ag_message(object, 500), "No errors or differences detected in AG_POB1 object.\n");
    EXPECT_STREQ(ag_message(nullptr, 1), "Unknown object ID.\n");
    // Only the id is filled in, and 40 has no class, so the answer is the same as for a null
    // object.
    ag_ob unknown{40};
    EXPECT_STREQ(ag_message(&unknown, 1), "Unknown object ID.\n");

    testing::internal::CaptureStdout();
    // The third argument is the indent: 3 gives six blanks before the tab. Message 1 has no line
    // end of its own and gets one when printed, while message 0 brings its own and must not get a
    // second.
    ag_print_message(object, 1, 3);
    ag_print_message(object, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "      \t1: The AG_POB1 class record has been corrupted.\n"
              "\tNo errors or differences detected in AG_POB1 object.\n");
    ag_delete(&object);
}

TEST_F(agClassTest, ClassesWithoutTablesAnswerAsForNoMessages)
{
    // These two classes have no message texts, so number 1 falls through to the general sentence,
    // which is built from the class name.
    for (int id : {AG_COMPACT_SURFACE_ID, AG_COMPACT_SPLINE_ID}) {
        ag_ob object{id};
        const std::string name = ag_name(id);
        EXPECT_EQ(ag_message(&object, 1), "No " + name + " message for number 1.\n");
        EXPECT_EQ(ag_message(&object, 0), "No errors or differences detected in " + name + " object.\n");
    }
}

TEST_F(agClassTest, AbstractObjectsAnswerTheirDefaults)
{
    ag_ob* one = ag_create(AG_POB1_ID);
    ag_ob* two = ag_create(AG_POB2_ID);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(ag_check(one), 0);
    EXPECT_EQ(ag_check(two), 0);
    EXPECT_EQ(ag_dim(one), 0);
    double bounds[4];
    EXPECT_EQ(ag_domain(one, bounds), -1);
    EXPECT_EQ(ag_span_count(one), 0);
    // The parameter dimension follows from the class alone: 1 under AG_POB1 and 2 under AG_POB2,
    // even for an object without data.
    EXPECT_EQ(ag_domain_dim(one), 1);
    EXPECT_EQ(ag_domain_dim(two), 2);
    // Set to 7 so that the zeros below prove that the call writes both counts even when it finds
    // no spans.
    int u = 7, v = 7;
    EXPECT_EQ(ag_span2_count(two, &u, &v), 0);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ag_box(one), nullptr);
    EXPECT_EQ(ag_size(one), static_cast<int>(sizeof(ag_ob)));
    EXPECT_EQ(ag_display(two), 0); // no spans: nothing to draw
    ag_ob* copy = ag_copy(one);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_id_object(copy), AG_POB1_ID);
    // A result of 0 means no difference between the object and its copy.
    EXPECT_EQ(ag_compare(one, copy), 0);
    ag_delete(&copy);
    ag_delete(&one);
    ag_delete(&two);
    // ag_delete takes the address of the pointer and clears it, so the caller is not left with a
    // dangling one.
    EXPECT_EQ(one, nullptr);
}

TEST_F(agClassTest, ClassesNotYetBuiltMakeNothing)
{
    // Starts after ids 1 to 5, the general classes the others derive from. A class covered by
    // another suite leaves the loop through one of the continue lines, so moving a class between
    // suites means editing these conditions.
    for (int id = AG_LIST_ID; id <= AG_COMPACT_SPLINE_ID; ++id) {
        if (id == AG_SPLINE_ID || id == AG_CURVE_ID)
            continue; // built (agSplineTest)
        if (id == AG_LIST_ID || id == AG_PART_ID || id == AG_ASSEMBLY_ID)
            continue; // built (agListTest)
        if (id == AG_CRVS_LIST_ID || id == AG_SRFS_LIST_ID || id == AG_XCC_HEADER_ID || id == AG_XCS_HEADER_ID)
            continue; // built (agCurveTest)
        if (id == AG_POINT_ID || id == AG_CP_LIST_ID || id == AG_CPL_LIST_ID || id == AG_SP_ARRAY_ID)
            continue; // built (agPointTest)
        if (id == AG_SURFACE_ID || id == AG_TRIBEZIER_ID)
            continue; // built (agSurfaceClassTest, agTriangleTest)
        if (id == AG_COMPACT_SURFACE_ID || id == AG_COMPACT_SPLINE_ID)
            continue; // built (agCompactClassTest)
        // Relies on consecutive ids: 15 to 18 are the mesh, its vertex, edge and face.
        if (id >= AG_MESH_ID && id <= AG_MESHFACE_ID)
            continue; // built (agMeshTest)
        // Ids 23 to 28 run from the first XSS header to the shell. AG_XFF_HEADER, 31, is named
        // separately because part and assembly, 29 and 30, lie between.
        if ((id >= AG_XSS_3D_HEADER_ID && id <= AG_SHELL_ID) || id == AG_XFF_HEADER_ID)
            continue; // built (agTopologyTest, agSurfaceIntersectTest)
        if (id == AG_PLATE_ID || id == AG_TSS_MESH_ID)
            continue; // built (agPlateTest, agTssMeshTest)
        SCOPED_TRACE(ag_name(id));
        EXPECT_EQ(ag_create(id), nullptr);
        ag_ob object{id};
        EXPECT_EQ(ag_copy(&object), nullptr);
        EXPECT_EQ(ag_check(&object), -1);
        if (ag_child(id, AG_GOB_ID)) {
            EXPECT_EQ(ag_box(&object), nullptr);
            EXPECT_EQ(ag_dim(&object), -1);
        }
        if (ag_child(id, AG_POB_ID)) {
            double bounds[4];
            EXPECT_EQ(ag_domain(&object, bounds), -1);
        }
    }
}

TEST_F(agClassTest, CheckOptionsKeepTheirValues)
{
    // These are the values in force after ag_init. Only the edge to surface tolerance and the
    // outside test for parameter edges answer 1; a changed default would alter what the object
    // checks accept.
    EXPECT_EQ(ag_o_check_srf_kinks_allowed(), 0);
    EXPECT_EQ(ag_o_check_edge_kinks_allowed(), 0);
    EXPECT_EQ(ag_o_check_edge_srf_tolerance_allowed(), 1);
    EXPECT_EQ(ag_o_check_empty_face_boundaries_allowed(), 0);
    EXPECT_EQ(ag_o_check_bad_normals_allowed(), 0);
    EXPECT_EQ(ag_o_check_bad_boundary_orientation_allowed(), 0);
    EXPECT_EQ(ag_o_check_pedge_outside_test(), 1);
}

} // namespace
