// The class records of AG_XCC_HEADER and AG_XCS_HEADER with the intersection record functions.

#include "agIntersect.h"

#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agRing.h"
#include "agStream.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

AG_XCC_HEADER* xccOf(ag_ob* object) { return reinterpret_cast<AG_XCC_HEADER*>(object); }
AG_XCS_HEADER* xcsOf(ag_ob* object) { return reinterpret_cast<AG_XCS_HEADER*>(object); }
ag_ob* obOfCurve(ag_curve* curve) { return reinterpret_cast<ag_ob*>(curve); }

// The index of a text is the code runXccChecks passes to report.fail, and entry 0 states how many
// follow; adding a check means changing both.
const char* const kXccCheck[] = {
    "0: 4 (number of valid AG_XCC_HEADER ag_check() messages)",
    "1: The AG_XCC_HEADER object class record is corrupt.",
    "2: ->crvA is NULL",
    "3: ->crvB is NULL",
    "4: ->ccxd0 is NULL",
};
// The index is the value xccCompare returns. Entries 10 to 16 must stay in the order of its flag
// arrays, because the code there is computed as 10 + k.
const char* const kXccCompare[] = {
    "0: 16 (number of valid AG_XCC_HEADER ag_compare() messages)",
    "1: different ->crvA curves",
    "2: different ->crvB curves",
    "3: The first header has more data points",
    "4: The second header has more data points",
    "5: different data point ->s values",
    "6: different data point ->t values",
    "7: different data point ->A values",
    "8: different data point ->B values",
    "9: different data point ->dist values",
    "10: different data point ->at_s_knot values",
    "11: different data point ->at_t_knot values",
    "12: different data point ->md_A_to_B values",
    "13: different data point ->md_B_to_A values",
    "14: different data point ->parallel values",
    "15: different data point ->from values",
    "16: different data point ->to values",
};
const ag_message_tables kXccMessages = {kXccCheck, kXccCompare};

const char* const kXcsCheck[] = {
    "0: 5 (number of valid AG_XCS_HEADER ag_check() messages)",
    "1: The AG_XCS_HEADER object class record is corrupt.",
    "2: ->crv is bad",
    "3: ->srf is bad",
    "4: ->eps < 0.0",
    "5: |->C - ->S| != ->dist",
};
// Indexed by the result of xcsCompare; entries 9 to 17 follow the order of its flag arrays (9 +
// k), and 18 is tested after all the records.
const char* const kXcsCompare[] = {
    "0: 18 (number of valid AG_XCS_HEADER ag_compare() messages)",
    "1: different ->crv values",
    "2: different ->srf values",
    "3: different numbers of data points",
    "4: data points have different ->t values",
    "5: data points have different ->uv[0] values",
    "6: data points have different ->uv[1] values",
    "7: data points have different ->C values",
    "8: data points have different ->S values",
    "9: data points have different ->at_t_knot values",
    "10: data points have different ->at_u_knot values",
    "11: data points have different ->at_v_knot values",
    "12: data points have different ->md_C_to_su values",
    "13: data points have different ->md_C_to_sv values",
    "14: data points have different ->md_S_to_C values",
    "15: data points have different ->parallel values",
    "16: data points have different ->from values",
    "17: data points have different ->to values",
    "18: different ->eps values",
};
const ag_message_tables kXcsMessages = {kXcsCheck, kXcsCompare};

// Frees the ring from first: opened before it, then freed along next.
template <class Record>
void freeRing(Record** first)
{
    if (!first || !*first)
        return;
    Record* r = *first;
    // Cutting the link into the first record turns the ring into a null-ended list, which is what
    // stops the loop below. In a ring of one, prev is the record itself, so its own next becomes
    // null and one pass frees it.
    if (r->prev)
        r->prev->next = nullptr;
    while (r) {
        // The link has to be read before the record that holds it is freed.
        Record* next = r->next;
        ag_dal(r, sizeof(Record));
        r = next;
    }
    *first = nullptr;
}

