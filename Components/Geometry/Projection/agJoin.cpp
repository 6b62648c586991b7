// The joining side of the conversion interface.

#include "Projection/agJoin.h"

#include "Projection/agConvert.h"
#include "Projection/agFaceJoin.h"
#include "Projection/agFaceShell.h"
#include "agBox.h"
#include "agClass.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKnots.h"
#include "agList.h"
#include "agSubStr.h"
#include "agSurface.h"
#include "agTopology.h"

#include <algorithm>
#include <vector>

namespace {

// The check every result passes while the check status is on: -99 (the object destroyed) or 0.
int joinChecked(ag_ob** object)
{
    // The address is taken because a failing object is deleted here, so the caller must not touch
    // it after -99. A null object, or any object while the check status is off, gives 0.
    if (*object && Ag_get_check_status() && ag_check(*object) != 0) {
        ag_delete(object);
        return -99;
    }
    return 0;
}

// The splines of a curve form a ring, so the one before bs0 is the last. A curve without splines
// gives null, which joinCloseGap turns into -1.
ag_spline* joinLastBs(ag_curve* curve) { return curve->bs0 ? curve->bs0->prev : nullptr; }

// Moves the meeting ends (the end of a's last spline, the start of b's first) to their middle.
int joinCloseGap(ag_curve* a, ag_curve* b)
{
    ag_spline* last = joinLastBs(a);
    ag_spline* first = b->bs0;
    if (!last || !first)
        return -1;
    const int dim = a->dim;
    std::vector<double> e(static_cast<std::size_t>(dim)), s(static_cast<std::size_t>(dim));
    // Both ends are read before either is moved, so the middle comes from the original points.
    // Ends at x = 2.0 and x = 2.1 both go to 2.05.
    ag_q_crv_soe(a, 1, e.data());
    ag_q_crv_soe(b, 0, s.data());
    for (int i = 0; i < dim; ++i)
        e[i] = 0.5 * (e[i] + s[i]);
    // A failure on the second end leaves the first already moved. Ag_join_crv_crv works on its own
    // converted curves and deletes both when this fails.
    if (ag_bs_set_end_point(last, 1, e.data()) != 0 || ag_bs_set_end_point(first, 0, e.data()) != 0)
        return -1;
    // ag_bs_set_end_point clears only what the two splines hold. The box and form of the owning
    // curves depend on the same points, so they are cleared here too.
    ag_db_mmbox(&a->box, dim);
    ag_db_mmbox(&b->box, dim);
    ag_set_form_crv_invalid(a);
    ag_set_form_crv_invalid(b);
    return 0;
}

// The element of a list of exactly one element, else null.
ag_ob* joinOnlyElement(ag_ob* object)
{
    // The cast is made without a test, so callers pass only objects whose class id is AG_LIST_ID.
    const auto* list = reinterpret_cast<const ag_list*>(object);
    return list->length == 1 && list->link0 ? list->link0->ob : nullptr;
}

bool joinCurveLike(int id) { return id == AG_SPLINE_ID || id == AG_CURVE_ID || id == AG_TEDGE_ID || id == AG_BOUNDARY_ID; }

} // namespace

int ag_bs_set_end_point(ag_spline* bs, int atEnd, const double* P)
{
    // Clamping comes first, since only at a clamped end is the outermost control point also the
    // point the spline passes through. The side is 1 for the end and -1 for the start.
    if (!bs || !P || ag_bs_mek(bs, atEnd ? 1 : -1) != 0)
        return -1;
    ag_cnode* node = atEnd ? ag_cnd_bs_right(bs) : ag_cnd_bs_left(bs);
    if (!node || !node->Pw)
        return -1;
    const int dim = bs->dim;
    // With rat at -1 the coordinates are stored multiplied by the weight, which sits after them at
    // Pw[dim]. For weight 2 the point (1, 3, 0) is stored as (2, 6, 0); the weight itself stays,
    // so dividing by it gives P again.
    const double w = bs->rat == -1 ? node->Pw[dim] : 1.0;
    for (int i = 0; i < dim; ++i)
        node->Pw[i] = P[i] * w;
    // The box, the cached sub_str data and the form were all derived from the old control point.
    ag_db_mmbox(&bs->box, dim);
    ag_sub_str_clr(&bs->sub_str);
    ag_set_form_bs_invalid(bs);
    return 0;
}

