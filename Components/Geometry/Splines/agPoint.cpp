// The class records of AG_POINT, AG_CP_LIST and AG_CPL_LIST with the point-list functions.

#include "agPoint.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agVector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Implements three geometry classes: a point, a doubly linked list of control points, and a list
// of such lists. Their methods reach callers through class records that the register functions put
// into a table, so generic calls such as ag_copy or ag_delete arrive here. Work flows downward: a
// list of lists calls the generic functions on its members, and a control-point list wraps its
// points one by one in a shared AG_POINT record and calls the generic point methods on that. Boxes
// are built on demand and kept; a geometric change either moves a list's box along or invalidates
// it. The builders and destroyers at the end manage the memory and links that these methods rely
// on.
int (*ag_point_display_hook)(double* xyzw) = nullptr;

namespace {

// These casts check nothing: the caller must already know the class of the object, which holds for
// methods reached through that class's own record.
AG_POINT* ptOf(ag_ob* object) { return reinterpret_cast<AG_POINT*>(object); }
AG_CP_LIST* cplOf(ag_ob* object) { return reinterpret_cast<AG_CP_LIST*>(object); }
AG_CPL_LIST* cpllOf(ag_ob* object) { return reinterpret_cast<AG_CPL_LIST*>(object); }
ag_ob* asObject(void* record) { return static_cast<ag_ob*>(record); }

// A coordinate count a stream may give: the kernel serves up to 16.
bool streamDimOk(std::int32_t dim) { return dim >= 0 && dim <= AG_BOX_MAX_STREAM_DIM; }



// Stands in the class records for links a class does not have, so that asking for them gives null
// instead of calling an empty slot.
ag_ob* pointNone(ag_ob*) { return nullptr; }
ag_ob* pointNoIndex(ag_ob*, int) { return nullptr; }

// ---- Messages.

const char* const kPointCheck[] = {
    "0: 5 (number of valid AG_POINT ag_check() messages)",
    "1: The AG_POINT object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->dim > 0 but ->array is NULL",
    "4: ->dim equals 0, but ->array is not NULL",
    "5: ->box is incorrectly set",
};
// The index of a text is the code that pointCompare returns; entry 0 holds the count, which is why
// code 0 can mean equal. The other tables follow the same scheme for their check and compare
// methods.
const char* const kPointCompare[] = {
    "0: 5 (number of valid AG_POINT ag_compare() messages)",
    "1: Different dimensions.",
    "2: First point has a NULL ->array pointer.",
    "3: Second point has a NULL ->array pointer.",
    "4: Points have different values.",
    "5: Bounding boxes have different values",
};
const ag_message_tables kPointMessages = {kPointCheck, kPointCompare};

const char* const kCplCheck[] = {
    "0: 11 (number of valid AG_CP_LIST ag_check() messages)",
    "1: The AG_CP_LIST object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->n < 0",
    "4: ->n != number of cpoints in list",
    "5: ->cp1->prev is not NULL",
    "6: ->cpn->next is not NULL",
    "7: ->n is zero and ->cp1 is not NULL",
    "8: ->n is zero and ->cpn is not NULL",
    "9: ->box is incorrectly set",
    "10: ->n > 0 and ->cp1 is NULL",
    "11: ->n > 0 and ->cpn is NULL",
};
const char* const kCplCompare[] = {
    "0: 5 (number of valid AG_CP_LIST ag_compare() messages)",
    "1: Different dimensions.",
    "2: Different number of points",
    "3: Points have different values",
    "4: NULL cpoint found",
    "5: Different bounding boxes",
};
const ag_message_tables kCplMessages = {kCplCheck, kCplCompare};

const char* const kCpllCheck[] = {
    "0: 9 (number of valid AG_CPL_LIST ag_check() messages)",
    "1: The AG_CPL_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->cpl1 != NULL",
    "4: ->n == 0 but ->cpln != NULL",
    "5: fewer than ->n AG_CP_LISTs in list",
    "6: there is a bad AG_CPOINT in the list",
    "7: ->cpl1->prev != NULL",
    "8: ->cpln->next != NULL",
    "9: the n-th AG_CP_LIST != ->cpln",
};
const char* const kCpllCompare[] = {
    "0: 4 (number of valid AG_CPL_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CP_LISTS the AG_CPL_LISTs",
    "3: The first list has fewer than ->n AG_CP_LISTs",
    "4: The second list has fewer than ->n AG_CP_LISTs",
};
const ag_message_tables kCpllMessages = {kCpllCheck, kCpllCompare};

// ---- Points.

// A box record whose corners are the point's own array (only the record is owned).
ag_mmbox* selfBox(double* array)
{
    // Both corners alias the coordinates, so moving the point moves its box with no further work.
    // The box must therefore be freed as a bare record: freeing its corners as well would free the
    // point's array twice.
    auto* box = static_cast<ag_mmbox*>(ag_al_mem(sizeof(ag_mmbox)));
    if (box)
        box->min = box->max = array;
    return box;
}

// A test that fails calls report.fail with its message number, and a true answer from fail ends
// the run at once. With a false answer the later tests still run, so one pass can report several
// faults.
void runPointChecks(ag_ob* object, ag_check_report& report)
{
    AG_POINT* p = ptOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_POINT", static_cast<int>(sizeof(AG_POINT))) != 0 &&
        report.fail(1))
        return;
    if (p->dim < 0 && report.fail(2))
        return;
    if (p->dim > 0 && !p->array && report.fail(3))
        return;
    if (p->dim == 0 && p->array && report.fail(4))
        return;
    if (ag_box_check(p->box, p->dim) != 0)
        report.fail(5);
}

// Compares dimensions before arrays, because the value comparison reads a->dim doubles from both.
// Points without coordinates are equal as soon as their dimensions agree.
int pointCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_POINT* a = ptOf(objectA);
    AG_POINT* b = ptOf(objectB);
    if (a->dim != b->dim)
        return 1;
    if (a->dim <= 0)
        return 0;
    if (!a->array)
        return 2;
    if (!b->array)
        return 3;
    return ag_q_V_equal(a->array, b->array, a->dim) ? 0 : 4;
}

