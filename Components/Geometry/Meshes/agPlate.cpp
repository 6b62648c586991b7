// AG_PLATE: the plate's class record, its outline curves, its slab box and its transforms. The
// corners always stand where the plate is: shift only records the offset a transform takes back
// out before it moves the corners, so a mirrored, scaled or transformed plate starts unshifted.
// A transform that reflects leaves the frame right-handed and the slab on the reflected side.

#include "agPlate.h"

#include "agClass.h"
#include "agConic.h"
#include "agCurve.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agStream.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The reinterpret_cast relies on an AG_PLATE being reachable through an ag_ob pointer. It checks
// no type, so callers must pass only objects whose type is AG_PLATE_ID.
AG_PLATE* asPlate(ag_ob* object) { return reinterpret_cast<AG_PLATE*>(object); }

// The unit normal of the frame; false when U x V cannot be formed.
bool plateNormal(const AG_PLATE* p, double* N)
{
    // The normal comes from the edges P00 to P10 and P00 to P01, in that order, so exchanging the
    // two corners turns it over. With P10 - P00 = (2,0,0) and P01 - P00 = (0,3,0) the product is
    // (0,0,6) and N is (0,0,1).
    double U[3], V[3], C[3];
    ag_V_AmB(p->P10, p->P00, U, 3);
    ag_V_AmB(p->P01, p->P00, V, 3);
    if (ag_V_AxB_ok(U, V, C) != 0)
        return false;
    const double length = ag_v_len(C, 3);
    // Written as a negated comparison so that a NaN length is refused along with zero. The
    // division below therefore has a finite, positive divisor.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    ag_V_aA(1.0 / length, C, N, 3);
    return true;
}

// Accepts an empty slot and an outline with only some of its arrays, which is what a copy or read
// that stopped halfway leaves for plateDelete.
void plateFreeOutline(AG_PLATE_BOUNDARY** outline)
{
    if (!*outline)
        return;
    if ((*outline)->points)
        ag_dal((*outline)->points, 0);
    if ((*outline)->codes)
        ag_dal((*outline)->codes, 0);
    ag_dal(*outline, sizeof(AG_PLATE_BOUNDARY));
}

ag_ob* plateCreate()
{
    auto* p = static_cast<AG_PLATE*>(ag_al_mem(sizeof(AG_PLATE)));
    if (!p)
        return nullptr;
    *p = AG_PLATE{};
    // The type is set after the whole record has been value-initialised, because that assignment
    // would overwrite it.
    p->type = AG_PLATE_ID;
    return reinterpret_cast<ag_ob*>(p);
}

// Frees what the plate owns before the plate itself: the spline representation, each outline, then
// the array of outline pointers. boundary_count must match the entries allocated in boundary,
// since the loop trusts it.
int plateDelete(ag_ob** object)
{
    AG_PLATE* p = asPlate(*object);
    if (p->nurbs_representation)
        ag_delete(&p->nurbs_representation);
    if (p->boundary) {
        for (int i = 0; i < p->boundary_count; ++i)
            plateFreeOutline(&p->boundary[i]);
        ag_dal(p->boundary, 0);
    }
    ag_dal(*object, sizeof(AG_PLATE));
    return 0;
}

// Stricter than the other methods: a closing code of 0, which ag_plate_boundary_points and
// plateReadOutline accept, does not pass here. The n, codes and points tests come first so that
// the loop has codes to read.
bool plateOutlineSound(const AG_PLATE_BOUNDARY* b)
{
    if (b->n < 2 || !b->codes || !b->points)
        return false;
    for (int i = 0; i < b->n; ++i)
        if (b->codes[i] != 1 && b->codes[i] != 2)
            return false;
    return true;
}