template <class Record>
void unlinkAndFree(Record** record)
{
    if (!record || !*record)
        return;
    Record* r = *record;
    // A record alone in its ring points at itself and has no neighbour to relink. Only the pointer
    // passed in is cleared, so any other pointer to this record, such as a header's first-record
    // field, is for the caller to move beforehand.
    if (r->prev && r->prev != r)
        r->prev->next = r->next;
    if (r->next && r->next != r)
        r->next->prev = r->prev;
    ag_dal(r, sizeof(Record));
    *record = nullptr;
}

// Copies every record of the ring from source into a new ring at *target (the links set anew).
template <class Record>
bool copyRing(Record* source, Record** target)
{
    bool ok = true;
    ag_ring_for_each(source, [&](Record* from) {
        // Returning from the lambda skips one record but cannot end the walk, so after a failed
        // allocation the remaining records pass through here untouched.
        if (!ok)
            return;
        // Linking between the first record and its prev, the last one, appends to the ring and
        // keeps the source order. For the first copy both arguments are null and the record
        // becomes a ring of its own.
        auto* to = static_cast<Record*>(
            ag_al_loop(*target, *target ? (*target)->prev : nullptr, sizeof(Record)));
        if (!to) {
            ok = false;
            return;
        }
        // The assignment below overwrites the whole record, links included, with pointers into the
        // source ring; the new links are saved here and put back afterwards.
        Record* next = to->next;
        Record* prev = to->prev;
        *to = *from;
        to->next = next;
        to->prev = prev;
        if (!*target)
            *target = to;
    });
    // A partial copy is freed and *target cleared, so the caller is left with either the whole
    // ring or null.
    if (!ok)
        freeRing(target);
    return ok;
}

// Defaults for headers, which are in no ring themselves; ag__header_class_record installs them,
// and a class may replace them afterwards.
ag_ob* noneOb(ag_ob*) { return nullptr; }
ag_ob* noneIndex(ag_ob*, int) { return nullptr; }
int noneCount(ag_ob*) { return 0; }
int notStreamedRead(void*, ag_ob*) { return -2; }
int notStreamedWrite(ag_ob*, void*) { return -2; }

// ---- Curve-curve headers.

void runXccChecks(ag_ob* object, ag_check_report& report)
{
    // This one body serves both check and check_print through the two method templates. A true
    // result from report.fail ends the checks at that message, a false one lets them go on to the
    // next.
    AG_XCC_HEADER* h = xccOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_OB_ID, "AG_XCC_HEADER", static_cast<int>(sizeof(AG_XCC_HEADER))) !=
            0 &&
        report.fail(1))
        return;
    if (!h->crvA && report.fail(2))
        return;
    if (!h->crvB && report.fail(3))
        return;
    if (!h->ccxd0)
        report.fail(4);
}

int xccCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_XCC_HEADER* a = xccOf(objectA);
    AG_XCC_HEADER* b = xccOf(objectB);
    if (ag_compare(obOfCurve(a->crvA), obOfCurve(b->crvA)) != 0)
        return 1;
    if (ag_compare(obOfCurve(a->crvB), obOfCurve(b->crvB)) != 0)
        return 2;
    // Comparing the lengths first lets the loop below step both rings together by count. With two
    // empty rings it makes no pass, so the null first records are not read.
    const int na = ag_ring_length(a->ccxd0), nb = ag_ring_length(b->ccxd0);
    if (na > nb)
        return 3;
    if (nb > na)
        return 4;
    ag_ccxd* ra = a->ccxd0;
    ag_ccxd* rb = b->ccxd0;
    for (int i = 0; i < na; ++i, ra = ra->next, rb = rb->next) {
        if (!ag_q_V_equal(&ra->s, &rb->s, 1))
            return 5;
        if (!ag_q_V_equal(&ra->t, &rb->t, 1))
            return 6;
        if (!ag_q_V_equal(ra->A, rb->A, 3))
            return 7;
        if (!ag_q_V_equal(ra->B, rb->B, 3))
            return 8;
        if (!ag_q_V_equal(&ra->dist, &rb->dist, 1))
            return 9;
        // The flags are listed in the order of the messages from 10 on: records differing first in
        // md_A_to_B give k = 2 and the result 12.
        const int fa[7] = {ra->at_s_knot, ra->at_t_knot, ra->md_A_to_B, ra->md_B_to_A, ra->parallel, ra->from, ra->to};
        const int fb[7] = {rb->at_s_knot, rb->at_t_knot, rb->md_A_to_B, rb->md_B_to_A, rb->parallel, rb->from, rb->to};
        for (int k = 0; k < 7; ++k)
            if (fa[k] != fb[k])
                return 10 + k;
    }
    return 0;
}

