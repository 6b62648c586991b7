// Surface clamping, knot removal, transpose, bi-Bezier split and domain.

#include "agSurfaceKnots.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSrfPrc.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>
#include <utility>

namespace {

// One direction of a surface grid: along (u: unext/uprev, the u knots) and across it.
struct SrfKnDir {
    // True selects the u links, knots and degree, false the v ones, so each algorithm below is
    // written once and serves both directions.
    bool u;
    ag_snode* next(const ag_snode* p) const { return u ? p->unext : p->vnext; }
    ag_snode* prev(const ag_snode* p) const { return u ? p->uprev : p->vprev; }
    ag_snode* acrossNext(const ag_snode* p) const { return u ? p->vnext : p->unext; }
    ag_snode* acrossPrev(const ag_snode* p) const { return u ? p->vprev : p->uprev; }
    // Answers a reference to the node's knot pointer, so a caller can read the shared value
    // through it or point the node at another one.
    double*& knot(ag_snode* p) const { return u ? p->u : p->v; }
    int degree(const ag_surface* s) const { return u ? s->mu : s->mv; }
    int spans(const ag_surface* s) const { return u ? s->nu : s->nv; }
    int acrossPoints(const ag_surface* s) const { return u ? s->nv + s->mv : s->nu + s->mu; }
};

// A negative flag in either direction marks points whose coordinates are already multiplied by the
// weight; these need no conversion before a linear blend.
bool srfKnHomogeneous(const ag_surface* srf) { return srf->ratu < 0 || srf->ratv < 0; }
bool srfKnRealRational(const ag_surface* srf) { return !srfKnHomogeneous(srf) && (srf->ratu != 0 || srf->ratv != 0); }

// A := (1 - alpha) B + alpha A over the stored point: real rational points blend their weights
// and then their coordinates with alpha w(A) / w; other points blend every value alike.
void srfKnBlend(double* A, const double* B, double alpha, int dim, int w, bool realRational)
{
    if (realRational) {
        // Inside this branch w is the blended weight and hides the parameter of the same name.
        // With alpha 0.5 and weights 1 in B and 3 in A, w is 2 and a is 0.5 * 3 / 2 = 0.75, so the
        // heavier point pulls the coordinates harder.
        const double w = (1.0 - alpha) * B[dim] + alpha * A[dim];
        // A zero blended weight falls back to the plain alpha, which avoids the division.
        const double a = w != 0.0 ? alpha * A[dim] / w : alpha;
        for (int k = 0; k < dim; ++k)
            A[k] = (1.0 - a) * B[k] + a * A[k];
        // The weight goes in last because the factor a was built from the old A[dim].
        A[dim] = w;
        return;
    }
    for (int k = 0; k < w; ++k)
        A[k] = (1.0 - alpha) * B[k] + alpha * A[k];
}

// Every node of the line (column for u) holding bottom, bottom to top, pointed at knot.
void srfKnSetLine(const SrfKnDir& d, ag_snode* bottom, double* knot)
{
    for (ag_snode* p = bottom; p; p = d.acrossNext(p))
        d.knot(p) = knot;
}

// The first node of the grid's lower (left) edge line along the direction.
ag_snode* srfKnLineStart(const SrfKnDir& d, const ag_surface* srf)
{
    // Starts from node0 and walks back along the direction, then across it, so the result also
    // covers the knot columns that lie before node0.
    ag_snode* p = srf->node0;
    while (d.prev(p))
        p = d.prev(p);
    while (d.acrossPrev(p))
        p = d.acrossPrev(p);
    return p;
}

// Clamps one direction; see ag_srf_knmeu.
void srfKnClamp(double a, double b, ag_surface* srf, const SrfKnDir& d)
{
    if (!srf || !srf->node0 || !srf->noden)
        return;
    // Columns are numbered by knot: 0 is node0's, n is noden's, and m - 1 further ones lie on
    // either side. With m = 3 and n = 2 that makes 7 columns, -2 to 4.
    const int m = d.degree(srf), n = d.spans(srf);
    const int lineCount = n + 2 * m - 1; // columns 1-m .. n+m-1
    const int points = n + m;
    const int w = ag_srf_point_len(srf);
    const bool realRational = srfKnRealRational(srf);
    agWorkArray<ag_snode*, 96> line(lineCount);
    agWorkVector<96> knots(lineCount);
    agWorkArray<double*, 96> P(points);
    if (!line.data() || !knots.data() || !P.data())
        return;
    ag_snode* start = srfKnLineStart(d, srf);
    {
        ag_snode* p = start;
        // Collects the columns and leaves before anything has been changed if the grid is shorter
        // than its header says or a node has no knot.
        for (int i = 0; i < lineCount; ++i, p = p ? d.next(p) : nullptr) {
            if (!p || !d.knot(p))
                return;
            line[i] = p;
        }
    }
    // Turns column number c into an array index; column 1 - m sits at index 0 and column 0 at m -
    // 1.
    auto K = [&](int c) { return knots.data()[c + m - 1]; };
    auto readKnots = [&] {
        for (int i = 0; i < lineCount; ++i)
            knots.data()[i] = *d.knot(line[i]);
    };
    // Runs fn(P) for every line across that carries control points (rows 0 .. of node0 for u).
    auto eachAcross = [&](auto&& fn) {
        // Loads P with the n + m stored points of one line, P[0] being the one in node0's column.
        // A line with a gap is skipped, so fn can use each entry of P without a test.
        for (ag_snode* row = srf->node0; row; row = d.acrossNext(row)) {
            ag_snode* p = row;
            for (int i = 0; i < points; ++i, p = p ? d.next(p) : nullptr)
                P[i] = p ? p->Pw : nullptr;
            bool complete = true;
            for (int i = 0; i < points; ++i)
                complete = complete && P[i];
            if (complete)
                fn();
        }
    };
    // Start.
    readKnots();
    ag_snode* first = line[m - 1];
    double t = K(0);
    int mult = 0;
    // Multiplicity is counted by shared knot pointers, not by equal values: columns that hold
    // equal numbers in separate storage still count as unclamped and are merged below.
    if (a <= K(0)) {
        mult = 1;
        for (int c = -1; c >= 1 - m && d.knot(line[c + m - 1]) == d.knot(first); --c)
            ++mult;
    } else {
        // A new start inside the span has no occurrence yet, so mult stays 0 and the full m
        // insertions are made.
        t = a;
    }
    // The number of times t still has to be inserted; zero means the end is already clamped and
    // nothing is touched.
    int r = m - mult;
    if (r > 0) {
        eachAcross([&] {
            // Inserts t r times by de Boor steps, in place. Rising j matters: P[j - 1] is
            // overwritten from P[j] while that still holds the value of the previous pass. For m =
            // 2 with knots -1, 0, 1 and t = 0, r is 1, L is -1 and alpha is 1 / 2, so P[0] becomes
            // the midpoint of P[0] and P[1].
            for (int k = 1; k <= r; ++k)
                for (int j = 1; j <= r - k + 1; ++j) {
                    const int L = j + k - 1 - m;
                    const double alpha = (t - K(L)) / (K(j) - K(L));
                    srfKnBlend(P[j - 1], P[j], 1.0 - alpha, srf->dim, w, realRational);
                }
        });
        *d.knot(first) = t;
        // Neighbouring columns may share one knot value, so the last freed pointer is remembered
        // and a run is released once. It is only compared, never read through.
        double* freed = nullptr;
        for (int c = 1 - m; c < 0; ++c) {
            ag_snode* col = line[c + m - 1];
            double* old = d.knot(col);
            // Columns that already refer to node0's knot are left alone; freeing their value would
            // take it from node0 as well.
            if (old == d.knot(first))
                continue;
            // The whole column is pointed at node0's knot before the old value is released, so no
            // node of it keeps a freed pointer.
            srfKnSetLine(d, col, d.knot(first));
            if (old != freed) {
                freed = old;
                ag_dal_dbl(&old, 1);
            }
        }
    }
    // End.
    readKnots();
    ag_snode* last = line[n + m - 1];
    t = K(n);
    mult = 0;
    if (K(n) <= b) {
        mult = 1;
        for (int c = n + 1; c <= n + m - 1 && d.knot(line[c + m - 1]) == d.knot(last); ++c)
            ++mult;
    } else {
        t = b;
    }
    r = m - mult;
    if (r > 0) {
        const int top = n + m - 1;
        // Mirror image of the start: h falls from the last point, so P[h - 1] still holds the
        // previous pass when P[h] is built from it. For m = 2, n = 1, knots 0, 1, 2 in columns 0
        // to 2 and t = 1, alpha is (1 - 0) / (2 - 0) = 0.5 and P[2] becomes the midpoint of P[1]
        // and P[2].
        eachAcross([&] {
            for (int k = 1; k <= r; ++k)
                for (int j = 1; j <= r - k + 1; ++j) {
                    const int h = top - (j - 1);
                    const double alpha = (t - K(n - j)) / (K(top - (k - 1) - (j - 1)) - K(n - j));
                    srfKnBlend(P[h], P[h - 1], alpha, srf->dim, w, realRational);
                }
        });
        *d.knot(last) = t;
        double* freed = nullptr;
        for (int c = n + 1; c <= n + m - 1; ++c) {
            ag_snode* col = line[c + m - 1];
            double* old = d.knot(col);
            if (old == d.knot(last))
                continue;
            srfKnSetLine(d, col, d.knot(last));
            if (old != freed) {
                freed = old;
                ag_dal_dbl(&old, 1);
            }
        }
    }
    ag_box_invalidate(srf->box);
    ag_sub_str_clr(&srf->sub_str);
}

// Measuring and removing share the lookup of the knot and the gathering of each line's points;
// they part only in what is done with the computed points and in the unlinking at the end.
double srfKnRemove(ag_surface* srf, const SrfKnDir& d, int measure, int* err)
{
    const int m = d.degree(srf);
    const int w = ag_srf_point_len(srf);
    ag_snode* node = srf->node;
    if (!node || !srf->node0 || !d.knot(node)) {
        *err = 2;
        return 0.0;
    }
    // The node to make current afterwards is chosen now, while the links of the entry node are
    // intact.
    ag_snode* restore = measure ? node : d.acrossNext(node);
    ag_snode* col = node;
    // Goes back to the first column of the run, recognised by the shared knot pointer, so that the
    // knot before it is a different one.
    while (d.prev(col) && d.knot(col) && d.knot(d.prev(col)) && d.knot(d.prev(col)) == d.knot(col))
        col = d.prev(col);
    while (d.acrossPrev(col))
        col = d.acrossPrev(col);
    // The column's index c: steps from the grid's first column, less m - 1.
    int c = -(m - 1);
    for (const ag_snode* p = col; d.prev(p); p = d.prev(p))
        ++c;
    // Only a column strictly between node0's and noden's may go. With m = 3, a column three steps
    // from the grid's first has c = -2 + 3 = 1 and is the first one accepted.
    if (c < 1 || c > d.spans(srf) - 1) {
        *err = 2;
        return 0.0;
    }
    agWorkVector<32> window(2 * m + 1);
    agWorkVector<64> q((m + 2) * w);
    agWorkVector<64> N(m * w);
    agWorkArray<ag_snode*, 40> rowNodes(m + 2);
    if (!window.data() || !q.data() || !N.data() || !rowNodes.data()) {
        *err = 3;
        return 0.0;
    }
    // Shifted to the middle of the window, so that K[-m] to K[m] are valid with the knot to remove
    // at K[0].
    double* K = window.data() + m;
    {
        const ag_snode* p = col;
        for (int i = 0; i <= m; ++i, p = p ? d.next(p) : nullptr) {
            if (!p || !d.knot(const_cast<ag_snode*>(p))) {
                *err = 2;
                return 0.0;
            }
            K[i] = *d.knot(const_cast<ag_snode*>(p));
        }
        p = col;
        for (int i = 0; i <= m; ++i, p = p ? d.prev(p) : nullptr) {
            if (!p || !d.knot(const_cast<ag_snode*>(p))) {
                *err = 2;
                return 0.0;
            }
            K[-i] = *d.knot(const_cast<ag_snode*>(p));
        }
    }
    const int rational = srfKnRealRational(srf) ? 1 : 0;
    const int count = measure ? m : m - 1;
    double deviation = 0.0;
    for (ag_snode* p = col; p; p = d.acrossNext(p)) {
        if (!p->Pw)
            continue;
        // Gathering starts one column before the knot: rowNodes[0] is column c - 1, rowNodes[1]
        // the column to be freed and rowNodes[m + 1] column c + m.
        ag_snode* s = d.prev(p);
        for (int i = 0; i < m + 2; ++i, s = s ? d.next(s) : nullptr) {
            if (!s || !s->Pw) {
                *err = 2;
                return 0.0;
            }
            rowNodes[i] = s;
            ag_V_copy(s->Pw, q.data() + i * w, w);
        }
        if (ag_rem_kn_pts(K, m, q.data(), w, rational, count, N.data()) != 0)
            continue;
        if (measure) {
            // Measuring computes one point more than removal does. That last point should coincide
            // with the existing point of column c + m if the knot is redundant, and the distance
            // between them is the deviation; the largest over the lines is kept.
            deviation = std::fmax(deviation, ag_v_dist1(N.data() + (m - 1) * w, q.data() + (m + 1) * w, w));
        } else {
            // The m - 1 new points go to columns c + 1 to c + m - 1. Column c is skipped because
            // its nodes are freed below, and the points of c - 1 and c + m stay.
            for (int i = 0; i < m - 1; ++i)
                ag_V_copy(N.data() + i * w, rowNodes[i + 2]->Pw, w);
        }
    }
    if (measure) {
        srf->node = restore;
        return deviation;
    }
    ag_snode* after = d.next(col);
    double* knot = d.knot(col);
    // Other columns of the run still use the value. As col is the first of the run, looking at the
    // next column is enough to tell whether this was the last use.
    if (!after || d.knot(after) != knot)
        ag_dal_dbl(&knot, 1);
    for (ag_snode* p = col; p;) {
        // Taken before the node is freed, since the loop continues from it.
        ag_snode* above = d.acrossNext(p);
        ag_snode* L = d.prev(p);
        ag_snode* R = d.next(p);
        if (!L || !R)
            break;
        if (d.u) {
            L->unext = R;
            R->uprev = L;
        } else {
            L->vnext = R;
            R->vprev = L;
        }
        // The chosen node lies in the freed column when the entry node did, as it does for a
        // simple knot; node0 then becomes current. A null from an entry node on the last line ends
        // the same way.
        if (p == restore)
            restore = nullptr;
        if (p->Pw)
            ag_dal_dbl(&p->Pw, w);
        ag_dal(p, sizeof(ag_snode));
        p = above;
    }
    if (d.u)
        --srf->nu;
    else
        --srf->nv;
    srf->node = restore ? restore : srf->node0;
    ag_box_invalidate(srf->box);
    ag_sub_str_clr(&srf->sub_str);
    return 0.0;
}

// Splits a one-patch surface; see ag_Bezs_spl_u.
void srfKnSplit(ag_surface* srf, double x, ag_surface* second, const SrfKnDir& d)
{
    if (!srf || !second || !srf->node0 || !srf->noden || !second->node0 || !second->noden)
        return;
    // Patches with pre-computed data take their own route, which receives the direction as 0 for u
    // and 1 for v.
    if (ag_q_srf_prc(srf)) {
        ag_Bezs_prc_spl(srf, d.u ? 0 : 1, x, second);
        return;
    }
    second->ratu = srf->ratu;
    second->ratv = srf->ratv;
    second->dim = srf->dim;
    // The other direction's domain, and this direction's old start.
    SrfKnDir o{!d.u};
    *o.knot(second->node0) = *o.knot(srf->node0);
    *o.knot(second->noden) = *o.knot(srf->noden);
    *d.knot(second->node0) = *d.knot(srf->node0);
    // Both ends are read before the split knot is written into node0, which would otherwise
    // replace t0.
    const double t0 = *d.knot(srf->node0), t1 = *d.knot(srf->noden);
    double s = x, knot = x;
    if (srf->stype == AG_BEZIER01) {
        // Here x already is the fraction s and only the knot has to be computed; otherwise x is
        // the knot and s is derived. On a domain 2 to 6, the fraction 0.25 and the parameter 3
        // both give knot 3 and s = 0.25.
        knot = t0 + x * (t1 - t0);
    } else if (!d.u && std::fabs(t1 - t0) < AG_tol_knot2) {
        s = 0.0;
    } else {
        s = (x - t0) / (t1 - t0);
    }
    *d.knot(srf->node0) = knot;
    *d.knot(second->noden) = knot;
    const int m = d.degree(srf);
    const int w = ag_srf_point_len(srf);
    agWorkArray<double*, 40> P(m + 1), Q(m + 1);
    if (!P.data() || !Q.data())
        return;
    ag_snode *row = srf->node0, *row2 = second->node0;
    for (int j = 0; j <= o.degree(srf) && row && row2; ++j, row = o.next(row), row2 = o.next(row2)) {
        ag_snode *p = row, *p2 = row2;
        for (int i = 0; i <= m; ++i, p = p ? d.next(p) : nullptr, p2 = p2 ? d.next(p2) : nullptr) {
            if (!p || !p2 || !p->Pw || !p2->Pw)
                return;
            P[i] = p->Pw;
            Q[i] = p2->Pw;
        }
        // De Casteljau in place: before each pass P[0] is the next point of the first part, and
        // what remains in P is the second part. Points 0, 0, 4 with s = 0.5 give Q = 0, 0, 1 and
        // leave P = 1, 2, 4. Rising k is needed because P[k] is built from the old P[k + 1].
        for (int i = 0; i <= m; ++i) {
            ag_V_copy(P[0], Q[i], w);
            for (int k = 0; i < m && k <= m - i - 1; ++k)
                ag_V_aApbB(1.0 - s, P[k], s, P[k + 1], P[k], w);
        }
    }
    ag_box_invalidate(srf->box);
    ag_box_invalidate(second->box);
}

} // namespace

