// The class records of AG_XFF_HEADER, AG_XSS_HEADER and AG_XSS_3D_HEADER, and the branch records
// of a singular point of a surface-surface intersection.

#include "agSurfaceIntersect.h"

#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agIntersect.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agRing.h"
#include "agStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The header structs begin with their own type word instead of deriving from ag_ob, so these casts
// are the one bridge between the class methods' ag_ob pointers and the concrete fields. The caller
// must already know the object's type.
AG_XFF_HEADER* xffOf(ag_ob* object) { return reinterpret_cast<AG_XFF_HEADER*>(object); }
AG_XSS_HEADER* xssOf(ag_ob* object) { return reinterpret_cast<AG_XSS_HEADER*>(object); }
AG_XSS_3D_HEADER* xss3Of(ag_ob* object) { return reinterpret_cast<AG_XSS_3D_HEADER*>(object); }
ag_ob* sxOb(void* p) { return static_cast<ag_ob*>(p); }

// True when every record of the ring links both ways to its neighbours.
template <class Record>
bool sxRingSound(Record* first, ag_check_report* report, int number)
{
    // With a report, every badly linked record is reported under number; with a null report the
    // walk just gathers the answer.
    bool sound = true;
    ag_ring_for_each(first, [&](Record* r) {
        // The null tests come first, so a neighbour is dereferenced once its link is known to
        // exist.
        const bool bad = !r->prev || !r->next || r->prev->next != r || r->next->prev != r;
        if (bad) {
            sound = false;
            if (report)
                (void)report->fail(number);
        }
    });
    return sound;
}

// Opens the ring at first and hands each record to release in turn; *first becomes null.
template <class Record, class Release>
void sxFreeRing(Record** first, Release release)
{
    // An empty ring is left as it is, which lets the delete paths call this without testing their
    // fields.
    if (!first || !*first)
        return;
    // Cutting the link of the last record into first turns the ring into a chain ending in null.
    // An open list whose first prev is null has such an end already, so both shapes are freed by
    // the same loop.
    Record* r = *first;
    if (r->prev)
        r->prev->next = nullptr;
    while (r) {
        // The successor must be read before the record is released and its memory returned.
        Record* next = r->next;
        // release frees what the record owns; the record itself is freed here, so a callback must
        // not free it.
        release(r);
        ag_dal(r, sizeof(Record));
        r = next;
    }
    *first = nullptr;
}

// Stand in the class record where a header has no comparison or no copy: -2 is neither equal (0)
// nor one of the positive difference numbers, and a null copy means nothing was made.
int sxNoCompare(ag_ob*, ag_ob*) { return -2; }
ag_ob* sxNoCopy(ag_ob*) { return nullptr; }

// Different kernel objects: not the same record and ag_compare not 0.
bool sxDiffer(void* a, void* b) { return a != b && ag_compare(sxOb(a), sxOb(b)) != 0; }

// Sizes are summed in 64 bits and cut off at INT32_MAX, so a huge header answers the largest int
// instead of wrapping to a negative one.
int sxClampSize(std::int64_t bytes) { return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX)); }

// ---- Face-face headers.

const char* const kXffCheck[] = {
    "0: 4 (number of valid AG_XFF_HEADER ag_check() messages)",
    "1: The AG_XFF_HEADER object class record is corrupt.",
    "2: ->fA is bad",
    "3: ->fB is bad",
    "4: ->ftol < 0.0",
};
const char* const kXffCompare[] = {
    "0: 0 (number of valid AG_XFF_HEADER ag_compare() messages)",
};
const ag_message_tables kXffMessages = {kXffCheck, kXffCompare};

// One routine serves both check and check_print. The numbers given to report.fail index kXffCheck,
// and a true answer from it means stop; otherwise the remaining tests still run.
void runXffChecks(ag_ob* object, ag_check_report& report)
{
    AG_XFF_HEADER* h = xffOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_OB_ID, "AG_XFF_HEADER", static_cast<int>(sizeof(AG_XFF_HEADER))) !=
            0 &&
        report.fail(1))
        return;
    if (ag_check(sxOb(h->fA)) != 0 && report.fail(2))
        return;
    if (ag_check(sxOb(h->fB)) != 0 && report.fail(3))
        return;
    // Nothing follows this test, so the stop answer is not needed.
    if (h->ftol < 0.0)
        (void)report.fail(4);
}

ag_ob* xffCreate() { return ag_create_record<AG_XFF_HEADER, AG_XFF_HEADER_ID>(); }

// Each node's tedge is deleted before the node that holds it. The ote0 and ote1 objects are left
// alone, because a node owns only te.
void xffFreeNodes(AG_TEDL** ring)
{
    sxFreeRing(ring, [](AG_TEDL* node) {
        ag_ob* te = sxOb(node->te);
        (void)ag_delete(&te);
        node->te = nullptr;
    });
}