ag_ob* xccCreate()
{
    auto* h = static_cast<AG_XCC_HEADER*>(ag_al_mem(sizeof(AG_XCC_HEADER)));
    // The fresh memory is overwritten with an empty header before use, since freeRing and copyRing
    // take a non-null ccxd0 for a live ring.
    if (!h)
        return nullptr;
    *h = AG_XCC_HEADER{};
    h->type = AG_XCC_HEADER_ID;
    h->eps = -1.0;
    return reinterpret_cast<ag_ob*>(h);
}

int xccDelete(ag_ob** object)
{
    AG_XCC_HEADER* h = xccOf(*object);
    // The curves are dropped without being deleted, as the header does not own them; the ring is
    // its own and is freed.
    h->crvA = h->crvB = nullptr;
    freeRing(&h->ccxd0);
    ag_dal(*object, sizeof(AG_XCC_HEADER));
    return 0;
}

ag_ob* xccCopy(ag_ob* object)
{
    AG_XCC_HEADER* source = xccOf(object);
    ag_ob* copyOb = ag_create(AG_XCC_HEADER_ID);
    if (!copyOb)
        return nullptr;
    AG_XCC_HEADER* copy = xccOf(copyOb);
    // The copy shares the source's curves by pointer; the records alone are duplicated.
    copy->crvA = source->crvA;
    copy->crvB = source->crvB;
    if (!copyRing(source->ccxd0, &copy->ccxd0)) {
        // copyRing has already freed its partial ring and nulled ccxd0, so this deletes just the
        // bare header.
        ag_delete(&copyOb);
        return nullptr;
    }
    return copyOb;
}

int xccPrint(ag_ob* object, int level)
{
    AG_XCC_HEADER* h = xccOf(object);
    // Level 0 prints nothing, level 1 the summary line, and higher levels add the records when
    // both curves are present.
    if (level == 0)
        return 0;
    const int count = ag_ring_length(h->ccxd0);
    ag_printf("eps = %g  crvA = %p  crvB = %p  %d points.\n", h->eps, static_cast<void*>(h->crvA),
              static_cast<void*>(h->crvB), count);
    if (level == 1 || !h->crvA || !h->crvB || count == 0)
        return 0;
    // Records hold three coordinates at most, so a higher curve dimension must not drive the
    // index. The dimension of crvA is used for the B points as well.
    const int dim = std::min(h->crvA->dim, 3);
    ag_ring_for_each(h->ccxd0, [&](ag_ccxd* r) {
        ag_printf("crvA(%10g) = %12g    crvB(%10g) = %12g    |A-B| = %10g\n", r->s, r->A[0], r->t, r->B[0], r->dist);
        // The first coordinate is already on the parameter line; the others go on lines of their
        // own beneath it.
        for (int k = 1; k < dim; ++k)
            ag_printf("                   %12g                       %12g\n", r->A[k], r->B[k]);
    });
    return 0;
}