// Each test hands its message number to report.fail, and the numbers index the kCheck table. When
// fail returns true the run stops; when it returns false the run goes on, so later tests must
// still cope with what an earlier one found.
void plateCheckRun(ag_ob* object, ag_check_report& report)
{
    const AG_PLATE* p = asPlate(object);
    if (ag_check_class_rec(AG_PLATE_ID, AG_GOB_ID, "AG_PLATE", static_cast<int>(sizeof(AG_PLATE))) != 0 &&
        report.fail(1))
        return;
    double U[3], V[3], C[3];
    ag_V_AmB(p->P10, p->P00, U, 3);
    ag_V_AmB(p->P01, p->P00, V, 3);
    if (ag_V_AxB_ok(U, V, C) != 0 && report.fail(2))
        return;
    const double uv = ag_v_dot(U, V, 3);
    // Dividing by both squared lengths gives the squared cosine of the angle between the axes, so
    // the test does not depend on the plate's size. For U = (1,0,0) and V = (0.01,1,0) it is about
    // 0.0001. A zero-length axis gives 0/0, which compares false, so message 2 is not raised a
    // second time.
    if (uv * uv / (ag_v_len2(U, 3) * ag_v_len2(V, 3)) > AG_tol_ortho2 && report.fail(2))
        return;
    // The negated form also reports a NaN thickness.
    if (!(p->thickness > 0.0) && report.fail(3))
        return;
    if (p->boundary_count < 1 && report.fail(4))
        return;
    if (p->boundary_count > 0 && !p->boundary && report.fail(5))
        return;
    // The null test on boundary is repeated here because the run may have continued after message
    // 5 for a missing array.
    for (int i = 0; p->boundary && i < p->boundary_count; ++i) {
        const AG_PLATE_BOUNDARY* b = p->boundary[i];
        if (!b) {
            if (report.fail(5))
                return;
            continue;
        }
        if (!plateOutlineSound(b) && report.fail(6))
            return;
    }
    if (p->nurbs_representation && ag_check(p->nurbs_representation) != 0)
        report.fail(7);
}

bool plateEqual(const double* a, const double* b, int n) { return ag_q_V_equal(a, b, n) != 0; }

// The result is 0 for equal plates, otherwise the number of the first difference, matching the
// kCompare table. Number 6 means the outlines cannot be compared and 7 that they differ.
// nurbs_representation takes no part.
int plateCompare(ag_ob* oa, ag_ob* ob)
{
    const AG_PLATE* a = asPlate(oa);
    const AG_PLATE* b = asPlate(ob);
    if (!plateEqual(a->P00, b->P00, 3))
        return 1;
    if (!plateEqual(a->P01, b->P01, 3))
        return 2;
    if (!plateEqual(a->P10, b->P10, 3))
        return 3;
    if (!plateEqual(&a->thickness, &b->thickness, 1))
        return 4;
    if (a->boundary_count != b->boundary_count)
        return 5;
    if (a->boundary_count < 1 || !a->boundary || !b->boundary)
        return 6;
    // Runs from the last outline down to the outer one at index 0, so with several differences the
    // highest index decides the result.
    for (int i = a->boundary_count - 1; i >= 0; --i) {
        const AG_PLATE_BOUNDARY* x = a->boundary[i];
        const AG_PLATE_BOUNDARY* y = b->boundary[i];
        if (!x || !y)
            return 6;
        if (x->n != y->n)
            return 7;
        if (x->n < 2 || !x->codes || !y->codes)
            return 6;
        if (std::memcmp(x->codes, y->codes, static_cast<std::size_t>(x->n)) != 0)
            return 7;
        // One count serves both outlines, because n and the code bytes have just been found equal.
        // Two straight segments give only 2 points, which enclose nothing, so fewer than 3 counts
        // as not comparable.
        const int points = ag_plate_boundary_points(x);
        if (!x->points || !y->points || points < 3)
            return 6;
        for (int k = 0; k < points; ++k)
            if (!plateEqual(x->points + 2 * k, y->points + 2 * k, 2))
                return 7;
    }
    if (!plateEqual(&a->shift, &b->shift, 1))
        return 8;
    return 0;
}

// A deep copy of an outline (n alone when it has no codes or points); false when out of memory.
bool plateCopyOutline(const AG_PLATE_BOUNDARY* s, AG_PLATE_BOUNDARY** out)
{
    auto* b = static_cast<AG_PLATE_BOUNDARY*>(ag_al_mem(sizeof(AG_PLATE_BOUNDARY)));
    if (!b)
        return false;
    *b = AG_PLATE_BOUNDARY{s->n, nullptr, nullptr};
    *out = b;
    // The new outline is already stored in the caller's slot, so if an allocation below fails,
    // plateCopy can release the partial copy through plateDelete.
    if (s->n < 1 || !s->codes || !s->points)
        return true;
    const int points = ag_plate_boundary_points(s);
    b->codes = static_cast<std::uint8_t*>(ag_al_mem(static_cast<std::size_t>(s->n)));
    if (!b->codes)
        return false;
    std::memcpy(b->codes, s->codes, static_cast<std::size_t>(s->n));
    if (points > 0) {
        if (!(b->points = ag_al_dbl(2 * points)))
            return false;
        ag_V_copy(s->points, b->points, 2 * points);
    }
    return true;
}

