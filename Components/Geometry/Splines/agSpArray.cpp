// The class record of AG_SP_ARRAY with the grid builders and destroyer.

#include "agSpArray.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Stores, checks, copies, streams and moves a rectangular grid of points held together by links in
// four directions. A registration function fills a class record with handlers, and those handlers
// walk the grid the same way: up the first column by vnext and along each row by unext, with nu
// and nv as limits. Building and reading both go through ag__spt_add, which ties each new point to
// its left and lower neighbours, so points have to be added from the bottom-left corner, row by
// row. The box is a cache that is filled on request and has to be dropped or moved whenever the
// points move.
AG_SP_ARRAY* aryOf(ag_ob* object) { return reinterpret_cast<AG_SP_ARRAY*>(object); }

constexpr int kSpAryPointUse = 5;

// The position in the table is the code: entry n is the text for report.fail(n), and entry 0
// states how many follow. A new check needs its text at the matching index and a new count in
// entry 0.
const char* const kSpAryCheck[] = {
    "0: 23 (number of valid AG_SP_ARRAY ag_check() messages)",
    "1: The AG_SP_ARRAY object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->nu < 0",
    "4: ->nv < 0",
    "5: ->nu > 0 but ->nv == 0",
    "6: ->nv > 0 but ->nu == 0",
    "7: ->nu = ->nv = 0 but ->sp1 or ->spn != NULL",
    "8: ->uprev != NULL on left side",
    "9: ->vprev != NULL on bottom",
    "10: ->vprev == NULL when it shouldn't",
    "11: ->vprev->vnext = itself",
    "12: ->vnext != NULL on top",
    "13: ->vnext == NULL when it shouldn't",
    "14: ->vnext->vprev != itselt",
    "15: ->uprev != NULL on left side",
    "16: ->uprev == NULL when it shouldn't",
    "17: ->uprev->unext != itself",
    "18: ->unext != NULL on right side",
    "19: ->unext == NULL when it shouldn't",
    "20: ->unext->uprev != itself",
    "21: ->nu > actual number of columns",
    "22: ->nv > actual number of rows",
    "23: ->box is bad",
};
// Indexed by the value that spAryCompare returns, so its return codes and these entries have to
// keep the same order.
const char* const kSpAryCompare[] = {
    "0: 5 (number of valid AG_SP_ARRAY ag_compare() messages)",
    "1: different dimensions",
    "2: different ->nu values",
    "3: different ->nv values",
    "4: different points",
    "5: different ->box values",
};
const ag_message_tables kSpAryMessages = {kSpAryCheck, kSpAryCompare};

// Visits the points row by row from sp1, nu per row, stopping early at a null link.
template <class Visit>
void forEachGridPoint(const AG_SP_ARRAY* array, Visit visit)
{
    ag_spt* row = array->sp1;
    for (int r = 0; r < array->nv && row; ++r, row = row->vnext) {
        ag_spt* point = row;
        for (int c = 0; c < array->nu && point; ++c, point = point->unext)
            visit(point, r, c);
    }
}