int xccSize(ag_ob* object)
{
    // The sum is formed in 64 bits and capped, so a very long ring reports INT32_MAX instead of
    // wrapping to a negative size.
    const std::int64_t bytes =
        sizeof(AG_XCC_HEADER) + static_cast<std::int64_t>(ag_ring_length(xccOf(object)->ccxd0)) * sizeof(ag_ccxd);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

// Each record's points through one point object pointed at them in turn.
int xccDisplay(ag_ob* object)
{
    AG_XCC_HEADER* h = xccOf(object);
    if (!h->crvA || !h->crvB)
        return -1;
    const int dim = std::clamp(h->crvA->dim, 0, 3);
    // The point is built without coordinates and borrows each record's array in turn, which avoids
    // an allocation per record.
    AG_POINT* point = ag_bld_pt(0, nullptr);
    if (!point)
        return -1;
    point->dim = dim;
    ag_ring_for_each(h->ccxd0, [&](ag_ccxd* r) {
        point->array = r->A;
        ag_display(reinterpret_cast<ag_ob*>(point));
        // At distance 0 the two points coincide, and drawing A is enough.
        if (r->dist > 0.0) {
            point->array = r->B;
            ag_display(reinterpret_cast<ag_ob*>(point));
        }
    });
    // The array still points into a record of the ring, so it is detached before the point is
    // deleted; otherwise the deletion could reach memory the ring owns.
    point->array = nullptr;
    point->dim = 0;
    ag_ob* pointOb = reinterpret_cast<ag_ob*>(point);
    ag_delete(&pointOb);
    return 0;
}

// ---- Curve-surface headers.

void runXcsChecks(ag_ob* object, ag_check_report& report)
{
    AG_XCS_HEADER* h = xcsOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_OB_ID, "AG_XCS_HEADER", static_cast<int>(sizeof(AG_XCS_HEADER))) !=
            0 &&
        report.fail(1))
        return;
    // A missing curve or surface passes, unlike in the curve-curve checks; one that is present
    // must pass its own ag_check.
    if (h->crv && ag_check(h->crv) != 0 && report.fail(2))
        return;
    if (h->srf && ag_check(h->srf) != 0 && report.fail(3))
        return;
    if (h->eps < 0.0 && report.fail(4))
        return;
    bool bad = false;
    ag_ring_for_each(h->csxd0, [&](ag_csxd* r) {
        // The squares are compared, which needs no root: C - S = (3, 4, 0) with dist 5 gives 25 -
        // 25 = 0 and passes. However many records fail, message 5 is reported once, after the
        // walk.
        if (std::abs(r->dist * r->dist - ag_v_dist2(r->C, r->S, 3)) > AG_tol_mach)
            bad = true;
    });
    if (bad)
        report.fail(5);
}

int xcsCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_XCS_HEADER* a = xcsOf(objectA);
    AG_XCS_HEADER* b = xcsOf(objectB);
    if (ag_compare(a->crv, b->crv) != 0)
        return 1;
    if (ag_compare(a->srf, b->srf) != 0)
        return 2;
    const int n = ag_ring_length(a->csxd0);
    if (n != ag_ring_length(b->csxd0))
        return 3;
    ag_csxd* ra = a->csxd0;
    ag_csxd* rb = b->csxd0;
    for (int i = 0; i < n; ++i, ra = ra->next, rb = rb->next) {
        // Parameters are compared within the knot tolerance, the points further down by squared
        // distance against AG_tol_dist2.
        if (std::abs(ra->t - rb->t) > AG_tol_knot)
            return 4;
        if (std::abs(ra->uv[0] - rb->uv[0]) > AG_tol_knot)
            return 5;
        if (std::abs(ra->uv[1] - rb->uv[1]) > AG_tol_knot)
            return 6;
        if (!ag_q_dist2(ra->C, rb->C, AG_tol_dist2, 3))
            return 7;
        if (!ag_q_dist2(ra->S, rb->S, AG_tol_dist2, 3))
            return 8;
        // The order here must match messages 9 to 17: a first difference in parallel gives k = 6
        // and the result 15.
        const int fa[9] = {ra->at_t_knot, ra->at_u_knot, ra->at_v_knot, ra->md_C_to_su, ra->md_C_to_sv,
                           ra->md_S_to_C, ra->parallel, ra->from, ra->to};
        const int fb[9] = {rb->at_t_knot, rb->at_u_knot, rb->at_v_knot, rb->md_C_to_su, rb->md_C_to_sv,
                           rb->md_S_to_C, rb->parallel, rb->from, rb->to};
        for (int k = 0; k < 9; ++k)
            if (fa[k] != fb[k])
                return 9 + k;
    }
    // The tolerances are compared exactly, and last, so 18 means that everything tested before
    // agreed.
    return a->eps != b->eps ? 18 : 0;
}

