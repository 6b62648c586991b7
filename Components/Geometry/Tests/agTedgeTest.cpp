/*
 * Checks how the edge, the pedge and the face are reached from a tedge, using stack records linked
 * by hand. One pair of twins is rewired for each row of a table, and the face is reached through
 * the tedge's boundary. Null tedges answer null throughout.
 */
#include "Projection/agTedge.h"

#include "agClass.h"

#include <gtest/gtest.h>

namespace {

TEST(agTedgeTest, EdgeFaceAndPedgeAccessors)
{
    ag_curve edgeA{}, edgeB{}, pedge{};
    AG_SHELL shell{};
    AG_FACE face{};
    face.owner = &shell;
    AG_BOUNDARY boundary{};
    boundary.owner = &face;
    AG_TEDGE te{}, twin{};
    te.type = twin.type = AG_TEDGE_ID;
    te.owner = &boundary;
    te.pedge = &pedge;
    te.twin = &twin;
    twin.twin = &te;

    struct Case {
        ag_curve* own;
        ag_curve* twins;
        int revedge;
        int twinRevedge;
        bool linked;
        ag_curve* expected;
    };
    const Case cases[] = {
        {&edgeA, nullptr, 0, 1, true, &edgeA},
        {nullptr, &edgeB, 0, 1, true, &edgeB}, // the twin owns the edge, whatever revedge
        {nullptr, &edgeB, 1, 1, true, &edgeB},
        {nullptr, &edgeB, 0, 0, true, &edgeB},
        {&edgeA, &edgeB, 0, 1, true, &edgeA}, // its own edge comes first
        {nullptr, nullptr, 0, 1, true, nullptr},
        {nullptr, &edgeB, 0, 1, false, nullptr}, // no twin
    };
    for (const Case& c : cases) {
        te.edge = c.own;
        twin.edge = c.twins;
        te.revedge = c.revedge;
        twin.revedge = c.twinRevedge;
        // The link is set again in each row, so an unlinked row leaves nothing behind for a later
        // one. twin.twin keeps pointing at te.
        te.twin = c.linked ? &twin : nullptr;
        EXPECT_EQ(ag_edge_of_te(&te), c.expected);
    }
    EXPECT_EQ(ag_edge_of_te(nullptr), nullptr);
    EXPECT_EQ(ag_pedge_of_te(&te), &pedge);
    EXPECT_EQ(ag_pedge_of_te(nullptr), nullptr);
    EXPECT_EQ(ag_face_of_te(&te), &face);
    EXPECT_EQ(ag_face_of_te(nullptr), nullptr);
    // Cutting the owner link alone is enough to lose the face, though the boundary still names it.
    te.owner = nullptr;
    EXPECT_EQ(ag_face_of_te(&te), nullptr);
}

} // namespace