// Also cleans up half-built points from pointCopy, hence the tests for a missing box or array.
// Only the box record is freed here, since its corners are p->array, which goes next.
int pointDelete(ag_ob** object)
{
    AG_POINT* p = ptOf(*object);
    if (p->box)
        ag_dal(p->box, sizeof(ag_mmbox));
    if (p->array)
        ag_dal_dbl(&p->array, p->dim);
    ag_dal(*object, sizeof(AG_POINT));
    return 0;
}

ag_ob* pointCopy(ag_ob* object)
{
    AG_POINT* source = ptOf(object);
    // A negative dimension, or a positive one without an array, cannot be copied; a point of
    // dimension 0 gives an empty copy.
    if (source->dim < 0 || (source->dim > 0 && !source->array))
        return nullptr;
    ag_ob* copyOb = ag_create_record<AG_POINT, AG_POINT_ID>();
    if (!copyOb)
        return nullptr;
    AG_POINT* copy = ptOf(copyOb);
    // The dimension is set before the allocations because pointDelete needs it to release the
    // array if the box cannot be made.
    copy->dim = source->dim;
    if (source->dim > 0) {
        if (!(copy->array = ag_al_dbl(source->dim))) {
            pointDelete(&copyOb);
            return nullptr;
        }
        std::memcpy(copy->array, source->array, sizeof(double) * source->dim);
        // The copy's box is its own array, as every point's.
        if (source->box && !(copy->box = selfBox(copy->array))) {
            pointDelete(&copyOb);
            return nullptr;
        }
    }
    return copyOb;
}

// Level 0 prints nothing, level 1 only the record's fields, and higher levels add the box and the
// coordinates.
int pointPrint(ag_ob* object, int level)
{
    AG_POINT* p = ptOf(object);
    if (level == 0)
        return 0;
    ag_printf("point pointer: %p\n", static_cast<void*>(p));
    ag_printf("->dim          %d\n", p->dim);
    ag_printf("->array        %p\n", static_cast<void*>(p->array));
    ag_printf("->box          %p\n", static_cast<void*>(p->box));
    if (level == 1)
        return 0;
    if (p->box && ag_box_print(p->box, p->dim) != 0)
        return -1;
    if (p->dim > 0 && p->array) {
        ag_printf("(");
        for (int i = 0; i < p->dim; ++i)
            ag_printf(" %g", p->array[i]);
        ag_printf(" )\n");
    }
    return 0;
}

ag_mmbox* pointBox(ag_ob* object);

// Reads what pointWrite writes: the dimension, the coordinates, then a flag saying whether the
// point had a box. A dimension of 0 ends the record right there, with neither coordinates nor
// flag.
int pointRead(void* stream, ag_ob* object)
{
    AG_POINT* p = ptOf(object);
    std::int32_t dim = 0;
    if (ag_fread_ints(&dim, 1, stream) != 1 || !streamDimOk(dim))
        return -1;
    if (dim == 0)
        return 0;
    // The coordinates are read into a small buffer before anything is allocated for them.
    double values[AG_BOX_MAX_STREAM_DIM];
    std::int32_t flag = 0;
    if (ag_fread_doubles(values, dim, stream) != dim || ag_fread_ints(&flag, 1, stream) != 1 || (flag != 0 && flag != 1))
        return -1;
    // The object is still an empty point up to here, so a short or damaged stream leaves no
    // dimension without an array behind it.
    if (!(p->array = ag_al_dbl(dim)))
        return -1;
    p->dim = dim;
    std::memcpy(p->array, values, sizeof(double) * dim);
    // The box corners are not in the stream, as they equal the coordinates; the flag only asks for
    // the box record to be built again.
    if (flag == 1 && !pointBox(object))
        return -1;
    return 0;
}

// The order and the early end for dimension 0 must stay in step with pointRead. The box is reduced
// to a 0 or 1 flag because its corners are the coordinates just written.
int pointWrite(ag_ob* object, void* stream)
{
    AG_POINT* p = ptOf(object);
    const std::int32_t dim = p->dim;
    if (dim < 0 || (dim > 0 && !p->array) || ag_fwrite_ints(&dim, 1, stream) != 1)
        return -1;
    if (dim == 0)
        return 0;
    const std::int32_t flag = p->box ? 1 : 0;
    if (ag_fwrite_doubles(p->array, dim, stream) != dim || ag_fwrite_ints(&flag, 1, stream) != 1)
        return -1;
    return 0;
}

int pointCount(ag_ob* object) { return ptOf(object)->dim; }

