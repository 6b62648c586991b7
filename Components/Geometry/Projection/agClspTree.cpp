// Closest point on a surface by a kept, lazily split quadtree of span blocks.

#include "Projection/agClspTree.h"

#include "Projection/agClspIt.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <cmath>
#include <cstring>

namespace {

// Every pruning test widens the bound by this factor.
constexpr double kClspTreeWiden = 1.000001;

// Context handed through building, refining and searching. It borrows the surface and the point,
// and failed stays set once raised, so that the recursion unwinds without further allocations.
struct clspTreeQuery {
    ag_surface* srf;
    const double* P;
    bool failed; // a node could not be allocated
};

// Both sides are plain distances, not squares. The factor keeps a box that itself set the bound:
// with dmin = dmax = 5 the test is 5 < 5.000005. A bound of 0 lets nothing through.
bool clspTreeWithin(const as_st* n, double bound) { return n->dmin < bound * kClspTreeWiden; }

// Kinds as used here: -2 an emptied record kept for reuse, -1 a block not yet split, 0 a split
// block, 1 a split block whose non-empty children are of kind 1 or 2, 2 a single span.
bool clspTreeNonEmpty(const as_st* n) { return n && n->kind != -2; }

// One span step along u (alongU) or v: to the last node of the following run of nodes on one knot.
ag_snode* clspTreeStep(ag_snode* n, bool alongU)
{
    // Nodes of a multiple knot share one knot pointer, so pointers are compared, not values. For
    // nodes on k0, k1, k1, k2, a step from k0 ends on the second k1, from where the next span
    // starts. Past the last node the result is null.
    auto next = [alongU](ag_snode* x) { return alongU ? x->unext : x->vnext; };
    auto knot = [alongU](ag_snode* x) { return alongU ? x->u : x->v; };
    ag_snode* m = n ? next(n) : nullptr;
    while (m && next(m) && knot(next(m)) == knot(m))
        m = next(m);
    return m;
}

ag_snode* clspTreeAdvance(ag_snode* n, int steps, bool alongU)
{
    for (int i = 0; i < steps && n; ++i)
        n = clspTreeStep(n, alongU);
    return n;
}

// Nodes from the corner up to and including the node that starts the block's last span.
int clspTreeNodeCount(ag_snode* corner, int spans, bool alongU)
{
    if (spans <= 1)
        return 1;
    // The nodes of multiple knots count too, since each has its own control point. On k0, k1, k1,
    // k2 a block of two spans from k0 ends at the second k1 and gives 3, not 2.
    ag_snode* last = clspTreeAdvance(corner, spans - 1, alongU);
    int count = 1;
    for (ag_snode* n = corner; n && n != last; n = alongU ? n->unext : n->vnext)
        ++count;
    return count;
}

// Sets dmin to the distance of the nearest point of the box and dmax to that of its farthest
// corner. As the box holds a piece of the surface, the closest surface point is at most dmax away,
// which is why dmax may lower the bound.
void clspTreeDist(as_st* n, const double* P)
{
    if (!clspTreeNonEmpty(n))
        return;
    if (n->kind == 2 && n->patch_state == 1) {
        // No patch, no box: never within any bound.
        n->dmin = n->dmax = HUGE_VAL;
        return;
    }
    double nearSq = 0.0, farSq = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double lo = n->box_min[k], hi = n->box_max[k], p = P[k];
        double nearC, farC;
        // Signed differences are enough because they are squared. For the interval [0, 1], p = 3
        // gives near 2 and far 3, while p = 0.25 gives near 0 and far 0.75.
        if (p < lo) {
            nearC = p - lo;
            farC = p - hi;
        } else if (p > hi) {
            nearC = p - hi;
            farC = p - lo;
        } else {
            nearC = 0.0;
            farC = std::fmax(p - lo, hi - p);
        }
        nearSq += nearC * nearC;
        farSq += farC * farC;
    }
    n->dmin = std::sqrt(nearSq);
    n->dmax = std::sqrt(farSq);
}