void ag_srf_knmeu(double a, double b, ag_surface* srf) { srfKnClamp(a, b, srf, SrfKnDir{true}); }
void ag_srf_knmev(double a, double b, ag_surface* srf) { srfKnClamp(a, b, srf, SrfKnDir{false}); }

int ag_rem_kn_pts(const double* K, int m, const double* q, int w, int rational, int count, double* out)
{
    const int dim = rational ? w - 1 : w;
    agWorkVector<8> previous(w);
    if (!previous.data())
        return -1;
    // Holds q[-1] in homogeneous form for the first step, then points at the output just written.
    double* prev = previous.data();
    ag_V_copy(q, prev, w);
    if (rational)
        for (int k = 0; k < dim; ++k)
            prev[k] *= q[dim];
    for (int i = 0; i < count; ++i) {
        // Solves the knot insertion relation for the unknown point, going left to right. For m = 1
        // and knots 0, 1, 2, d is (2 - 0) / (1 - 0) = 2, so N[0] = 2 q[0] - q[-1], the straight
        // continuation. K[0] must differ from K[-m] to K[-1], which is why the removal starts at
        // the first column of a run.
        const double d = (K[i + 1] - K[i - m]) / (K[0] - K[i - m]);
        const double* qi = q + (i + 1) * w;
        double* Ni = out + i * w;
        const double qw = rational ? qi[dim] : 1.0;
        for (int k = 0; k < dim; ++k)
            Ni[k] = d * qw * qi[k] + (1.0 - d) * prev[k];
        if (rational)
            Ni[dim] = d * qw + (1.0 - d) * prev[dim];
        prev = Ni;
    }
    // Division by the weights waits for a second loop, since each step above needs its predecessor
    // in homogeneous form.
    if (rational)
        for (int i = 0; i < count; ++i) {
            double* Ni = out + i * w;
            if (Ni[dim] == 0.0)
                return -1;
            for (int k = 0; k < dim; ++k)
                Ni[k] /= Ni[dim];
        }
    return 0;
}

