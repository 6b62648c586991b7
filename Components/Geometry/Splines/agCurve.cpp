// The methods of AG_CURVE beyond its create, delete, box, domain and evaluation (those live with
// the spline class), the curve list AG_CRVS_LIST with the curve-list functions, and the surface
// list AG_SRFS_LIST, which shares the curve list's code.

#include "agCurve.h"

#include "Projection/agClosest.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The casts test nothing: the class of the object must be known before they are used.
ag_curve* crvOf(ag_ob* object) { return reinterpret_cast<ag_curve*>(object); }
ag_ob* crvSplineOb(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }

// The position in the table is the number given to report.fail in runCurveChecks, and entry 0
// holds the count, so a new message needs a change in three places.
const char* const kCurveCheckMessages[] = {
    "0: 14 (number of valid AG_CURVE ag_check() messages)",
    "1: AG_CURVE object class record is corrupt.",
    "2: ->bs0 is NULL.",
    "3: ->nbs < 1.",
    "4: ->form < -2 or ->form > 2.",
    "5: ->bs0->prev is NULL.",
    "6: ->bs0->prev->next != ->bs0.",
    "7: Unable to determine curve's domain.",
    "8: ->bs0 is a corrupt bspline.",
    "9: ->bs0->prev is a corrupt bspline.",
    "10: ->bs is a corrupt bspline.",
    "11: ->dim != ->bs->dim.",
    "12: Neighboring bsplines not continuously parametrized.",
    "13: Curve does not contain a loop of ->nbs bsplines.",
    "14: ->bs does not point to a bspline in curve's loop.",
};
// The positions match the answers of curveCompare.
const char* const kCurveCompareMessages[] = {
    "0: 9 (number of valid AG_CURVE ag_compare() messages)",
    "1: Different ->dim values.",
    "2: Different ->form values.",
    "3: Different ->nbs values.",
    "4: Curves have negative ->nbs values.",
    "5: Different ->bs0 bsplines.",
    "6: Different ->bs0->prev bsplines.",
    "7: Different -bs bsplines.",
    "8: Curves do not have loops of ->nbs bsplines.",
    "9: Curves have different bounding boxes",
};
const ag_message_tables kCurveMessages = {kCurveCheckMessages, kCurveCompareMessages};

const char* const kCrvsListCheckMessages[] = {
    "0: 9 (number of valid AG_CRVS_LIST ag_check() messages)",
    "1: The AG_CRVS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->crvs0 != NULL",
    "4: ->n == 0 but ->crvs != NULL",
    "5: fewer than ->n AG_CRVS in list",
    "6: there is a bad AG_CURVE in the list",
    "7: crvs0->prev != NULL",
    "8: the ->n - th AG_CRVS has ->next != NULL",
    "9: ->crvs is not in the list",
};
const char* const kCrvsListCompareMessages[] = {
    "0: 4 (number of valid AG_CRVS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CURVEs in lists/loops",
    "3: The first list has fewer than ->n AG_CRVS",
    "4: The second list has fewer than ->n AG_CRVS",
};
const ag_message_tables kCrvsListMessages = {kCrvsListCheckMessages, kCrvsListCompareMessages};

// Both list tables keep the same numbering because runObListChecks and obListCompare serve both
// lists.
const char* const kSrfsListCheckMessages[] = {
    "0: 9 (number of valid AG_SRFS_LIST ag_check() messages)",
    "1: The AG_SRFS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->srfs0 != NULL",
    "4: ->n == 0 but ->srfs != NULL",
    "5: fewer than ->n AG_SRFS in list",
    "6: there is a bad AG_SURFACE in the list",
    "7: srfs0->prev != NULL",
    "8: the last AG_SRFS structure has ->next != NULL",
    "9: ->srfs is not in the list",
};
const char* const kSrfsListCompareMessages[] = {
    "0: 4 (number of valid AG_SRFS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_SURFACEs in lists/loops",
    "3: The first list has fewer than ->n AG_SRFS",
    "4: The second list has fewer than ->n AG_SRFS",
};
const ag_message_tables kSrfsListMessages = {kSrfsListCheckMessages, kSrfsListCompareMessages};

// ---- Curves.