int xffDelete(ag_ob** object)
{
    AG_XFF_HEADER* h = xffOf(*object);
    // The faces are borrowed: their pointers are dropped, not deleted.
    h->fA = h->fB = nullptr;
    xffFreeNodes(&h->nteAdp);
    xffFreeNodes(&h->nteBdp);
    ag_dal(*object, sizeof(AG_XFF_HEADER));
    return 0;
}

// Prints one end of a new tedge. The object itself is printed from level 4 on, three levels
// shallower than the header: at level 5 it is printed at level 2. Without an object there is no
// parameter to show, and a blank line takes its place.
void xffPrintEnd(const char* name, const char* tname, ag_ob* ote, double t, int level)
{
    char line[100];
    std::snprintf(line, sizeof line, "%s: %p\n", name, static_cast<void*>(ote));
    ag_printf("%s", line);
    if (ote) {
        std::snprintf(line, sizeof line, "  (%s = %g)\n", tname, t);
        ag_printf("%s", line);
        if (level >= 4)
            (void)ag_print(ote, level - 3);
    } else {
        ag_printf("\n");
    }
}

// The level sets the depth: below 1 nothing, 1 the fields and ring lengths, 2 also the nodes with
// their te as an address, and from 3 on each te printed in full at level - 2.
int xffPrint(ag_ob* object, int level)
{
    if (level < 1)
        return 0;
    AG_XFF_HEADER* h = xffOf(object);
    ag_printf("AG_FFXHP:  %p\n", static_cast<void*>(h));
    ag_printf("->fA       %p\n", static_cast<void*>(h->fA));
    ag_printf("->fB       %p\n", static_cast<void*>(h->fB));
    ag_printf("->ftol     %g\n", h->ftol);
    ag_printf("->nteAdp   %p\n", static_cast<void*>(h->nteAdp));
    ag_printf("->nteBdp   %p\n", static_cast<void*>(h->nteBdp));
    ag_printf("Number new face A tedges:  %d\n", ag_ring_length(h->nteAdp));
    ag_printf("Number new face B tedges:  %d\n", ag_ring_length(h->nteBdp));
    if (level == 1)
        return 0;
    for (int side = 0; side < 2; ++side) {
        ag_printf(side == 0 ? "\nList of AG_TEDLs in ->nteAdp\n" : "\nList of AG_TEDLs in ->nteBdp\n");
        // The numbering starts again at 0 for each face's ring.
        int j = 0;
        ag_ring_for_each(side == 0 ? h->nteAdp : h->nteBdp, [&](AG_TEDL* n) {
            ag_printf("->nteAdp %3d:     V_id0 = %4d     V_id1 = %4d\n", j++, n->V_id0, n->V_id1);
            ag_printf("                  eonf0 = %4d     eonf1 = %4d\n", n->eonf0, n->eonf1);
            ag_printf("                ff_tan0 = %4d   ff_tan1 = %4d\n", n->ff_tan0, n->ff_tan1);
            ag_printf("                    lhs = %4d       rhs = %4d\n", n->lhs, n->rhs);
            if (level == 2)
                ag_printf("                ->te = %p\n", static_cast<void*>(n->te));
            else
                (void)ag_print(sxOb(n->te), level - 2);
            xffPrintEnd("ote0", "t0", n->ote0, n->t0, level);
            xffPrintEnd("ote1", "t1", n->ote1, n->t1, level);
        });
    }
    return 0;
}

// Counts the header, its nodes and the tedges they own. The two faces and the ote objects belong
// to others and add nothing.
int xffSize(ag_ob* object)
{
    AG_XFF_HEADER* h = xffOf(object);
    std::int64_t bytes = sizeof(AG_XFF_HEADER);
    for (AG_TEDL* ring : {h->nteAdp, h->nteBdp})
        ag_ring_for_each(ring, [&](AG_TEDL* n) { bytes += sizeof(AG_TEDL) + ag_size(sxOb(n->te)); });
    return sxClampSize(bytes);
}

int xffDisplay(ag_ob* object)
{
    AG_XFF_HEADER* h = xffOf(object);
    int result = 0;
    // A failed tedge does not end the walk: the remaining ones are still displayed, and the
    // failure is kept in the result.
    for (AG_TEDL* ring : {h->nteAdp, h->nteBdp})
        ag_ring_for_each(ring, [&](AG_TEDL* n) {
            if (ag_display(sxOb(n->te)) != 0)
                result = -1;
        });
    return result;
}

// ---- Surface-surface headers.

