/*
 * Checks how a ring of curve-curve contact records is thinned when two or three of them sit at
 * range ends, and how single records are removed from it. Each case builds a ring from (s, t)
 * pairs, runs the rule on the header, then reads the ring back to compare both the returned
 * verdict and the surviving records in order.
 */
#include "Intersection/agTedgeFaceRecords.h"

#include "agKernel.h"
#include "agTestClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TefxRecordsST = std::vector<std::pair<double, double>>;

class agTedgeFaceRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        ag_db_ccxdl_eps(&m_header.ccxd0);
        ag_cleanup();
    }
    // Builds the header's ring from (s, t) pairs in the order given, the points on the diagonal.
    void build(const TefxRecordsST& st)
    {
        for (const auto& [s, t] : st) {
            // Each point repeats its own parameter, so ring() can tell from A[0] and B[0] whether
            // a record kept its points after its neighbours went.
            const double A[3] = {s, s, s}, B[3] = {t, t, t};
            ag_ccxd* r = ag_bld_ccxd_eps(m_header.ccxd0, nullptr, s, t, A, B, 0.0, 0, 3);
            ASSERT_NE(r, nullptr);
            // Only the first record becomes the head; later ones are linked in relative to it, so
            // the ring reads back in the order given.
            if (!m_header.ccxd0)
                m_header.ccxd0 = r;
        }
    }
    // The ring's (s, t) pairs from ccxd0, checking the links both ways and the points kept with them.
    TefxRecordsST ring() const
    {
        TefxRecordsST st;
        ag_ccxd* first = m_header.ccxd0;
        if (!first)
            return st;
        ag_ccxd* r = first;
        do {
            EXPECT_EQ(r->next->prev, r);
            EXPECT_EQ(r->prev->next, r);
            EXPECT_EQ(r->A[0], r->s);
            EXPECT_EQ(r->B[0], r->t);
            st.emplace_back(r->s, r->t);
            // The cap of 10 ends the walk if broken links never lead back to the first record; the
            // largest ring here has four.
            r = r->next;
        } while (r != first && st.size() < 10);
        return st;
    }
    AG_XCC_HEADER m_header{14, -1.0, nullptr, nullptr, nullptr};
};

// The ranges overlap so that an s lying at an end of B's range (1) or a t at an end of A's (2)
// would read as an end if the two were judged against the wrong range.
TEST_F(agTedgeFaceRecordsTest, TwoSegmentRuleKeepsTheRecordsAtEnds)
{
    // For example, (1.0, 2.0) has s at B's start and t at A's end, yet counts as no end, because s
    // is judged against [0, 2] and t against [1, 4].
    const agTefx::BndRanges g{{0.0, 2.0}, {1.0, 4.0}};
    const double tol = AG_tol_knot;
    struct Case {
        std::string name;
        TefxRecordsST in;
        bool settled;
        TefxRecordsST out;
    };
    // With three records the outer two decide: if both are at ends the middle one goes, even when
    // it lies at an end itself, as (1.2, 1.0) does. An unsettled ring must come back unchanged.
    const std::vector<Case> cases = {
        {"only the first at an end (s at A's start)", {{0.0, 2.5}, {1.0, 2.0}}, true, {{0.0, 2.5}}},
        {"only the second at an end (t at B's end)", {{1.0, 2.0}, {1.5, 4.0}}, true, {{1.5, 4.0}}},
        {"both at ends", {{2.0, 3.0}, {0.5, 1.0}}, true, {{2.0, 3.0}, {0.5, 1.0}}},
        {"neither at an end", {{0.5, 2.0}, {1.0, 3.0}}, false, {{0.5, 2.0}, {1.0, 3.0}}},
        {"s within the knot tolerance of A's end", {{2.0 - 0.5 * tol, 3.0}, {1.0, 2.0}}, true,
         {{2.0 - 0.5 * tol, 3.0}}},
        {"t within the knot tolerance of B's start", {{1.0, 2.0}, {0.5, 1.0 + 0.5 * tol}}, true,
         {{0.5, 1.0 + 0.5 * tol}}},
        {"s and t just beyond the knot tolerance", {{2.0 * tol, 4.0 - 2.0 * tol}, {1.5, 4.0 - 0.5 * tol}}, true,
         {{1.5, 4.0 - 0.5 * tol}}},
        {"three, the outer two at ends", {{0.0, 2.0}, {1.0, 3.0}, {1.5, 4.0}}, true, {{0.0, 2.0}, {1.5, 4.0}}},
        {"three, all at ends", {{0.0, 2.5}, {1.2, 1.0}, {2.0, 3.0}}, true, {{0.0, 2.5}, {2.0, 3.0}}},
        {"three, the first not at an end", {{0.5, 2.0}, {1.0, 4.0}, {2.0, 3.0}}, false,
         {{0.5, 2.0}, {1.0, 4.0}, {2.0, 3.0}}},
        {"three, the last not at an end", {{0.0, 2.0}, {1.0, 3.0}, {1.5, 3.5}}, false,
         {{0.0, 2.0}, {1.0, 3.0}, {1.5, 3.5}}},
        {"one record at an end", {{0.0, 2.0}}, false, {{0.0, 2.0}}},
        {"four records at ends", {{0.0, 1.0}, {0.5, 4.0}, {1.0, 1.0}, {2.0, 4.0}}, false,
         {{0.0, 1.0}, {0.5, 4.0}, {1.0, 1.0}, {2.0, 4.0}}},
        {"no records", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header is shared by all cases, so the previous ring must go first or build() would
        // append to it.
        ag_db_ccxdl_eps(&m_header.ccxd0);
        build(c.in);
        EXPECT_EQ(agTefx::twoSegments(&m_header, g), c.settled);
        EXPECT_EQ(ring(), c.out);
    }
}

TEST_F(agTedgeFaceRecordsTest, DroppingTheLastRecordEmptiesTheHeader)
{
    build({{0.5, 2.0}, {1.0, 3.0}});
    // Dropping the head has to move ccxd0 on to the next record, which then links to itself.
    agTefx::dropRecord(&m_header, m_header.ccxd0);
    EXPECT_EQ(ring(), (TefxRecordsST{{1.0, 3.0}}));
    agTefx::dropRecord(&m_header, m_header.ccxd0);
    EXPECT_EQ(m_header.ccxd0, nullptr);
}

} // namespace