// Sums in 64 bits and caps the answer at INT32_MAX, so a very large dimension cannot wrap to a
// negative size.
int pointSize(ag_ob* object)
{
    AG_POINT* p = ptOf(object);
    std::int64_t bytes = sizeof(AG_POINT);
    if (p->dim > 0 && p->array)
        bytes += 8 * static_cast<std::int64_t>(p->dim);
    if (p->box)
        bytes += sizeof(ag_mmbox);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int pointDisplay(ag_ob* object)
{
    AG_POINT* p = ptOf(object);
    if (!ag_point_display_hook || p->dim < 1 || !p->array)
        return -1;
    // Missing coordinates stay 0 and the last entry stays 1, whatever the dimension: a point (5,
    // 7) is handed over as (5, 7, 0, 1), and coordinates beyond the third are dropped.
    double xyzw[4] = {0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < std::min(p->dim, 3); ++i)
        xyzw[i] = p->array[i];
    return ag_point_display_hook(xyzw);
}

// Builds the box record on first demand and keeps it on the point. The answer is null when there
// are no coordinates or the allocation fails.
ag_mmbox* pointBox(ag_ob* object)
{
    AG_POINT* p = ptOf(object);
    if (p->box)
        return p->box;
    if (p->dim > 0 && p->array)
        p->box = selfBox(p->array);
    return p->box;
}

// There is nothing to invalidate: the box reads the live coordinates and so cannot become stale.
int pointBoxdel(ag_ob*) { return 0; }
// Copies the coordinates straight out without needing a box record. Either output may be null, and
// each one given needs room for dim doubles.
int pointBoxGet(ag_ob* object, double* min, double* max)
{
    AG_POINT* p = ptOf(object);
    if (p->dim < 1 || !p->array)
        return -1;
    if (min)
        std::memcpy(min, p->array, sizeof(double) * p->dim);
    if (max)
        std::memcpy(max, p->array, sizeof(double) * p->dim);
    return 0;
}
// Refused, because the corners are the coordinates themselves and setting them would move the
// point.
int pointBoxSet(ag_ob*, double*, double*) { return -1; }
int pointDim(ag_ob* object) { return ptOf(object)->dim; }

bool pointUsable(const AG_POINT* p) { return p->dim >= 1 && p->array; }

int pointMirror(ag_ob* object, double* point, double* normal)
{
    AG_POINT* p = ptOf(object);
    if (!pointUsable(p))
        return -1;
    // The signed distance from the point to the plane along the normal, which must have length 1
    // for a true reflection. With plane point (1, 0), normal (1, 0) and point (3, 0), along is -2
    // and the new x is 3 - 4 = -1.
    double along = 0.0;
    for (int i = 0; i < p->dim; ++i)
        along += (point[i] - p->array[i]) * normal[i];
    for (int i = 0; i < p->dim; ++i)
        p->array[i] += 2.0 * along * normal[i];
    return 0;
}
int pointScale(ag_ob* object, double* centre, double factor)
{
    AG_POINT* p = ptOf(object);
    if (!pointUsable(p))
        return -1;
    // Scales about the centre, which itself stays fixed: with factor 2 and centre 1, a coordinate
    // 3 becomes 2 * (3 - 1) + 1 = 5.
    for (int i = 0; i < p->dim; ++i)
        p->array[i] = factor * (p->array[i] - centre[i]) + centre[i];
    return 0;
}
int pointTranslate(ag_ob* object, double* vector)
{
    AG_POINT* p = ptOf(object);
    if (!pointUsable(p))
        return -1;
    for (int i = 0; i < p->dim; ++i)
        p->array[i] += vector[i];
    return 0;
}
// The projective image; a point whose divisor is 0 is left as it was.
int pointTransform(ag_ob* object, double** matrix)
{
    AG_POINT* p = ptOf(object);
    if (!pointUsable(p))
        return -1;
    double local[10];
    // The image goes to a separate buffer so that p->array is intact if ag_H_apply reports
    // failure. Up to 10 coordinates fit on the stack; only larger points pay for an allocation.
    double* image = p->dim <= 10 ? local : ag_al_dbl(p->dim);
    if (!image)
        return -1;
    const int answer = ag_H_apply(matrix, p->array, image, p->dim, p->dim);
    if (answer == 0)
        std::memcpy(p->array, image, sizeof(double) * p->dim);
    if (image != local)
        ag_dal_dbl(&image, p->dim);
    return answer == 0 ? 0 : -1;
}

// ---- Control-point lists.

// The process-wide point records through which a list hands its points to the point methods.
enum PointUse { kDisplayUse,
                kMirrorUse,
                kScaleUse,
                kTransformUse,
                kTranslateUse,
                kSpAryUse,
                kPointUses };
// Wraps a bare coordinate array as a point without copying, so a point method that changes the
// coordinates changes the list's own data. The next call with the same use overwrites the record,
// so the pointer must not be kept; separate uses have separate records and do not disturb each
// other.
AG_POINT& sharedPoint(PointUse use, int dim, double* array)
{
    static AG_POINT points[kPointUses];
    AG_POINT& p = points[use];
    p.type = AG_POINT_ID;
    p.dim = dim;
    p.array = array;
    // Clears the box from the previous wrapping, whose corners would point at another point's
    // array.
    p.box = nullptr;
    return p;
}

// Checks the ends and the count first, then the chain, then the box. A negative count or a missing
// end stops the run whatever fail answers, because the later steps would follow those pointers.
void runCplChecks(ag_ob* object, ag_check_report& report)
{
    AG_CP_LIST* list = cplOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_CP_LIST", static_cast<int>(sizeof(AG_CP_LIST))) !=
            0 &&
        report.fail(1))
        return;
    if (list->dim < 0 && report.fail(2))
        return;
    if (list->n < 0) {
        report.fail(3);
        return;
    }
    if (list->n > 0) {
        if (!list->cp1) {
            report.fail(10);
            return;
        }
        if (!list->cpn) {
            report.fail(11);
            return;
        }
        // Takes n - 1 steps from cp1 and must land exactly on cpn: with n = 3 that is two steps.
        // Meeting cpn or a null link earlier means fewer points than n, and ending elsewhere means
        // the count or cpn is wrong.
        AG_CPOINT* point = list->cp1;
        bool ok = true;
        for (int i = 1; i < list->n && ok; ++i) {
            if (point == list->cpn || !point->next)
                ok = false;
            else
                point = point->next;
        }
        if ((!ok || point != list->cpn) && report.fail(4))
            return;
        if (list->cp1->prev && report.fail(5))
            return;
        if (list->cpn->next && report.fail(6))
            return;
    } else {
        if (list->cp1 && report.fail(7))
            return;
        if (list->cpn && report.fail(8))
            return;
    }
    // Asks for the box first so that a missing or invalidated one is built before it is tested;
    // the check can therefore change the list's box field.
    ag_box(object);
    if (ag_box_check(list->box, list->dim) != 0)
        report.fail(9);
}

// Compares points pairwise in order, so the same points in another order differ. Boxes play no
// part in the answer.
int cplCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_CP_LIST* a = cplOf(objectA);
    AG_CP_LIST* b = cplOf(objectB);
    if (a->dim != b->dim)
        return 1;
    if (a->n != b->n)
        return 2;
    AG_CPOINT* pa = a->cp1;
    AG_CPOINT* pb = b->cp1;
    for (int i = 0; i < a->n; ++i, pa = pa->next, pb = pb->next) {
        // Two chains that end together before n points count as equal; if only one ends, the
        // answer is 4.
        if (!pa || !pb)
            return pa == pb ? 0 : 4;
        if (a->dim > 0 && (!pa->P || !pb->P || !ag_q_V_equal(pa->P, pb->P, a->dim)))
            return 3;
    }
    return 0;
}

