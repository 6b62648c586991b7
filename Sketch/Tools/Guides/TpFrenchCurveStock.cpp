/*
 * Pairs each stock curve's control rows with their count, default scale and picture, and samples
 * its outline through a temporary kernel spline.
 */
#include "TpFrenchCurveTables.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"

namespace {
const TpFrenchCurveTables::Stock kFrenchCurveStock[3] = {
    {TpFrenchCurveTables::kCurve1, 65, 30.55355f, L"french_curve_1.png"},
    {TpFrenchCurveTables::kCurve2, 59, 18.0f, L"french_curve_2.png"},
    {TpFrenchCurveTables::kCurve3, 92, 14.938154f, L"french_curve_3.png"},
};
} // namespace

const TpFrenchCurveTables::Stock& TpFrenchCurveTables::stock(int index) { return kFrenchCurveStock[index]; }

std::vector<double> TpFrenchCurveTables::outline(int index, int samples)
{
    ag_init();
    const Stock& s = stock(index);
    int error = 0;
    // A cubic has three fewer spans than control points, so 65 rows make 62 spans.
    ag_spline* bs = ag_bs_array(3, s.count - 3, nullptr, 0, s.rows, 2, 1, &error);
    std::vector<double> out;
    if (bs == nullptr)
        return out;
    auto* ob = reinterpret_cast<ag_ob*>(bs);
    double domain[2] = {0.0, 0.0};
    if (samples > 0 && ag_domain(ob, domain) >= 0) {
        out.reserve(static_cast<std::size_t>(samples) * 2u);
        for (int i = 0; i < samples; ++i) {
            double p[3] = {0.0, 0.0, 0.0};
            // Dividing by samples leaves out the domain's end, which on a closed curve would
            // repeat the first point. Points that fail to evaluate are skipped, so the result can
            // be shorter than asked.
            const double t = domain[0] + (domain[1] - domain[0]) * static_cast<double>(i) / samples;
            if (ag_eval1_0(t, ob, p) < 0)
                continue;
            out.push_back(p[0]);
            out.push_back(p[1]);
        }
    }
    ag_delete(&ob);
    return out;
}