int Ag_convert_to_face(ag_ob* object, ag_ob** face)
{
    // The out-parameter is cleared before anything can fail, so every later error leaves it null.
    if (!face)
        return -1;
    *face = nullptr;
    if (!object)
        return -2;
    ag_ob* made = nullptr;
    switch (ag_id_object(object)) {
    case AG_LIST_ID: {
        ag_ob* element = joinOnlyElement(object);
        // The call recurses, so a list holding a one-element list is unwrapped as well. The
        // element's own error code is passed on; -8 stands only for a wrong element count.
        return element ? Ag_convert_to_face(element, face) : -8;
    }
    case AG_SURFACE_ID: {
        // The face is built on a copy, which keeps the caller's surface out of the new face. If no
        // face comes of it, the copy still belongs to this function and is deleted below.
        ag_surface* copy = ag_srf_copy(reinterpret_cast<ag_surface*>(object), nullptr);
        AG_FACE* built = copy ? ag_face_srf(copy) : nullptr;
        if (!built) {
            ag_ob* dead = reinterpret_cast<ag_ob*>(copy);
            if (dead)
                ag_delete(&dead);
            return -4;
        }
        made = reinterpret_cast<ag_ob*>(built);
        break;
    }
    case AG_FACE_ID:
        made = reinterpret_cast<ag_ob*>(ag_face_copy(reinterpret_cast<AG_FACE*>(object), 1));
        if (!made)
            return -5;
        break;
    case AG_SHELL_ID: {
        auto* shell = reinterpret_cast<AG_SHELL*>(object);
        AG_FACE* only = shell->face0;
        // Faces are linked in a ring, so a single face is its own successor. An empty shell ends
        // here too.
        if (!only || only->next != only)
            return -7;
        if (ag_id_object(reinterpret_cast<ag_ob*>(only)) != AG_FACE_ID)
            return -6;
        made = reinterpret_cast<ag_ob*>(ag_face_copy(only, 1));
        if (!made)
            return -5;
        break;
    }
    default:
        return -3;
    }
    // A -99 leaves *face null, as it is assigned only after the check has passed.
    if (const int status = joinChecked(&made); status != 0)
        return status;
    *face = made;
    return 0;
}

int Ag_convert_to_sh(ag_ob* object, ag_ob** shell)
{
    if (!shell)
        return -1;
    *shell = nullptr;
    if (!object)
        return -2;
    ag_ob* made = nullptr;
    switch (ag_id_object(object)) {
    case AG_LIST_ID: {
        ag_ob* element = joinOnlyElement(object);
        if (!element)
            return -3;
        // The recursion writes into made, not into *shell. Its -99 is let through here because
        // made is then null and the next test answers the same -99.
        const int status = Ag_convert_to_sh(element, &made);
        if (status != 0 && status != -99)
            return status;
        // An element that gives no shell ends at the check.
        if (!made)
            return -99;
        break;
    }
    case AG_SURFACE_ID:
    case AG_FACE_ID: {
        ag_ob* face = nullptr;
        // Surfaces and faces share this path: the surface first becomes a face on its own copy.
        // Whatever code the face conversion gives, -99 included, is reported as -4.
        if (Ag_convert_to_face(object, &face) != 0)
            return -4;
        AG_SHELL* built = ag_sh_face(reinterpret_cast<AG_FACE*>(face));
        // A face that no shell was built around still belongs to this function, so it is deleted
        // before returning.
        if (!built) {
            ag_delete(&face);
            return -3;
        }
        made = reinterpret_cast<ag_ob*>(built);
        break;
    }
    case AG_SHELL_ID:
        made = reinterpret_cast<ag_ob*>(ag_sh_copy(reinterpret_cast<AG_SHELL*>(object)));
        if (!made)
            return -6;
        break;
    default:
        return -3;
    }
    if (const int status = joinChecked(&made); status != 0)
        return status;
    *shell = made;
    return 0;
}

int Ag_join(ag_ob* a, ag_ob* b, ag_ob** result)
{
    if (!result)
        return -1;
    *result = nullptr;
    // *result is already null here, so when Ag_join_face_sh is called below it finds no entry
    // object and does not destroy the caller's second object.
    if (!a || !b)
        return -2;
    const int idA = ag_id_object(a);
    const int idB = ag_id_object(b);
    const bool faceB = idB == AG_FACE_ID || idB == AG_SHELL_ID;
    if (joinCurveLike(idA) && joinCurveLike(idB))
        return Ag_join_crv_crv(a, b, result);
    // Two surfaces are refused with their own code, although each alone could be converted to a
    // face or a shell.
    if (idA == AG_SURFACE_ID && idB == AG_SURFACE_ID)
        return -5;
    if ((idA == AG_SURFACE_ID || idA == AG_FACE_ID) && faceB)
        return Ag_join_face_sh(a, b, result);
    // The order is swapped so that the surface becomes the joining face and the caller's face
    // becomes the shell that receives it.
    if (idA == AG_FACE_ID && idB == AG_SURFACE_ID)
        return Ag_join_face_sh(b, a, result);
    if (idA == AG_SHELL_ID && (idB == AG_SURFACE_ID || faceB))
        return Ag_join_sh_sh(a, b, result);
    return -3;
}