// Frees the points and the box and closes the gap in the chain of lists, so the neighbours end up
// linked to each other. For a list inside an AG_CPL_LIST the parent's count and end pointers are
// not updated here.
int cplDelete(ag_ob** object)
{
    AG_CP_LIST* list = cplOf(*object);
    ag_db_cpts(&list->cp1, list->dim);
    list->cpn = nullptr;
    if (list->next)
        list->next->prev = list->prev;
    if (list->prev)
        list->prev->next = list->next;
    ag_db_mmbox(&list->box, list->dim);
    ag_dal(*object, sizeof(AG_CP_LIST));
    return 0;
}

ag_ob* cplCopy(ag_ob* object)
{
    AG_CP_LIST* source = cplOf(object);
    if (source->n < 0 || source->dim < 1)
        return nullptr;
    // The copy is built with no neighbours, and its box is not taken over; cplBox computes one
    // when asked.
    AG_CP_LIST* copy = ag_bld_cpl(nullptr, nullptr, source->n, source->dim);
    if (!copy)
        return nullptr;
    AG_CPOINT* from = source->cp1;
    for (AG_CPOINT* to = copy->cp1; to && from; to = to->next, from = from->next)
        if (from->P)
            std::memcpy(to->P, from->P, sizeof(double) * source->dim);
    return asObject(copy);
}

int cplPrint(ag_ob* object, int level)
{
    AG_CP_LIST* list = cplOf(object);
    if (level == 0)
        return 0;
    ag_printf("cpl pointer: %p\n", static_cast<void*>(list));
    ag_printf("->next       %p\n", static_cast<void*>(list->next));
    ag_printf("->prev       %p\n", static_cast<void*>(list->prev));
    ag_printf("->dim        %d\n", list->dim);
    ag_printf("->n          %d\n", list->n);
    if (level == 1)
        return 0;
    if (list->box)
        ag_box_print(list->box, list->dim);
    AG_CPOINT* point = list->cp1;
    for (int i = 0; i < list->n && point; ++i, point = point->next) {
        ag_printf("%3d: (", i + 1);
        for (int k = 0; k < list->dim && point->P; ++k)
            ag_printf(" %g", point->P[k]);
        ag_printf(" )\n");
    }
    return 0;
}

// Reads a head of count and dimension, then the points, then the box. A count of 0 is accepted but
// the dimension must lie between 1 and the stream limit, which also bounds the buffer used for
// each point.
int cplRead(void* stream, ag_ob* object)
{
    AG_CP_LIST* list = cplOf(object);
    std::int32_t head[2];
    if (ag_fread_ints(head, 2, stream) != 2)
        return -1;
    const std::int32_t n = head[0], dim = head[1];
    if (n < 0 || dim < 1 || dim > AG_BOX_MAX_STREAM_DIM)
        return -1;
    list->dim = dim;
    // Points are added as they arrive: a damaged count fails on the short stream.
    for (std::int32_t i = 0; i < n; ++i) {
        double values[AG_BOX_MAX_STREAM_DIM];
        if (ag_fread_doubles(values, dim, stream) != dim)
            return -1;
        // Passing the current last point as prev makes ag_bld_cpt link both directions; cp1, cpn
        // and n are then brought up to date at once, so a failure at a later point leaves a
        // consistent shorter list that can be deleted.
        AG_CPOINT* point = ag_bld_cpt(nullptr, list->cpn, dim);
        if (!point)
            return -1;
        std::memcpy(point->P, values, sizeof(double) * dim);
        if (!list->cp1)
            list->cp1 = point;
        list->cpn = point;
        ++list->n;
    }
    return ag_box_read_dim(stream, dim, &list->box);
}

// The head comes first and the box last, as cplRead expects. A chain shorter than n or a point
// without coordinates fails midway, when part of the record is already in the stream.
int cplWrite(ag_ob* object, void* stream)
{
    AG_CP_LIST* list = cplOf(object);
    if (list->n < 0 || list->dim < 1)
        return -1;
    const std::int32_t head[2] = {list->n, list->dim};
    if (ag_fwrite_ints(head, 2, stream) != 2)
        return -1;
    AG_CPOINT* point = list->cp1;
    for (int i = 0; i < list->n; ++i, point = point->next)
        if (!point || !point->P || ag_fwrite_doubles(point->P, list->dim, stream) != list->dim)
            return -1;
    return ag_box_write(list->box, list->dim, stream);
}

ag_ob* cplNext(ag_ob* object) { return asObject(cplOf(object)->next); }
ag_ob* cplPrev(ag_ob* object) { return asObject(cplOf(object)->prev); }
int cplCount(ag_ob* object) { return cplOf(object)->n; }

// Counts the points really found in the chain, up to n, so a chain that is too short does not
// inflate the size.
int cplSize(ag_ob* object)
{
    AG_CP_LIST* list = cplOf(object);
    std::int64_t bytes = sizeof(AG_CP_LIST);
    const std::int64_t perPoint = sizeof(AG_CPOINT) + 8 * static_cast<std::int64_t>(std::max(list->dim, 0));
    AG_CPOINT* point = list->cp1;
    for (int i = 0; i < list->n && point; ++i, point = point->next)
        bytes += perPoint;
    bytes += ag_box_size(list->box, list->dim);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

// Hands each of the first n points to a point method through the shared record of the use.
template <class Operation>
int cplEach(AG_CP_LIST* list, PointUse use, Operation operation)
{
    // A failure at one point does not stop the walk: the remaining points are still handled, and
    // -1 says that at least one failed. After a -1 the list may thus be partly changed.
    int result = 0;
    AG_CPOINT* point = list->cp1;
    for (int i = 0; i < list->n && point; ++i, point = point->next)
        if (operation(asObject(&sharedPoint(use, list->dim, point->P))) != 0)
            result = -1;
    return result;
}

bool cplHasPoints(const AG_CP_LIST* list) { return list->dim >= 1 && list->n >= 1 && list->cp1; }

int cplDisplay(ag_ob* object)
{
    AG_CP_LIST* list = cplOf(object);
    if (!cplHasPoints(list))
        return 0;
    return cplEach(list, kDisplayUse, [](ag_ob* p) { return ag_display(p); });
}

// Returns the kept box if it is still valid and otherwise recomputes it from the points. Code that
// moves points directly must invalidate the box first, or the old corners come back. A list
// without points gives null even though the box record may now exist.
ag_mmbox* cplBox(ag_ob* object)
{
    AG_CP_LIST* list = cplOf(object);
    if (list->dim >= 1 && !list->box && !(list->box = ag_bld_mmbox(list->dim)))
        return nullptr;
    if (list->box && ag_q_box_valid(list->box))
        return list->box;
    if (list->n < 1 || list->dim < 1 || !list->cp1 || !list->cp1->P)
        return nullptr;
    // The first point seeds both corners, since an invalid box holds nothing worth joining; the
    // others then widen it. Points (1, 5) and (4, 2) give min (1, 2) and max (4, 5).
    std::memcpy(list->box->min, list->cp1->P, sizeof(double) * list->dim);
    std::memcpy(list->box->max, list->cp1->P, sizeof(double) * list->dim);
    AG_CPOINT* point = list->cp1->next;
    for (int i = 1; i < list->n && point; ++i, point = point->next)
        if (point->P)
            ag_box_V_join(list->box, point->P, list->box, list->dim);
    return list->box;
}

int cplBoxdel(ag_ob* object) { return ag_box_invalidate(cplOf(object)->box); }
int cplBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(cplBox(object), cplOf(object)->dim, min, max);
}
int cplBoxSet(ag_ob* object, double* min, double* max)
{
    AG_CP_LIST* list = cplOf(object);
    return ag_box_set_corners(list->box, list->dim, min, max);
}
int cplDim(ag_ob* object) { return cplOf(object)->dim; }