// Builds (or re-initialises) the node in slot; false when a record cannot be allocated.
bool clspTreeBuild(as_st* parent, as_st** slot, ag_surface* srf, int nu, int nv, ag_snode* corner)
{
    // A quadrant without spans gets no record. One left from an earlier build is only marked
    // empty, so its memory, children included, stays in the tree for later use and for as_db_st to
    // free.
    if (nu == 0 || nv == 0) {
        if (*slot)
            (*slot)->kind = -2;
        return true;
    }
    as_st* n = *slot;
    if (!n) {
        n = static_cast<as_st*>(ag_al_mem(sizeof(as_st)));
        if (!n)
            return false;
        // Only new records are cleared. A reused one keeps its child pointers, whose records are
        // rebuilt in place when the block is split again.
        std::memset(n, 0, sizeof(as_st));
    }
    n->parent = parent;
    n->nu_sp = nu;
    n->nv_sp = nv;
    n->corner = corner;
    n->mark = 0;
    n->patch_state = 0;
    n->kind = (nu == 1 && nv == 1) ? 2 : -1;
    for (double& b : n->pbox)
        b = 0.0;
    if (n->kind == 2) {
        // patch_state starts at 1, meaning that there is no usable patch, and turns to -1 only
        // once a box has been copied. A failed conversion thus leaves a node that clspTreeDist
        // puts out of reach.
        n->patch_state = 1;
        // The conversion takes its span from the surface's node cursor, so the cursor is moved to
        // the corner and restored at once. Two threads must therefore not build trees on one
        // surface at the same time.
        ag_snode* saved = srf->node;
        srf->node = corner;
        int error = 0;
        ag_surface* patch = ag_srf_sp_to_Bez(srf, nullptr, &error);
        srf->node = saved;
        if (patch) {
            ag_ob* ob = reinterpret_cast<ag_ob*>(patch);
            const ag_mmbox* box = ag_box(ob);
            if (box && box->min && box->max) {
                // Box and domain are copied into the node because the patch goes back right below;
                // the tree keeps no pointer into it.
                for (int k = 0; k < 3; ++k) {
                    n->box_min[k] = box->min[k];
                    n->box_max[k] = box->max[k];
                }
                n->patch_state = -1;
            }
            ag_domain(ob, n->pbox);
            ag_ret_bi_Bez(&patch);
        }
    } else {
        const bool homogeneous = srf->ratu == -1 || srf->ratv == -1;
        const ag_mmbox* sbox = ag_box(reinterpret_cast<ag_ob*>(srf));
        for (int k = 0; k < 3; ++k) {
            if (sbox && sbox->min && sbox->max) {
                // The start box is inverted, lower side from the surface's maximum and upper side
                // from its minimum, so the first control points pull it into shape. With a surface
                // box of [0, 10] and control points from 2 to 4 the result is [2, 4].
                n->box_min[k] = sbox->max[k];
                n->box_max[k] = sbox->min[k];
            } else {
                n->box_min[k] = HUGE_VAL;
                n->box_max[k] = -HUGE_VAL;
            }
        }
        // A span of degree mu is shaped by mu + 1 control points, so n starting nodes need n + mu
        // of them. Two spans of degree 3 on simple knots read 2 + 3 = 5 rows.
        const int rows = clspTreeNodeCount(corner, nu, true) + srf->mu;
        const int cols = clspTreeNodeCount(corner, nv, false) + srf->mv;
        ag_snode* row = corner;
        bool stop = false;
        for (int i = 0; i < rows && !stop; ++i, row = row->unext) {
            ag_snode* q = row;
            for (int j = 0; j < cols; ++j, q = q->vnext) {
                if (!q || !q->Pw) {
                    stop = true;
                    break;
                }
                double real[4];
                const double* X = q->Pw;
                // Rational control points carry their weight, so they are turned into real
                // coordinates before they can be compared with the box.
                if (homogeneous) {
                    ag_V_Pw_to_real(q->Pw, real, 3);
                    X = real;
                }
                for (int k = 0; k < 3; ++k) {
                    n->box_min[k] = std::fmin(n->box_min[k], X[k]);
                    n->box_max[k] = std::fmax(n->box_max[k], X[k]);
                }
            }
            if (!row->unext && i + 1 < rows)
                stop = true;
        }
    }
    *slot = n;
    return true;
}

