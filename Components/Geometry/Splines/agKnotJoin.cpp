// Knot-pointer joining for splines and for the two directions of surfaces. The three cases share
// one pass over a sequence of "slots" (the nodes of a chain, the columns or the rows of a grid),
// each with one knot pointer; changing a slot's pointer changes every node of its column or row.

#include "agKnotJoin.h"

#include "agKernel.h"
#include "agSurfaceKnots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace awAG {

namespace {

// A slot: the node where its knot is read, and how its pointer is set.
struct knotJoinAxis {
    std::vector<void*> heads; // the first node of each slot, left to right
    int first = -1;           // slot of node0 (start of the domain)
    int last = -1;            // slot of noden (end of the domain)
    double* (*get)(void* head) = nullptr;
    void (*set)(void* head, double* knot) = nullptr;

    int count() const { return static_cast<int>(heads.size()); }
    double* knot(int i) const { return get(heads[static_cast<std::size_t>(i)]); }
    void setKnot(int i, double* k) const { set(heads[static_cast<std::size_t>(i)], k); }
};

double* knotJoinNewKnot(double value)
{
    double* k = ag_al_dbl(1);
    if (k)
        *k = value;
    return k;
}

// The minimum gap between distinct knots a < b.
double knotJoinGap(double a, double b)
{
    const double g = 0.5e-15 * (std::fabs(a) + std::fabs(b));
    return g > 1e-10 ? g : 2e-10;
}

void knotJoinRun(const knotJoinAxis& axis, int maxMultiplicity)
{
    const int n = axis.count();
    if (n == 0)
        return;
    // 1. Separate every shared pointer.
    for (int i = 1; i < n; ++i) {
        double* k = axis.knot(i);
        if (k && k == axis.knot(i - 1)) {
            double* own = knotJoinNewKnot(*k);
            if (!own)
                return; // out of memory: leave the sharing as it is
            axis.setKnot(i, own);
        }
    }
    // The threshold from the outermost knots.
    double s = 0.0;
    const double* lo = axis.first >= 0 ? axis.knot(0) : nullptr;
    const double* hi = axis.last >= 0 ? axis.knot(n - 1) : nullptr;
    if (lo && hi) {
        const double big = std::max(std::fabs(*lo), std::fabs(*hi));
        s = big < 1e-10 ? 1e-20 : 1e-10 * big;
    }
    const double threshold = std::max(AG_tol_knot, s);
    // 2. Join nearly equal neighbours onto the run's leftmost value.
    for (int i = 1; i < n; ++i) {
        double* k = axis.knot(i);
        double* left = axis.knot(i - 1);
        if (k && left && k != left && *k - *left < threshold) {
            ag_dal_dbl(&k, 1);
            axis.setKnot(i, left);
        }
    }
    // 3. The domain's ends stay distinct from their inner neighbours.
    auto splitFrom = [&](int from) {
        double* shared = axis.knot(from);
        double* fresh = knotJoinNewKnot(*shared);
        if (!fresh)
            return;
        for (int i = from; i < n && axis.knot(i) == shared; ++i)
            axis.setKnot(i, fresh);
    };
    if (axis.first >= 0 && axis.first + 1 < n && axis.knot(axis.first) &&
        axis.knot(axis.first) == axis.knot(axis.first + 1))
        splitFrom(axis.first + 1);
    if (axis.last > 0 && axis.knot(axis.last) && axis.knot(axis.last) == axis.knot(axis.last - 1))
        splitFrom(axis.last);
    // 4. Normalise until a pass changes nothing. Only a changed value or pointer counts, so
    // infinite or undefined knots end the loop; the pass count is bounded besides.
    for (int pass = 0; pass < 4 * n + 16; ++pass) {
        bool changed = false;
        int i = 0;
        while (i < n && !changed) {
            double* k = axis.knot(i);
            int end = i + 1;
            while (end < n && k && axis.knot(end) == k)
                ++end;
            if (k && end - i > maxMultiplicity) {
                const double value = *k + 1e-10;
                double* fresh = knotJoinNewKnot(value);
                if (!fresh)
                    return;
                for (int j = i + maxMultiplicity; j < end; ++j)
                    axis.setKnot(j, fresh);
                changed = true;
                break;
            }
            if (k && end < n) {
                double* next = axis.knot(end);
                if (next && next != k) {
                    const double a = *k, b = *next;
                    if (b - a < 1e-10 || b <= a) {
                        const double moved = a + knotJoinGap(a, b);
                        if (moved != b) {
                            *next = moved;
                            changed = true;
                        }
                    }
                }
            }
            i = end;
        }
        if (!changed)
            break;
    }
}

} // namespace

ag_cnode* AGI_getFirstSplineNode(const ag_spline* bs)
{
    if (!bs || !bs->node0)
        return nullptr;
    ag_cnode* node = bs->node0;
    while (node->prev)
        node = node->prev;
    return node;
}