void runCurveChecks(ag_ob* object, ag_check_report& report)
{
    // A fault that makes the rest unreadable ends the check at once; after the others the check
    // goes on unless report.fail answers non-zero.
    ag_curve* curve = crvOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_POB1_ID, "AG_CURVE", static_cast<int>(sizeof(ag_curve))) != 0 &&
        report.fail(1))
        return;
    // The later tests walk the loop: a missing first spline or count ends the check.
    if (!curve->bs0) {
        report.fail(2);
        return;
    }
    if (curve->nbs < 1) {
        report.fail(3);
        return;
    }
    if ((curve->form < -2 || curve->form > 2) && report.fail(4))
        return;
    // Neighbouring parameters are compared only for several splines whose form is 0 or more, so a
    // curve with another form is not faulted for its joints.
    const bool armed = curve->nbs > 1 && ag_get_form_crv(curve) >= 0;
    if (!curve->bs0->prev) {
        report.fail(5);
        return;
    }
    // The last spline must lead back to the first. This also lets the loop below name bs0->prev as
    // the last one.
    if (curve->bs0->prev->next != curve->bs0) {
        report.fail(6);
        return;
    }
    double e = 0.0;
    if (armed) {
        double d[2];
        if (ag_domain(object, d) != 0) {
            report.fail(7);
            return;
        }
        // The tolerance grows with the domain but does not fall below AG_tol_knot: a domain of
        // length 50 allows 50 times the knot tolerance, one of length 0.2 allows it once.
        e = std::max(1.0, d[1] - d[0]) * AG_tol_knot;
    }
    ag_spline* bs = curve->bs0;
    // A null cursor is allowed and counts as found.
    bool cursorFound = !curve->bs;
    for (int i = 0; i < curve->nbs; ++i) {
        if (!bs) {
            report.fail(13);
            return;
        }
        if (bs == curve->bs)
            cursorFound = true;
        if (ag_check(crvSplineOb(bs)) != 0) {
            // In a curve of one spline the first is also the last, and the first test wins: it
            // reports 8.
            const int number = bs == curve->bs0 ? 8 : bs == curve->bs0->prev ? 9
                                                                             : 10;
            // The check moves the curve's cursor to the faulty spline, so the caller can find it
            // there; the first and the last need no such mark.
            if (number == 10)
                curve->bs = bs;
            if (report.fail(number))
                return;
        } else if (ag_dim(crvSplineOb(bs)) != curve->dim) {
            curve->bs = bs;
            if (report.fail(11))
                return;
        } else if (armed && i > 0 && bs->prev && bs->node0 && bs->node0->t && bs->prev->noden &&
                   bs->prev->noden->t && std::abs(*bs->node0->t - *bs->prev->noden->t) > e) {
            // Spline 0 is left out of this test, since the step from the last spline back to the
            // first jumps from the end of the domain to its start.
            if (report.fail(12))
                return;
        }
        bs = bs->next;
    }
    // After nbs steps the walk must be back at the first spline. With nbs = 2 in a ring of three
    // it stands on the third and reports 13.
    if (bs != curve->bs0 && report.fail(13))
        return;
    if (!cursorFound)
        report.fail(14);
}


// The answer is the number of the first difference found, 0 for none. The counts are compared
// before the walk, so one loop serves both rings.
int curveCompare(ag_ob* objectA, ag_ob* objectB)
{
    ag_curve* a = crvOf(objectA);
    ag_curve* b = crvOf(objectB);
    if (a->dim != b->dim)
        return 1;
    if (ag_get_form_crv(a) != ag_get_form_crv(b))
        return 2;
    if (a->nbs != b->nbs)
        return 3;
    if (a->nbs < 0)
        return 4;
    ag_spline* sa = a->bs0;
    ag_spline* sb = b->bs0;
    for (int i = 0; i < a->nbs; ++i) {
        if (!sa || !sb)
            return 8;
        if (ag_compare(crvSplineOb(sa), crvSplineOb(sb)) != 0) {
            // With a single spline this test comes before the one for the last, so the answer is
            // 5.
            if (i == 0)
                return 5;
            if (i == a->nbs - 1)
                return 6;
            // Both cursors are moved to the differing pair, so a comparison can change the two
            // curves.
            a->bs = sa;
            b->bs = sb;
            return 7;
        }
        sa = sa->next;
        sb = sb->next;
    }
    return 0;
}

ag_ob* curveCopy(ag_ob* object)
{
    ag_curve* source = crvOf(object);
    // An empty curve is not copied, so a null answer does not have to mean that memory ran out.
    if (source->nbs < 1 || source->dim < 1)
        return nullptr;
    return reinterpret_cast<ag_ob*>(ag_crv_copy(source, nullptr));
}

int curvePrint(ag_ob* object, int level)
{
    ag_curve* curve = crvOf(object);
    // Level 0 prints nothing, level 1 the head, and a higher level adds the box and the splines,
    // these at one level less.
    if (level == 0)
        return 0;
    ag_printf("curve pointer: %p\n", static_cast<void*>(curve));
    ag_printf("->dim          %d\n", curve->dim);
    ag_printf("->form         %d\n", curve->form);
    ag_printf("->nbs          %d\n", curve->nbs);
    ag_printf("->bs0          %p\n", static_cast<void*>(curve->bs0));
    ag_printf("->bs           %p\n", static_cast<void*>(curve->bs));
    if (level == 1)
        return 0;
    // A box or spline that fails to print is remembered and the printing goes on; a missing spline
    // ends it.
    int result = 0;
    if (curve->box && ag_box_print(curve->box, curve->dim) != 0)
        result = -1;
    if (!curve->bs0)
        return -1;
    ag_spline* bs = curve->bs0;
    for (int i = 0; i < curve->nbs; ++i, bs = bs->next) {
        if (!bs)
            return -1;
        if (ag_print(crvSplineOb(bs), level - 1) != 0)
            result = -1;
    }
    return result;
}