ag_ob* xcsCreate()
{
    auto* h = static_cast<AG_XCS_HEADER*>(ag_al_mem(sizeof(AG_XCS_HEADER)));
    if (!h)
        return nullptr;
    *h = AG_XCS_HEADER{};
    h->type = AG_XCS_HEADER_ID;
    return reinterpret_cast<ag_ob*>(h);
}

int xcsDelete(ag_ob** object)
{
    AG_XCS_HEADER* h = xcsOf(*object);
    h->crv = h->srf = nullptr;
    freeRing(&h->csxd0);
    ag_dal(*object, sizeof(AG_XCS_HEADER));
    return 0;
}

ag_ob* xcsCopy(ag_ob* object)
{
    AG_XCS_HEADER* source = xcsOf(object);
    ag_ob* copyOb = ag_create(AG_XCS_HEADER_ID);
    if (!copyOb)
        return nullptr;
    AG_XCS_HEADER* copy = xcsOf(copyOb);
    copy->eps = source->eps;
    copy->crv = source->crv;
    copy->srf = source->srf;
    // The header owns the ring it gets here, while crv and srf stay shared with the source. On
    // failure the ring is already null again, so deleting the copy leaves the source intact.
    if (!copyRing(source->csxd0, &copy->csxd0)) {
        ag_delete(&copyOb);
        return nullptr;
    }
    return copyOb;
}

const char* knotMark(int flag) { return flag ? "(knot)" : ""; }
const char* fromText(int from)
{
    // -2 means the curve's start here but its end in toText, so the two switches cannot be merged.
    // An unknown code prints as nothing.
    switch (from) {
    case 0: return "within surface";
    case 1: return "above surface";
    case -1: return "below surface";
    case -2: return "left end of curve";
    default: return "";
    }
}
const char* toText(int to)
{
    // These texts close the printed line, so even an unknown code has to return the newline.
    switch (to) {
    case 0: return "within surface.\n";
    case 1: return "above surface.\n";
    case -1: return "below surface.\n";
    case -2: return "right end of curve.\n";
    default: return "\n";
    }
}

int xcsPrint(ag_ob* object, int level)
{
    AG_XCS_HEADER* h = xcsOf(object);
    if (level == 0)
        return 0;
    ag_printf("eps = %g  crv = %p  srf = %p  %d intersection points.\n", h->eps, static_cast<void*>(h->crv),
              static_cast<void*>(h->srf), ag_ring_length(h->csxd0));
    if (level == 1)
        return 0;
    ag_ring_for_each(h->csxd0, [&](ag_csxd* r) {
        ag_printf("\nC = crv(%g%s) = (%g  %g  %g)\n", r->t, knotMark(r->at_t_knot), r->C[0], r->C[1], r->C[2]);
        ag_printf("S = srf(%g%s  %g%s) = (%g  %g  %g)\n", r->uv[0], knotMark(r->at_u_knot), r->uv[1],
                  knotMark(r->at_v_knot), r->S[0], r->S[1], r->S[2]);
        ag_printf("|C - S| = %g\n", r->dist);
        // The flag is set by the intersection code and printed as stored; nothing is recomputed
        // here.
        if (r->parallel) {
            ag_printf("The curve's tangent is perpidicular to ");
            ag_printf("the surface's normal.\n");
        }
        ag_printf("Curve is from ");
        ag_printf("%s", fromText(r->from));
        ag_printf(", to ");
        ag_printf("%s", toText(r->to));
    });
    if (level == 2)
        return 0;
    // Levels above 2 also print the two objects, with the level lowered by 2: level 3 prints each
    // of them at level 1.
    if (h->crv)
        ag_print(h->crv, level - 2);
    if (h->srf)
        ag_print(h->srf, level - 2);
    return 0;
}