const char* const kXssCheck[] = {
    "0: 11 (number of valid AG_XSS_HEADER ag_check() messages)",
    "1: The AG_XSS_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->eps < 0.0",
    "5: ->ftol < 0",
    "6: ->cseg0 loop is corrupt",
    "7: cseg loop has a bad 3D curve",
    "8: cseg loop has a bad ->pcrvA",
    "9: cseg loop has a bac ->pcrvB",
    "10: pseg loop is corrupt",
    "11: refpt loop is corrupt",
};
const char* const kXssCompare[] = {
    "0: 25 (number of valid AG_XSS_HEADER ag_compare() messages)",
    "1: different ->srfA",
    "2: different ->srfB",
    "3: different ->eps",
    "4: different ->ftol",
    "5: different number of cseg's",
    "6: different number of pseg's",
    "7: different number of refpts's",
    "8: found csegs with different ->V_id0",
    "9: found csegs with different ->V_id1",
    "10: found csegs with different 3D curves",
    "11: found csegs with different ->pcrvA",
    "12: found csegs with different ->pcrvB",
    "13: found csegs with different ->tan0",
    "14: found csegs with different ->tan1",
    "15: found csegs with different ->lhsA",
    "16: found csegs with different ->rhsA",
    "17: found csegs with different ->lhsB",
    "18: found csegs with different ->rhsB",
    "19: found refpts with different ->V_id",
    "20: found refpts with different ->Va",
    "21: found refpts with different ->Vb",
    "22: found refpts with different ->pVa",
    "23: found refpts with different ->pVb",
    "24: found refpts with different ->dist",
    "25: found refpts with different ->ptype",
};
const ag_message_tables kXssMessages = {kXssCheck, kXssCompare};

// Same stop protocol as runXffChecks, with numbers from kXssCheck. The ring walks need extra care,
// because a return inside their callback leaves just that call and not the whole walk.
void runXssChecks(ag_ob* object, ag_check_report& report)
{
    AG_XSS_HEADER* h = xssOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_OB_ID, "AG_XSS_HEADER", static_cast<int>(sizeof(AG_XSS_HEADER))) !=
            0 &&
        report.fail(1))
        return;
    if (ag_check(sxOb(h->srfA)) != 0 && report.fail(2))
        return;
    if (ag_check(sxOb(h->srfB)) != 0 && report.fail(3))
        return;
    if (h->eps < 0.0 && report.fail(4))
        return;
    if (h->ftol < 0.0 && report.fail(5))
        return;
    // Set when report.fail asks to stop; the later callbacks then return at once and the function
    // ends after the walk.
    bool stop = false;
    ag_ring_for_each(h->cseg0, [&](ag_xss_cseg* c) {
        if (stop)
            return;
        const bool ringBad = !c->prev || !c->next || c->prev->next != c || c->next->prev != c;
        if (ringBad) {
            // Check-and-print reports each of the four link tests an element fails.
            if (report.printAll) {
                // A null link adds one and skips its own back-link test, so each side adds at most
                // one. With prev null and next->prev pointing elsewhere the sum is 1 + 0 + 0 + 1 =
                // 2, and message 6 is reported twice.
                const int fails = !c->prev + !c->next + (c->prev && c->prev->next != c) + (c->next && c->next->prev != c);
                for (int k = 0; k < fails; ++k)
                    (void)report.fail(6);
            } else if (report.fail(6)) {
                stop = true;
                return;
            }
        }
        // The && and || chain stops at the first curve whose failure asks for a stop; when fail
        // answers false, the next curve is still checked.
        if ((ag_check(sxOb(c->crv)) != 0 && report.fail(7)) || (ag_check(sxOb(c->pcrvA)) != 0 && report.fail(8)) ||
            (ag_check(sxOb(c->pcrvB)) != 0 && report.fail(9)))
            stop = true;
    });
    if (stop)
        return;
    // When printing everything, sxRingSound reports each bad record itself, and the printAll test
    // keeps the ring from being reported again. Otherwise it gets a null report and one failure is
    // raised here for the whole ring.
    if (!sxRingSound(h->pseg0, report.printAll ? &report : nullptr, 10) && !report.printAll && report.fail(10))
        return;
    if (!sxRingSound(h->refpt0, report.printAll ? &report : nullptr, 11) && !report.printAll)
        (void)report.fail(11);
}