// The stream holds dim, form and count, then the splines, then the box, in the order curveWrite
// puts them. After a failure the splines read so far stay linked in the curve, and it is for the
// caller to delete it.
int curveRead(void* stream, ag_ob* object)
{
    ag_curve* curve = crvOf(object);
    std::int32_t head[3];
    if (ag_fread_ints(head, 3, stream) != 3)
        return -1;
    // A spline keeps to 16 coordinates; a larger dim is damage.
    if (head[0] < 1 || head[0] > AG_BOX_MAX_STREAM_DIM || head[1] < -2 || head[1] > 2 || head[2] < 1)
        return -1;
    // The dimension has to be set before the loop, which measures each spline against it.
    curve->dim = head[0];
    const int count = head[2];
    for (int i = 0; i < count; ++i) {
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        // The curve's box joins its splines' boxes in the curve's dim: a spline of another dim
        // would be read past its box.
        if (ag_id_object(element) != AG_SPLINE_ID || reinterpret_cast<ag_spline*>(element)->dim != curve->dim) {
            // The element is not linked yet, so nothing else would delete it.
            ag_delete(&element);
            return -1;
        }
        ag__crv_link_bs(curve, reinterpret_cast<ag_spline*>(element));
    }
    curve->form = head[1]; // appending marked it not computed
    curve->bs = curve->bs0;
    return ag_box_read_dim(stream, curve->dim, &curve->box);
}

int curveWrite(ag_ob* object, void* stream)
{
    ag_curve* curve = crvOf(object);
    if (curve->dim < 1 || curve->nbs < 0 || !curve->bs0)
        return -1;
    // The form is settled before anything is written, so a curve whose form is out of range leaves
    // no bytes in the stream. A failure further down does leave a partial record.
    const int form = ag_set_form_crv(curve);
    if (form < -1 || form > 2)
        return -1;
    const std::int32_t head[3] = {curve->dim, form, curve->nbs};
    if (ag_fwrite_ints(head, 3, stream) != 3)
        return -1;
    ag_spline* bs = curve->bs0;
    for (int i = 0; i < curve->nbs; ++i, bs = bs->next)
        if (!bs || ag_write(crvSplineOb(bs), stream) != 0)
            return -1;
    return ag_box_write(curve->box, curve->dim, stream);
}

// Curves and both lists answer null for next, previous and owner through this one function.
ag_ob* curveNone(ag_ob*) { return nullptr; }

// Steps go forward for a positive index and backward for a negative one, round the ring: with
// three splines 3 is the first again and -1 the last. The index is not reduced, so a large one
// walks as many steps.
ag_ob* curveIndex(ag_ob* object, int i)
{
    ag_spline* bs = crvOf(object)->bs0;
    for (; i > 0 && bs; --i)
        bs = bs->next;
    for (; i < 0 && bs; ++i)
        bs = bs->prev;
    return crvSplineOb(bs);
}

int curveCount(ag_ob* object) { return crvOf(object)->nbs; }

int curveSize(ag_ob* object)
{
    ag_curve* curve = crvOf(object);
    std::int64_t bytes = sizeof(ag_curve);
    const int count = ag_count(object);
    // The ring has no null end, so the count is what stops this loop.
    ag_ob* bs = ag_index(object, 0);
    for (int i = 0; i < count && bs; ++i, bs = ag_next(bs))
        bytes += ag_size(bs);
    bytes += ag_box_size(curve->box, curve->dim);
    // The sum runs in 64 bits and is cut to the largest int, so a huge curve does not come out
    // negative.
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

// Applies the operation to each spline of the loop; -1 when any answered non-zero.
template <class Operation>
int curveEach(ag_curve* curve, Operation operation)
{
    // A failure does not stop the walk: the remaining splines still get the operation, and the
    // caller must expect a curve that is partly changed when the answer is -1.
    int result = 0;
    ag_spline* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs; ++i, bs = bs->next)
        if (operation(crvSplineOb(bs)) != 0)
            result = -1;
    return result;
}

int curveDisplay(ag_ob* object)
{
    return curveEach(crvOf(object), [](ag_ob* bs) { return ag_display(bs); });
}

int curveMirror(ag_ob* object, double* point, double* normal)
{
    const int result = curveEach(crvOf(object), [&](ag_ob* bs) { return ag_mirror(bs, point, normal); });
    // The mirror plane may be oblique, and an axis-parallel box would then not stay one, so the
    // stored box is dropped.
    ag_boxdel(object);
    return result;
}
int curveTransform(ag_ob* object, double** matrix)
{
    const int result = curveEach(crvOf(object), [&](ag_ob* bs) { return ag_transform(bs, matrix); });
    // A general matrix can turn the curve, so the old box no longer bounds it and is dropped, as
    // after mirroring.
    ag_boxdel(object);
    return result;
}
int curveScale(ag_ob* object, double* centre, double factor)
{
    ag_curve* curve = crvOf(object);
    int result = curveEach(curve, [&](ag_ob* bs) { return ag_scale(bs, centre, factor); });
    // Scaling keeps a box parallel to the axes, so a stored one is changed along with the splines
    // instead of being dropped. A missing box is no failure.
    if (curve->box && ag_tr_box_scl(curve->box, centre, factor, curve->dim) != 0)
        result = -1;
    return result;
}
int curveTranslate(ag_ob* object, double* vector)
{
    ag_curve* curve = crvOf(object);
    int result = curveEach(curve, [&](ag_ob* bs) { return ag_translate(bs, vector); });
    // The stored box moves with the splines; left as it was, curvePointOn could reject points that
    // lie on the curve.
    if (curve->box && ag_tr_box_trn(curve->box, vector, curve->dim) != 0)
        result = -1;
    return result;
}