// The box is dropped rather than mirrored, because a reflected box need not stay parallel to the
// axes. It is dropped even after a failure, as some points may already have moved.
int cplMirror(ag_ob* object, double* point, double* normal)
{
    AG_CP_LIST* list = cplOf(object);
    const int result =
        cplHasPoints(list) ? cplEach(list, kMirrorUse, [&](ag_ob* p) { return ag_mirror(p, point, normal); }) : -1;
    ag_boxdel(object);
    return result;
}
// Follows the same pattern as cplMirror: a general matrix does not keep a box parallel to the
// axes, so the next request computes it afresh from the new points.
int cplTransform(ag_ob* object, double** matrix)
{
    AG_CP_LIST* list = cplOf(object);
    const int result =
        cplHasPoints(list) ? cplEach(list, kTransformUse, [&](ag_ob* p) { return ag_transform(p, matrix); }) : -1;
    ag_boxdel(object);
    return result;
}
// Scaling keeps a box parallel to the axes, so the kept box is scaled with the points and needs no
// new walk. Points and box must change together, or cplBox would return old corners as valid.
int cplScale(ag_ob* object, double* centre, double factor)
{
    AG_CP_LIST* list = cplOf(object);
    if (!cplHasPoints(list))
        return -1;
    int result = cplEach(list, kScaleUse, [&](ag_ob* p) { return ag_scale(p, centre, factor); });
    if (list->box && ag_tr_box_scl(list->box, centre, factor, list->dim) != 0)
        result = -1;
    return result;
}
int cplTranslate(ag_ob* object, double* vector)
{
    AG_CP_LIST* list = cplOf(object);
    if (!cplHasPoints(list))
        return -1;
    int result = cplEach(list, kTranslateUse, [&](ag_ob* p) { return ag_translate(p, vector); });
    if (list->box && ag_tr_box_trn(list->box, vector, list->dim) != 0)
        result = -1;
    return result;
}

// ---- Lists of control-point lists.

constexpr int kCpllDim = 3;

// Checks the count, then each member through its own class check, then the links at both ends. An
// empty list must have both end pointers null.
void runCpllChecks(ag_ob* object, ag_check_report& report)
{
    AG_CPL_LIST* list = cpllOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_CPL_LIST", static_cast<int>(sizeof(AG_CPL_LIST))) !=
            0 &&
        report.fail(1))
        return;
    if (list->n < 0) {
        report.fail(2);
        return;
    }
    if (list->n == 0) {
        if (list->cpl1 && report.fail(3))
            return;
        if (list->cpln)
            report.fail(4);
        return;
    }
    AG_CP_LIST* member = list->cpl1;
    AG_CP_LIST* last = nullptr;
    for (int i = 0; i < list->n; ++i) {
        if (!member) {
            report.fail(5);
            return;
        }
        if (ag_check(asObject(member)) != 0 && report.fail(6))
            return;
        last = member;
        member = member->next;
    }
    // The walk above has returned if any of the n members was missing, so cpl1 and last are both
    // non-null from here on.
    if (list->cpl1->prev && report.fail(7))
        return;
    if (last->next && report.fail(8))
        return;
    if (last != list->cpln)
        report.fail(9);
}

// Compares members pairwise through ag_compare, so both order and contents matter. Codes 3 and 4
// tell which list ran out before its count.
int cpllCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_CPL_LIST* a = cpllOf(objectA);
    AG_CPL_LIST* b = cpllOf(objectB);
    if (a->n != b->n)
        return 1;
    AG_CP_LIST* ma = a->cpl1;
    AG_CP_LIST* mb = b->cpl1;
    for (int i = 0; i < a->n; ++i, ma = ma->next, mb = mb->next) {
        if (!ma)
            return 3;
        if (!mb)
            return 4;
        if (ag_compare(asObject(ma), asObject(mb)) != 0)
            return 2;
    }
    return 0;
}

// Links member after cpln; the list then owns it.
void cpllAppend(AG_CPL_LIST* list, AG_CP_LIST* member)
{
    // Overwrites the member's old links, so it must not still be part of another chain, whose
    // neighbours would keep pointing at it.
    member->next = nullptr;
    member->prev = list->cpln;
    if (list->cpln)
        list->cpln->next = member;
    else
        list->cpl1 = member;
    list->cpln = member;
    ++list->n;
    // The new member may reach outside the old corners, so a box computed earlier can no longer be
    // used.
    ag_box_invalidate(list->box);
}

int cpllDelete(ag_ob** object)
{
    AG_CPL_LIST* list = cpllOf(*object);
    ag_db_mmbox(&list->box, kCpllDim);
    AG_CP_LIST* member = list->cpl1;
    // If the chain is a ring, the first member's prev is the last one; cutting that link gives the
    // loop an end and keeps it from returning to freed members.
    if (member && member->prev)
        member->prev->next = nullptr;
    while (member) {
        AG_CP_LIST* next = member->next;
        // The links are cleared after next is saved, because deleting a list writes into its
        // neighbours, and the previous one has already been freed. The loop follows the links
        // rather than n.
        member->next = member->prev = nullptr;
        ag_ob* ob = asObject(member);
        ag_delete(&ob);
        member = next;
    }
    ag_dal(*object, sizeof(AG_CPL_LIST));
    return 0;
}