// Copies the frame, thickness, shift and outlines into separate storage. nurbs_representation is
// not carried over: the copy keeps the value plateCreate gave it.
ag_ob* plateCopy(ag_ob* object)
{
    const AG_PLATE* s = asPlate(object);
    ag_ob* made = plateCreate();
    if (!made)
        return nullptr;
    AG_PLATE* p = asPlate(made);
    ag_V_copy(s->P00, p->P00, 3);
    ag_V_copy(s->P10, p->P10, 3);
    ag_V_copy(s->P01, p->P01, 3);
    p->thickness = s->thickness;
    p->shift = s->shift;
    if (s->boundary_count > 0 && s->boundary) {
        const auto count = static_cast<std::size_t>(s->boundary_count);
        p->boundary = static_cast<AG_PLATE_BOUNDARY**>(ag_al_mem(count * sizeof(AG_PLATE_BOUNDARY*)));
        if (!p->boundary) {
            plateDelete(&made);
            return nullptr;
        }
        // The slots are nulled before boundary_count is set, so a plateDelete after a failed
        // outline copy meets either a made outline or null, not an uninitialised pointer.
        std::fill(p->boundary, p->boundary + count, nullptr);
        p->boundary_count = s->boundary_count;
        for (int i = 0; i < s->boundary_count; ++i)
            if (s->boundary[i] && !plateCopyOutline(s->boundary[i], &p->boundary[i])) {
                plateDelete(&made);
                return nullptr;
            }
    } else {
        p->boundary_count = s->boundary_count;
    }
    return made;
}

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void platePrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void platePrintLine(const char* format, ...)
{
    char line[100];
    std::va_list arguments;
    va_start(arguments, format);
    // vsnprintf ends the text within the buffer, so a line longer than 99 characters is cut short
    // rather than overrunning it.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (ag_prstr)
        ag_prstr(line);
}

// Level 0 prints nothing, level 1 the scalar fields and the name of the spline representation's
// class, and other levels add the outlines point by point.
int platePrint(ag_ob* object, int level)
{
    const AG_PLATE* p = asPlate(object);
    if (level == 0)
        return 0;
    platePrintLine("  P00            %g %g %g\n", p->P00[0], p->P00[1], p->P00[2]);
    platePrintLine("  P10            %g %g %g\n", p->P10[0], p->P10[1], p->P10[2]);
    platePrintLine("  P01            %g %g %g\n", p->P01[0], p->P01[1], p->P01[2]);
    platePrintLine("  thickness      %g\n", p->thickness);
    platePrintLine("  shift          %g\n", p->shift);
    platePrintLine("  boundary_count %d\n", p->boundary_count);
    const char* name = p->nurbs_representation ? ag_name(ag_id_object(p->nurbs_representation)) : nullptr;
    platePrintLine("  nurbs_representation: %s\n", name ? name : "NULL");
    if (level == 1 || p->boundary_count < 1 || !p->boundary)
        return 0;
    for (int i = 0; i < p->boundary_count; ++i) {
        const AG_PLATE_BOUNDARY* b = p->boundary[i];
        if (!b)
            continue;
        if (i == 0)
            platePrintLine("  OUTER PLATE BOUNDARY\n");
        else
            platePrintLine("  INNER PLATE BOUNDARY %d\n", i);
        const int points = b->points ? ag_plate_boundary_points(b) : 0;
        const double* P = b->points;
        int k = 0;
        // k is the point at which segment j starts. A line moves it on by 1 and an arc by 2, since
        // an arc also owns its middle point. Codes 1, 2 print point 0, a line, point 1, then an
        // arc through point 2.
        for (int j = 0; b->codes && j < b->n; ++j) {
            if (k < points)
                platePrintLine("    point %d:  %g %g\n", k, P[2 * k], P[2 * k + 1]);
            const int code = b->codes[j];
            if (code == 2) {
                if (k + 1 < points)
                    platePrintLine("      arc segment through %g %g\n", P[2 * k + 2], P[2 * k + 3]);
                k += 2;
            } else {
                if (code == 1)
                    platePrintLine("      line segment\n");
                else
                    platePrintLine("      unknown segment ( %d )\n", code);
                k += 1;
            }
        }
        // Point 0 is printed again because the last segment runs back to it.
        if (points > 0)
            platePrintLine("    point 0:  %g %g\n", P[0], P[1]);
    }
    return 0;
}