// Readies a kept tree for another query point: the marks return to 0, while the splits and boxes,
// which depend on the surface alone, are reused.
void clspTreeUnmark(as_st* n)
{
    if (!n)
        return;
    n->mark = 0;
    // Below an emptied record there may be children from an earlier build; they are not part of
    // the tree now.
    if (n->kind == -2)
        return;
    for (as_st* c : n->child)
        clspTreeUnmark(c);
}

// Measures an already split tree against a new point and tightens the bound without splitting
// anything. It expects marks of 0 on entry, as clspTreeBuild and clspTreeUnmark leave them.
// Afterwards 1 means still within the bound and -1 pruned.
void clspTreeUpdate(as_st* n, const double* P, double* bound)
{
    if (!n)
        return;
    if (n->kind == -1 || n->kind == 2) {
        clspTreeDist(n, P);
        // The node is tested before its own dmax lowers the bound; since dmin is not above dmax,
        // that lowering cannot rule out the node itself.
        n->mark = clspTreeWithin(n, *bound) ? 1 : -1;
        *bound = std::fmin(*bound, n->dmax);
        return;
    }
    if (n->kind != 0 && n->kind != 1)
        return;
    for (as_st* c : n->child)
        if (clspTreeNonEmpty(c)) {
            clspTreeDist(c, P);
            if (!clspTreeWithin(c, *bound))
                c->mark = -1;
        }
    for (;;) {
        as_st* best = nullptr;
        for (as_st* c : n->child) {
            if (!clspTreeNonEmpty(c) || c->mark != 0)
                continue;
            if (!clspTreeWithin(c, *bound)) {
                c->mark = -1;
                continue;
            }
            // The child with the smallest dmax goes first because it can lower the bound most, and
            // this may prune its siblings before they are visited.
            if (!best || c->dmax < best->dmax)
                best = c;
        }
        if (!best)
            break;
        clspTreeUpdate(best, P, bound);
        if (best->mark == 0) // an update always decides; guard the loop all the same
            best->mark = -1;
    }
    const as_st* first = nullptr;
    for (as_st* c : n->child) {
        if (!clspTreeNonEmpty(c))
            continue;
        // The bound may have dropped after a child was visited, so the children are judged again
        // with its final value.
        c->mark = clspTreeWithin(c, *bound) ? 1 : -1;
        if (c->mark == 1) {
            if (!first) {
                first = c;
                n->dmin = c->dmin;
                n->dmax = c->dmax;
            }
            // Both values are minima over the children left. The smallest dmax is right here, not
            // the largest: with children at most 4 and 7 away, a surface point within 4 exists.
            n->dmin = std::fmin(n->dmin, c->dmin);
            n->dmax = std::fmin(n->dmax, c->dmax);
        }
    }
    n->mark = first ? 1 : -1;
}

// Releases a subtree that needs no more splitting: mark 2 is what clspTreeSearch looks for. Pruned
// branches are skipped, and the bound falls on the way down.
void clspTreeMark(as_st* n, double* bound)
{
    if (!clspTreeNonEmpty(n) || n->mark == -1)
        return;
    *bound = std::fmin(*bound, n->dmax);
    n->mark = 2;
    for (as_st* c : n->child)
        clspTreeMark(c, bound);
}