// Each test reports its code and goes on unless report.fail answers true, so one run can collect
// several messages. The tests go from the record to the sizes, then to the links, because the grid
// walk relies on nu and nv.
void runSpAryChecks(ag_ob* object, ag_check_report& report)
{
    AG_SP_ARRAY* a = aryOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_SP_ARRAY", static_cast<int>(sizeof(AG_SP_ARRAY))) !=
            0 &&
        report.fail(1))
        return;
    if (a->dim < 0 && report.fail(2))
        return;
    if (a->nu < 0 && report.fail(3))
        return;
    if (a->nv < 0 && report.fail(4))
        return;
    if (a->nu > 0 && a->nv == 0 && report.fail(5))
        return;
    if (a->nv > 0 && a->nu == 0 && report.fail(6))
        return;
    // Without a positive size in both directions there is nothing to walk. Such an array must hold
    // no points, so a leftover sp1 or spn is reported before leaving.
    if (a->nu <= 0 || a->nv <= 0) {
        if (a->sp1 || a->spn)
            report.fail(7);
        return;
    }
    ag_spt* row = a->sp1;
    int rows = 0;
    for (int r = 0; r < a->nv && row; ++r, row = row->vnext, ++rows) {
        // The left edge is tested here once per row, which is why the column loop looks at uprev
        // only from the second column on.
        if (row->uprev && report.fail(8))
            return;
        ag_spt* p = row;
        for (int c = 0; c < a->nu && p; ++c) {
            // These flags decide whether a link must be null or must be answered by its neighbour.
            // With nu = 3 and nv = 2, the point at r = 1, c = 2 is top and last: vnext and unext
            // must be null, vprev and uprev must be set.
            const bool bottom = r == 0, top = r == a->nv - 1, last = c == a->nu - 1;
            if (bottom) {
                if (p->vprev && report.fail(9))
                    return;
            } else if (!p->vprev) {
                // The missing link is handled in a branch of its own, because the run may continue
                // after the report and the next branch reads through vprev.
                if (report.fail(10))
                    return;
            } else if (p->vprev->vnext != p && report.fail(11)) {
                return;
            }
            if (top) {
                if (p->vnext && report.fail(12))
                    return;
            } else if (!p->vnext) {
                if (report.fail(13))
                    return;
            } else if (p->vnext->vprev != p && report.fail(14)) {
                return;
            }
            if (c > 0) {
                if (!p->uprev) {
                    if (report.fail(16))
                        return;
                } else if (p->uprev->unext != p && report.fail(17)) {
                    return;
                }
            }
            if (last) {
                if (p->unext && report.fail(18))
                    return;
            } else if (!p->unext) {
                if (report.fail(19))
                    return;
            } else if (p->unext->uprev != p && report.fail(20)) {
                return;
            }
            p = p->unext;
        }
    }
    // rows counts the first-column points actually reached. With nv = 3 and a first column that
    // ends after two points, rows is 2 and the shortfall is reported.
    if (rows < a->nv && report.fail(22))
        return;
    if (ag_box_check(a->box, a->dim) != 0)
        report.fail(23);
}


// Returns 0 for equal arrays, otherwise the index of the first difference found. The sizes are
// compared first so that one pair of loop limits serves both grids.
int spAryCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_SP_ARRAY* a = aryOf(objectA);
    AG_SP_ARRAY* b = aryOf(objectB);
    if (a->dim != b->dim)
        return 1;
    if (a->nu != b->nu)
        return 2;
    if (a->nv != b->nv)
        return 3;
    // The sizes already agree at this point, so an array without points counts as equal.
    if (!a->sp1)
        return 0;
    ag_spt* rowA = a->sp1;
    ag_spt* rowB = b->sp1;
    for (int r = 0; r < a->nv && rowA && rowB; ++r, rowA = rowA->vnext, rowB = rowB->vnext) {
        ag_spt* pa = rowA;
        ag_spt* pb = rowB;
        // Both grids advance in step, so points are matched by row and column. With dim above 0, a
        // point lacking coordinates on either side counts as a difference.
        for (int c = 0; c < a->nu && pa && pb; ++c, pa = pa->unext, pb = pb->unext)
            if (a->dim > 0 && (!pa->P || !pb->P || !ag_q_V_equal(pa->P, pb->P, a->dim)))
                return 4;
    }
    return 0;
}

// The record starts with null pointers and zero sizes, so it can be deleted before a grid or box
// has been attached.
ag_ob* spAryCreate()
{
    auto* a = static_cast<AG_SP_ARRAY*>(ag_al_mem(sizeof(AG_SP_ARRAY)));
    if (!a)
        return nullptr;
    *a = AG_SP_ARRAY{};
    a->type = AG_SP_ARRAY_ID;
    return reinterpret_cast<ag_ob*>(a);
}

// The points and the box go first because freeing them needs dim from the record, which is
// released last.
int spAryDelete(ag_ob** object)
{
    AG_SP_ARRAY* a = aryOf(*object);
    ag_db_spt_blk(&a->sp1, a->dim);
    ag_db_mmbox(&a->box, a->dim);
    ag_dal(*object, sizeof(AG_SP_ARRAY));
    return 0;
}