// Stream order: eleven doubles (three corners, thickness, shift), the outline count, then for each
// outline n, its code bytes, the number of doubles and the points. plateRead takes them in the
// same order, so the two must change together. nurbs_representation is not written.
int plateWrite(ag_ob* object, void* stream)
{
    const AG_PLATE* p = asPlate(object);
    double head[11];
    ag_V_copy(p->P00, head, 3);
    ag_V_copy(p->P10, head + 3, 3);
    ag_V_copy(p->P01, head + 6, 3);
    head[9] = p->thickness;
    head[10] = p->shift;
    const std::int32_t count = p->boundary_count;
    if (ag_fwrite_doubles(head, 11, stream) != 11 || ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    for (int i = 0; i < p->boundary_count; ++i) {
        const AG_PLATE_BOUNDARY* b = p->boundary ? p->boundary[i] : nullptr;
        if (!b || b->n < 2 || !b->codes || !b->points)
            return -1;
        int sum = 0;
        for (int j = 0; j < b->n; ++j)
            sum += b->codes[j];
        const std::int32_t n = b->n;
        // Uses the plain sum of the codes, without the extra point that a closing 0 adds in
        // ag_plate_boundary_points. Codes 1, 1, 0 write 4 doubles although that outline counts 3
        // points.
        const std::int32_t m = 2 * sum;
        if (ag_fwrite_ints(&n, 1, stream) != 1 ||
            ag_fwrite(b->codes, 1, static_cast<std::size_t>(n), stream) != static_cast<std::size_t>(n) ||
            ag_fwrite_ints(&m, 1, stream) != 1 || ag_fwrite_doubles(b->points, m, stream) != m)
            return -1;
    }
    return 0;
}

// Reads count items of T into an array that grows as the items arrive (so a count the stream
// cannot back never becomes one large allocation), with room for extra more items, zeroed; null on
// a short read or a failed allocation.
template <class T, class ReadFn>
T* plateReadGrowing(int count, int extra, ReadFn read)
{
    constexpr long long kChunk = 4096;
    T* items = nullptr;
    long long capacity = 0;
    // Moves the items into a larger zeroed array and frees the old one even when the allocation
    // fails. After a failure items is null and nothing is left to release, so callers simply
    // return null.
    auto grow = [&](long long want) {
        auto* grown = static_cast<T*>(ag_al_mem(static_cast<std::size_t>(want) * sizeof(T)));
        if (grown) {
            std::fill(grown, grown + want, T{});
            if (items)
                std::copy(items, items + capacity, grown);
        }
        if (items)
            ag_dal(items, 0);
        items = grown;
        capacity = want;
        return grown != nullptr;
    };
    while (capacity < count) {
        const long long done = capacity;
        // Capacity starts at 4096 and doubles up to count. For 10000 items it goes 4096, 8192,
        // 10000, and the reads take 4096, 4096 and 1808.
        if (!grow(std::min<long long>(count, std::max(kChunk, 2 * capacity))))
            return nullptr;
        const int step = static_cast<int>(capacity - done);
        if (read(items + done, step) != step) {
            ag_dal(items, 0);
            return nullptr;
        }
    }
    // Adds the room for extra items after reading. A count of 0 with no extra still allocates one
    // item, so a null result means failure and not an empty array.
    if (capacity < static_cast<long long>(count) + extra || capacity == 0)
        if (!grow(std::max<long long>(1, static_cast<long long>(count) + extra)))
            return nullptr;
    return items;
}

// The stream must hold n of at least 2, n code bytes and twice the points the codes need; a
// stream that does not is refused before any later method could read beyond an outline.
int plateReadOutline(void* stream, AG_PLATE_BOUNDARY* b)
{
    std::int32_t n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n < 2)
        return -1;
    b->codes = plateReadGrowing<std::uint8_t>(n, 0, [stream](std::uint8_t* at, int k) {
        return static_cast<int>(ag_fread(at, 1, static_cast<std::size_t>(k), stream));
    });
    if (!b->codes)
        return -1;
    // n is set only once the codes are in place. On any failure the arrays made so far stay in b,
    // to be freed with the plate that already holds it.
    b->n = n;
    long long sum = 0;
    for (int j = 0; j < n; ++j)
        sum += b->codes[j];
    std::int32_t m = 0;
    // The sum is a long long, so a huge outline cannot wrap it. As m is 32-bit, a match also
    // proves that the int sums in ag_plate_boundary_points and plateWrite will not overflow for
    // this outline.
    if (ag_fread_ints(&m, 1, stream) != 1 || m != 2 * sum)
        return -1;
    // Makes room for the point that a closing 0 adds and the stream does not hold. Codes 1, 1, 0
    // read 4 doubles and get an array of 6, the last two zero.
    const int extra = b->codes[n - 1] == 0 ? 2 : 0;
    b->points = plateReadGrowing<double>(m, extra,
                                         [stream](double* at, int k) { return ag_fread_doubles(at, k, stream); });
    return b->points ? 0 : -1;
}