ag_ob* cpllCopy(ag_ob* object)
{
    AG_CPL_LIST* source = cpllOf(object);
    ag_ob* copyOb = ag_create(AG_CPL_LIST_ID);
    if (!copyOb)
        return nullptr;
    AG_CPL_LIST* copy = cpllOf(copyOb);
    AG_CP_LIST* member = source->cpl1;
    for (int i = 0; i < source->n && member; ++i, member = member->next)
        if (ag_ob* c = ag_copy(asObject(member)))
            cpllAppend(copy, cplOf(c));
    // The box is copied after the members, since each append invalidates the box of the list it
    // extends.
    if (source->box) {
        if (!(copy->box = ag_bld_mmbox(kCpllDim))) {
            ag_delete(&copyOb);
            return nullptr;
        }
        ag_box_copy(source->box, copy->box, kCpllDim);
    }
    return copyOb;
}

// The box is printed from level 1 on, the members only above that. Members get level - 2, so level
// 2 passes 0, at which cplPrint prints nothing, and level 3 shows their fields.
int cpllPrint(ag_ob* object, int level)
{
    AG_CPL_LIST* list = cpllOf(object);
    if (level == 0)
        return 0;
    ag_printf("cpoint list list pointer: %p\n", static_cast<void*>(list));
    ag_printf("->n                %d\n", list->n);
    ag_printf("->cpl1             %p\n", static_cast<void*>(list->cpl1));
    ag_printf("->cpln             %p\n", static_cast<void*>(list->cpln));
    if (list->box)
        ag_box_print(list->box, kCpllDim);
    if (level == 1)
        return 0;
    int result = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member; ++i, member = member->next)
        if (ag_print(asObject(member), level - 2) != 0)
            result = -1;
    return result;
}

// The stream holds no count: a flag of 1 announces each member, 0 ends the sequence and any other
// value is an error. Members are appended as they arrive, so after a failure those already read
// belong to the list and go with it.
int cpllRead(void* stream, ag_ob* object)
{
    AG_CPL_LIST* list = cpllOf(object);
    for (;;) {
        std::int32_t flag = 0;
        if (ag_fread_ints(&flag, 1, stream) != 1)
            return -1;
        if (flag == 0)
            break;
        if (flag != 1)
            return -1;
        ag_ob* member = ag_read(stream);
        if (!member)
            return -1;
        // Only control-point lists have the links a member needs.
        if (ag_id_object(member) != AG_CP_LIST_ID) {
            // The object just read is not yet linked anywhere, so it has to be deleted here or it
            // would be lost.
            ag_delete(&member);
            return -1;
        }
        cpllAppend(list, cplOf(member));
    }
    return ag_box_read_dim(stream, kCpllDim, &list->box);
}

// Writes a 1 before each member, a 0 after the last, and then the box, which is the sequence
// cpllRead follows.
int cpllWrite(ag_ob* object, void* stream)
{
    AG_CPL_LIST* list = cpllOf(object);
    const std::int32_t one = 1, zero = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n; ++i, member = member->next)
        if (!member || ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(asObject(member), stream) != 0)
            return -1;
    if (ag_fwrite_ints(&zero, 1, stream) != 1)
        return -1;
    return ag_box_write(list->box, kCpllDim, stream);
}

ag_ob* cpllIndex(ag_ob* object, int i)
{
    AG_CPL_LIST* list = cpllOf(object);
    if (list->n < 1 || !list->cpl1)
        return nullptr;
    // The index starts at 0 and wraps around in both directions: with n = 3, index 4 gives member
    // 1, and index -1 leaves remainder -1, which becomes 2, the last member.
    int steps = i % list->n;
    if (steps < 0)
        steps += list->n;
    AG_CP_LIST* member = list->cpl1;
    for (; steps > 0 && member; --steps)
        member = member->next;
    return asObject(member);
}

int cpllCount(ag_ob* object) { return cpllOf(object)->n; }

// Works like cplEach but hands over the members themselves, as they are full objects. It also goes
// on after a failure and reports it as -1.
template <class Operation>
int cpllEach(AG_CPL_LIST* list, Operation operation)
{
    int result = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member; ++i, member = member->next)
        if (operation(asObject(member)) != 0)
            result = -1;
    return result;
}