// Splits blocks where the bound still allows a closer point, nearest first, until single spans are
// reached. Kept splits are walked again rather than rebuilt, so a tree grows only where queries
// lead.
void clspTreeRefine(as_st* n, clspTreeQuery& q, double* bound)
{
    if (!clspTreeNonEmpty(n) || n->mark == -1 || q.failed)
        return;
    if (!clspTreeWithin(n, *bound)) {
        n->mark = -1;
        return;
    }
    if (n->kind == 1 || n->kind == 2) {
        clspTreeMark(n, bound);
        return;
    }
    if (n->kind == -1) {
        n->kind = 0;
        // The first half gets the extra span. A block of 5 x 1 spans has hu = 2 and hv = 0 and
        // gives 3 x 1 and 2 x 1, while the other two quadrants have no spans and are dropped by
        // clspTreeBuild.
        const int nu = n->nu_sp, nv = n->nv_sp, hu = nu / 2, hv = nv / 2;
        ag_snode* c0 = n->corner;
        ag_snode* c1 = hu > 0 ? clspTreeAdvance(c0, nu - hu, true) : c0;
        ag_snode* c3 = hv > 0 ? clspTreeAdvance(c0, nv - hv, false) : c0;
        ag_snode* c2 = (hu > 0 && hv > 0) ? clspTreeAdvance(c3, nu - hu, true) : c0;
        const int counts[4][2] = {{nu - hu, nv - hv}, {hu, nv - hv}, {hu, hv}, {nu - hu, hv}};
        ag_snode* corners[4] = {c0, c1, c2, c3};
        for (int i = 0; i < 4; ++i) {
            if (!clspTreeBuild(n, &n->child[i], q.srf, counts[i][0], counts[i][1], corners[i])) {
                q.failed = true;
                return;
            }
            if (counts[i][0] > 0 && counts[i][1] > 0)
                clspTreeDist(n->child[i], q.P);
        }
    }
    for (as_st* c : n->child) {
        if (!clspTreeNonEmpty(c))
            continue;
        c->mark = clspTreeWithin(c, *bound) ? 1 : -1;
        *bound = std::fmin(*bound, c->dmax);
    }
    for (;;) {
        as_st* best = nullptr;
        for (as_st* c : n->child) {
            // Only children marked 1 are candidates, and the chosen one is set to 2 before the
            // recursion. It is therefore not picked twice, which ends the loop; the recursion may
            // still turn the 2 into -1.
            if (!clspTreeNonEmpty(c) || c->mark != 1)
                continue;
            if (!clspTreeWithin(c, *bound)) {
                c->mark = -1;
                continue;
            }
            if (!best || c->dmax < best->dmax)
                best = c;
        }
        if (!best)
            break;
        *bound = std::fmin(*bound, best->dmax);
        best->mark = 2;
        clspTreeRefine(best, q, bound);
        if (q.failed)
            return;
    }
    bool searched = false, allDown = true, any = false;
    for (as_st* c : n->child) {
        if (!clspTreeNonEmpty(c))
            continue;
        // Siblings refined later may have lowered the bound below a child finished earlier, so
        // that child is dropped before the search would solve it.
        if (!clspTreeWithin(c, *bound))
            c->mark = -1;
        if (c->mark == 2)
            searched = true;
        if (!any) {
            n->dmin = c->dmin;
            n->dmax = c->dmax;
            any = true;
        }
        n->dmin = std::fmin(n->dmin, c->dmin);
        n->dmax = std::fmin(n->dmax, c->dmax);
        // Kind 1 lets later queries skip refinement and go directly to clspTreeMark. A child
        // pruned before it was split is still of kind -1 and keeps this node at 0, so a later
        // query can open it.
        if (c->kind != 1 && c->kind != 2)
            allDown = false;
    }
    n->mark = searched ? 2 : -1;
    n->kind = allDown ? 1 : 0;
}

// Span counts of the surface: how often the knot pointer changes from node0 to noden's knot.
int clspTreeSpanCount(const ag_surface* srf, bool alongU)
{
    // Counts changes of the knot pointer, so repeated knots add nothing: nodes on k0, k0, k1, k2
    // with noden on k2 give 2. A chain that ends before noden's knot gives 0, and no block is
    // built for it.
    ag_snode* n = srf->node0;
    const double* end = alongU ? srf->noden->u : srf->noden->v;
    int count = 0;
    while (n && (alongU ? n->u : n->v) != end) {
        ag_snode* m = alongU ? n->unext : n->vnext;
        if (!m)
            return 0;
        if ((alongU ? m->u : m->v) != (alongU ? n->u : n->v))
            ++count;
        n = m;
    }
    return count;
}