int xcsCount(ag_ob* object) { return ag_ring_length(xcsOf(object)->csxd0); }

int xcsSize(ag_ob* object)
{
    const std::int64_t bytes =
        sizeof(AG_XCS_HEADER) + static_cast<std::int64_t>(ag_ring_length(xcsOf(object)->csxd0)) * sizeof(ag_csxd);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int xcsDisplay(ag_ob* object)
{
    AG_XCS_HEADER* h = xcsOf(object);
    AG_POINT* point = ag_bld_pt(0, nullptr);
    if (!point)
        return -1;
    point->dim = 3;
    ag_ring_for_each(h->csxd0, [&](ag_csxd* r) {
        point->array = r->C;
        ag_display(reinterpret_cast<ag_ob*>(point));
        if (r->dist > 0.0) {
            point->array = r->S;
            ag_display(reinterpret_cast<ag_ob*>(point));
        }
        ag_csxd* next = r->next;
        // The stretch of curve up to the next record is drawn when it lies within the surface at
        // both ends. The test on t rejects the step from the last record back to the first and a
        // ring of one: with records at 0.2 and 0.6, the piece 0.2 to 0.6 is drawn, but from 0.6
        // the next t is 0.2 and nothing is.
        if (h->crv && r->to == 0 && next && next->from == 0 && next->t > r->t) {
            ag_ob* piece = ag_trim1(h->crv, r->t, next->t);
            if (piece) {
                ag_display(piece);
                // ag_trim1 hands back a separate object for the piece, which is released as soon
                // as it has been shown.
                ag_delete(&piece);
            }
        }
    });
    // As in xccDisplay, the borrowed array is detached before the point is deleted.
    point->array = nullptr;
    point->dim = 0;
    ag_ob* pointOb = reinterpret_cast<ag_ob*>(point);
    ag_delete(&pointOb);
    return 0;
}

template <class Fill>
ag_class_record headerRecord(const char* name, int size, const ag_message_tables* messages, Fill fill)
{
    // The defaults go in first and fill runs after them, so a class can override any of them, as
    // the curve-surface header does with count. Returning the record by value lets it initialise a
    // static in one expression.
    ag_class_record r = ag__header_class_record(name, size, messages);
    fill(r);
    return r;
}

} // namespace

ag_class_record ag__header_class_record(const char* name, int size, const ag_message_tables* messages)
{
    // Value-initialised, so a method that neither this function nor the caller sets stays null.
    ag_class_record r{};
    r.parent = AG_OB_ID;
    r.name = name;
    r.size = size;
    r.messages = messages;
    r.read = &notStreamedRead;
    r.write = &notStreamedWrite;
    r.next = &noneOb;
    r.prev = &noneOb;
    r.owner = &noneOb;
    r.index = &noneIndex;
    r.count = &noneCount;
    return r;
}

void ag__register_XCC_HEADER_ID(ag_class_record** table)
{
    // The table keeps a pointer to this record, so it must outlive the call; being static, it is
    // built on the first call and reused by later ones.
    static ag_class_record record = headerRecord(
        "AG_XCC_HEADER", static_cast<int>(sizeof(AG_XCC_HEADER)), &kXccMessages, [](ag_class_record& r) {
            r.check = &ag_check_method<runXccChecks>;
            r.check_print = &ag_check_print_method<runXccChecks>;
            r.compare = &xccCompare;
            r.copy = &xccCopy;
            r.create = &xccCreate;
            r.del = &xccDelete;
            r.print = &xccPrint;
            r.size_of = &xccSize;
            r.display = &xccDisplay;
        });
    table[AG_XCC_HEADER_ID] = &record;
}