int cpllSize(ag_ob* object)
{
    AG_CPL_LIST* list = cpllOf(object);
    std::int64_t bytes = sizeof(AG_CPL_LIST) + ag_box_size(list->box, kCpllDim);
    // The operation returns 0 each time because only the sum matters, so the answer of cpllEach is
    // ignored.
    cpllEach(list, [&](ag_ob* member) {
        bytes += ag_size(member);
        return 0;
    });
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int cpllDisplay(ag_ob* object)
{
    return cpllEach(cpllOf(object), [](ag_ob* member) { return ag_display(member); });
}

// Joins the members' boxes, each of which may be computed on the way by the member's own box
// method. The result is kept until invalidated, so a member changed directly does not show up
// until cpllBoxdel is called on this list.
ag_mmbox* cpllBox(ag_ob* object)
{
    AG_CPL_LIST* list = cpllOf(object);
    if (!list->cpl1)
        return nullptr;
    if (!list->box && !(list->box = ag_bld_mmbox(kCpllDim)))
        return nullptr;
    if (ag_q_box_valid(list->box))
        return list->box;
    bool joined = false;
    cpllEach(list, [&](ag_ob* member) {
        // Only the first three coordinates count, since this box has three: a member of dimension
        // 5 contributes 3 of them. Members without a dimension or without a box are skipped.
        const int d = std::min(kCpllDim, ag_dim(member));
        const ag_mmbox* box = d > 0 ? ag_box(member) : nullptr;
        if (!box)
            return 0;
        // The first usable member overwrites the corners, because a new or invalidated box holds
        // nothing to join with; later members widen them.
        if (joined)
            ag_box_box_join(list->box, box, list->box, d);
        else
            ag_box_copy(box, list->box, d);
        joined = true;
        return 0;
    });
    return joined ? list->box : nullptr;
}

int cpllBoxdel(ag_ob* object) { return ag_box_invalidate(cpllOf(object)->box); }
// Needs both outputs, each with room for three doubles, unlike the point version, which accepts a
// null for either.
int cpllBoxGet(ag_ob* object, double* min, double* max)
{
    const ag_mmbox* box = cpllBox(object);
    if (!box || !min || !max)
        return -1;
    std::memcpy(min, box->min, sizeof(double) * kCpllDim);
    std::memcpy(max, box->max, sizeof(double) * kCpllDim);
    return 0;
}
int cpllBoxSet(ag_ob* object, double* min, double* max)
{
    if (!min || !max)
        return -1;
    return ag_box_set_corners(cpllOf(object)->box, kCpllDim, min, max);
}
// The largest dimension among the members, or 0 for an empty list; members may differ in
// dimension.
int cpllDim(ag_ob* object)
{
    int dim = 0;
    cpllEach(cpllOf(object), [&](ag_ob* member) {
        dim = std::max(dim, ag_dim(member));
        return 0;
    });
    return dim;
}
// Each member drops its own box, and this list then drops the joined one. An empty list answers 0
// here, whereas cplMirror answers -1 when it has no points.
int cpllMirror(ag_ob* object, double* point, double* normal)
{
    const int result = cpllEach(cpllOf(object), [&](ag_ob* m) { return ag_mirror(m, point, normal); });
    ag_boxdel(object);
    return result;
}
int cpllTransform(ag_ob* object, double** matrix)
{
    const int result = cpllEach(cpllOf(object), [&](ag_ob* m) { return ag_transform(m, matrix); });
    ag_boxdel(object);
    return result;
}
// The members scale their own boxes along with their points, and the joined box is scaled the same
// way, so both levels stay in step without recomputing.
int cpllScale(ag_ob* object, double* centre, double factor)
{
    AG_CPL_LIST* list = cpllOf(object);
    int result = cpllEach(list, [&](ag_ob* m) { return ag_scale(m, centre, factor); });
    if (list->box && ag_tr_box_scl(list->box, centre, factor, kCpllDim) != 0)
        result = -1;
    return result;
}
int cpllTranslate(ag_ob* object, double* vector)
{
    AG_CPL_LIST* list = cpllOf(object);
    int result = cpllEach(list, [&](ag_ob* m) { return ag_translate(m, vector); });
    if (list->box && ag_tr_box_trn(list->box, vector, kCpllDim) != 0)
        result = -1;
    return result;
}

} // namespace

// Gives code outside the anonymous namespace the shared records. The use is not checked and must
// be a PointUse value below kPointUses, as it indexes a fixed array; the point returned is only
// borrowed and must not be deleted.
AG_POINT* ag__shared_point(int use, int dim, double* array)
{
    return &sharedPoint(static_cast<PointUse>(use), dim, array);
}

// Puts the address of the class record into the table slot of this class; the table must have room
// at that index.
void ag__register_POINT_ID(ag_class_record** table)
{
    // Static because the table keeps only its address; the lambda fills it once, on the first
    // call. The braces zero all fields first, so any method not set stays null.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_POINT";
        r.size = static_cast<int>(sizeof(AG_POINT));
        r.messages = &kPointMessages;
        r.check = &ag_check_method<runPointChecks>;
        r.check_print = &ag_check_print_method<runPointChecks>;
        r.compare = &pointCompare;
        r.copy = &pointCopy;
        r.create = &ag_create_record<AG_POINT, AG_POINT_ID>;
        r.del = &pointDelete;
        r.print = &pointPrint;
        r.read = &pointRead;
        r.write = &pointWrite;
        // A point belongs to no chain here, so next, prev, owner and index all answer null.
        r.next = &pointNone;
        r.prev = &pointNone;
        r.owner = &pointNone;
        r.index = &pointNoIndex;
        r.count = &pointCount;
        r.size_of = &pointSize;
        r.display = &pointDisplay;
        r.box = &pointBox;
        r.boxdel = &pointBoxdel;
        r.box_get = &pointBoxGet;
        r.box_set = &pointBoxSet;
        r.dim = &pointDim;
        r.mirror = &pointMirror;
        r.scale = &pointScale;
        r.transform = &pointTransform;
        r.translate = &pointTranslate;
        return r;
    }();
    table[AG_POINT_ID] = &record;
}

void ag__register_CP_LIST_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_CP_LIST";
        r.size = static_cast<int>(sizeof(AG_CP_LIST));
        r.messages = &kCplMessages;
        r.check = &ag_check_method<runCplChecks>;
        r.check_print = &ag_check_print_method<runCplChecks>;
        r.compare = &cplCompare;
        r.copy = &cplCopy;
        r.create = &ag_create_record<AG_CP_LIST, AG_CP_LIST_ID>;
        r.del = &cplDelete;
        r.print = &cplPrint;
        r.read = &cplRead;
        r.write = &cplWrite;
        r.next = &cplNext;
        r.prev = &cplPrev;
        r.owner = &pointNone;
        // Points of the list are bare AG_CPOINT records, not objects, so there is no ag_ob to
        // return for an index even though count works.
        r.index = &pointNoIndex;
        r.count = &cplCount;
        r.size_of = &cplSize;
        r.display = &cplDisplay;
        r.box = &cplBox;
        r.boxdel = &cplBoxdel;
        r.box_get = &cplBoxGet;
        r.box_set = &cplBoxSet;
        r.dim = &cplDim;
        r.mirror = &cplMirror;
        r.scale = &cplScale;
        r.transform = &cplTransform;
        r.translate = &cplTranslate;
        return r;
    }();
    table[AG_CP_LIST_ID] = &record;
}