bool clspTreeInit(as_st** tree, clspTreeQuery& q, double* bound, int keep, int reuse)
{
    // Reuse is only valid for an unchanged surface, because the boxes and node pointers are taken
    // over as they are. Without reuse the root is built again in its old record.
    if (*tree && reuse)
        clspTreeUnmark(*tree);
    else if (!clspTreeBuild(nullptr, tree, q.srf, clspTreeSpanCount(q.srf, true), clspTreeSpanCount(q.srf, false),
                            q.srf->node0))
        return false;
    as_st* root = *tree;
    if (!root)
        return true;
    clspTreeDist(root, q.P);
    // Without a bound from the caller, the farthest corner of the root box serves as the first
    // one.
    if (!keep)
        *bound = root->dmax;
    if (root->kind != -2) {
        // The update comes first so that the splits of earlier queries lower the bound; the
        // refinement then opens fewer new blocks. On a fresh root the update merely measures the
        // box.
        clspTreeUpdate(root, q.P, bound);
        clspTreeRefine(root, q, bound);
    }
    return !q.failed;
}

// The patch solve; sampled tells a failed grid sample (no distance) from a failed iteration start.
int clspTreeBisp(ag_surface* srf, const double* box, const double* P, int p, int q, double* u, double* v, double* dist,
                 bool* sampled)
{
    *sampled = false;
    if (!srf || srf->dim != 3)
        return -1;
    p = p < 1 ? 1 : p;
    q = q < 1 ? 1 : q;
    // The grid has p + 2 by q + 2 samples, borders included: for degree 3 both ways the steps are
    // quarters of the box and 25 points are evaluated.
    const double du = (box[2] - box[0]) / (p + 1), dv = (box[3] - box[1]) / (q + 1);
    double best = 0.0;
    bool have = false;
    // The grid's squared distances, kept for the further starts (up to degree 14 each way).
    double gridStore[16 * 16];
    double* grid = (p + 2) * (q + 2) <= 256 ? gridStore : nullptr;
    double uu = box[0];
    for (int i = 0; i <= p + 1; ++i, uu += du) {
        double vv = box[1];
        bool stop = false;
        for (int j = 0; j <= q + 1; ++j, vv += dv) {
            double S[3];
            if (ag_eval2_0(uu, vv, reinterpret_cast<ag_ob*>(srf), S) < 0) {
                if (have)
                    *dist = best;
                return -1;
            }
            const double d2 = (S[0] - P[0]) * (S[0] - P[0]) + (S[1] - P[1]) * (S[1] - P[1]) +
                              (S[2] - P[2]) * (S[2] - P[2]);
            if (grid)
                grid[i * (q + 2) + j] = d2;
            if (!have || d2 < best) {
                have = true;
                best = d2;
                *u = uu;
                *v = vv;
                if (d2 < AG_tol_mach) {
                    stop = true;
                    break;
                }
            }
        }
        if (stop)
            break;
    }
    *sampled = true;
    *dist = std::sqrt(best);
    if (*dist < AG_tol_machsqrt)
        return 1;
    // The ray step divides the box by m + 1, so the first step of a ray crosses the box in as many
    // parts as the larger degree.
    const int m = (p > q ? p : q) - 1;
    const double bestU = *u, bestV = *v;
    // The first run starts from the nearest sample. If it cannot start, the sample's parameters
    // and distance written above remain in place.
    int result = as_clsp_bisp_it(srf, box, P, u, v, m, dist);
    if (result != 1 || !grid)
        return result;
    // A patch may hold more than one local minimum: the iteration also starts from every other
    // sample that none of its four grid neighbours undercuts, and the closest stop wins.
    const int nu = p + 2, nv = q + 2;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double d2 = grid[i * nv + j];
            bool local = true;
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& st : steps) {
                const int ii = i + st[0], jj = j + st[1];
                // An equal neighbour also disqualifies a sample, so a plateau of equal distances
                // starts no further runs.
                if (ii >= 0 && ii < nu && jj >= 0 && jj < nv && grid[ii * nv + jj] <= d2)
                    local = false;
            }
            // The parameters are added up step by step exactly as in the sampling loop. Computing
            // box[0] + i * du could differ in the last bit, and the comparison with bestU and
            // bestV would then repeat the first run.
            double su = box[0], sv = box[1];
            for (int k = 0; k < i; ++k)
                su += du;
            for (int k = 0; k < j; ++k)
                sv += dv;
            if (!local || (su == bestU && sv == bestV))
                continue;
            // The run gets its own distance, so a further start replaces the result only if it
            // stopped properly and came strictly closer.
            double d = *dist;
            if (as_clsp_bisp_it(srf, box, P, &su, &sv, m, &d) == 1 && d < *dist) {
                *u = su;
                *v = sv;
                *dist = d;
            }
        }
    return result;
}

