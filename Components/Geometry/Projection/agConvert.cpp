// The conversion interface's curve side: curve conversion and the two curve queries.

#include "Projection/agConvert.h"

#include "Projection/agClosest.h"
#include "Projection/agJoin.h"
#include "Projection/agTedge.h"
#include "agClass.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agLength.h"
#include "agList.h"
#include "agTopology.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

namespace {

constexpr double kConvertObjectTolerance = 0.001;

ag_curve* convertAsCurve(ag_ob* object) { return reinterpret_cast<ag_curve*>(object); }

// Declared ahead because the two functions call each other: a boundary converts each of its tedges
// through the general switch, which itself sends boundaries back to convertBoundary.
int convertNewCurve(ag_ob* object, ag_curve** out);

// The loop's tedges from te0 appended in loop order, passing over a seam's tedges (twin in the
// same boundary) and singular ones (no twin, no own edge): -5 no curve or a tedge failed, -6 the
// loop is broken.
int convertBoundary(AG_BOUNDARY* bnd, ag_curve** out)
{
    ag_curve* curve = nullptr;
    // Captures curve by reference, so an exit from the middle of the loop destroys whatever has
    // been chained up to then and leaves *out null.
    const auto fail = [&](int status) {
        ag_ob* dead = reinterpret_cast<ag_ob*>(curve);
        if (dead)
            ag_delete(&dead);
        *out = nullptr;
        return status;
    };
    AG_TEDGE* te = bnd->te0;
    if (!te)
        return -5;
    // Requiring each next to point back at te also guarantees that the walk ends: it cannot fall
    // into a cycle that bypasses te0, because the tedge where that cycle closes would need two
    // different prev links. Such a loop answers -6 instead of running on.
    do {
        if (!te->next || te->next->prev != te)
            return fail(-6);
        // The owner test matters: a twin in another boundary is an ordinary edge shared by two
        // faces and is kept; only a twin in this same loop marks a seam.
        const bool seam = te->twin && te->twin->owner == bnd;
        const bool singular = !te->twin && !te->edge;
        if (!seam && !singular) {
            ag_curve* piece = nullptr;
            if (convertNewCurve(reinterpret_cast<ag_ob*>(te), &piece) != 0)
                return fail(-5);
            ag_ob* rest = reinterpret_cast<ag_ob*>(piece);
            if (curve) {
                // The first piece becomes the result itself; each later one is combined into it
                // and its object deleted, so piece must not be used after this.
                ag_crv_combine(curve, piece);
                ag_delete(&rest);
            } else {
                curve = piece;
            }
        }
        te = te->next;
    } while (te != bnd->te0);
    // A loop made up only of seam and singular tedges gets here without a curve.
    if (!curve)
        return -5;
    *out = curve;
    return 0;
}

// A new curve for the object, or a negative status.
int convertNewCurve(ag_ob* object, ag_curve** out)
{
    switch (ag_id_object(object)) {
    case AG_SPLINE_ID: {
        ag_spline* copy = ag_bs_copy(reinterpret_cast<ag_spline*>(object), nullptr, nullptr);
        *out = copy ? ag_crv_bs(copy) : nullptr;
        // When the wrapping fails no curve has taken the copy, so it is freed here.
        if (copy && !*out)
            ag_db_bs(&copy);
        return *out ? 0 : -3;
    }
    case AG_CURVE_ID:
        *out = ag_crv_copy(convertAsCurve(object), nullptr);
        return *out ? 0 : -3;
    case AG_CRVS_LIST_ID: {
        // Any other count than one has no single curve to give.
        const auto* list = reinterpret_cast<const AG_CRVS_LIST*>(object);
        if (list->n != 1 || !list->crvs0 || !list->crvs0->crv)
            return -3;
        return convertNewCurve(list->crvs0->crv, out);
    }
    case AG_LIST_ID: {
        const auto* list = reinterpret_cast<const ag_list*>(object);
        // Recursion unwraps nested single-element lists; an empty list falls through to the null
        // joined below and answers -3.
        if (list->length == 1 && list->link0 && list->link0->ob)
            return convertNewCurve(list->link0->ob, out);
        // Several elements: a copy joined into one object, that object converted.
        ag_ob* joined = list->length > 1 ? ag_copy(object) : nullptr;
        if (!joined)
            return -3;
        // The join works on the copy, so the caller's list keeps its elements. A failed join can
        // still leave an object in joined, hence the test before deleting.
        if (Ag_join_list(&joined) != 0) {
            if (joined)
                ag_delete(&joined);
            return -3;
        }
        // Each successful branch of the switch yields a newly made curve, so the joined object can
        // be deleted whatever the status.
        const int status = convertNewCurve(joined, out);
        ag_delete(&joined);
        return status;
    }
    case AG_TEDGE_ID: {
        // The 3-D edge, running with the tedge; a tedge without one gives no curve.
        const auto* te = reinterpret_cast<const AG_TEDGE*>(object);
        ag_curve* edge = ag_edge_of_te(te);
        *out = edge ? ag_crv_copy(edge, nullptr) : nullptr;
        if (!*out)
            return -3;
        // Only the copy is reversed; the edge itself stays as it is.
        if (te->revedge == 1)
            ag_crv_rev_dir(*out);
        return 0;
    }
    case AG_BOUNDARY_ID:
        return convertBoundary(reinterpret_cast<AG_BOUNDARY*>(object), out);
    default:
        return -3;
    }
}

// The check every result passes while the check status is on: -99 (the object destroyed) or 0.
int convertChecked(ag_ob** object)
{
    // After -99 *object has been deleted, so a caller must return without touching the pointer it
    // was made from.
    if (Ag_get_check_status() && ag_check(*object) != 0) {
        ag_delete(object);
        return -99;
    }
    return 0;
}

} // namespace