// Builds a fresh grid of the same size and copies the coordinates, so the two arrays share no
// points. The box is not carried over; spAryBox makes one for the copy when asked. An array with
// nu or nv below 1 gives null, as ag_bld_sp_ary builds no empty grid.
ag_ob* spAryCopy(ag_ob* object)
{
    AG_SP_ARRAY* source = aryOf(object);
    AG_SP_ARRAY* copy = ag_bld_sp_ary(source->nu, source->nv, source->dim);
    if (!copy)
        return nullptr;
    if (source->dim > 0) {
        ag_spt* rowFrom = source->sp1;
        ag_spt* rowTo = copy->sp1;
        for (int r = 0; r < source->nv && rowFrom && rowTo; ++r, rowFrom = rowFrom->vnext, rowTo = rowTo->vnext) {
            ag_spt* from = rowFrom;
            ag_spt* to = rowTo;
            for (int c = 0; c < source->nu && from && to; ++c, from = from->unext, to = to->unext)
                if (from->P)
                    std::memcpy(to->P, from->P, sizeof(double) * source->dim);
        }
    }
    return reinterpret_cast<ag_ob*>(copy);
}

// Level 0 prints nothing, level 1 the header and box, and other levels add the coordinates.
int spAryPrint(ag_ob* object, int level)
{
    AG_SP_ARRAY* a = aryOf(object);
    if (level == 0)
        return 0;
    ag_printf("spary pointer: %p\n", static_cast<void*>(a));
    ag_printf("->dim          %d\n", a->dim);
    ag_printf("->nu           %d\n", a->nu);
    ag_printf("->nv           %d\n", a->nv);
    if (a->box)
        ag_box_print(a->box, a->dim);
    if (level == 1)
        return 0;
    ag_spt* row = a->sp1;
    // Climbs nv - 1 links to the top row, since the output runs from the top down. A broken first
    // column ends the print with -1.
    for (int r = 1; r < a->nv; ++r) {
        if (!row || !row->vnext)
            return -1;
        row = row->vnext;
    }
    for (int r = a->nv - 1; r >= 0 && row; --r, row = row->vprev) {
        // A row of points takes dim lines, one per coordinate: with dim = 3 and nu = 4, three
        // lines of four numbers. The bottom row comes last, which puts sp1 at the left just above
        // its label.
        for (int k = 0; k < a->dim; ++k) {
            ag_spt* p = row;
            for (int c = 0; c < a->nu && p; ++c, p = p->unext)
                ag_printf("%10g ", p->P ? p->P[k] : 0.0);
            ag_printf("\n");
        }
        if (r > 0)
            ag_printf("\n");
    }
    ag_printf("     (->sp1)\n");
    return 0;
}

// The grid is built point by point as the coordinates arrive, so a damaged size fails on the
// short stream instead of allocating the grid first.
int spAryRead(void* stream, ag_ob* object)
{
    AG_SP_ARRAY* a = aryOf(object);
    std::int32_t head[3];
    // The header order dim, nu, nv has to match spAryWrite.
    if (ag_fread_ints(head, 3, stream) != 3)
        return -1;
    const std::int32_t dim = head[0], nu = head[1], nv = head[2];
    // The upper limit on dim also protects the fixed buffer values below, which holds
    // AG_BOX_MAX_STREAM_DIM numbers.
    if (dim < 1 || dim > AG_BOX_MAX_STREAM_DIM || nu < 1 || nv < 1)
        return -1;
    a->dim = dim;
    a->nu = nu;
    a->nv = nv;
    ag_spt* rowBelow = nullptr;
    for (std::int32_t r = 0; r < nv; ++r) {
        ag_spt* left = nullptr;
        ag_spt* below = rowBelow;
        ag_spt* rowStart = nullptr;
        for (std::int32_t c = 0; c < nu; ++c) {
            double values[AG_BOX_MAX_STREAM_DIM];
            if (ag_fread_doubles(values, dim, stream) != dim)
                return -1;
            // The point is created only after its coordinates have arrived, so a short stream
            // leaves no point without data.
            ag_spt* p = ag__spt_add(left, below, dim);
            if (!p)
                return -1;
            std::memcpy(p->P, values, sizeof(double) * dim);
            // Set at the very first point, so that after a failure further on the object still
            // owns the partial grid and deleting it frees those points.
            if (!a->sp1)
                a->sp1 = p;
            if (!rowStart)
                rowStart = p;
            // Moved along with each point, so after the last one it is the top-right corner.
            a->spn = p;
            left = p;
            // Keeps below directly under the next column. In the bottom row it stays null, so
            // those points get no vprev.
            below = below ? below->unext : nullptr;
        }
        rowBelow = rowStart;
    }
    // The box follows the points in the stream, and its result becomes the result of the whole
    // read.
    return ag_box_read_dim(stream, dim, &a->box);
}