// With several splines, the spline they join into; where a joint does not merge the join is a
// ring of pieces, and the curve itself is searched instead. The join goes whole either way.
int curveClosePoint(ag_ob* object, double* point, double* parameter)
{
    ag_curve* curve = crvOf(object);
    if (curve->nbs < 1 || !curve->bs0)
        return -1;
    if (curve->nbs == 1)
        return ag_close_point(crvSplineOb(curve->bs0), point, parameter);
    ag_spline* joined = ag_bs_crv(curve);
    if (!joined)
        return -1;
    int result = -1;
    // One merged spline either points to itself or has no next; anything else is a ring of several
    // pieces.
    if (joined->next == joined || !joined->next) {
        result = ag_close_point(crvSplineOb(joined), point, parameter);
    } else {
        int flag = 0;
        // The search counts as a success only when it answers 1 and leaves the flag at 0.
        result = ag_cls_pt_crv(curve, point, parameter, &flag) == 1 && flag == 0 ? 0 : -1;
    }
    // The joined splines belong to this function and are deleted on both paths.
    ag_db_bs_loop(&joined);
    return result;
}

int curvePointOn(ag_ob* object, double* point, double tol, double* parameter)
{
    ag_curve* curve = crvOf(object);
    const ag_mmbox* box = ag_box(object);
    // A point farther from the box than tol cannot be on the curve, which saves the search of the
    // splines. The box function takes the squared tolerance. Without a box the splines are
    // searched directly.
    if (box && !ag_box_pt_eps2(box, point, tol * tol, curve->dim))
        return 0;
    if (curve->nbs < 1 || !curve->bs0)
        return -1;
    ag_spline* bs = curve->bs0;
    // The first non-zero answer ends the search, be it a hit or an error, so at a joint the
    // earlier spline supplies the parameter.
    for (int i = 0; i < curve->nbs && bs; ++i, bs = bs->next)
        if (const int answer = ag_point_on(crvSplineOb(bs), point, tol, parameter); answer != 0)
            return answer;
    return 0;
}

// Three outcomes pass through: null, a new curve with the part before t, or the curve itself when
// nothing lies beyond t. The caller must compare the answer with its own curve before deleting
// either.
ag_ob* curveDivide(ag_ob* object, double t) { return reinterpret_cast<ag_ob*>(ag_crv_div(crvOf(object), t)); }

// ---- Curve and surface lists: one code for both, the element's object a curve or a surface.

struct CurveListKind {
    using List = AG_CRVS_LIST;
    using Element = AG_CRVS;
    // The list templates reach a list only through such a Kind: id, name, labels, the three
    // accessors and append. A further list class needs the same set.
    static constexpr int id = AG_CRVS_LIST_ID;
    static constexpr const char* name = "AG_CRVS_LIST";
    // obListPrint uses these by position: the second takes an int and the others a pointer, so
    // their order and formats must not change.
    static constexpr const char* labels[4] = {"curve list pointer: %p\n", "->n                 %d\n",
                                              "->crvs0             %p\n", "->crvs              %p\n"};
    // The accessors return references, which lets obListDelete pass the address of the object
    // field to ag_delete.
    static Element*& first(List* list) { return list->crvs0; }
    static Element*& current(List* list) { return list->crvs; }
    static ag_ob*& object(Element* element) { return element->crv; }
    // Appending leaves the cursor as it is.
    static int append(List* list, ag_ob* curve) { return ag_crvl_app_crv(list, curve); }
};

struct SurfaceListKind {
    using List = AG_SRFS_LIST;
    using Element = AG_SRFS;
    static constexpr int id = AG_SRFS_LIST_ID;
    static constexpr const char* name = "AG_SRFS_LIST";
    static constexpr const char* labels[4] = {"surface list pointer: %p\n", "->n                   %d\n",
                                              "->srfs0               %p\n", "->srfs                %p\n"};
    static Element*& first(List* list) { return list->srfs0; }
    static Element*& current(List* list) { return list->srfs; }
    static ag_ob*& object(Element* element) { return element->srf; }
    // Appending makes the first element the cursor of an empty list.
    static int append(List* list, ag_ob* surface)
    {
        // The end is searched from the start on each append, so building a list of n elements
        // costs about n squared steps.
        Element* last = list->srfs0;
        while (last && last->next)
            last = last->next;
        // If the memory fails the list is unchanged and the surface still belongs to the caller,
        // which has to delete it.
        auto* element = static_cast<Element*>(ag_al_mem(sizeof(Element)));
        if (!element)
            return -1;
        *element = Element{nullptr, last, surface};
        // An element that has a predecessor leaves the cursor alone.
        if (last)
            last->next = element;
        else
            list->srfs0 = list->srfs = element;
        ++list->n;
        return 0;
    }
};

