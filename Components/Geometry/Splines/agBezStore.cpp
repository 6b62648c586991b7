// The Bezier store: one-span splines kept for reuse, per degree and doubles per control point, so
// that the short-lived Bezier pieces of conversions and intersections skip the allocator.

#include "agSpline.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSubStr.h"

namespace {

constexpr int kBezDegrees = 33;
constexpr int kBezIndexes = 5;
constexpr int kBezPerSlot = 10;
bool sBezStoreSetUp = false;
ag_spline* sBezHeads[kBezDegrees][kBezIndexes];
int sBezCounts[kBezDegrees][kBezIndexes];

int bezIndex(int dim, int rational) { return dim + (rational != 0 ? 1 : 0); }
bool inStore(int degree, int index) { return degree >= 0 && degree < kBezDegrees && index >= 0 && index < kBezIndexes; }

// False when the store's clean-up cannot be registered: the store then keeps nothing (records
// kept without it would outlive ag_cleanup) and the next return tries again.
bool setUpBezStore()
{
    if (sBezStoreSetUp)
        return true;
    if (ag_ws_log(&ag_Bez_free_ws) != 0)
        return false;
    for (int d = 0; d < kBezDegrees; ++d)
        for (int i = 0; i < kBezIndexes; ++i) {
            sBezHeads[d][i] = nullptr;
            sBezCounts[d][i] = 0;
        }
    sBezStoreSetUp = true;
    return true;
}

// A new one-span spline on [0, 1] whose end runs each share one knot.
ag_spline* buildBezier(int degree, int rational, int type, int dim)
{
    return ag_bld_bs_kn(dim, nullptr, nullptr, type, degree, 1, rational, 0, 1);
}

} // namespace

ag_spline* ag_Bez_get(int degree, int rational, int type, int dim)
{
    ag_spline* bs = nullptr;
    const int index = bezIndex(dim, rational);
    if (ag_lock) {
        ag_lock();
        if (sBezStoreSetUp && inStore(degree, index) && (bs = sBezHeads[degree][index])) {
            sBezHeads[degree][index] = bs->next;
            --sBezCounts[degree][index];
        }
        ag_unlock();
    }
    if (bs) {
        bs->next = bs->prev = bs;
        bs->rat = rational;
        bs->dim = dim;
        bs->ctype = type;
        bs->sub_str = nullptr;
        bs->box = ag_box_store_get(dim);
        if (!bs->box) {
            bs->next = bs->prev = nullptr;
            ag_db_bs(&bs);
            return nullptr;
        }
    } else if (!(bs = buildBezier(degree, rational, type, dim))) {
        return nullptr;
    }
    *bs->node0->t = 0.0;
    *bs->noden->t = 1.0;
    bs->node = bs->node0;
    return bs;
}

int ag_Bez_ret(ag_spline** bs)
{
    if (!bs || !*bs)
        return 0;
    ag_spline* b = *bs;
    const int index = bezIndex(b->dim, b->rat);
    ag_mmbox* box = nullptr;
    bool kept = false;
    if (ag_lock) {
        ag_lock();
        if (setUpBezStore() && inStore(b->m, index) && sBezCounts[b->m][index] < kBezPerSlot && b->n == 1) {
            ag_sub_str_clr(&b->sub_str);
            box = b->box;
            b->box = nullptr;
            const int dim = b->dim;
            b->rat = b->ctype = b->form = 0;
            b->dim = index;
            b->prev = nullptr;
            b->next = sBezHeads[b->m][index];
            sBezHeads[b->m][index] = b;
            ++sBezCounts[b->m][index];
            kept = true;
            ag_unlock();
            ag_ret_box(&box, dim);
        } else {
            ag_unlock();
        }
    }
    if (!kept) {
        b->next = b->prev = nullptr;
        ag_db_bs(&b);
    }
    *bs = nullptr;
    return 0;
}

void ag_Bez_free()
{
    if (ag_lock)
        ag_lock();
    if (sBezStoreSetUp) {
        for (int d = 0; d < kBezDegrees; ++d)
            for (int i = 0; i < kBezIndexes; ++i) {
                while (ag_spline* bs = sBezHeads[d][i]) {
                    sBezHeads[d][i] = bs->next;
                    bs->next = bs->prev = nullptr;
                    ag_mmbox* box = bs->box;
                    bs->box = nullptr;
                    if (box) {
                        if (ag_unlock)
                            ag_unlock();
                        ag_ret_box(&box, i);
                        if (ag_lock)
                            ag_lock();
                    }
                    ag_db_bs(&bs);
                }
                sBezCounts[d][i] = 0;
            }
        sBezStoreSetUp = false;
    }
    if (ag_unlock)
        ag_unlock();
}

int ag_Bez_free_ws()
{
    ag_Bez_free();
    return 0;
}

int ag_Bez_store_count(int degree, int index)
{
    if (!sBezStoreSetUp || !inStore(degree, index))
        return 0;
    return sBezCounts[degree][index];
}
