// Curves the tests and benchmarks share.

#include "agTestCurves.h"

#include "agKernel.h"
#include "agPrc.h"
#include "agSubStr.h"

#include <cmath>
#include <vector>

// The loop is sampled as (x, y, weight) triples, 53 of them for 50 spans of degree 3. The angle is
// 2 pi k / 52, so i = 13 lies a quarter turn round.
ag_spline* agTestFrenchCurveSpline()
{
    constexpr int spans = 50, degree = 3, points = spans + degree;
    std::vector<double> Pw;
    for (int i = 0; i < points; ++i) {
        // The last point is computed with k = 0 instead of 52, so it repeats the first exactly. At
        // a = 2 pi, rounding in sin and cos would leave a tiny gap.
        const int k = i == points - 1 ? 0 : i;
        const double a = 2.0 * M_PI * k / (points - 1);
        const double r = 100.0 + 20.0 * std::sin(3.0 * a) + 7.0 * std::cos(7.0 * a);
        Pw.push_back(r * std::cos(a) * 1.3);
        Pw.push_back(r * std::sin(a));
        Pw.push_back(1.0 + 0.5 * std::sin(5.0 * a + 0.3 * k));
    }
    Pw[3 * (points - 1) + 2] = Pw[2];
    int error = 0;
    return ag_bs_array(degree, spans, nullptr, 0, Pw.data(), 2, 1, &error);
}

int agTestPrcEvaluations = 0;
int agTestPrcDestroyed = 0;

namespace {

int testPrcEvaluate(double t, int nd, ag_spline* bs, double** out)
{
    // Counted ahead of the fail check, so failed evaluations are included.
    ++agTestPrcEvaluations;
    const auto* c = static_cast<const agTestPrcCurve*>(ag_get_prc_bs(bs)->data);
    if (c->fail)
        return 1;
    for (int k = 0; k <= nd; ++k) {
        if (c->line) {
            out[k][0] = k == 0 ? t - c->shift : k == 1 ? 1.0 : 0.0;
            out[k][1] = k == 0 ? 1.0 : 0.0;
        } else {
            // The k-th derivative of r (cos, sin)(a t + p) is r a^k (cos, sin)(a t + p + k pi / 2).
            const double angle = c->rate * t + c->phase + k * M_PI / 2;
            // For k = 0 the scale is the radius itself; for k = 1 it is radius * rate and the
            // angle has moved a quarter turn, which gives (-sin, cos).
            const double scale = c->radius * std::pow(c->rate, k);
            out[k][0] = scale * std::cos(angle);
            out[k][1] = scale * std::sin(angle);
        }
        if (bs->dim == 3)
            out[k][2] = 0.0;
    }
    return 0;
}

void testPrcDestroy(ag_prc_bs* record)
{
    ++agTestPrcDestroyed;
    ag_dal(record->data, sizeof(agTestPrcCurve));
}

} // namespace

ag_prc_bs* agTestAttachPrc(ag_spline* bs, const agTestPrcCurve& curve)
{
    // Taken from ag_al_mem because testPrcDestroy gives the copy back through ag_dal with the same
    // size.
    auto* data = static_cast<agTestPrcCurve*>(ag_al_mem(sizeof(agTestPrcCurve)));
    if (!data)
        return nullptr;
    *data = curve;
    ag_prc_bs* record = ag_prc_bs_bld(bs, 0, 1, nullptr, data, testPrcEvaluate, testPrcDestroy);
    if (!record) {
        ag_dal(data, sizeof(agTestPrcCurve));
        return nullptr;
    }
    if (ag_sub_str_add(&bs->sub_str, record, AG_SUB_STR_BS_PRC, static_cast<int>(sizeof(ag_prc_bs)), 1) != 1) {
        // The record holds data by now, so it is released as a whole; freeing data here as well
        // would release it twice.
        ag_bs_db_prc(&record);
        return nullptr;
    }
    return record;
}