// Solves the patches marked 2, nearest first, and returns 1 when a point below the bound was
// found. Mark 3 then leads from the root to the improved leaves.
int clspTreeSearch(as_st* n, clspTreeQuery& q, int p, int qd, double* bound, double* uv)
{
    if (!n || n->kind < 0 || n->mark == -1)
        return 0;
    if (!clspTreeWithin(n, *bound))
        return 0;
    if (n->kind == 2) {
        if (n->patch_state == 1) {
            n->mark = -1;
            return 0;
        }
        double u = 0.0, v = 0.0, d = 0.0;
        bool sampled = false;
        const int r = clspTreeBisp(q.srf, n->pbox, q.P, p, qd, &u, &v, &d, &sampled);
        // A result of -1 with sampled set is still accepted: the iteration could not start, but u,
        // v and d hold the best grid sample. The strict comparison leaves uv untouched unless the
        // point is nearer.
        if (r == 0 || !sampled || !(d < *bound)) {
            n->mark = -1;
            return 0;
        }
        // The distance of a solved patch is known, so it becomes both limits of the node and the
        // new bound, against which the remaining siblings are tested.
        n->dmin = n->dmax = *bound = d;
        uv[0] = u;
        uv[1] = v;
        n->mark = 3;
        return 1;
    }
    for (;;) {
        as_st* best = nullptr;
        for (as_st* c : n->child) {
            if (!c || c->mark != 2)
                continue;
            if (c->kind == -2 || c->dmin > *bound * kClspTreeWiden) {
                c->mark = -1;
                continue;
            }
            if (!best || c->dmax < best->dmax)
                best = c;
        }
        if (!best)
            break;
        // A visited child leaves with 3 or -1 and is not chosen again, so the loop ends. Since an
        // improvement has to beat the lowered bound, the last write to uv is the closest point.
        best->mark = clspTreeSearch(best, q, p, qd, bound, uv) ? 3 : -1;
    }
    bool improved = false;
    for (as_st* c : n->child)
        if (clspTreeNonEmpty(c) && c->mark == 3)
            improved = true;
    n->mark = improved ? 3 : -1;
    return improved ? 1 : 0;
}

} // namespace

void as_st_init(as_st** tree, ag_surface* srf, const double* P, double* bound, int keep, int reuse)
{
    if (!tree || !srf || !P || !bound || !srf->node0 || !srf->noden)
        return;
    clspTreeQuery q{srf, P, false};
    clspTreeInit(tree, q, bound, keep, reuse);
}

void as_db_st(as_st** tree)
{
    if (!tree || !*tree)
        return;
    // The reference to the slot lets the recursion clear the parent's pointer. Emptied records are
    // visited as well, because they may still own children from an earlier build.
    for (as_st*& c : (*tree)->child)
        as_db_st(&c);
    ag_dal(*tree, sizeof(as_st));
    *tree = nullptr;
}

int as_clsp_bisp(ag_surface* srf, const double* box, const double* P, int p, int q, double* u, double* v, double* dist)
{
    if (!box || !P || !u || !v || !dist)
        return -1;
    bool sampled = false;
    return clspTreeBisp(srf, box, P, p, q, u, v, dist, &sampled);
}

int as_clsp_srf_tree(ag_surface* srf, const double* P, double* bound, as_st** tree, int keep, int reuse, double* uv)
{
    if (!srf || !P || !bound || !tree || !uv || srf->dim != 3 || !srf->node0 || !srf->noden)
        return 0;
    clspTreeQuery q{srf, P, false};
    // Building and refining lower the bound to box distances, which no solved point has reached
    // yet. With keep the caller's value is restored, so a found point has to beat that value and
    // not an estimate from the boxes.
    const double saved = *bound;
    const bool ok = clspTreeInit(tree, q, bound, keep, reuse);
    if (keep)
        *bound = saved;
    if (!ok || !*tree)
        return 0;
    const int p = srf->mu < 1 ? 1 : srf->mu, qd = srf->mv < 1 ? 1 : srf->mv;
    return clspTreeSearch(*tree, q, p, qd, bound, uv);
}