// Writes header, points row by row from sp1, then box, the order spAryRead expects. A null link or
// missing coordinates gives -1, with whatever was already written left in the stream.
int spAryWrite(ag_ob* object, void* stream)
{
    AG_SP_ARRAY* a = aryOf(object);
    if (a->dim < 1 || a->nu < 1 || a->nv < 1)
        return -1;
    const std::int32_t head[3] = {a->dim, a->nu, a->nv};
    if (ag_fwrite_ints(head, 3, stream) != 3)
        return -1;
    ag_spt* row = a->sp1;
    for (int r = 0; r < a->nv; ++r, row = row->vnext) {
        if (!row)
            return -1;
        ag_spt* p = row;
        for (int c = 0; c < a->nu; ++c, p = p->unext)
            if (!p || !p->P || ag_fwrite_doubles(p->P, a->dim, stream) != a->dim)
                return -1;
    }
    return ag_box_write(a->box, a->dim, stream);
}

// The array takes no part in chains or ownership lists, so next, prev and owner share this null
// answer.
ag_ob* spAryNone(ag_ob*) { return nullptr; }
ag_ob* spAryNoIndex(ag_ob*, int) { return nullptr; }
int spAryNoCount(ag_ob*) { return 0; }

int spArySize(ag_ob* object)
{
    AG_SP_ARRAY* a = aryOf(object);
    std::int64_t bytes = sizeof(AG_SP_ARRAY);
    // Widened before multiplying, so large nu and nv do not overflow an int. For nu = 3, nv = 2,
    // dim = 3 this is 6 points, each counted as one ag_spt plus 24 bytes of coordinates.
    const std::int64_t points = static_cast<std::int64_t>(a->nu) * a->nv;
    if (points != 0)
        bytes += points * (static_cast<std::int64_t>(sizeof(ag_spt)) + 8 * static_cast<std::int64_t>(a->dim));
    bytes += ag_box_size(a->box, a->dim);
    // The method returns an int, so a larger total is reported as INT32_MAX instead of wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
}

// Hands every grid point to a point method through the shared point record.
template <class Operation>
int spAryEach(AG_SP_ARRAY* a, Operation operation)
{
    int result = 0;
    forEachGridPoint(a, [&](ag_spt* p, int, int) {
        if (operation(reinterpret_cast<ag_ob*>(ag__shared_point(kSpAryPointUse, a->dim, p->P))) != 0)
            result = -1;
    });
    return result;
}

int spAryDisplay(ag_ob* object)
{
    return spAryEach(aryOf(object), [](ag_ob* p) { return ag_display(p); });
}

// Returns the array's own box, not a copy, and computes it only when it is missing or invalid.
// Null means dim below 1 or a failed allocation.
ag_mmbox* spAryBox(ag_ob* object)
{
    AG_SP_ARRAY* a = aryOf(object);
    if (a->dim < 1)
        return nullptr;
    if (!a->box && !(a->box = ag_bld_mmbox(a->dim)))
        return nullptr;
    // Without a first point to start from, the box is handed back in its present state.
    if (ag_q_box_valid(a->box) || !a->sp1 || !a->sp1->P)
        return a->box;
    // Both corners start at the first point, which discards the old extents. From (0, 0), joining
    // (2, 1) and (1, 3) gives min (0, 0) and max (2, 3).
    std::memcpy(a->box->min, a->sp1->P, sizeof(double) * a->dim);
    std::memcpy(a->box->max, a->sp1->P, sizeof(double) * a->dim);
    forEachGridPoint(a, [&](ag_spt* p, int, int) {
        if (p->P)
            ag_box_V_join(a->box, p->P, a->box, a->dim);
    });
    return a->box;
}