template <class Kind>
typename Kind::List* obListOf(ag_ob* object)
{
    return reinterpret_cast<typename Kind::List*>(object);
}

// Visits the objects of the first n elements (never past a null next).
template <class Kind, class Visit>
int obListEach(ag_ob* object, Visit visit)
{
    // A visitor that fails does not stop the walk; the answer is -1 if one of them did. A list
    // shorter than n ends quietly here, and it is runObListChecks that reports it.
    auto* list = obListOf<Kind>(object);
    int result = 0;
    auto* element = Kind::first(list);
    for (int i = 0; i < list->n && element; ++i, element = element->next)
        if (visit(Kind::object(element)) != 0)
            result = -1;
    return result;
}

template <class Kind>
void runObListChecks(ag_ob* object, ag_check_report& report)
{
    auto* list = obListOf<Kind>(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, Kind::name, static_cast<int>(sizeof(*list))) != 0 &&
        report.fail(1))
        return;
    if (list->n < 0) {
        report.fail(2);
        return;
    }
    // An empty list may hold neither a first element nor a cursor.
    if (list->n == 0) {
        if (Kind::first(list) && report.fail(3))
            return;
        if (Kind::current(list))
            report.fail(4);
        return;
    }
    // This is what makes a ring a fault in these lists, whereas a curve's splines must form one.
    if (Kind::first(list) && Kind::first(list)->prev && report.fail(7))
        return;
    auto* element = Kind::first(list);
    decltype(element) last = nullptr;
    // A null cursor is allowed here too.
    bool cursorFound = !Kind::current(list);
    for (int i = 0; i < list->n; ++i) {
        if (!element) {
            report.fail(5);
            return;
        }
        if (element == Kind::current(list))
            cursorFound = true;
        if (ag_check(Kind::object(element)) != 0 && report.fail(6))
            return;
        last = element;
        element = element->next;
    }
    // Here n is at least 1 and the loop met no null, so last is set.
    if (last->next && report.fail(8))
        return;
    if (!cursorFound)
        report.fail(9);
}


template <class Kind>
int obListCompare(ag_ob* objectA, ag_ob* objectB)
{
    auto* a = obListOf<Kind>(objectA);
    auto* b = obListOf<Kind>(objectB);
    // With equal counts a null found in the walk means a list shorter than its own n; the first
    // list is tested first, so when both run out the answer is 3.
    if (a->n != b->n)
        return 1;
    auto* ea = Kind::first(a);
    auto* eb = Kind::first(b);
    for (int i = 0; i < a->n; ++i, ea = ea->next, eb = eb->next) {
        if (!ea)
            return 3;
        if (!eb)
            return 4;
        if (ag_compare(Kind::object(ea), Kind::object(eb)) != 0)
            return 2;
    }
    return 0;
}

template <class Kind>
ag_ob* obListCreate()
{
    using List = typename Kind::List;
    auto* list = static_cast<List*>(ag_al_mem(sizeof(List)));
    if (!list)
        return nullptr;
    *list = List{};
    // The type is set after the clearing, which would wipe it. The new list has no elements and no
    // cursor.
    list->type = Kind::id;
    return reinterpret_cast<ag_ob*>(list);
}

template <class Kind>
int obListDelete(ag_ob** object)
{
    auto* list = obListOf<Kind>(*object);
    auto* element = Kind::first(list);
    // Elements linked into a ring are cut open before the first, so that the walk below meets a
    // null and does not return to freed memory.
    if (element && element->prev)
        element->prev->next = nullptr;
    while (element) {
        // The next element has to be read before this one is freed.
        auto* next = element->next;
        // The list owns its objects: deleting it deletes the curves or surfaces as well.
        ag_delete(&Kind::object(element));
        ag_dal(element, sizeof(*element));
        element = next;
    }
    ag_dal(*object, sizeof(*list));
    return 0;
}

// A curve copy that fails fails the list's copy; a surface copy that fails is left out.
template <class Kind>
ag_ob* obListCopy(ag_ob* object)
{
    ag_ob* copy = ag_create(Kind::id);
    if (!copy)
        return nullptr;
    // The visitor's -1 does not end the walk, so later objects are still copied after a failure;
    // the whole copy is then thrown away below.
    const int result = obListEach<Kind>(object, [&](ag_ob* element) {
        ag_ob* duplicate = ag_copy(element);
        if (!duplicate)
            return Kind::id == AG_SRFS_LIST_ID ? 0 : -1;
        if (Kind::append(obListOf<Kind>(copy), duplicate) != 0) {
            // A duplicate that did not get into the list has no other owner.
            ag_delete(&duplicate);
            return -1;
        }
        return 0;
    });
    // The return below relies on ag_delete leaving a null in copy.
    if (result != 0)
        ag_delete(&copy);
    return copy;
}