int Ag_join_crv_crv(ag_ob* a, ag_ob* b, ag_ob** curve)
{
    if (!curve)
        return -1;
    *curve = nullptr;
    if (!a || !b)
        return -2;
    // An object joined to itself would meet itself at both ends, so it is refused before any
    // conversion.
    if (a == b)
        return -3;
    ag_ob* obA = nullptr;
    ag_ob* obB = nullptr;
    // From here on all work is done on the converted curves, which may be reversed, moved and
    // deleted freely; each way out has to delete or hand over both.
    if (Ag_convert_to_crv(a, &obA) != 0)
        return -4;
    if (Ag_convert_to_crv(b, &obB) != 0) {
        ag_delete(&obA);
        return -5;
    }
    auto* first = reinterpret_cast<ag_curve*>(obA);
    auto* second = reinterpret_cast<ag_curve*>(obB);
    const auto fail = [&](int status) {
        ag_delete(&obA);
        ag_delete(&obB);
        return status;
    };
    // Form 0 is an open curve. Closed curves have no free end to join, and a negative form means
    // that it could not be found.
    if (first->dim != second->dim || ag_get_form_crv(first) != 0 || ag_get_form_crv(second) != 0)
        return fail(-6);
    const int dim = first->dim;
    double tolerance = 0.0;
    Ag_get_object_tolerance(&tolerance);
    // One buffer holds the four end points one after another: start and end of the first, then
    // start and end of the second.
    std::vector<double> ends(static_cast<std::size_t>(4 * dim));
    double* s1 = ends.data();
    double* e1 = s1 + dim;
    double* s2 = e1 + dim;
    double* e2 = s2 + dim;
    ag_q_crv_soe(first, 0, s1);
    ag_q_crv_soe(first, 1, e1);
    ag_q_crv_soe(second, 0, s2);
    ag_q_crv_soe(second, 1, e2);
    // In these flags the first letter names the end of the first curve and the second letter that
    // of the second, s for start and e for end. The branches below turn the curves until the
    // first's end meets the second's start.
    const bool ss = ag_q_dist(s1, s2, tolerance, dim) != 0;
    const bool se = ag_q_dist(s1, e2, tolerance, dim) != 0;
    const bool es = ag_q_dist(e1, s2, tolerance, dim) != 0;
    const bool ee = ag_q_dist(e1, e2, tolerance, dim) != 0;
    if (!ss && !se && !es && !ee)
        return fail(-6);
    bool loop = false;
    if (ss && ee) {
        // Both curves run from X to Y. With the second reversed they run X to Y and Y to X, which
        // meets at both joints.
        ag_crv_dir_rev(second);
        loop = true;
    } else if (ss) {
        // First X to Y and second X to Z: reversing the first gives Y to X to Z.
        ag_crv_dir_rev(first);
    } else if (se && !es) {
        // First X to Y and second Z to X: both are reversed, giving Y to X to Z, so the result
        // still starts at the first's free end.
        ag_crv_dir_rev(first);
        ag_crv_dir_rev(second);
    } else if (ee) {
        // First X to Y and second Z to Y: reversing the second gives X to Y to Z.
        ag_crv_dir_rev(second);
    } else {
        // The end already meets the start, so nothing is turned. It is a loop when the other two
        // ends meet as well.
        loop = se && es;
    }
    // Close the joint (and, for a loop, the second joint: the second's end against the first's
    // start) so that the joined curve has a form.
    if (joinCloseGap(first, second) != 0 || (loop && joinCloseGap(second, first) != 0))
        return fail(-6);
    // The result lives on in the first curve. Its box and form described only the first part, so
    // they are cleared after the second is combined into it.
    ag_crv_combine(first, second);
    ag_delete(&obB);
    ag_db_mmbox(&first->box, dim);
    ag_set_form_crv_invalid(first);
    // For a loop the form is set directly, because both joints were closed above. Otherwise it is
    // worked out anew, and a negative answer means that the pieces do not make a valid curve.
    if (loop)
        first->form = 1;
    else if (ag_get_form_crv(first) < 0)
        return fail(-6);
    if (const int status = joinChecked(&obA); status != 0)
        return status;
    *curve = obA;
    return 0;
}