// Answers 0 for equal headers, else the kXssCompare number of the first difference found. The
// rings are compared position by position from their first records, so the same segments in
// another order count as different.
int xssCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_XSS_HEADER* a = xssOf(objectA);
    AG_XSS_HEADER* b = xssOf(objectB);
    if (sxDiffer(a->srfA, b->srfA))
        return 1;
    if (sxDiffer(a->srfB, b->srfB))
        return 2;
    if (!ag_q_V_equal(&a->eps, &b->eps, 1))
        return 3;
    if (!ag_q_V_equal(&a->ftol, &b->ftol, 1))
        return 4;
    // Equal lengths must be established before the walk: cb is stepped along b's ring without a
    // null test.
    if (ag_ring_length(a->cseg0) != ag_ring_length(b->cseg0))
        return 5;
    int result = 0;
    ag_xss_cseg* cb = b->cseg0;
    ag_ring_for_each(a->cseg0, [&](ag_xss_cseg* ca) {
        if (result)
            return;
        // The order of these arrays follows messages 13 to 18, so the index gives the number: a
        // differing lhsA is k = 2 and answers 15.
        const int fa[6] = {ca->tan0, ca->tan1, ca->lhsA, ca->rhsA, ca->lhsB, ca->rhsB};
        const int fb[6] = {cb->tan0, cb->tan1, cb->lhsA, cb->rhsA, cb->lhsB, cb->rhsB};
        if (ca->V_id0 != cb->V_id0)
            result = 8;
        else if (ca->V_id1 != cb->V_id1)
            result = 9;
        else if (sxDiffer(ca->crv, cb->crv))
            result = 10;
        else if (sxDiffer(ca->pcrvA, cb->pcrvA))
            result = 11;
        else if (sxDiffer(ca->pcrvB, cb->pcrvB))
            result = 12;
        // The !result condition keeps an earlier difference from being overwritten and ends the
        // loop at the first mismatch.
        for (int k = 0; k < 6 && !result; ++k)
            if (fa[k] != fb[k])
                result = 13 + k;
        // Moves in step with ca, so both walks stay at the same position.
        cb = cb->next;
    });
    if (result)
        return result;
    // For psegs the count is all that is compared; their points do not affect the answer.
    if (ag_ring_length(a->pseg0) != ag_ring_length(b->pseg0))
        return 6;
    if (ag_ring_length(a->refpt0) != ag_ring_length(b->refpt0))
        return 7;
    // As with the csegs, rb relies on the length test above to keep a partner for each ra.
    ag_xss_refpt* rb = b->refpt0;
    ag_ring_for_each(a->refpt0, [&](ag_xss_refpt* ra) {
        if (result)
            return;
        // The ids are compared first, then both 3-D points, both parameter pairs, the distance and
        // the type, so the lowest message number wins when several fields differ.
        if (ra->V_id != rb->V_id)
            result = 19;
        else if (!ag_q_V_equal(ra->Va, rb->Va, 3))
            result = 20;
        else if (!ag_q_V_equal(ra->Vb, rb->Vb, 3))
            result = 21;
        else if (!ag_q_V_equal(ra->pVa, rb->pVa, 2))
            result = 22;
        else if (!ag_q_V_equal(ra->pVb, rb->pVb, 2))
            result = 23;
        else if (!ag_q_V_equal(&ra->dist, &rb->dist, 1))
            result = 24;
        else if (ra->ptype != rb->ptype)
            result = 25;
        rb = rb->next;
    });
    return result;
}

ag_ob* xssCreate() { return ag_create_record<AG_XSS_HEADER, AG_XSS_HEADER_ID>(); }

// The surfaces are borrowed, so their pointers are dropped. The rings are emptied while the header
// still exists, since ag_db_Hsegs_contents reaches them through its fields; the header's memory
// goes last.
int xssDelete(ag_ob** object)
{
    AG_XSS_HEADER* h = xssOf(*object);
    h->srfA = h->srfB = nullptr;
    (void)ag_db_Hsegs_contents(h);
    ag_dal(*object, sizeof(AG_XSS_HEADER));
    return 0;
}