// Fills a plate that is expected to have no outlines yet. On failure the plate is left partly
// filled, and the caller still has to delete it.
int plateRead(void* stream, ag_ob* object)
{
    AG_PLATE* p = asPlate(object);
    double head[11];
    std::int32_t count = 0;
    if (ag_fread_doubles(head, 11, stream) != 11 || ag_fread_ints(&count, 1, stream) != 1 || count < 0)
        return -1;
    ag_V_copy(head, p->P00, 3);
    ag_V_copy(head + 3, p->P10, 3);
    ag_V_copy(head + 6, p->P01, 3);
    p->thickness = head[9];
    p->shift = head[10];
    // The outline array grows as outlines arrive; boundary_count always counts its entries, the
    // ones not read yet null, so a delete after a failed read frees exactly what was made.
    int capacity = 0;
    for (int i = 0; i < count; ++i) {
        if (i == capacity) {
            // The array starts at 16 entries at most and doubles, limited by count: 40 outlines
            // give capacities of 16, 32 and 40. The count from the stream alone therefore never
            // causes a large allocation.
            const int want = std::min(count, std::max(16, 2 * capacity));
            auto* grown =
                static_cast<AG_PLATE_BOUNDARY**>(ag_al_mem(static_cast<std::size_t>(want) * sizeof(AG_PLATE_BOUNDARY*)));
            if (!grown)
                return -1;
            std::fill(grown, grown + want, nullptr);
            if (p->boundary) {
                std::copy(p->boundary, p->boundary + capacity, grown);
                ag_dal(p->boundary, 0);
            }
            p->boundary = grown;
            capacity = want;
            p->boundary_count = want;
        }
        auto* b = static_cast<AG_PLATE_BOUNDARY*>(ag_al_mem(sizeof(AG_PLATE_BOUNDARY)));
        if (!b)
            return -1;
        *b = AG_PLATE_BOUNDARY{};
        // Stored before its contents are read, so that a failed plateReadOutline leaves the
        // outline owned by the plate.
        p->boundary[i] = b;
        if (plateReadOutline(stream, b) != 0)
            return -1;
    }
    // Matters when count is 0: the loop does not run, so this is the only place that sets
    // boundary_count.
    p->boundary_count = count;
    return 0;
}

// This and the five functions below fill class record slots with a fixed answer and never look at
// the object.
ag_ob* plateNone(ag_ob*) { return nullptr; }
ag_ob* plateNoIndex(ag_ob*, int) { return nullptr; }
int plateZero(ag_ob*) { return 0; }
int plateThree(ag_ob*) { return 3; }
ag_mmbox* plateNoBox(ag_ob*) { return nullptr; }
int plateRefuseCorners(ag_ob*, double*, double*) { return -1; }

// Adds up the record, the outline array, each outline with its codes and points, and the spline
// representation. The sum is kept in a long long and capped at the largest int, so it cannot turn
// negative.
int plateSize(ag_ob* object)
{
    const AG_PLATE* p = asPlate(object);
    long long size = static_cast<long long>(sizeof(AG_PLATE));
    if (p->boundary && p->boundary_count > 0) {
        size += static_cast<long long>(sizeof(AG_PLATE_BOUNDARY*)) * p->boundary_count;
        for (int i = 0; i < p->boundary_count; ++i) {
            const AG_PLATE_BOUNDARY* b = p->boundary[i];
            if (!b)
                continue;
            // A point is two doubles, hence 16 bytes. An outline of four lines adds its record, 4
            // code bytes and 64 bytes of points.
            size += static_cast<long long>(sizeof(AG_PLATE_BOUNDARY)) + (b->codes ? std::max(b->n, 0) : 0) +
                    16LL * ag_plate_boundary_points(b);
        }
    }
    if (p->nurbs_representation) {
        const int rep = ag_size(p->nurbs_representation);
        if (rep >= 0)
            size += rep;
    }
    return static_cast<int>(std::min<long long>(size, 0x7fffffff));
}

// A spline representation is displayed in place of the outlines. Otherwise a curve is built, shown
// and freed for each outline; one failure does not stop the rest but makes the result -1.
int plateDisplay(ag_ob* object)
{
    AG_PLATE* p = asPlate(object);
    if (p->nurbs_representation)
        return ag_display(p->nurbs_representation);
    bool failed = false;
    for (int i = 0; i < p->boundary_count; ++i) {
        ag_curve* curve = ag_get_plate_boundary_curve(p, i);
        if (!curve || ag_display(reinterpret_cast<ag_ob*>(curve)) != 0)
            failed = true;
        if (curve)
            ag_db_crv(&curve);
    }
    return failed ? -1 : 0;
}

