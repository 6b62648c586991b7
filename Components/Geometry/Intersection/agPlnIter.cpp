// Curve-plane iteration on one span of a spline.

#include "Intersection/agPlnIter.h"

#include "Intersection/agZeroin.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agVector.h"

#include <cmath>

namespace {

// Size of the stack buffers for a point and a derivative; ag_x_esp_pln_it refuses larger
// dimensions before using them.
constexpr int kPlnIterMaxDim = 16;

struct PlnIterData {
    ag_spline* bs;
    const double* P0;
    const double* N;
    bool power;
};

bool plnIterPower(const ag_spline* bs) { return bs->ctype == AG_POWER || bs->ctype == AG_POWER01; }

// The point and first derivative at t on the span at node (a power-basis spline as a whole).
bool plnIterEval(ag_spline* bs, ag_cnode* node, bool power, double t, double* X, double* D)
{
    if (power) {
        ag_cpoint entries[2];
        return ag_eval_pow(t, 1, bs, ag_set_cp1(&entries[0], &entries[1], X, D)) >= 0;
    }
    // ag_eval_span_1 takes no node argument: the span is chosen through bs->node, which is
    // therefore set before each evaluation.
    bs->node = node;
    return ag_eval_span_1(t, bs, X, D) == 0;
}

// g(t) over the whole spline, for the root finder.
double plnIterG(double t, void* data)
{
    const auto* d = static_cast<const PlnIterData*>(data);
    double X[kPlnIterMaxDim];
    ag_cpoint entry{nullptr, nullptr, X};
    const int dim = d->bs->dim;
    if (d->power)
        ag_eval_pow(t, 0, d->bs, &entry);
    else
        ag_eval_bs(t, 0, d->bs, &entry);
    return ag_v_difdot(d->P0, X, d->N, dim);
}

} // namespace

int ag_x_esp_pln_it(ag_spline* bs, double* t, const double* P0, const double* N, double* X, double tol)
{
    if (!bs || !bs->node || !bs->node->t || !t || bs->dim < 1 || bs->dim > kPlnIterMaxDim)
        return 0;
    const int dim = bs->dim;
    ag_cnode* node = bs->node;
    const bool power = plnIterPower(bs);
    double ta = 0.0, tb = 1.0;
    if (bs->ctype != AG_POWER01) {
        // Nodes of a multiple knot share one t pointer, so pointers are compared, not values. The
        // span ends at the first node with another pointer; running off the list means there is no
        // span here.
        const ag_cnode* end = node;
        while (end && end->t == node->t)
            end = end->next;
        if (!end || !end->t)
            return 0;
        ta = *node->t;
        tb = *end->t;
    }
    PlnIterData data{bs, P0, N, power};
    double D[kPlnIterMaxDim];
    double current = *t, previousT = 0.0, previousG = 0.0;
    double result = 0.0;
    int count = 0;
    for (int k = 1; k <= AG_X_ESP_PLN_MAX_EVALUATIONS; ++k) {
        if (k == 15)
            current = tb;
        else if (k == 16)
            current = ta;
        if (!plnIterEval(bs, node, power, current, X, D))
            break;
        const double g = ag_v_difdot(P0, X, N, dim);
        const double d = ag_v_dot(D, N, dim);
        // This return skips the evaluation at the end of the function, which would replace X by
        // the point at the unchanged *t.
        if (std::fabs(d) < AG_tol_machsqrt) {
            // Parallel to the plane: X stays the point where that was found.
            bs->node = node;
            return 0;
        }
        // The derivative of g is -d, hence the plus sign in the Newton step.
        double next = current + g / d;
        if (next < ta) {
            if (current <= ta) {
                next = tb;
            } else {
                // A step that leaves the span from inside is retried at half length before it is
                // clamped. On [0, 1] from 0.7 with g / d = 0.4 the full step gives 1.1 and the
                // half step 0.9, which is kept; from 0.8 with 0.6 the half step gives 1.1 and is
                // clamped to 1.
                next = current + g / (2.0 * d);
                if (next < ta)
                    next = ta;
            }
        } else if (next > tb) {
            if (current >= tb) {
                next = ta;
            } else {
                next = current + g / (2.0 * d);
                if (next > tb)
                    next = tb;
            }
        }
        // Tested after next is formed, so the answer includes one more Newton step than the point
        // whose g passed, already brought into the span.
        if (std::fabs(g) < tol) {
            result = next;
            count = k;
            break;
        }
        if (k >= 6 && ((g < 0.0 && previousG > 0.0) || (g > 0.0 && previousG < 0.0))) {
            result = ag_zeroin2(previousT, current, previousG, g, tol, &plnIterG, &data);
            count = k;
            break;
        }
        previousT = current;
        previousG = g;
        current = next;
    }
    // On failure *t keeps its entry value and the evaluation below returns the point there, not at
    // the last iterate.
    if (count > 0)
        *t = result;
    plnIterEval(bs, node, power, *t, X, D);
    bs->node = node;
    return count;
}