// Level 1 stops after the fields and counts; deeper levels print the surfaces and curves one level
// shallower than the header. The answer reflects surface A's print, as the other results are
// discarded.
int xssPrint(ag_ob* object, int level)
{
    if (level < 1)
        return 0;
    AG_XSS_HEADER* h = xssOf(object);
    ag_printf("AG_XSS_SEGSHP:    %p\n", static_cast<void*>(h));
    ag_printf("->srfA            %p\n", static_cast<void*>(h->srfA));
    ag_printf("->srfB            %p\n", static_cast<void*>(h->srfB));
    ag_printf("->eps             %g\n", h->eps);
    ag_printf("->ftol            %g\n", h->ftol);
    ag_printf("->pseg0           %p\n", static_cast<void*>(h->pseg0));
    ag_printf("->cseg0           %p\n", static_cast<void*>(h->cseg0));
    ag_printf("->refpt0          %p\n", static_cast<void*>(h->refpt0));
    ag_printf("Number of psegs:  %d\n", ag_ring_length(h->pseg0));
    ag_printf("Number of csegs:  %d\n", ag_ring_length(h->cseg0));
    ag_printf("Number of refpts: %d\n", ag_ring_length(h->refpt0));
    if (level == 1)
        return 0;
    const int result = ag_print(sxOb(h->srfA), level - 1) != 0 ? -1 : 0;
    ag_printf("\nSurface B\n");
    (void)ag_print(sxOb(h->srfB), level - 1);
    int k = 0;
    // This pass lists the 3-D curves alone; the next one repeats each together with its two
    // parameter-space images.
    ag_ring_for_each(h->cseg0, [&](ag_xss_cseg* c) {
        ag_printf("\nCurve segment %d:\n", k++);
        (void)ag_print(sxOb(c->crv), level - 1);
    });
    k = 0;
    ag_ring_for_each(h->cseg0, [&](ag_xss_cseg* c) {
        ag_printf("\nCurve segment %d:\n", k++);
        ag_printf("3D curve:\n");
        (void)ag_print(sxOb(c->crv), level - 1);
        ag_printf("srfA parameter space curve:\n");
        (void)ag_print(sxOb(c->pcrvA), level - 1);
        ag_printf("srfB parameter space curve:\n");
        (void)ag_print(sxOb(c->pcrvB), level - 1);
    });
    k = 0;
    ag_ring_for_each(h->refpt0, [&](ag_xss_refpt* r) {
        ag_printf("\nReferenct Point %d:\n", k++);
        ag_printf("  Va = ( %g  %g  %g )\n", r->Va[0], r->Va[1], r->Va[2]);
        ag_printf("  Vb = ( %g  %g  %g )\n", r->Vb[0], r->Vb[1], r->Vb[2]);
        ag_printf("  |Va - Vb| = %g   ptype = %d\n", r->dist, r->ptype);
    });
    return result;
}

// Indexing a header reaches the 3-D curves of its csegs, in ring order, to match xssCount. The
// curve returned still belongs to the header and must not be deleted by the caller.
ag_ob* xssIndex(ag_ob* object, int n)
{
    ag_xss_cseg* c = ag_ring_step(xssOf(object)->cseg0, n);
    return c ? sxOb(c->crv) : nullptr;
}

int xssCount(ag_ob* object) { return ag_ring_length(xssOf(object)->cseg0); }

// Adds up what the header owns and leaves out the two borrowed surfaces.
int xssSize(ag_ob* object)
{
    AG_XSS_HEADER* h = xssOf(object);
    std::int64_t bytes = sizeof(AG_XSS_HEADER);
    ag_ring_for_each(h->cseg0, [&](ag_xss_cseg* c) {
        bytes += sizeof(ag_xss_cseg) + ag_size(sxOb(c->crv)) + ag_size(sxOb(c->pcrvA)) + ag_size(sxOb(c->pcrvB));
    });
    ag_ring_for_each(h->pseg0, [&](ag_xss_pseg* p) {
        // A pseg with 3 points adds its own size plus three times that of a point. The length is
        // widened to 64 bits before the multiplication.
        bytes += sizeof(ag_xss_pseg) + static_cast<std::int64_t>(ag_ring_length(p->ppt0)) * sizeof(ag_xss_ppt);
    });
    bytes += static_cast<std::int64_t>(ag_ring_length(h->refpt0)) * sizeof(ag_xss_refpt);
    return sxClampSize(bytes);
}

int xssDisplay(ag_ob* object)
{
    AG_XSS_HEADER* h = xssOf(object);
    int result = 0;
    // One scratch point is built and moved from reference point to reference point, so the display
    // allocates once. Without reference points none is built; if building it fails, the answer is
    // -1 before any curve is displayed.
    if (h->refpt0) {
        AG_POINT* point = ag_bld_pt(3, nullptr);
        if (!point)
            return -1;
        ag_ring_for_each(h->refpt0, [&](ag_xss_refpt* r) {
            // The two surfaces' points need not coincide, so the middle is shown: x values of 1
            // and 3 give 2.
            for (int i = 0; i < 3; ++i)
                point->array[i] = 0.5 * (r->Va[i] + r->Vb[i]);
            if (ag_display(sxOb(point)) != 0)
                result = -1;
        });
        // The scratch point belongs to this function and is released once the last position has
        // been displayed.
        ag_ob* pointOb = sxOb(point);
        (void)ag_delete(&pointOb);
    }
    ag_ring_for_each(h->cseg0, [&](ag_xss_cseg* c) {
        if (ag_display(sxOb(c->crv)) != 0)
            result = -1;
    });
    return result;
}

// ---- 3-D result headers.