// The frame's parallelogram is the top of the slab, and the bottom lies thickness below it along
// -N. With P00 at the origin, P10 = (2,0,0), P01 = (0,1,0) and thickness 0.5, the box runs from
// (0,0,-0.5) to (2,1,0). Either output may be null.
int plateBoxGet(ag_ob* object, double* min, double* max)
{
    const AG_PLATE* p = asPlate(object);
    double N[3];
    if (!plateNormal(p, N))
        return -1;
    double lo[3], hi[3];
    double corners[4][3];
    ag_V_copy(p->P00, corners[0], 3);
    ag_V_copy(p->P10, corners[1], 3);
    ag_V_copy(p->P01, corners[2], 3);
    for (int k = 0; k < 3; ++k)
        corners[3][k] = p->P10[k] + p->P01[k] - p->P00[k];
    for (int k = 0; k < 3; ++k) {
        lo[k] = hi[k] = corners[0][k];
        for (int c = 0; c < 4; ++c) {
            const double top = corners[c][k];
            const double bottom = top - p->thickness * N[k];
            lo[k] = std::min({lo[k], top, bottom});
            hi[k] = std::max({hi[k], top, bottom});
        }
    }
    if (min)
        ag_V_copy(lo, min, 3);
    if (max)
        ag_V_copy(hi, max, 3);
    return 0;
}

// Takes the shift out before a transform: the corners return to the unshifted frame.
bool plateUnshift(AG_PLATE* p) { return p->shift == 0.0 || ag_shift_plate(-p->shift, p) == 0; }

// Swaps the frame's two axes and every outline point's two lengths: each outline point stays
// where it is and the normal turns over.
void plateSwapAxes(AG_PLATE* p)
{
    for (int k = 0; k < 3; ++k)
        std::swap(p->P10[k], p->P01[k]);
    for (int i = 0; p->boundary && i < p->boundary_count; ++i) {
        AG_PLATE_BOUNDARY* b = p->boundary[i];
        if (!b || !b->points)
            continue;
        const int points = ag_plate_boundary_points(b);
        for (int k = 0; k < points; ++k)
            std::swap(b->points[2 * k], b->points[2 * k + 1]);
    }
}

// A point one unit under the slab (along -N), taken before a transform to see afterwards on which
// side of the moved frame the slab has gone; false without a normal.
bool plateUnder(const AG_PLATE* p, double* under)
{
    double N[3];
    if (!plateNormal(p, N))
        return false;
    ag_V_AmB(p->P00, N, under, 3);
    return true;
}

// A reflection (a mirror, a negative scale, a matrix of negative determinant) turns the frame
// left-handed, which would put the slab on the far side of the outline: when the moved point from
// under the slab now lies above the frame, the axes are swapped, so the normal points out of the
// moved slab again.
void plateKeepSlabSide(AG_PLATE* p, const double* under)
{
    double N[3], D[3];
    if (!plateNormal(p, N))
        return;
    ag_V_AmB(under, p->P00, D, 3);
    if (ag_v_dot(D, N, 3) > 0.0)
        plateSwapAxes(p);
}

// Each point X moves by twice its distance to the plane: for the plane z = 0 and X at z = 5, the
// dot product is -5 and z changes by -10 to -5. The formula needs a unit normal, and the one
// passed in is not normalised here.
int plateMirror(ag_ob* object, double* point, double* normal)
{
    AG_PLATE* p = asPlate(object);
    if (!point || !normal || !plateUnshift(p))
        return -1;
    double under[3];
    const bool sided = plateUnder(p, under);
    for (double* X : {p->P00, p->P10, p->P01, under}) {
        double D[3];
        ag_V_AmB(point, X, D, 3);
        ag_V_peq(2.0 * ag_v_dot(D, normal, 3), normal, X, 3);
    }
    if (sided)
        plateKeepSlabSide(p, under);
    return p->nurbs_representation ? ag_mirror(p->nurbs_representation, point, normal) : 0;
}

int plateScale(ag_ob* object, double* centre, double factor)
{
    AG_PLATE* p = asPlate(object);
    if (!centre || !plateUnshift(p))
        return -1;
    // A negative factor reflects through the centre: the slab keeps a positive thickness and the
    // frame its handedness.
    p->thickness *= std::fabs(factor);
    // under is taken after the shift is removed and before the corners move, then goes through the
    // same mapping as the corners. Only then does its side of the new frame tell whether the slab
    // changed sides.
    double under[3];
    const bool sided = plateUnder(p, under);
    for (double* X : {p->P00, p->P10, p->P01, under})
        for (int k = 0; k < 3; ++k)
            X[k] = factor * X[k] + (1.0 - factor) * centre[k];
    if (sided)
        plateKeepSlabSide(p, under);
    return p->nurbs_representation ? ag_scale(p->nurbs_representation, centre, factor) : 0;
}