void ag__register_CPL_LIST_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_CPL_LIST";
        r.size = static_cast<int>(sizeof(AG_CPL_LIST));
        r.messages = &kCpllMessages;
        r.check = &ag_check_method<runCpllChecks>;
        r.check_print = &ag_check_print_method<runCpllChecks>;
        r.compare = &cpllCompare;
        r.copy = &cpllCopy;
        r.create = &ag_create_record<AG_CPL_LIST, AG_CPL_LIST_ID>;
        r.del = &cpllDelete;
        r.print = &cpllPrint;
        r.read = &cpllRead;
        r.write = &cpllWrite;
        r.next = &pointNone;
        r.prev = &pointNone;
        r.owner = &pointNone;
        // The members are full objects, so here an index can return one, unlike in AG_CP_LIST.
        r.index = &cpllIndex;
        r.count = &cpllCount;
        r.size_of = &cpllSize;
        r.display = &cpllDisplay;
        r.box = &cpllBox;
        r.boxdel = &cpllBoxdel;
        r.box_get = &cpllBoxGet;
        r.box_set = &cpllBoxSet;
        r.dim = &cpllDim;
        r.mirror = &cpllMirror;
        r.scale = &cpllScale;
        r.transform = &cpllTransform;
        r.translate = &cpllTranslate;
        return r;
    }();
    table[AG_CPL_LIST_ID] = &record;
}

// Allocates a point with dim coordinates and links it between the given neighbours, either of
// which may be null. With dim not above 0 the point has no array. On failure the result is null
// and the neighbours are untouched.
AG_CPOINT* ag_bld_cpt(AG_CPOINT* next, AG_CPOINT* prev, int dim)
{
    auto* point = static_cast<AG_CPOINT*>(ag_al_mem(sizeof(AG_CPOINT)));
    if (!point)
        return nullptr;
    point->P = nullptr;
    if (dim > 0) {
        if (!(point->P = ag_al_dbl(dim))) {
            ag_dal(point, sizeof(AG_CPOINT));
            return nullptr;
        }
        // The coordinates get a fixed fill value, not real data; callers are expected to overwrite
        // it, as cplCopy and cplRead do.
        for (int i = 0; i < dim; ++i)
            point->P[i] = 999.0;
    }
    point->next = next;
    point->prev = prev;
    if (next)
        next->prev = point;
    if (prev)
        prev->next = point;
    return point;
}

// Builds a list of n linked points with fill coordinates and no box, and links the list between
// two others. An n of 0 or less gives an empty list that still has its dimension.
AG_CP_LIST* ag_bld_cpl(AG_CP_LIST* next, AG_CP_LIST* prev, int n, int dim)
{
    ag_ob* object = ag_create(AG_CP_LIST_ID);
    if (!object)
        return nullptr;
    AG_CP_LIST* list = cplOf(object);
    list->dim = dim;
    for (int i = 0; i < n; ++i) {
        // n grows together with the chain, so if an allocation fails ag_delete frees exactly the
        // points made so far.
        AG_CPOINT* point = ag_bld_cpt(nullptr, list->cpn, dim);
        if (!point) {
            ag_delete(&object);
            return nullptr;
        }
        if (!list->cp1)
            list->cp1 = point;
        list->cpn = point;
        ++list->n;
    }
    // The neighbouring lists are linked last, so a failure above never leaves them pointing at a
    // deleted list.
    list->next = next;
    list->prev = prev;
    if (next)
        next->prev = list;
    if (prev)
        prev->next = list;
    return list;
}

// Goes through the generic delete and so reaches cplDelete, which frees points and box and joins
// the neighbouring lists.
int ag_db_cpl(AG_CP_LIST** list) { return ag_delete(reinterpret_cast<ag_ob**>(list)); }

// Frees the whole chain that the given point belongs to, whichever of its points is passed, and
// sets the caller's pointer to null. The dimension must be the one the points were built with, as
// it gives the size of each array.
void ag_db_cpts(AG_CPOINT** point, int dim)
{
    if (!point || !*point)
        return;
    AG_CPOINT* start = *point;
    AG_CPOINT* first = start;
    // Walks back to the head. In a ring A-B-C entered at A, the walk goes C, B, A and is back at
    // its start; the cut after A then makes B the head, and B, C and A are freed in that order.
    while (first->prev) {
        first = first->prev;
        if (first == start) { // a circle: open it after the given point
            first = start->next;
            start->next = nullptr;
            first->prev = nullptr;
            break;
        }
    }
    while (first) {
        // The link is read before the point is freed, as the record is gone afterwards.
        AG_CPOINT* next = first->next;
        if (first->P)
            ag_dal_dbl(&first->P, dim);
        ag_dal(first, sizeof(AG_CPOINT));
        first = next;
    }
    *point = nullptr;
}

// Treats the list as consecutive pairs, points 1 and 2, then 3 and 4, and finds the pair lying
// farthest apart. An odd count or fewer than two points gives 0. The outputs point into the list's
// own coordinates, so they last only as long as the list does.
int ag_cpl_max_rng(AG_CP_LIST* list, double** first, double** second, double tol)
{
    if (!list || list->n < 2 || list->n % 2 != 0)
        return 0;
    double widest = 0.0;
    AG_CPOINT* point = list->cp1;
    for (int i = 0; i + 1 < list->n && point && point->next; i += 2, point = point->next->next) {
        const double d2 = ag_v_dist2(point->P, point->next->P, list->dim);
        // The strict comparison keeps the first of equally wide pairs, and if both points coincide
        // in each pair the outputs are left unset; the caller should not read them without having
        // set them before.
        if (d2 > widest) {
            widest = d2;
            *first = point->P;
            *second = point->next->P;
        }
    }
    return widest >= tol ? 1 : 0;
}

// Makes a point that takes over the given array without copying it; pointDelete later frees it
// with ag_dal_dbl, so it must come from ag_al_dbl and must not be freed by the caller. If the
// result is null, the array still belongs to the caller.
AG_POINT* ag_bld_pt(int dim, double* array)
{
    if (dim < 0 || (array && dim == 0))
        return nullptr;
    ag_ob* object = ag_create(AG_POINT_ID);
    if (!object)
        return nullptr;
    AG_POINT* p = ptOf(object);
    // Without an array the point gets its own, filled with zeros, and so starts at the origin.
    // Dimension 0 without an array gives an empty point.
    if (dim > 0 && !array) {
        if (!(array = ag_al_dbl(dim))) {
            ag_delete(&object);
            return nullptr;
        }
        std::fill(array, array + dim, 0.0);
    }
    p->array = array;
    p->dim = dim;
    return p;
}