ag_snode* AGI_getFirstSurfaceNode(const ag_surface* srf)
{
    if (!srf || !srf->node0)
        return nullptr;
    ag_snode* node = srf->node0;
    while (node->uprev)
        node = node->uprev;
    while (node->vprev)
        node = node->vprev;
    return node;
}

void AGI_joinSplineKnotPointers(ag_spline* bs)
{
    ag_cnode* node = AGI_getFirstSplineNode(bs);
    if (!node)
        return;
    knotJoinAxis axis;
    for (; node; node = node->next) {
        if (node == bs->node0)
            axis.first = axis.count();
        if (node == bs->noden)
            axis.last = axis.count();
        axis.heads.push_back(node);
    }
    axis.get = [](void* h) { return static_cast<ag_cnode*>(h)->t; };
    axis.set = [](void* h, double* k) { static_cast<ag_cnode*>(h)->t = k; };
    knotJoinRun(axis, bs->m);
}

namespace {

// Slots of a surface direction: columns (u) along the bottom row or rows (v) along the left
// column; node0's and noden's slots are found by walking their own row or column to its start.
void knotJoinSurface(ag_surface* srf, bool uDirection)
{
    ag_snode* corner = AGI_getFirstSurfaceNode(srf);
    if (!corner)
        return;
    knotJoinAxis axis;
    // Walk back from node0 (noden) to the bottom row (left column): the node there heads its slot.
    auto slotHead = [&](ag_snode* node) {
        if (!node)
            return static_cast<ag_snode*>(nullptr);
        if (uDirection)
            while (node->vprev)
                node = node->vprev;
        else
            while (node->uprev)
                node = node->uprev;
        return node;
    };
    ag_snode* head0 = slotHead(srf->node0);
    ag_snode* headn = slotHead(srf->noden);
    for (ag_snode* node = corner; node; node = uDirection ? node->unext : node->vnext) {
        if (node == head0)
            axis.first = axis.count();
        if (node == headn)
            axis.last = axis.count();
        axis.heads.push_back(node);
    }
    if (uDirection) {
        axis.get = [](void* h) { return static_cast<ag_snode*>(h)->u; };
        axis.set = [](void* h, double* k) {
            for (auto* node = static_cast<ag_snode*>(h); node; node = node->vnext)
                node->u = k;
        };
    } else {
        axis.get = [](void* h) { return static_cast<ag_snode*>(h)->v; };
        axis.set = [](void* h, double* k) {
            for (auto* node = static_cast<ag_snode*>(h); node; node = node->unext)
                node->v = k;
        };
    }
    knotJoinRun(axis, uDirection ? srf->mu : srf->mv);
}

} // namespace

void AGI_joinKnotPointersInU(ag_surface* srf) { knotJoinSurface(srf, true); }
void AGI_joinKnotPointersInV(ag_surface* srf) { knotJoinSurface(srf, false); }

namespace {

// The first node (bottom row or left column) of the first run longer than m, or null.
ag_snode* knotJoinOverMultiple(ag_surface* srf, bool uDirection, int m, int& excess)
{
    ag_snode* node = AGI_getFirstSurfaceNode(srf);
    while (node) {
        const double* k = uDirection ? node->u : node->v;
        int length = 0;
        ag_snode* end = node;
        while (end && (uDirection ? end->u : end->v) == k) {
            ++length;
            end = uDirection ? end->unext : end->vnext;
        }
        if (k && length > m) {
            excess = length - m;
            return node;
        }
        node = end;
    }
    return nullptr;
}

void knotJoinRemoveOverMultiple(ag_surface* srf, bool uDirection)
{
    if (!srf || !srf->node0)
        return;
    const int m = uDirection ? srf->mu : srf->mv;
    // Each removal takes one column (row) away, so the grid's width bounds the loop.
    int budget = 0;
    for (ag_snode* p = AGI_getFirstSurfaceNode(srf); p; p = uDirection ? p->unext : p->vnext)
        ++budget;
    int excess = 0;
    while (budget-- > 0) {
        ag_snode* run = knotJoinOverMultiple(srf, uDirection, m, excess);
        if (!run)
            break;
        srf->node = run;
        int err = 0;
        ag_srf_rem_kn(srf, uDirection ? 0 : 1, -1, 0, &err);
        if (err != 0)
            break; // a run the removal refuses stays as it is
    }
    srf->node = srf->node0;
}

} // namespace

void AGI_removeOverMultipleKnotsInU(ag_surface* srf) { knotJoinRemoveOverMultiple(srf, true); }
void AGI_removeOverMultipleKnotsInV(ag_surface* srf) { knotJoinRemoveOverMultiple(srf, false); }

} // namespace awAG