namespace {

using JoinConvertFn = int (*)(ag_ob*, ag_ob**);
// One attempt at joining the piece into the shell at the object tolerance; after a first attempt
// that joined nothing it is called again with `turned` set and turns the piece round first.
using JoinAttemptFn = bool (*)(ag_ob* shell, ag_ob* piece, double tolerance, bool turned);

// The shell joins' common course: converts `first` and `second` (-3 or -4 when that one fails),
// tries to join the piece into the shell twice (the second time turned round; -5 when neither
// attempt joins) and checks the shell (-99). `firstIsShell` says which of the two converted
// objects receives the other; a piece the join consumes stays with the shell on success, any
// other piece is deleted. On success *joined is the shell.
int joinIntoShell(ag_ob* first, JoinConvertFn convertFirst, ag_ob* second, JoinConvertFn convertSecond,
                  bool firstIsShell, bool joinConsumesPiece, JoinAttemptFn attempt, ag_ob** joined)
{
    ag_ob* obFirst = nullptr;
    ag_ob* obSecond = nullptr;
    if (convertFirst(first, &obFirst) != 0)
        return -3;
    if (convertSecond(second, &obSecond) != 0) {
        ag_delete(&obFirst);
        return -4;
    }
    // These are references to the two local pointers, so deleting through shell or piece acts on
    // the right converted object in either order.
    ag_ob*& shell = firstIsShell ? obFirst : obSecond;
    ag_ob*& piece = firstIsShell ? obSecond : obFirst;
    double tolerance = 0.0;
    Ag_get_object_tolerance(&tolerance);
    // The second attempt runs only when the first gave false. It turns the piece in place, so the
    // piece stays turned in the joined result.
    const bool ok = attempt(shell, piece, tolerance, false) || attempt(shell, piece, tolerance, true);
    // After a failure the piece is deleted in every case; after a success only when the join did
    // not take it over, since a consumed piece now belongs to the shell.
    if (!ok || !joinConsumesPiece)
        ag_delete(&piece);
    if (!ok) {
        ag_delete(&shell);
        return -5;
    }
    if (const int checked = joinChecked(&shell); checked != 0)
        return checked;
    *joined = shell;
    return 0;
}

bool joinFaceAttempt(ag_ob* shell, ag_ob* piece, double tolerance, bool turned)
{
    auto* face = reinterpret_cast<AG_FACE*>(piece);
    if (turned)
        ag_face_trns(face);
    int status = 0;
    // Any nonzero answer counts as joined, and the status written by the call is not used.
    return ag_sh_join_face_e(reinterpret_cast<AG_SHELL*>(shell), face, 2.0 * tolerance, tolerance, 0, 10, &status) != 0;
}

bool joinShellAttempt(ag_ob* shell, ag_ob* piece, double tolerance, bool turned)
{
    auto* other = reinterpret_cast<AG_SHELL*>(piece);
    if (turned)
        ag_sh_flipnrm(other);
    int status = 0;
    // Here only a positive answer counts as joined, so a zero or negative one leads to the second
    // attempt or to -5.
    return ag_sh_join_sh(reinterpret_cast<AG_SHELL*>(shell), other, 2.0 * tolerance, &status) > 0;
}

} // namespace

int Ag_join_face_sh(ag_ob* faceLike, ag_ob* shellLike, ag_ob** shell)
{
    if (!shell)
        return -1;
    // The incoming value is read first because it may be the second object itself. Unlike in the
    // other joins *shell is not cleared, so a failure leaves it as the caller set it.
    ag_ob* const entry = *shell;
    if (!faceLike || !shellLike)
        return -2;
    ag_ob* joined = nullptr;
    if (const int status = joinIntoShell(faceLike, Ag_convert_to_face, shellLike, Ag_convert_to_sh, false, true,
                                         joinFaceAttempt, &joined);
        status != 0)
        return status;
    // The join worked on a copy of the shell, so the original still exists. It is destroyed only
    // now, after success, and only when the caller passed it in through *shell; any other value
    // found there is just overwritten.
    if (entry && entry == shellLike) {
        ag_ob* old = entry;
        ag_delete(&old);
    }
    *shell = joined;
    return 0;
}