int spAryBoxdel(ag_ob* object) { return ag_box_invalidate(aryOf(object)->box); }
int spAryBoxGet(ag_ob* object, double* min, double* max)
{
    // Goes through spAryBox, so an outdated box is recomputed before its corners are read.
    // spAryBoxSet, in contrast, works on the stored box as it is.
    return ag_box_get_corners(spAryBox(object), aryOf(object)->dim, min, max);
}
int spAryBoxSet(ag_ob* object, double* min, double* max)
{
    AG_SP_ARRAY* a = aryOf(object);
    return ag_box_set_corners(a->box, a->dim, min, max);
}
int spAryDim(ag_ob* object) { return aryOf(object)->dim; }

int spAryMirror(ag_ob* object, double* point, double* normal)
{
    const int result = spAryEach(aryOf(object), [&](ag_ob* p) { return ag_mirror(p, point, normal); });
    // The box describes the old positions, so it is dropped even when a point failed; the next
    // request computes it again.
    ag_boxdel(object);
    return result;
}
int spAryTransform(ag_ob* object, double** matrix)
{
    const int result = spAryEach(aryOf(object), [&](ag_ob* p) { return ag_transform(p, matrix); });
    ag_boxdel(object);
    return result;
}
int spAryScale(ag_ob* object, double* centre, double factor)
{
    AG_SP_ARRAY* a = aryOf(object);
    int result = spAryEach(a, [&](ag_ob* p) { return ag_scale(p, centre, factor); });
    // The existing box is scaled along with the points, which saves a new walk over the grid. An
    // array without a box stays without one.
    if (a->box && ag_tr_box_scl(a->box, centre, factor, a->dim) != 0)
        result = -1;
    return result;
}
int spAryTranslate(ag_ob* object, double* vector)
{
    AG_SP_ARRAY* a = aryOf(object);
    int result = spAryEach(a, [&](ag_ob* p) { return ag_translate(p, vector); });
    // A shift moves the corners by the same vector as the points, so the box is carried along
    // rather than recomputed.
    if (a->box && ag_tr_box_trn(a->box, vector, a->dim) != 0)
        result = -1;
    return result;
}

} // namespace

void ag__register_SP_ARRAY_ID(ag_class_record** table)
{
    // Filled on the first call and kept for the rest of the program, because the table stores only
    // its address.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_SP_ARRAY";
        r.size = static_cast<int>(sizeof(AG_SP_ARRAY));
        r.messages = &kSpAryMessages;
        r.check = &ag_check_method<runSpAryChecks>;
        r.check_print = &ag_check_print_method<runSpAryChecks>;
        r.compare = &spAryCompare;
        r.copy = &spAryCopy;
        r.create = &spAryCreate;
        r.del = &spAryDelete;
        r.print = &spAryPrint;
        r.read = &spAryRead;
        r.write = &spAryWrite;
        r.next = &spAryNone;
        r.prev = &spAryNone;
        r.owner = &spAryNone;
        r.index = &spAryNoIndex;
        r.count = &spAryNoCount;
        r.size_of = &spArySize;
        r.display = &spAryDisplay;
        r.box = &spAryBox;
        r.boxdel = &spAryBoxdel;
        r.box_get = &spAryBoxGet;
        r.box_set = &spAryBoxSet;
        r.dim = &spAryDim;
        r.mirror = &spAryMirror;
        r.scale = &spAryScale;
        r.transform = &spAryTransform;
        r.translate = &spAryTranslate;
        return r;
    }();
    // The type id is the index in the table, so the table must reach at least to AG_SP_ARRAY_ID.
    table[AG_SP_ARRAY_ID] = &record;
}

