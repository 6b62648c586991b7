/*
 * Checks the conversion of geometry objects to a single curve and the two queries built on curves:
 * arc length up to a point and the first derivative. The same half circle serves several tests
 * because its arc length equals its angle. The error codes follow one pattern: -1 for a null
 * output, -2 for a null object and -3 for an object that gives no single usable curve. Inputs must
 * survive the calls, since the fixture frees them afterwards.
 */
#include "Projection/agConvert.h"

#include "agClass.h"
#include "agConic.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agLength.h"
#include "agList.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Keeps generic objects beside the splines of the base fixture, so that both are freed even when
// an assertion ends a test early.
class agConvertTest : public agSplineFixture {
protected:
    void TearDown() override
    {
        // Objects go newest first. In ConvertToCurve the list is therefore deleted before the
        // curve that is linked into it and registered separately.
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
            ag_delete(&*it);
        agSplineFixture::TearDown();
    }
    ag_ob* own(ag_ob* object)
    {
        // A null object is reported but does not stop the test, and it is still registered.
        EXPECT_NE(object, nullptr);
        m_objects.push_back(object);
        return object;
    }
    // The half circle from (1, 0) over (0, 1) to (-1, 0) as a curve.
    ag_ob* halfCircle()
    {
        const double a[2] = {1, 0}, b[2] = {0, 1}, c[2] = {-1, 0};
        int error = 0;
        ag_spline* arc = ag_bs_carc_3pt(a, b, c, 2, &error);
        EXPECT_EQ(error, 0);
        // Only the wrapping curve is registered for deletion, not the spline inside it.
        return own(reinterpret_cast<ag_ob*>(ag_crv_bs(arc)));
    }
    std::vector<ag_ob*> m_objects;
};

TEST_F(agConvertTest, Constants)
{
    double tolerance = 0;
    EXPECT_EQ(Ag_get_object_tolerance(&tolerance), 0);
    EXPECT_EQ(tolerance, 0.001);
    EXPECT_EQ(Ag_get_check_status(), 1);
}

TEST_F(agConvertTest, LengthToPointOnHalfCircle)
{
    ag_ob* curve = halfCircle();
    const double L = ag_len_crv(reinterpret_cast<ag_curve*>(curve), 0.0, nullptr);
    EXPECT_NEAR(L, M_PI, 1e-6);
    for (int i = 0; i < 100; ++i) {
        // On the unit circle the angle from (1, 0) is also the arc length. The half step keeps the
        // samples off both ends and off the joint at pi / 2, which are special places for a
        // nearest point search.
        const double theta = M_PI * (i + 0.5) / 100;
        const double P[2] = {std::cos(theta), std::sin(theta)};
        double length = -1;
        ASSERT_EQ(Ag_get_crv_length_to_pt(curve, P, nullptr, &length), 0) << theta;
        EXPECT_NEAR(length, theta, 1e-6);
        // Off the curve the nearest point decides.
        const double Q[2] = {2 * P[0], 2 * P[1]};
        // Doubling P moves it straight out along the radius, so its nearest point on the arc is
        // still P and the length is unchanged.
        ASSERT_EQ(Ag_get_crv_length_to_pt(curve, Q, nullptr, &length), 0);
        EXPECT_NEAR(length, theta, 1e-6);
    }
    const double start[2] = {1, 0}, end[2] = {-1, 0};
    double length = -1;
    ASSERT_EQ(Ag_get_crv_length_to_pt(curve, start, nullptr, &length), 0);
    EXPECT_EQ(length, 0.0);
    ASSERT_EQ(Ag_get_crv_length_to_pt(curve, end, nullptr, &length), 0);
    EXPECT_NEAR(length, M_PI, 1e-6);
    // A parameter given is used instead of the point.
    double domain[2] = {0, 0};
    ASSERT_EQ(ag_domain(curve, domain), 0);
    // The two quarter pieces are alike, so the middle of the domain is the joint at pi / 2. The
    // point passed with it is the end, which would have given pi.
    const double mid = 0.5 * (domain[0] + domain[1]);
    ASSERT_EQ(Ag_get_crv_length_to_pt(curve, end, &mid, &length), 0);
    EXPECT_NEAR(length, M_PI / 2, 1e-6);

    EXPECT_EQ(Ag_get_crv_length_to_pt(curve, start, nullptr, nullptr), -1);
    EXPECT_EQ(Ag_get_crv_length_to_pt(nullptr, start, nullptr, &length), -2);
    // A spline is converted (a copy wrapped) and the copy goes again.
    ag_spline* line = keep(ag_bs_line_2pt(start, end, 2));
    // The nearest point on the segment from (1, 0) to (-1, 0) is (0.5, 0), which is 0.5 from the
    // start.
    const double onLine[2] = {0.5, 3};
    ASSERT_EQ(Ag_get_crv_length_to_pt(reinterpret_cast<ag_ob*>(line), onLine, nullptr, &length), 0);
    EXPECT_NEAR(length, 0.5, 1e-12);
    // A curve list of two curves gives no single curve.
    auto* list = reinterpret_cast<AG_CRVS_LIST*>(own(ag_create(AG_CRVS_LIST_ID)));
    // The list gets copies, because the fixture already owns the original and will delete it.
    ASSERT_EQ(ag_crvl_app_crv(list, ag_copy(curve)), 0);
    ASSERT_EQ(ag_crvl_app_crv(list, ag_copy(curve)), 0);
    EXPECT_EQ(Ag_get_crv_length_to_pt(reinterpret_cast<ag_ob*>(list), start, nullptr, &length), -3);
    // The length was 0.5 from the call before, so the failure has reset it.
    EXPECT_EQ(length, 0.0);
}