int Ag_join_sh_sh(ag_ob* a, ag_ob* b, ag_ob** shell)
{
    if (!shell)
        return -1;
    *shell = nullptr;
    if (!a || !b)
        return -2;
    // The converted B is not consumed by the join, so joinIntoShell deletes it on success as well
    // as on failure.
    return joinIntoShell(a, Ag_convert_to_sh, b, Ag_convert_to_sh, true, false, joinShellAttempt, shell);
}

namespace {

void joinRemoveLink(ag_list* list, ag_lnk* link)
{
    // ag_del_link removes the list's current link, so the cursor has to be put on the wanted link
    // first.
    list->link = link;
    ag_del_link(list);
}

} // namespace

int Ag_join_list(ag_ob** object)
{
    if (!object || !*object)
        return -1;
    const int id = ag_id_object(*object);
    if (id != AG_LIST_ID && id != AG_CRVS_LIST_ID)
        return -2;
    ag_list* list = nullptr;
    if (id == AG_CRVS_LIST_ID) {
        const auto* crvs = reinterpret_cast<const AG_CRVS_LIST*>(*object);
        if (crvs->n < 2)
            return -3;
        list = reinterpret_cast<ag_list*>(ag_create(AG_LIST_ID));
        if (!list)
            return -3;
        const AG_CRVS* element = crvs->crvs0;
        // The walk is bounded by n and also stops at a null link. Elements without a curve, or
        // whose copy fails, are left out, so the new list can be shorter than n.
        for (int i = 0; i < crvs->n && element; ++i, element = element->next) {
            ag_ob* copy = element->crv ? ag_copy(element->crv) : nullptr;
            if (copy) {
                // The cursor is put on the last link before adding, which keeps the copies in the
                // order of the curve list.
                list->link = list->link0 ? list->link0->prev : nullptr;
                ag_add_link(list, copy, 1);
            }
        }
    } else {
        list = reinterpret_cast<ag_list*>(*object);
    }
    ag_ob* listOb = reinterpret_cast<ag_ob*>(list);
    // The length is tested again because copies may have been left out. A gathered list is
    // deleted, while a caller's own LIST stays as it was.
    if (list->length < 2) {
        if (id == AG_CRVS_LIST_ID)
            ag_delete(&listOb);
        return -3;
    }
    // One pass: each element against every later one; a joined result goes to the end and both
    // parts go. The links passed over without a join are noted to end the pass.
    std::vector<ag_lnk*> passed;
    ag_lnk* r = list->link0;
    // The links form a ring, so the walk comes back to where it began and stops at the first link
    // already noted. For A, B, C where only A and B join, the list becomes C, AB; C is tried
    // against AB, then AB is passed, and the next link is C again.
    while (r && list->length > 0 && std::find(passed.begin(), passed.end(), r) == passed.end()) {
        bool joined = false;
        // The inner walk stops at the first link instead of wrapping round, so a pair is not tried
        // again in the opposite order.
        for (ag_lnk* s = r->next; s && s != list->link0; s = s->next) {
            ag_ob* result = nullptr;
            if (Ag_join(r->ob, s->ob, &result) != 0 || !result) {
                if (result)
                    ag_delete(&result);
                continue;
            }
            list->link = list->link0->prev;
            ag_add_link(list, result, 1);
            // The successor is read after the result was appended and before the links go. With
            // only A and B in the list it is the new link AB, so the pass goes on with the result.
            ag_lnk* successor = r->next == s ? s->next : r->next;
            // A removed link must not stay noted, since a new link could get the same address and
            // end the pass too early. r needs no such step: the loop condition shows that it is
            // not noted.
            passed.erase(std::remove(passed.begin(), passed.end(), s), passed.end());
            joinRemoveLink(list, s);
            joinRemoveLink(list, r);
            r = successor;
            joined = true;
            break;
        }
        if (!joined) {
            passed.push_back(r);
            r = r->next;
        }
    }
    list->link = list->link0;
    int status = 1;
    ag_ob* named = listOb;
    if (list->length == 1) {
        // The last object replaces the list, which goes without it.
        list->link0->owned = 0;
        named = list->link0->ob;
        ag_delete(&listOb);
        status = 0;
    } else if (list->length == 0) {
        ag_delete(&listOb);
        named = nullptr;
        status = -4;
    }
    // The joins used up copies, so the curve list is still whole and is destroyed here. For a
    // LIST, *object was the list itself, which is either kept or already deleted above.
    if (id == AG_CRVS_LIST_ID)
        ag_delete(object);
    *object = named;
    // The check covers whatever *object now names, the single object or the remaining list, and
    // destroys it on failure.
    if (named && joinChecked(object) != 0)
        return -99;
    return status;
}