template <class Kind>
int obListPrint(ag_ob* object, int level)
{
    auto* list = obListOf<Kind>(object);
    if (level == 0)
        return 0;
    ag_printf(Kind::labels[0], static_cast<void*>(list));
    ag_printf(Kind::labels[1], list->n);
    ag_printf(Kind::labels[2], static_cast<void*>(Kind::first(list)));
    ag_printf(Kind::labels[3], static_cast<void*>(Kind::current(list)));
    if (level == 1)
        return 0;
    // The elements print two levels lower, so at level 2 they are asked for level 0, at which
    // curvePrint writes nothing; curve heads appear from level 3 on.
    return obListEach<Kind>(object, [&](ag_ob* element) { return ag_print(element, level - 2); });
}

template <class Kind>
int obListRead(void* stream, ag_ob* object)
{
    // The stream holds a 1 before each object and a 0 after the last, so two curves read as 1,
    // curve, 1, curve, 0. No count is stored; append builds n. After a failure the objects read so
    // far stay in the list.
    auto* list = obListOf<Kind>(object);
    for (;;) {
        std::int32_t flag = 0;
        if (ag_fread_ints(&flag, 1, stream) != 1)
            return -1;
        if (flag == 0)
            return 0;
        // A flag other than 0 or 1 means that the reading is out of step with the stream.
        if (flag != 1)
            return -1;
        // A null from the reader is a damaged stream: reading on would take its bytes as flags.
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        if (Kind::append(list, element) != 0) {
            // The object was read but not taken into the list, so it is deleted here.
            ag_delete(&element);
            return -1;
        }
    }
}

template <class Kind>
int obListWrite(ag_ob* object, void* stream)
{
    auto* list = obListOf<Kind>(object);
    const std::int32_t one = 1, zero = 0;
    auto* element = Kind::first(list);
    for (int i = 0; i < list->n; ++i, element = element->next) {
        // A chain shorter than n, or an element without an object, ends the writing without the
        // closing 0, so what was written is not a complete list.
        if (!element || !Kind::object(element))
            return -1;
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(Kind::object(element), stream) != 0)
            return -1;
    }
    // The closing 0 is what ends the loop of obListRead; an empty list consists of this flag
    // alone.
    return ag_fwrite_ints(&zero, 1, stream) == 1 ? 0 : -1;
}

template <class Kind>
ag_ob* obListIndex(ag_ob* object, int i)
{
    auto* list = obListOf<Kind>(object);
    if (list->n < 1)
        return nullptr;
    // The chain is no ring, so the index is wrapped by arithmetic: with n = 3, index 4 becomes 1,
    // and -1 leaves the remainder -1 and becomes 2, the last. The test of n above keeps the
    // division from meeting 0.
    int steps = i % list->n;
    if (steps < 0)
        steps += list->n;
    auto* element = Kind::first(list);
    for (; steps > 0 && element; --steps)
        element = element->next;
    return element ? Kind::object(element) : nullptr;
}

template <class Kind>
int obListCount(ag_ob* object)
{
    return obListOf<Kind>(object)->n;
}