int Ag_get_object_tolerance(double* tolerance)
{
    if (tolerance)
        *tolerance = kConvertObjectTolerance;
    return 0;
}

int Ag_get_check_status() { return 1; }

int Ag_convert_to_crv(ag_ob* object, ag_ob** curve)
{
    if (!curve)
        return -1;
    *curve = nullptr;
    if (!object)
        return -2;
    ag_curve* made = nullptr;
    if (const int status = convertNewCurve(object, &made); status != 0)
        return status;
    // The form is invalidated before it is asked for, so the answer does not rest on one carried
    // over from the source. The split comes before the check, so the check sees the spans the
    // caller will get, and *curve is written last, which keeps it null on every failure.
    ag_set_form_crv_invalid(made);
    ag_ob* result = reinterpret_cast<ag_ob*>(made);
    if (ag_get_form_crv(made) < 0) {
        ag_delete(&result);
        return -9;
    }
    ag_crv_split_bs_G1(made);
    if (const int status = convertChecked(&result); status != 0)
        return status;
    *curve = result;
    return 0;
}

int Ag_evaluate_crv_tangent(ag_ob* object, double t, double* derivative)
{
    if (!derivative)
        return -1;
    if (!object)
        return -2;
    const int dim = ag_dim(object);
    // The evaluator needs room for the point too, which is then dropped. The size is at least 1 so
    // that a dimension of 0 still makes a valid request; the dim test below rejects it before
    // evaluating.
    agWorkVector<4> point(dim > 0 ? dim : 1);
    if (dim < 1 || !point.data() || ag_eval1_1(t, object, point.data(), derivative) < 0)
        return -3;
    return 0;
}

int Ag_get_crv_length_to_pt(ag_ob* object, const double* P, const double* t, double* length)
{
    if (!length)
        return -1;
    *length = 0.0;
    if (!object)
        return -2;
    ag_ob* converted = nullptr;
    ag_curve* curve = nullptr;
    // A curve is measured in place, anything else through a temporary conversion. For those
    // objects *t is therefore a parameter of the converted curve.
    if (ag_id_object(object) == AG_CURVE_ID) {
        curve = convertAsCurve(object);
    } else {
        if (Ag_convert_to_crv(object, &converted) != 0)
            return -3;
        curve = convertAsCurve(converted);
    }
    int status = 0;
    int error = 0;
    // A given t wins and P is then not read.
    if (t) {
        *length = ag_crvd_fs_crv(curve, *t, AG_tol_dist, &error);
        status = error ? -6 : 0;
    } else if (!P) {
        status = -4;
    } else {
        const int dim = curve->dim;
        agWorkVector<4> end(dim);
        if (!end.data()) {
            // The ends are tried before the closest-point search, start first: on a closed curve
            // of length 10, a P at the joint gives 0, not 10.
            status = -4;
        } else if (ag_q_crv_soe(curve, 0, end.data()) == 0 && ag_q_dist(P, end.data(), AG_tol_dist, dim)) {
            *length = 0.0;
        } else if (ag_q_crv_soe(curve, 1, end.data()) == 0 && ag_q_dist(P, end.data(), AG_tol_dist, dim)) {
            int failed = 0;
            *length = ag_len_crv(curve, AG_tol_dist, &failed);
            status = failed ? -5 : 0;
        } else {
            double parameter = 0.0;
            int flag = 0;
            if (ag_cls_pt_crv(curve, P, &parameter, &flag) != 1 || flag != 0) {
                status = -4;
            } else {
                *length = ag_crvd_fs_crv(curve, parameter, AG_tol_dist, &error);
                status = error ? -6 : 0;
            }
        }
    }
    // converted is still null when the caller's own curve was used, so only the temporary is
    // deleted.
    if (converted)
        ag_delete(&converted);
    return status;
}
