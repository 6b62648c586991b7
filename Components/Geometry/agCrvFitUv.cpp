// Parameter-space curves mapped through surfaces.

#include "agCrvFitUv.h"

#include "agCurveQuery.h"
#include "agSpline.h"

ag_curve* ag_crv_fit_bs_uv(ag_spline* bs, ag_surface* srf, double tol, double offset, int* error)
{
    (void)srf;
    (void)tol;
    (void)offset;
    int local = 0;
    int& code = error ? *error : local;
    code = 0;
    if (!bs || ag_get_form_bs(bs) < 0)
        return nullptr;
    // The span fit is not available yet: nothing is produced.
    code = 2;
    return nullptr;
}