TEST_F(agConvertTest, TangentIsTheFirstDerivative)
{
    const double points[4] = {0, 0, 3, 4};
    const double knots[2] = {0, 1};
    int error = 0;
    ag_ob* line = own(reinterpret_cast<ag_ob*>(ag_crv_bs(ag_bs_array(1, 1, knots, 0, points, 2, 0, &error))));
    double d[2] = {0, 0};
    ASSERT_EQ(Ag_evaluate_crv_tangent(line, 0.5, d), 0);
    // The derivative over [0, 1] is the full step (3, 4), of length 5: it is not scaled to a unit
    // tangent.
    EXPECT_DOUBLE_EQ(d[0], 3.0);
    EXPECT_DOUBLE_EQ(d[1], 4.0);
    EXPECT_EQ(Ag_evaluate_crv_tangent(line, 0.5, nullptr), -1);
    EXPECT_EQ(Ag_evaluate_crv_tangent(nullptr, 0.5, d), -2);
    // A curve object without splines has nothing to evaluate, so it counts as unusable and not as
    // null.
    ag_ob* empty = own(ag_create(AG_CURVE_ID));
    EXPECT_EQ(Ag_evaluate_crv_tangent(empty, 0.5, d), -3);
}

// Splines, curves and lists of one of them give a new curve; the source is left alone.
TEST_F(agConvertTest, ConvertToCurve)
{
    const double a[2] = {0, 0}, b[2] = {3, 4};
    ag_spline* line = keep(ag_bs_line_2pt(a, b, 2));
    ag_ob* fromLine = nullptr;
    ASSERT_EQ(Ag_convert_to_crv(reinterpret_cast<ag_ob*>(line), &fromLine), 0);
    own(fromLine);
    ASSERT_EQ(ag_id_object(fromLine), AG_CURVE_ID);
    // A different spline inside the curve, and a source that is still a ring of its own, show that
    // the input was copied and not linked in.
    EXPECT_NE(reinterpret_cast<ag_curve*>(fromLine)->bs0, line);
    EXPECT_EQ(line->next, line);

    ag_ob* curve = halfCircle();
    ag_ob* copy = nullptr;
    ASSERT_EQ(Ag_convert_to_crv(curve, &copy), 0);
    own(copy);
    EXPECT_NE(copy, curve);

    auto* crvs = reinterpret_cast<AG_CRVS_LIST*>(own(ag_create(AG_CRVS_LIST_ID)));
    // A pointer that is not null and must not be followed: it shows that the failing call sets the
    // output to null.
    ag_ob* out = reinterpret_cast<ag_ob*>(1);
    EXPECT_EQ(Ag_convert_to_crv(reinterpret_cast<ag_ob*>(crvs), &out), -3); // empty
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(ag_crvl_app_crv(crvs, ag_copy(curve)), 0);
    ASSERT_EQ(Ag_convert_to_crv(reinterpret_cast<ag_ob*>(crvs), &out), 0);
    own(out);

    auto* list = reinterpret_cast<ag_list*>(own(ag_create(AG_LIST_ID)));
    // The list links the curve itself here, not a copy. Linking it once more below makes two
    // entries, which is enough for a refusal although both are the same curve.
    ag_add_link(list, curve, 0);
    ag_ob* fromList = nullptr;
    ASSERT_EQ(Ag_convert_to_crv(reinterpret_cast<ag_ob*>(list), &fromList), 0);
    own(fromList);
    ag_add_link(list, curve, 0);
    EXPECT_EQ(Ag_convert_to_crv(reinterpret_cast<ag_ob*>(list), &fromList), -3); // two need joining

    EXPECT_EQ(Ag_convert_to_crv(curve, nullptr), -1);
    EXPECT_EQ(Ag_convert_to_crv(nullptr, &out), -2);
    ag_ob* point = own(ag_create(AG_POINT_ID));
    EXPECT_EQ(Ag_convert_to_crv(point, &out), -3);
}

} // namespace