// M is used as four rows of four, applied to the point with a fourth coordinate of 1. The result
// is divided by w from the last row, so a last row of (0,0,0,2) halves the coordinates.
int plateTransform(ag_ob* object, double** M)
{
    AG_PLATE* p = asPlate(object);
    if (!M || !plateUnshift(p))
        return -1;
    double under[3];
    bool sided = plateUnder(p, under);
    for (double* X : {under, p->P00, p->P10, p->P01}) {
        const double H[4] = {X[0], X[1], X[2], 1.0};
        const double w = ag_v_dot(M[3], H, 4);
        if (w == 0.0) {
            if (X == under) { // only the side test is given up
                sided = false;
                continue;
            }
            return -1;
        }
        double Y[3];
        for (int k = 0; k < 3; ++k)
            Y[k] = ag_v_dot(M[k], H, 4) / w;
        ag_V_copy(Y, X, 3);
    }
    if (sided)
        plateKeepSlabSide(p, under);
    return p->nurbs_representation ? ag_transform(p->nurbs_representation, M) : 0;
}

// A translation cannot reflect, so no side test is needed here; the shift is still taken out
// first.
int plateTranslate(ag_ob* object, double* vector)
{
    AG_PLATE* p = asPlate(object);
    if (!vector || !plateUnshift(p))
        return -1;
    for (double* X : {p->P00, p->P10, p->P01})
        ag_V_peq(1.0, vector, X, 3);
    return p->nurbs_representation ? ag_translate(p->nurbs_representation, vector) : 0;
}

// Appends one piece on [k, k + 1]; false (the piece freed) when there is none.
bool plateAppendPiece(ag_curve* curve, ag_spline* piece, int& k)
{
    if (!piece)
        return false;
    ag_bs_chv_ln(piece, k, k + 1);
    ag_crv_app_bs(curve, piece);
    ++k;
    return true;
}

} // namespace

// A line (code 1) adds its start point and an arc (code 2) its start and middle points; the end
// belongs to the next segment. Codes 1, 1, 2 need 4 points, and the last arc ends on point 0. A
// closing 0 is no segment but adds one point: 1, 1, 0 gives 3.
int ag_plate_boundary_points(const AG_PLATE_BOUNDARY* outline)
{
    if (!outline || outline->n < 1 || !outline->codes)
        return 0;
    int sum = 0;
    for (int i = 0; i < outline->n; ++i)
        sum += outline->codes[i];
    return outline->codes[outline->n - 1] == 0 ? sum + 1 : sum;
}

// A positive offset moves the corners along -N, towards the slab, and is added to shift. The move
// leaves N as it was, so the opposite offset undoes it, which plateUnshift relies on. Thickness
// and outline points are untouched.
int ag_shift_plate(double offset, AG_PLATE* plate)
{
    double N[3];
    if (!plate || !plateNormal(plate, N))
        return -1;
    for (double* X : {plate->P00, plate->P10, plate->P01})
        ag_V_peq(-offset, N, X, 3);
    plate->shift += offset;
    return 0;
}