// Links are set in both directions, replacing any unext of left and vnext of below. The caller has
// to pass neighbours that belong together, as no diagonal consistency is tested. With dim of 0 or
// less, P stays null.
ag_spt* ag__spt_add(ag_spt* left, ag_spt* below, int dim)
{
    auto* p = static_cast<ag_spt*>(ag_al_mem(sizeof(ag_spt)));
    if (!p)
        return nullptr;
    *p = ag_spt{};
    if (dim > 0) {
        if (!(p->P = ag_al_dbl(dim))) {
            // The neighbours have not been touched yet, so a failed allocation leaves the existing
            // grid as it was.
            ag_dal(p, sizeof(ag_spt));
            return nullptr;
        }
        std::fill(p->P, p->P + dim, 0.0);
    }
    if (left) {
        p->uprev = left;
        left->unext = p;
    }
    if (below) {
        p->vprev = below;
        below->vnext = p;
    }
    return p;
}

ag_spt* ag_bld_spt_n(int nu, int nv, int dim)
{
    if (nu < 1 || nv < 1)
        return nullptr;
    ag_spt* first = nullptr;
    ag_spt* rowBelow = nullptr;
    for (int r = 0; r < nv; ++r) {
        ag_spt* left = nullptr;
        ag_spt* below = rowBelow;
        ag_spt* rowStart = nullptr;
        for (int c = 0; c < nu; ++c) {
            ag_spt* p = ag__spt_add(left, below, dim);
            if (!p) {
                // The points built so far are all reachable from first, even with the top row
                // unfinished. If the very first point failed, first is still null and the call
                // does nothing.
                ag_db_spt_blk(&first, dim);
                return nullptr;
            }
            if (!first)
                first = p;
            if (!rowStart)
                rowStart = p;
            left = p;
            below = below ? below->unext : nullptr;
        }
        rowBelow = rowStart;
    }
    return first;
}

// Accepts any point of the grid, not just the corner. dim has to be the value the points were
// built with, since it is passed on when their coordinates are freed.
void ag_db_spt_blk(ag_spt** point, int dim)
{
    if (!point || !*point)
        return;
    // From the bottom-left corner, row by row: every point of a row that is only partly built
    // hangs on the row's first point.
    ag_spt* corner = *point;
    // Goes left while possible, otherwise down. From column 2 of row 1 that is two steps left and
    // one down.
    while (corner->uprev || corner->vprev)
        corner = corner->uprev ? corner->uprev : corner->vprev;
    ag_spt* row = corner;
    while (row) {
        // The links to the next row and the next point are read before the point holding them is
        // freed.
        ag_spt* nextRow = row->vnext;
        ag_spt* p = row;
        while (p) {
            ag_spt* next = p->unext;
            if (p->P)
                ag_dal_dbl(&p->P, dim);
            ag_dal(p, sizeof(ag_spt));
            p = next;
        }
        row = nextRow;
    }
    *point = nullptr;
}

AG_SP_ARRAY* ag_bld_sp_ary(int nu, int nv, int dim)
{
    ag_ob* object = ag_create(AG_SP_ARRAY_ID);
    if (!object)
        return nullptr;
    AG_SP_ARRAY* a = aryOf(object);
    a->nu = nu;
    a->nv = nv;
    a->dim = dim;
    a->sp1 = ag_bld_spt_n(nu, nv, dim);
    if (!a->sp1) {
        // sp1 is null here, so the delete handler skips the grid and releases just the record.
        ag_delete(&object);
        return nullptr;
    }
    // Finds the top-right point by walking up the first column, then along the top row: for nu = 4
    // and nv = 3, two steps up and three to the right. The links are not tested, as ag_bld_spt_n
    // returns only complete grids.
    ag_spt* p = a->sp1;
    for (int r = 1; r < nv; ++r)
        p = p->vnext;
    for (int c = 1; c < nu; ++c)
        p = p->unext;
    a->spn = p;
    return a;
}