template <class Kind>
int obListSize(ag_ob* object)
{
    // The sum is cut to the largest int, as in curveSize.
    std::int64_t bytes = sizeof(typename Kind::List);
    obListEach<Kind>(object, [&](ag_ob* element) {
        bytes += ag_size(element) + static_cast<std::int64_t>(sizeof(void*));
        return 0;
    });
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

template <class Kind>
int obListDisplay(ag_ob* object)
{
    return obListEach<Kind>(object, [](ag_ob* element) { return ag_display(element); });
}
// A list stores no box of its own: asking for the pointer gives null, and deleting or setting it
// answers -1. obListBoxGet works the box out anew on each call.
ag_mmbox* obListBox(ag_ob*) { return nullptr; }
int obListNoBox(ag_ob*) { return -1; }
int obListNoBoxSet(ag_ob*, double*, double*) { return -1; }

template <class Kind>
int obListDim(ag_ob* object)
{
    // The largest dimension counts: a list with objects of dimension 2 and 3 answers 3, an empty
    // list 0. This is the length obListBoxGet needs for min and max.
    int dim = 0;
    obListEach<Kind>(object, [&](ag_ob* element) {
        dim = std::max(dim, ag_dim(element));
        return 0;
    });
    return dim;
}

// The joined box of the objects. Each object's box is read into storage of its own dimension, so
// objects of any dimension are served; min and max must hold the list's dimension.
template <class Kind>
int obListBoxGet(ag_ob* object, double* min, double* max)
{
    auto* list = obListOf<Kind>(object);
    // A minimum above the maximum marks an empty box, should no object supply one. Even then min
    // and max need room for one coordinate.
    min[0] = 1.0;
    max[0] = -1.0;
    if (!Kind::first(list))
        return -1;
    // The number of leading coordinates that already hold a value.
    int filled = 0;
    for (int i = 0; i < list->n; ++i) {
        ag_ob* element = ag_index(object, i);
        const int d = ag_dim(element);
        if (d <= 0)
            continue;
        // The lower corner takes the first d places and the upper corner the next d.
        double* corners = ag_al_dbl(2 * d);
        if (!corners)
            return -1;
        if (ag_box_get(element, corners, corners + d) == 0) {
            for (int k = 0; k < d; ++k) {
                // A coordinate no earlier object had is taken over as it is, the others are
                // joined. After a flat box, filled is 2, so a box in space with z from 2 to 5 sets
                // the third coordinate to exactly 2 and 5.
                if (k >= filled) {
                    min[k] = corners[k];
                    max[k] = corners[d + k];
                } else {
                    min[k] = std::min(min[k], corners[k]);
                    max[k] = std::max(max[k], corners[d + k]);
                }
            }
            // This must wait until the loop is done, which still needs the old value to tell new
            // coordinates from known ones.
            filled = std::max(filled, d);
        }
        ag_dal_dbl(&corners, 2 * d);
    }
    return filled > 0 ? 0 : -1;
}

template <class Kind>
int obListMirror(ag_ob* object, double* point, double* normal)
{
    // In this and the next three functions the list has no box to keep in step, so the work is
    // left to the objects. One that fails is passed over and the others are still changed.
    return obListEach<Kind>(object, [&](ag_ob* element) { return ag_mirror(element, point, normal); });
}
template <class Kind>
int obListScale(ag_ob* object, double* centre, double factor)
{
    return obListEach<Kind>(object, [&](ag_ob* element) { return ag_scale(element, centre, factor); });
}
template <class Kind>
int obListTransform(ag_ob* object, double** matrix)
{
    return obListEach<Kind>(object, [&](ag_ob* element) { return ag_transform(element, matrix); });
}
template <class Kind>
int obListTranslate(ag_ob* object, double* vector)
{
    return obListEach<Kind>(object, [&](ag_ob* element) { return ag_translate(element, vector); });
}

template <class Kind>
ag_class_record_gob obListRecord(const ag_message_tables* messages)
{
    // The record starts cleared, so a method not assigned below stays null.
    ag_class_record_gob r{};
    // Parent, name and size must agree with what runObListChecks passes to ag_check_class_rec, or
    // sound lists would be reported as corrupt.
    r.parent = AG_GOB_ID;
    r.name = Kind::name;
    r.size = static_cast<int>(sizeof(typename Kind::List));
    r.messages = messages;
    // The two entries wrap the same test routine, so the plain and the printing check cannot drift
    // apart.
    r.check = &ag_check_method<runObListChecks<Kind>>;
    r.check_print = &ag_check_print_method<runObListChecks<Kind>>;
    r.compare = &obListCompare<Kind>;
    r.copy = &obListCopy<Kind>;
    r.create = &obListCreate<Kind>;
    r.del = &obListDelete<Kind>;
    r.print = &obListPrint<Kind>;
    r.read = &obListRead<Kind>;
    r.write = &obListWrite<Kind>;
    r.next = &curveNone;
    r.prev = &curveNone;
    r.owner = &curveNone;
    r.index = &obListIndex<Kind>;
    r.count = &obListCount<Kind>;
    r.size_of = &obListSize<Kind>;
    r.display = &obListDisplay<Kind>;
    r.box = &obListBox;
    r.boxdel = &obListNoBox;
    r.box_get = &obListBoxGet<Kind>;
    r.box_set = &obListNoBoxSet;
    r.dim = &obListDim<Kind>;
    r.mirror = &obListMirror<Kind>;
    r.scale = &obListScale<Kind>;
    r.transform = &obListTransform<Kind>;
    r.translate = &obListTranslate<Kind>;
    return r;
}

} // namespace

void ag__curve_fill_methods(ag_class_record_pob1& r)
{
    // The record's other fields are left as the caller filled them.
    r.messages = &kCurveMessages;
    r.check = &ag_check_method<runCurveChecks>;
    r.check_print = &ag_check_print_method<runCurveChecks>;
    r.compare = &curveCompare;
    r.copy = &curveCopy;
    r.print = &curvePrint;
    r.read = &curveRead;
    r.write = &curveWrite;
    r.next = &curveNone;
    r.prev = &curveNone;
    r.owner = &curveNone;
    r.index = &curveIndex;
    r.count = &curveCount;
    r.size_of = &curveSize;
    r.display = &curveDisplay;
    r.mirror = &curveMirror;
    r.transform = &curveTransform;
    r.scale = &curveScale;
    r.translate = &curveTranslate;
    r.close_point = &curveClosePoint;
    r.point_on = &curvePointOn;
    // A curve has one parameter.
    r.domain_dim = 1;
    r.divide = &curveDivide;
}

void ag__register_CRVS_LIST_ID(ag_class_record** table)
{
    // The table keeps the address, so the record must outlive this call; being static it is built
    // once, on the first call.
    static ag_class_record_gob record = obListRecord<CurveListKind>(&kCrvsListMessages);
    table[AG_CRVS_LIST_ID] = &record;
}