// Builds the outline as a 3D curve in the frame's plane, or returns null on a bad index, frame or
// outline. The caller owns the curve and frees it with ag_db_crv, as plateDisplay does.
ag_curve* ag_get_plate_boundary_curve(AG_PLATE* plate, int index)
{
    double N[3];
    if (!plate || !plate->boundary || index < 0 || index >= plate->boundary_count || !plate->boundary[index] ||
        !plateNormal(plate, N))
        return nullptr;
    const AG_PLATE_BOUNDARY* b = plate->boundary[index];
    const int points = ag_plate_boundary_points(b);
    if (b->n < 1 || !b->points || points < 1)
        return nullptr;
    double U[3], V[3];
    ag_V_AmB(plate->P10, plate->P00, U, 3);
    ag_V_AmB(plate->P01, plate->P00, V, 3);
    // The axes are made unit length because outline points are distances, not fractions of the
    // frame: with P10 ten units from P00, s = 3 lies 3 units along. plateNormal has succeeded by
    // now, so neither length is zero.
    ag_V_aA(1.0 / ag_v_len(U, 3), U, U, 3);
    ag_V_aA(1.0 / ag_v_len(V, 3), V, V, 3);
    auto at = [&](int i, double* X) {
        const double* st = b->points + 2 * i;
        for (int k = 0; k < 3; ++k)
            X[k] = plate->P00[k] + st[0] * U[k] + st[1] * V[k];
    };
    ag_curve* curve = ag_bld_crv(3);
    if (!curve)
        return nullptr;
    // A closing 0 is not traced as a segment, and the extra point it adds is not used here.
    const int segments = b->codes[b->n - 1] == 0 ? b->n - 1 : b->n;
    int point = 0;
    int piece = 0;
    for (int s = 0; s < segments; ++s) {
        const bool arc = b->codes[s] == 2;
        const int next = point + (arc ? 2 : 1);
        // The last segment closes the loop on point 0 instead of running on to next. With codes 1,
        // 1, 2 the pieces go 0 to 1, 1 to 2, then 2 through 3 to 0.
        const int endIndex = s + 1 == segments ? 0 : next;
        // An arc reads one point beyond its start, so that index is checked as well as the end
        // before either is used.
        if ((arc ? point + 1 : point) >= points || endIndex >= points) {
            ag_db_crv(&curve);
            return nullptr;
        }
        double start[3], end[3];
        at(point, start);
        at(endIndex, end);
        bool built = true;
        if (arc) {
            double middle[3];
            at(point + 1, middle);
            int error = 0;
            ag_spline* arcPiece = ag_bs_carc_3pt(start, middle, end, 3, &error);
            if (arcPiece && error == 0) {
                plateAppendPiece(curve, arcPiece, piece);
            } else {
                if (arcPiece)
                    ag_db_bs(&arcPiece);
                // When the three points give no arc, two chords through the middle point stand in,
                // which keeps the outline connected. They count as two pieces, so the curve's
                // parameter range grows by 2 for this segment.
                built = plateAppendPiece(curve, ag_bs_line_2pt(start, middle, 3), piece) &&
                        plateAppendPiece(curve, ag_bs_line_2pt(middle, end, 3), piece);
            }
        } else {
            built = plateAppendPiece(curve, ag_bs_line_2pt(start, end, 3), piece);
        }
        if (!built) {
            ag_db_crv(&curve);
            return nullptr;
        }
        point = next;
    }
    // Happens when n is 1 and its only code is 0.
    if (piece == 0) // an outline of no segment traces nothing
        ag_db_crv(&curve);
    return curve;
}

void ag__register_PLATE_ID(ag_class_record** table)
{
    // The position of each text is the number passed to report.fail in plateCheckRun, and entry 0
    // states how many follow. kCompare is tied to the return values of plateCompare in the same
    // way, so a new code needs its text here and a new total.
    static const char* const kCheck[] = {"0: 7 (number of valid AG_PLATE ag_check() messages)",
                                         "1: The AG_PLATE object class record is corrupt.",
                                         "2: (->P10 - ->P00) and (->P01 - ->P00) are not orthoganal",
                                         "3: ->thickness <= 0.0",
                                         "4: ->boundary_count <= 0",
                                         "5: ->boundary[] array has a NULL boundary",
                                         "6: ->boundary[] array has a bad boundary component",
                                         "7: ->nurbs_representation is bad"};
    static const char* const kCompare[] = {"0: 8 (number of valid AG_PLATE ag_compare() messages)",
                                           "1: Different P00",
                                           "2: Different P01",
                                           "3: Different P10",
                                           "4: Different thickness",
                                           "5: Different boundary_count",
                                           "6: Unable to compare boundaries",
                                           "7: Different boundary components",
                                           "8: Different shift"};
    static const ag_message_tables kMessages{kCheck, kCompare};
    // The record is static because the table keeps its address. The lambda fills it once, on the
    // first call; later calls store the same pointer again.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_PLATE";
        r.size = static_cast<int>(sizeof(AG_PLATE));
        r.messages = &kMessages;
        // Both check slots are built from plateCheckRun, so the silent and the printing check
        // apply the same tests.
        r.check = &ag_check_method<plateCheckRun>;
        r.check_print = &ag_check_print_method<plateCheckRun>;
        r.compare = &plateCompare;
        r.copy = &plateCopy;
        r.create = &plateCreate;
        r.del = &plateDelete;
        r.print = &platePrint;
        r.read = &plateRead;
        r.write = &plateWrite;
        r.next = &plateNone;
        r.prev = &plateNone;
        r.owner = &plateNone;
        r.index = &plateNoIndex;
        r.count = &plateZero;
        r.size_of = &plateSize;
        r.display = &plateDisplay;
        // The plate offers no stored box: this slot answers null and box_set refuses, while
        // box_get works out the extents on each call.
        r.box = &plateNoBox;
        r.boxdel = &plateZero;
        r.box_get = &plateBoxGet;
        r.box_set = &plateRefuseCorners;
        r.dim = &plateThree;
        r.mirror = &plateMirror;
        r.scale = &plateScale;
        r.transform = &plateTransform;
        r.translate = &plateTranslate;
        return r;
    }();
    table[AG_PLATE_ID] = &record;
}