const char* const kXss3Check[] = {
    "0: 7 (number of valid AG_XSS_3D_HEADER ag_check() messages)",
    "1: The AG_XSS_3D_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->x_crvs is bad",
    "5: ->x_pts is bad",
    "6: ->x_crvs_ov is bad",
    "7: ->ftol < 0.0",
};
const char* const kXss3Compare[] = {
    "0: 6 (number of valid AG_XSS_3D_HEADER ag_compare() messages)",
    "1: different ->srfA values",
    "2: different ->srfB values",
    "3: different ->x_crvs values",
    "4: different ->x_xpts values",
    "5: different ->x_crvs_ov values",
    "6: different ->ftol values",
};
const ag_message_tables kXss3Messages = {kXss3Check, kXss3Compare};

// Same stop protocol as the other check routines, with numbers from kXss3Check. Absent surfaces
// and lists are accepted, so a header without results can pass.
void runXss3Checks(ag_ob* object, ag_check_report& report)
{
    AG_XSS_3D_HEADER* h = xss3Of(object);
    if (ag_check_class_rec(ag_id_object(object), AG_OB_ID, "AG_XSS_3D_HEADER",
                           static_cast<int>(sizeof(AG_XSS_3D_HEADER))) != 0 &&
        report.fail(1))
        return;
    // The order must follow messages 2 to 6, because the number is computed as 2 + k: x_pts stands
    // at k = 3 and fails as 5.
    ag_ob* parts[5] = {sxOb(h->srfA), sxOb(h->srfB), h->x_crvs, h->x_pts, h->x_crvs_ov};
    for (int k = 0; k < 5; ++k)
        if (parts[k] && ag_check(parts[k]) != 0 && report.fail(2 + k))
            return;
    if (h->ftol < 0.0)
        (void)report.fail(7);
}

int xss3Compare(ag_ob* objectA, ag_ob* objectB)
{
    AG_XSS_3D_HEADER* a = xss3Of(objectA);
    AG_XSS_3D_HEADER* b = xss3Of(objectB);
    if (a->srfA && sxDiffer(a->srfA, b->srfA))
        return 1;
    if (a->srfB && sxDiffer(a->srfB, b->srfB))
        return 2;
    if (sxDiffer(a->x_crvs, b->x_crvs))
        return 3;
    if (sxDiffer(a->x_pts, b->x_pts))
        return 4;
    if (sxDiffer(a->x_crvs_ov, b->x_crvs_ov))
        return 5;
    // Plain inequality, with no tolerance applied; a NaN differs even from itself.
    return a->ftol != b->ftol ? 6 : 0;
}

ag_ob* xss3Create() { return ag_create_record<AG_XSS_3D_HEADER, AG_XSS_3D_HEADER_ID>(); }

// The lists are owned and the surfaces are not. A list that fails to delete turns the answer into
// -1, but the other lists and the header are still released.
int xss3Delete(ag_ob** object)
{
    AG_XSS_3D_HEADER* h = xss3Of(*object);
    h->srfA = h->srfB = nullptr;
    int result = 0;
    for (ag_ob** part : {&h->x_crvs, &h->x_pts, &h->x_crvs_ov})
        if (*part && ag_delete(part) != 0)
            result = -1;
    ag_dal(*object, sizeof(AG_XSS_3D_HEADER));
    return result;
}

// The copy shares the source's surfaces, which neither header owns, and gets lists of its own, so
// either header can be deleted without touching the other's lists.
ag_ob* xss3Copy(ag_ob* object)
{
    AG_XSS_3D_HEADER* source = xss3Of(object);
    ag_ob* copyOb = ag_create(AG_XSS_3D_HEADER_ID);
    if (!copyOb)
        return nullptr;
    AG_XSS_3D_HEADER* copy = xss3Of(copyOb);
    copy->srfA = source->srfA;
    copy->srfB = source->srfB;
    copy->ftol = source->ftol;
    // from and to are parallel: entry k of one is copied into entry k of the other, and a list
    // added to one must be added to the other.
    ag_ob* const from[3] = {source->x_crvs, source->x_pts, source->x_crvs_ov};
    ag_ob** const to[3] = {&copy->x_crvs, &copy->x_pts, &copy->x_crvs_ov};
    for (int k = 0; k < 3; ++k) {
        // An absent list stays absent in the copy and is not taken for a failed one.
        if (!from[k])
            continue;
        *to[k] = ag_copy(from[k]);
        // Deleting the half-made copy also frees the lists copied so far. This relies on the new
        // record starting with null lists, since xss3Delete tries to delete whatever is not null.
        if (!*to[k]) {
            (void)ag_delete(&copyOb);
            return nullptr;
        }
    }
    return copyOb;
}