double ag_srf_rem_kn(ag_surface* srf, int direction, int selector, int measure, int* err)
{
    // Gives the error code somewhere to go when the caller passes no err.
    int local = 0;
    int* e = err ? err : &local;
    *e = 0;
    if (!srf || selector != -1) {
        *e = 1;
        return 0.0;
    }
    // Direction 0 means u; other values are taken as v.
    return srfKnRemove(srf, SrfKnDir{direction == 0}, measure, e);
}

void ag_srf_trns(ag_surface* srf)
{
    if (!srf || !srf->node0)
        return;
    ag_snode* row = ag_srf_corner(srf);
    while (row) {
        // The next row and, inside the loop, the right neighbour are saved first, because the
        // swaps turn unext into the old vnext and the walk would leave the row.
        ag_snode* above = row->vnext;
        for (ag_snode* p = row; p;) {
            ag_snode* right = p->unext;
            std::swap(p->unext, p->vnext);
            std::swap(p->uprev, p->vprev);
            std::swap(p->u, p->v);
            p = right;
        }
        row = above;
    }
    // The header pairs must follow the nodes, or degrees and span counts would describe the wrong
    // direction. No point moves, so the box is left as it is.
    std::swap(srf->mu, srf->mv);
    std::swap(srf->nu, srf->nv);
    std::swap(srf->ratu, srf->ratv);
    std::swap(srf->formu, srf->formv);
    std::swap(srf->poleu, srf->polev);
    ag_sub_str_clr(&srf->sub_str);
}

void ag_Bezs_spl_u(ag_surface* srf, double x, ag_surface* second) { srfKnSplit(srf, x, second, SrfKnDir{true}); }
void ag_Bezs_spl_v(ag_surface* srf, double x, ag_surface* second) { srfKnSplit(srf, x, second, SrfKnDir{false}); }

void ag_dom_def_srf(const ag_surface* srf, double* udomain, double* vdomain)
{
    // If an end node or one of its knots is absent, both outputs keep what they held.
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->noden->u || !srf->node0->v || !srf->noden->v)
        return;
    // Either output may be null when only the other domain is wanted.
    if (udomain) {
        udomain[0] = *srf->node0->u;
        udomain[1] = *srf->noden->u;
    }
    if (vdomain) {
        vdomain[0] = *srf->node0->v;
        vdomain[1] = *srf->noden->v;
    }
}