void ag__register_XCS_HEADER_ID(ag_class_record** table)
{
    static ag_class_record record = headerRecord(
        "AG_XCS_HEADER", static_cast<int>(sizeof(AG_XCS_HEADER)), &kXcsMessages, [](ag_class_record& r) {
            r.check = &ag_check_method<runXcsChecks>;
            r.check_print = &ag_check_print_method<runXcsChecks>;
            r.compare = &xcsCompare;
            r.copy = &xcsCopy;
            r.create = &xcsCreate;
            r.del = &xcsDelete;
            r.print = &xcsPrint;
            // Replaces the default count of 0 with the number of records in the ring.
            r.count = &xcsCount;
            r.size_of = &xcsSize;
            r.display = &xcsDisplay;
        });
    table[AG_XCS_HEADER_ID] = &record;
}

// The two links every ring record starts with.
struct ag__ring_links {
    // ag_al_loop reaches a record's links through this layout, so a ring record type must begin
    // with next and prev in this order, as ag_ccxd and ag_csxd do.
    ag__ring_links* next;
    ag__ring_links* prev;
};

void* ag_al_loop(void* next, void* prev, std::size_t size)
{
    // A smaller block could not hold the two links written below.
    if (size < sizeof(ag__ring_links))
        return nullptr;
    auto* record = static_cast<ag__ring_links*>(ag_al_mem(size));
    if (!record)
        return nullptr;
    // Clearing the whole block is what gives new records zero flags; ag_bld_ccxd_eps sets none of
    // them itself.
    std::memset(static_cast<void*>(record), 0, size);
    auto* n = static_cast<ag__ring_links*>(next);
    auto* p = static_cast<ag__ring_links*>(prev);
    // A single given neighbour supplies the other through its own link. When both are given they
    // must be adjacent, since any records between them would drop out of the ring.
    if (n && !p)
        p = n->prev;
    else if (p && !n)
        n = p->next;
    // Reached when no neighbour was given, or when the given one has a null link. In the first
    // case both become the new record; in the second the lone neighbour serves on both sides, and
    // the two records form a ring of two.
    if (!n || !p) {
        n = n ? n : (p ? p : record);
        p = p ? p : n;
    }
    // The record is its own neighbour here, so it closes on itself and no other record is touched.
    if (n == record || p == record) {
        record->next = record->prev = record;
        return record;
    }
    record->next = n;
    record->prev = p;
    n->prev = record;
    p->next = record;
    return record;
}

ag_ccxd* ag_bld_ccxd_eps(ag_ccxd* next, ag_ccxd* prev, double ta, double tb, const double* Pa, const double* Pb,
                         double dist, int swap, int dim)
{
    // Tested before the allocation, because ag_al_loop links the record at once and a later
    // refusal would leave it in the caller's ring.
    if (dim < 0 || dim > 3)
        return nullptr;
    auto* r = static_cast<ag_ccxd*>(ag_al_loop(next, prev, sizeof(ag_ccxd)));
    if (!r)
        return nullptr;
    // Points and parameters must be exchanged together: with swap set, A takes Pb and s takes tb,
    // so s still belongs to A.
    const double* A = swap ? Pb : Pa;
    const double* B = swap ? Pa : Pb;
    r->s = swap ? tb : ta;
    r->t = swap ? ta : tb;
    for (int k = 0; k < 3; ++k) {
        // A null point is accepted and stored as zeros, like the coordinates from dim on; with dim
        // 2 the third one is 0.
        r->A[k] = k < dim && A ? A[k] : 0.0;
        r->B[k] = k < dim && B ? B[k] : 0.0;
    }
    r->dist = dist;
    return r;
}

void ag_db_ccxd_eps(ag_ccxd** record) { unlinkAndFree(record); }
void ag_db_ccxdl_eps(ag_ccxd** record) { freeRing(record); }
void ag_db_csxd_eps(ag_csxd** record) { unlinkAndFree(record); }
void ag_db_csxdl_eps(ag_csxd** record) { freeRing(record); }