// Level 1 gives the addresses, tolerance and counts. From level 2 on the parts follow at level -
// 2, so a list that should print at level 1 needs level 3 here.
int xss3Print(ag_ob* object, int level)
{
    if (level < 1)
        return 0;
    AG_XSS_3D_HEADER* h = xss3Of(object);
    char line[1024];
    auto say = [&](const char* text) { ag_printf("%s", text); };
    std::snprintf(line, sizeof line, "ssx header ponter:  %p\n", static_cast<void*>(h));
    say(line);
    std::snprintf(line, sizeof line, "->ftol              %g\n", h->ftol);
    say(line);
    std::snprintf(line, sizeof line, "->srfA              %p\n", static_cast<void*>(h->srfA));
    say(line);
    std::snprintf(line, sizeof line, "->srfB              %p\n", static_cast<void*>(h->srfB));
    say(line);
    std::snprintf(line, sizeof line, "->x_crvs            %p  ( %d curves )\n", static_cast<void*>(h->x_crvs),
                  ag_count(h->x_crvs));
    say(line);
    std::snprintf(line, sizeof line, "->x_pts             %p  ( %d points )\n", static_cast<void*>(h->x_pts),
                  ag_count(h->x_pts));
    say(line);
    std::snprintf(line, sizeof line, "->x_crvs_ov         %p  ( %d curves )\n", static_cast<void*>(h->x_crvs_ov),
                  ag_count(h->x_crvs_ov));
    say(line);
    if (level >= 2)
        for (ag_ob* part : {sxOb(h->srfA), sxOb(h->srfB), h->x_crvs, h->x_pts, h->x_crvs_ov})
            (void)ag_print(part, level - 2);
    return 0;
}

// Index and count both work on x_crvs alone; the points and the x_crvs_ov curves are not reached
// this way. A header without that list has count 0 and a null entry for any n.
ag_ob* xss3Index(ag_ob* object, int n)
{
    ag_ob* list = xss3Of(object)->x_crvs;
    return list ? ag_index(list, n) : nullptr;
}

int xss3Count(ag_ob* object)
{
    ag_ob* list = xss3Of(object)->x_crvs;
    return list ? ag_count(list) : 0;
}

int xss3Size(ag_ob* object)
{
    AG_XSS_3D_HEADER* h = xss3Of(object);
    // The cast on the first term makes the whole sum 64 bits wide, since it is added from the
    // left; the clamp would come too late for an int sum.
    return sxClampSize(static_cast<std::int64_t>(sizeof(AG_XSS_3D_HEADER)) + ag_size(h->x_crvs) + ag_size(h->x_pts) +
                       ag_size(h->x_crvs_ov));
}

int xss3Display(ag_ob* object)
{
    AG_XSS_3D_HEADER* h = xss3Of(object);
    int result = 0;
    // All three lists are attempted even after one fails, and any failure makes the answer -1.
    for (ag_ob* part : {h->x_crvs, h->x_pts, h->x_crvs_ov})
        if (ag_display(part) != 0)
            result = -1;
    return result;
}

template <class Fill>
ag_class_record sxHeaderRecord(const char* name, int size, const ag_message_tables* messages, Fill fill)
{
    // fill runs on the record the common builder returns, so a method that fill does not set keeps
    // the builder's entry.
    ag_class_record r = ag__header_class_record(name, size, messages);
    fill(r);
    return r;
}

} // namespace

// The record is a function-local static: it is built on the first call and lives until the program
// ends, which the table needs because it stores the address. The table must have room for the
// index AG_XFF_HEADER_ID.
void ag__register_XFF_HEADER_ID(ag_class_record** table)
{
    static ag_class_record record = sxHeaderRecord(
        "AG_XFF_HEADER", static_cast<int>(sizeof(AG_XFF_HEADER)), &kXffMessages, [](ag_class_record& r) {
            // Both entries are instances over the same runXffChecks, so a test added there takes
            // effect in check and in check_print.
            r.check = &ag_check_method<runXffChecks>;
            r.check_print = &ag_check_print_method<runXffChecks>;
            r.compare = &sxNoCompare;
            r.copy = &sxNoCopy;
            r.create = &xffCreate;
            r.del = &xffDelete;
            r.print = &xffPrint;
            r.size_of = &xffSize;
            r.display = &xffDisplay;
        });
    table[AG_XFF_HEADER_ID] = &record;
}

void ag__register_XSS_HEADER_ID(ag_class_record** table)
{
    static ag_class_record record = sxHeaderRecord(
        "AG_XSS_HEADER", static_cast<int>(sizeof(AG_XSS_HEADER)), &kXssMessages, [](ag_class_record& r) {
            r.check = &ag_check_method<runXssChecks>;
            r.check_print = &ag_check_print_method<runXssChecks>;
            r.compare = &xssCompare;
            // This class compares but does not copy: a copy request answers null.
            r.copy = &sxNoCopy;
            r.create = &xssCreate;
            r.del = &xssDelete;
            r.print = &xssPrint;
            r.index = &xssIndex;
            r.count = &xssCount;
            r.size_of = &xssSize;
            r.display = &xssDisplay;
        });
    table[AG_XSS_HEADER_ID] = &record;
}