void ag__register_SRFS_LIST_ID(ag_class_record** table)
{
    static ag_class_record_gob record = obListRecord<SurfaceListKind>(&kSrfsListMessages);
    table[AG_SRFS_LIST_ID] = &record;
}

AG_CRVS* ag_bld_crvs(AG_CRVS* next, AG_CRVS* prev, ag_ob* curve)
{
    auto* element = static_cast<AG_CRVS*>(ag_al_mem(sizeof(AG_CRVS)));
    if (!element)
        return nullptr;
    // The element is linked between the two neighbours, either of which may be null. The count and
    // the first element of a list are not touched, which is left to the caller, as in
    // ag_crvl_app_crv.
    element->next = next;
    element->prev = prev;
    element->crv = curve;
    if (next)
        next->prev = element;
    if (prev)
        prev->next = element;
    return element;
}

int ag_crvl_app_crv(AG_CRVS_LIST* list, ag_ob* curve)
{
    if (!list || !curve)
        return -1;
    AG_CRVS* last = list->crvs0;
    while (last && last->next)
        last = last->next;
    // On failure the list is unchanged and the curve still belongs to the caller.
    AG_CRVS* element = ag_bld_crvs(nullptr, last, curve);
    if (!element)
        return -1;
    // The cursor stays null in a list built this way, so a user of the cursor has to set it first.
    if (!list->crvs0)
        list->crvs0 = element;
    ++list->n;
    return 0;
}

// The part before t is returned as a new curve, while curve keeps the rest. With splines on [0,1],
// [1,2], [2,3] and t = 1.5 the head gets [0,1] and [1,1.5], and curve keeps [1.5,2] and [2,3]. At
// t = 1 no spline is divided: the head gets the first and curve the other two.
ag_curve* ag_crv_div(ag_curve* curve, double t)
{
    double d[2];
    // At the start of the domain nothing would lie before t, so the answer is null; at the end
    // nothing would lie after it, and the curve itself is returned.
    if (!curve || ag_domain(reinterpret_cast<ag_ob*>(curve), d) != 0 || !std::isfinite(t) || t <= d[0] || t > d[1])
        return nullptr;
    if (t == d[1])
        return curve;
    // The spline whose piece holds t; at a joint the later one, which keeps its whole piece.
    ag_spline* p = curve->bs0;
    int index = 0;
    for (; index < curve->nbs; ++index, p = p->next) {
        if (!p || !p->node0 || !p->node0->t || !p->noden || !p->noden->t)
            return nullptr;
        // The strict comparison gives a joint to the later spline.
        if (t < *p->noden->t)
            break;
    }
    if (index == curve->nbs)
        return nullptr;
    ag_spline* lastBefore = nullptr; // the last spline of the part before t
    int before = index;
    ag_spline* divided = t > *p->node0->t ? ag_bs_div(p, t) : nullptr;
    if (divided == p) { // within the knot tolerance of p's end: the joint after p
        // The joint after the last spline is the end of the curve, so the answer is the same as
        // for t at the end.
        if (p == curve->bs0->prev)
            return curve;
        // The division moves to the joint, so p goes whole to the head and the next spline becomes
        // the first of the rest.
        p = p->next;
        ++index;
        before = index;
        divided = nullptr;
    }
    if (divided) {
        // The new spline holds the part of p before t and adds one to the splines before t, while
        // p keeps the part after it.
        lastBefore = divided;
        ++before;
    } else {
        if (index == 0) // within the knot tolerance of the start
            return nullptr;
        lastBefore = p->prev;
    }
    ag_curve* head = ag_bld_crv(curve->dim);
    if (!head)
        return nullptr; // the divided spline stays in the curve's ring, which still covers the domain
    // A division of the first spline puts the new spline between the last one and p: it leads.
    ag_spline* first = divided && index == 0 ? divided : curve->bs0;
    // The last spline must be read before first->prev is overwritten below, or the second ring
    // could not be closed.
    ag_spline* last = first->prev;
    // head: first .. lastBefore; curve: p .. last.
    head->bs0 = first;
    head->nbs = before;
    // The one ring becomes two: these links close the head's, the ones after them close the
    // curve's.
    first->prev = lastBefore;
    lastBefore->next = first;
    curve->bs0 = p;
    p->prev = last;
    last->next = p;
    // Only the whole splines before p are subtracted: a divided spline was an addition to the ring
    // and p itself stays. With three splines and t in the second, 3 - 1 = 2 remain.
    curve->nbs -= index;
    head->bs = head->bs0;
    // The old cursor may now lie in the head's ring, so it is set anew.
    curve->bs = curve->bs0;
    // The box still bounds the undivided curve, and the form was worked out for it, so neither may
    // be kept.
    ag_boxdel(reinterpret_cast<ag_ob*>(curve));
    ag_set_form_crv_invalid(curve);
    ag_set_form_crv_invalid(head);
    return head;
}