void ag__register_XSS_3D_HEADER_ID(ag_class_record** table)
{
    static ag_class_record record = sxHeaderRecord(
        "AG_XSS_3D_HEADER", static_cast<int>(sizeof(AG_XSS_3D_HEADER)), &kXss3Messages, [](ag_class_record& r) {
            r.check = &ag_check_method<runXss3Checks>;
            r.check_print = &ag_check_print_method<runXss3Checks>;
            r.compare = &xss3Compare;
            // Of the three header classes this is the one with a real copy method.
            r.copy = &xss3Copy;
            r.create = &xss3Create;
            r.del = &xss3Delete;
            r.print = &xss3Print;
            r.index = &xss3Index;
            r.count = &xss3Count;
            r.size_of = &xss3Size;
            r.display = &xss3Display;
        });
    table[AG_XSS_3D_HEADER_ID] = &record;
}

// Empties the header without freeing it. Each ring field ends up null, so the header can be filled
// again, and a second call finds nothing to free; xssDelete uses this before releasing the header
// itself.
AG_XSS_HEADER* ag_db_Hsegs_contents(AG_XSS_HEADER* header)
{
    if (!header)
        return nullptr;
    sxFreeRing(&header->pseg0, [](ag_xss_pseg* p) {
        // The points hang on the pseg, so their ring must go before the pseg's own memory. A point
        // owns nothing further, hence the empty callback.
        sxFreeRing(&p->ppt0, [](ag_xss_ppt*) {});
    });
    // A cseg owns all three curves, and they are released while its fields can still be read.
    sxFreeRing(&header->cseg0, [](ag_xss_cseg* c) {
        ag_db_crv(&c->crv);
        ag_db_crv(&c->pcrvA);
        ag_db_crv(&c->pcrvB);
    });
    sxFreeRing(&header->refpt0, [](ag_xss_refpt*) {});
    return header;
}

// The caller names the gap and this fills it. With both null the record starts a new list; with
// the last record as prev and a null next it is appended.
ag_xss_sing_pt* ag_bld_xss_sing_pt(ag_xss_sing_pt* prev, ag_xss_sing_pt* next)
{
    // Tested before allocating, so a refusal changes nothing. Naming a middle record as prev with
    // a null next is refused, since linking there would cut off the rest of the list.
    if ((prev && prev->next != next) || (next && next->prev != prev))
        return nullptr;
    auto* r = static_cast<ag_xss_sing_pt*>(ag_al_mem(sizeof(ag_xss_sing_pt)));
    if (!r)
        return nullptr;
    *r = ag_xss_sing_pt{};
    // Both directions are set on the new record first, then on whichever neighbours exist.
    r->prev = prev;
    r->next = next;
    if (prev)
        prev->next = r;
    if (next)
        next->prev = r;
    return r;
}

// Handles an open list as well as a ring, and the self-link tests keep a neighbour from being
// pointed at the record about to be freed.
int ag_db_xss_sing_pt(ag_xss_sing_pt** record)
{
    if (!record || !*record)
        return 1;
    ag_xss_sing_pt* r = *record;
    // In a ring of two records a and b, freeing a sets b's next and then its prev to b itself,
    // leaving a ring of one.
    if (r->prev && r->prev != r)
        r->prev->next = r->next == r ? nullptr : r->next;
    if (r->next && r->next != r)
        r->next->prev = r->prev == r ? nullptr : r->prev;
    ag_dal(*record, sizeof(ag_xss_sing_pt));
    return 0;
}

// Any record of the list will do as the argument, and pointers held elsewhere to its other records
// dangle afterwards.
int ag_db_xss_sing_pt_lst(ag_xss_sing_pt** record)
{
    if (!record)
        return 1;
    if (!*record)
        return 1;
    ag_xss_sing_pt* first = *record;
    // The walk back ends at a null prev in an open list, or one step before coming round in a
    // ring. In the ring a, b, c entered at b it goes to a and then c, where prev is b.
    while (first->prev && first->prev != *record)
        first = first->prev;
    // A ring: open it before the record reached, so the walk ends.
    if (first->prev)
        first->prev->next = nullptr;
    // In that example b's next is now null, so the walk frees c, a and b, each once. The successor
    // is read before the record is freed.
    for (ag_xss_sing_pt* r = first; r;) {
        ag_xss_sing_pt* next = r->next;
        ag_dal(r, sizeof(ag_xss_sing_pt));
        r = next;
    }
    *record = nullptr;
    return 0;
}
