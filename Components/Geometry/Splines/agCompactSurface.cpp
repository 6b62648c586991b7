// The compact surface: conversions from and to the kernel's node grid, the box, the collapsed
// edges, the patch loading and the evaluation through a pooled or a caller's context.

#include "agCompact.h"

#include "agKernel.h"
#include "agKnotJoin.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace awAG {

agCompactSurface::agCompactSurface(const ag_surface* surface) { fromAG(surface); }

agCompactSurface::agCompactSurface(const agCompactSurface& other) : aw::ReferenceCount() { *this = other; }

agCompactSurface::~agCompactSurface() { release(); }

// The knot and CV pointers all point into buffer, so they are cleared together with it. A null
// buffer is the mark of an empty surface that the other methods test for.
void agCompactSurface::release()
{
    delete[] buffer;
    buffer = uKnots = vKnots = cvs = nullptr;
}

// Up to four dimensions the box lives inside the object. A larger one sits in the buffer right
// behind the CVs, so this address is valid only once initialize has set the sizes and allocated.
double* agCompactSurface::boxMin() const
{
    if (dim <= 4)
        return boxMinStore;
    return cvs + static_cast<std::ptrdiff_t>(numCVsU) * numCVsV * dimh;
}

// In the buffer the maximum follows the minimum directly, dim doubles further on.
double* agCompactSurface::boxMax() const { return dim <= 4 ? boxMaxStore : boxMin() + dim; }

// Rebuilds the layout through initialize and then copies the contents. The cached poles, edge
// flags and box come along, so the copy need not work them out again; the interval hints restart
// at 0.
agCompactSurface& agCompactSurface::operator=(const agCompactSurface& other)
{
    if (this == &other)
        return *this;
    release();
    nu = nv = mu = mv = formu = formv = dim = dimh = 0;
    inputRat = reallyRat = false;
    if (!other.buffer)
        return *this;
    initialize(other.nu, other.nv, other.mu, other.mv, other.formu, other.formv, other.dim, other.inputRat);
    // Everything from here on must come after initialize, which resets these fields.
    reallyRat = other.reallyRat;
    poleu = other.poleu;
    polev = other.polev;
    singularitiesKnown = other.singularitiesKnown;
    std::copy(other.edgeSingular, other.edgeSingular + 4, edgeSingular);
    boxValid = other.boxValid;
    std::memcpy(boxMin(), other.boxMin(), sizeof(double) * static_cast<std::size_t>(std::max(dim, 4)));
    std::memcpy(boxMax(), other.boxMax(), sizeof(double) * static_cast<std::size_t>(std::max(dim, 4)));
    if (other.nu >= 1) {
        // Counts both knot vectors and the CVs but not a box kept in the buffer, which the two
        // copies above have already moved.
        const std::size_t count = static_cast<std::size_t>(nu + 2 * mu + 1) + static_cast<std::size_t>(nv + 2 * mv + 1) +
                                  static_cast<std::size_t>(numCVsU) * numCVsV * dimh;
        std::memcpy(buffer, other.buffer, sizeof(double) * count);
    }
    return *this;
}

// Discards the old contents and lays out one zeroed buffer: u-knots, v-knots, CVs and, above four
// dimensions, the box. It always allocates anew, unlike the spline, which can keep a buffer of
// equal size.
void agCompactSurface::initialize(int newNu, int newNv, int newMu, int newMv, int newFormu, int newFormv, int newDim,
                                  bool rational)
{
    release();
    nu = newNu;
    nv = newNv;
    mu = newMu;
    mv = newMv;
    formu = newFormu;
    formv = newFormv;
    dim = newDim;
    inputRat = reallyRat = rational;
    dimh = newDim + (rational ? 1 : 0);
    poleu = polev = 0;
    singularitiesKnown = false;
    boxValid = false;
    lastIntervalU = lastIntervalV = 0;
    numCVsU = nu + mu;
    numCVsV = nv + mv;
    // Doubles from one CV to its neighbour in v, as CVs that follow each other in u are adjacent.
    // With nu = 2, mu = 3 and dimh = 3 a row has 5 CVs and vStep is 15, so CV (1, 2) starts at 3 +
    // 30 = 33.
    vStep = dimh * numCVsU;
    orderU = mu + 1;
    orderV = mv + 1;
    firstKnotU = -mu;
    lastKnotU = nu + mu;
    firstKnotV = -mv;
    lastKnotV = nv + mv;
    const std::size_t uCount = static_cast<std::size_t>(nu + 2 * mu + 1);
    const std::size_t vCount = static_cast<std::size_t>(nv + 2 * mv + 1);
    const std::size_t cvCount = static_cast<std::size_t>(numCVsU) * numCVsV * dimh;
    const std::size_t boxCount = dim > 4 ? 2 * static_cast<std::size_t>(dim) : 0;
    buffer = new double[uCount + vCount + cvCount + boxCount]();
    // Shifted by the degree so that index 0 is the start of the domain and the padding knots have
    // negative indices.
    uKnots = buffer + mu;
    vKnots = buffer + uCount + mv;
    cvs = buffer + uCount + vCount;
}

namespace {

// The outermost knot of each side continues the outermost gap (a domain end for degree 1).
void compactSurfacePadKnots(double* k, int n, int m)
{
    // Degree 2 with k[-1] = 0 and k[0] = 1 gives k[-2] = -1, while two equal knots simply repeat.
    // For degree 1 the outermost gap would be a span of the domain itself, hence the separate
    // case.
    if (m != 1) {
        k[-m] = k[1 - m] - (k[2 - m] - k[1 - m]);
        k[n + m] = k[n + m - 1] + (k[n + m - 1] - k[n + m - 2]);
    } else {
        k[-1] = k[0];
        k[n + 1] = k[n];
    }
}

} // namespace

// Flattens the node grid into arrays. Unsuitable input returns before anything is changed, so an
// existing surface survives it.
void agCompactSurface::fromAG(const ag_surface* srf)
{
    if (!srf || !srf->node0 || srf->mu < 1 || srf->mv < 1 || srf->nu < 1 || srf->nv < 1 || srf->dim < 1)
        return;
    // One rational direction is enough to make every CV carry a weight. If neither flag is 1 but
    // one is negative, the extra coordinate is kept as a plain dimension: dim 3 becomes a
    // non-rational surface of dim 4.
    const bool rational = srf->ratu == 1 || srf->ratv == 1;
    const int d = srf->dim + ((!rational && (srf->ratu < 0 || srf->ratv < 0)) ? 1 : 0);
    initialize(srf->nu, srf->nv, srf->mu, srf->mv, srf->formu, srf->formv, d, rational);
    poleu = srf->poleu;
    polev = srf->polev;
    const ag_snode* node = srf->node0;
    // node0 carries the first CV, but the knots begin mu - 1 nodes earlier at index 1 - mu, so the
    // walk first goes back to the edge of the grid.
    while (node->uprev)
        node = node->uprev;
    double last = 0.0;
    for (int i = 1 - mu; i <= nu + mu - 1; ++i) {
        // A missing knot repeats the one before it, which keeps the knots from dropping back to
        // zero.
        if (node && node->u)
            last = *node->u;
        uKnots[i] = last;
        node = node ? node->unext : nullptr;
    }
    node = srf->node0;
    while (node->vprev)
        node = node->vprev;
    last = 0.0;
    for (int j = 1 - mv; j <= nv + mv - 1; ++j) {
        if (node && node->v)
            last = *node->v;
        vKnots[j] = last;
        node = node ? node->vnext : nullptr;
    }
    compactSurfacePadKnots(uKnots, nu, mu);
    compactSurfacePadKnots(vKnots, nv, mv);
    // The CVs start at node0 itself, not at the corner the knots were read from.
    const ag_snode* column = srf->node0;
    for (int i = 0; i < numCVsU && column; ++i, column = column->unext) {
        const ag_snode* p = column;
        for (int j = 0; j < numCVsV && p; ++j, p = p->vnext)
            if (p->Pw)
                std::memcpy(cvs + i * dimh + j * vStep, p->Pw, sizeof(double) * static_cast<std::size_t>(dimh));
    }
}

// Builds a new kernel surface that this object keeps no pointer to. Null comes back for an empty
// surface or a failed allocation; in the latter case the partly built surface is released first.
ag_surface* agCompactSurface::toAG() const
{
    if (!buffer)
        return nullptr;
    const int rat = inputRat ? 1 : 0;
    ag_surface* srf = ag_bld_srf(dim, 0, mu, mv, nu, nv, rat, rat, formu, formv);
    if (!srf)
        return nullptr;
    // Brings poleu and polev up to date before they are copied, because modified sets them to 0.
    determineSingularities();
    srf->poleu = poleu;
    srf->polev = polev;
    ag_snode* corner = AGI_getFirstSurfaceNode(srf);
    ag_snode* node = corner;
    for (int i = 1 - mu; i <= nu + mu - 1 && node; ++i, node = node->unext) {
        double* k = ag_al_dbl(1);
        if (!k) {
            ag_db_srf(&srf);
            return nullptr;
        }
        *k = uKnots[i];
        // All nodes on this grid line point at the same double, so a u-knot is stored once for the
        // whole line; the v-knots below work the same way across u.
        for (ag_snode* p = node; p; p = p->vnext)
            p->u = k;
    }
    node = corner;
    for (int j = 1 - mv; j <= nv + mv - 1 && node; ++j, node = node->vnext) {
        double* k = ag_al_dbl(1);
        if (!k) {
            ag_db_srf(&srf);
            return nullptr;
        }
        *k = vKnots[j];
        for (ag_snode* p = node; p; p = p->unext)
            p->v = k;
    }
    // Knots were laid from the corner of the grid, whereas CV (0, 0) belongs to node0.
    ag_snode* rowStart = srf->node0;
    for (int j = 0; j < numCVsV && rowStart; ++j, rowStart = rowStart->vnext) {
        ag_snode* p = rowStart;
        for (int i = 0; i < numCVsU && p; ++i, p = p->unext)
            if (p->Pw)
                ag_V_copy(cv(i, j), p->Pw, dimh);
    }
    AGI_joinKnotPointersInU(srf);
    AGI_joinKnotPointersInV(srf);
    AGI_removeOverMultipleKnotsInU(srf);
    AGI_removeOverMultipleKnotsInV(srf);
    return srf;
}

// To be called after CVs or knots are changed in place. It drops what was derived from them: the
// poles, the edge flags and the box.
void agCompactSurface::modified()
{
    reallyRat = inputRat;
    poleu = polev = 0;
    singularitiesKnown = false;
    boxValid = false;
}

// Bounds the control points over the first dim coordinates, weight excluded, and caches the result
// until modified or initialize. edgeIsSingular also takes its tolerance from this box. An empty
// surface leaves min and max untouched.
void agCompactSurface::getBoundingBox(double* min, double* max) const
{
    if (!buffer)
        return;
    double* lo = boxMin();
    double* hi = boxMax();
    if (!boxValid) {
        std::fill(lo, lo + dim, 1e200);
        std::fill(hi, hi + dim, -1e200);
        for (int j = 0; j < numCVsV; ++j)
            for (int i = 0; i < numCVsU; ++i) {
                const double* p = cv(i, j);
                for (int c = 0; c < dim; ++c) {
                    lo[c] = std::min(lo[c], p[c]);
                    hi[c] = std::max(hi[c], p[c]);
                }
            }
        boxValid = true;
    }
    if (min)
        std::memcpy(min, lo, sizeof(double) * static_cast<std::size_t>(dim));
    if (max)
        std::memcpy(max, hi, sizeof(double) * static_cast<std::size_t>(dim));
}

void agCompactSurface::getUDomain(double& umin, double& umax) const
{
    umin = buffer ? uKnots[0] : 0.0;
    umax = buffer ? uKnots[nu] : 0.0;
}

void agCompactSurface::getVDomain(double& vmin, double& vmax) const
{
    vmin = buffer ? vKnots[0] : 0.0;
    vmax = buffer ? vKnots[nv] : 0.0;
}

namespace {

// Storage slot of each edge's flag: edges 3, 1, 0, 2 in this order.
constexpr int kCompactEdgeSlot[4] = {2, 1, 3, 0};

} // namespace

// Tells whether an edge collapses to one point. Edges 0 and 2 are the start and end of v, edges 3
// and 1 the start and end of u. The stored flag is used only while singularitiesKnown is set;
// otherwise each call tests the edge afresh. An edge number out of range or an empty surface gives
// false.
bool agCompactSurface::edgeIsSingular(int edge) const
{
    if (edge < 0 || edge > 3 || !buffer)
        return false;
    bool& flag = edgeSingular[kCompactEdgeSlot[edge]];
    if (singularitiesKnown)
        return flag;
    flag = false;
    // The edge's end knot must stand degree times (counting the padding outside the domain).
    const bool alongU = edge == 0 || edge == 2; // the edge runs along u
    const int m = alongU ? mv : mu;
    const double* k = alongU ? vKnots : uKnots;
    const int endIndex = edge == 0 ? 0 : edge == 2 ? nv : edge == 3 ? 0 : nu;
    // Points outward, away from the domain, so that only the end knot and the padding beyond it
    // are counted.
    const int step = (edge == 0 || edge == 3) ? -1 : 1;
    int count = 1;
    // With the end knot standing m times, the outer row of CVs alone defines the edge, and
    // comparing those CVs is enough. For degree 3 at the start this needs k[0] = k[-1] = k[-2].
    for (int s = 1; s <= m - 1; ++s)
        if (k[endIndex + step * s] == k[endIndex])
            ++count;
    if (count < m)
        return false;
    // A non-rational surface of dimension 4 is read as homogeneous: its CVs are divided by the
    // fourth coordinate, so (2, 4, 6, 2) and (1, 2, 3, 1) count as the same point. A zero divisor
    // leaves the CV as it is.
    const bool homogeneous = dim == 4 && !inputRat;
    auto pointAt = [&](int index, double* out) {
        const int i = alongU ? index : (edge == 1 ? numCVsU - 1 : 0);
        const int j = alongU ? (edge == 2 ? numCVsV - 1 : 0) : index;
        const double* p = cv(i, j);
        for (int c = 0; c < dim; ++c)
            out[c] = p[c];
        if (homogeneous && p[3] != 0.0)
            for (int c = 0; c < 4; ++c)
                out[c] = p[c] / p[3];
    };
    // Fixed arrays avoid an allocation; a surface with more than 64 dimensions is reported as not
    // collapsed.
    double lo[64], hi[64], ref[64], other[64];
    if (dim > 64)
        return false;
    getBoundingBox(lo, hi);
    // Derived from the box corners with the same measure that compares the CVs, so the limit grows
    // with the size of the surface.
    const double tol = ag_v_dist2(lo, hi, dim) * AG_tol_mach;
    // Each CV is compared with the first one rather than with its neighbour, so small steps cannot
    // add up to a long edge that still passes.
    pointAt(0, ref);
    const int count2 = alongU ? numCVsU : numCVsV;
    for (int index = 1; index < count2; ++index) {
        pointAt(index, other);
        if (ag_v_dist2(ref, other, dim) > tol)
            return false;
    }
    flag = true;
    return true;
}

void agCompactSurface::determineSingularities() const
{
    // Must be cleared first, or edgeIsSingular would return the stored flags instead of testing
    // the edges.
    singularitiesKnown = false;
    const bool e0 = edgeIsSingular(0);
    const bool e2 = edgeIsSingular(2);
    const bool e3 = edgeIsSingular(3);
    const bool e1 = edgeIsSingular(1);
    // Bit 1 stands for the start of the direction and bit 2 for its end, so a surface collapsed at
    // both ends of u has poleu = 3.
    poleu = (e3 ? 1 : 0) + (e1 ? 2 : 0);
    polev = (e0 ? 1 : 0) + (e2 ? 2 : 0);
    singularitiesKnown = true;
}

namespace {

// Result of the search in one direction. t is kept beside the span e because wrapping can move it
// away from the caller's value, and later steps need the t that lies in that span.
struct compactPatchAxis {
    int e;
    double t;
    bool forward;
};

// The patch of one direction: the search from the hint (kept in range), the one-sided rule at a
// knot and the load direction (backwards at the exact middle).
compactPatchAxis compactSurfaceAxis(double t, bool side, int n, int form, const double* k, int hint)
{
    if (form > 0)
        periodicWrap(t, k[0], k[n]);
    int i = std::clamp(hint, 0, n - 1);
    // Walks up past every knot not above t, then back down if the hint was too far on; repeated
    // knots end in their last span.
    while (t >= k[i] && i < n - 1)
        ++i;
    while (k[i] > t && i > 0)
        --i;
    int e = i;
    // Only the left limit needs care here, since the walk above already prefers the span to the
    // right of a knot.
    if (!side && std::fabs(k[e] - t) < (k[n] - k[0]) * AG_tol_knot) {
        if (e > 0) {
            // Skips spans without length: for knots 0, 1, 1, 2 the left limit at 1 goes from span
            // 2 to span 0.
            int j = e - 1;
            while (j > 0 && k[j] == k[j + 1])
                --j;
            e = j;
        } else if (form > 0) {
            // The left limit at the start of a closed direction lies in the last span, one period
            // on: for the domain [0, 4], t = 0 becomes 4.
            t += k[n] - k[0];
            e = n - 1;
        }
    }
    return {e, t, k[e + 1] - t > t - k[e]};
}

// Copies the 2m + 2 knots around the span, mirrored for backward loading. With m = 2 and e = 3 the
// work array receives k[1] to k[6] forward and k[6] to k[1] backward, so work[0] is the span end
// nearer to t.
void compactSurfaceKnots(double* work, const double* k, const compactPatchAxis& a, int m)
{
    for (int j = -m; j <= m + 1; ++j)
        work[j] = a.forward ? k[a.e + j] : k[a.e + 1 - j];
}

} // namespace

namespace {

// The patch's CVs into the grid in load order; W doubles per CV (0: dimh), MU and MV the degrees
// (-1: the surface's). Fixed sizes only let the compiler unroll.
template <int W, int MU, int MV>
void compactSurfaceLoadGrid(const agCompactSurface& s, const compactPatchAxis& au, const compactPatchAxis& av,
                            agCompactSurfaceEval* c)
{
    const int mu = MU >= 0 ? MU : s.mu;
    const int mv = MV >= 0 ? MV : s.mv;
    const int w = W > 0 ? W : s.dimh;
    const int ps = c->pointStep;
    const bool homogenise = s.reallyRat;
    const int d = s.dim;
    for (int r = 0; r <= mu; ++r) {
        // Grid rows run along u and the points within a row along v, and each direction is
        // reversed on its own. For mu = 3 and au.e = 2, row 0 takes column 2 forward or column 5
        // backward.
        const int col = au.forward ? au.e + r : au.e + mu - r;
        double* out = c->rows[r];
        // out advances by pointStep, not by w: with dimh 3 the points still stand 4 doubles apart.
        for (int cc = 0; cc <= mv; ++cc, out += ps) {
            const int row = av.forward ? av.e + cc : av.e + mv - cc;
            const double* p = s.cvs + col * w + row * s.vStep;
            if (homogenise) {
                // The stored coordinates are already divided by the weight; the scheme needs them
                // multiplied back, with the weight as last component.
                const double weight = p[d];
                for (int k = 0; k < d; ++k)
                    out[k] = weight * p[k];
                out[d] = weight;
            } else {
                for (int k = 0; k < w; ++k)
                    out[k] = p[k];
            }
        }
    }
}

} // namespace

// Finds the patch in u and v independently, then loads knots and CVs in the chosen directions. It
// does not resize, so the context must already fit the degrees and dimh; both eval_n versions see
// to that. The intervals in the context serve as hints on entry and hold the found patch on
// return.
void agCompactSurface::loadWorkspace(double u, double v, bool sideU, bool sideV, agCompactSurfaceEval* c) const
{
    const compactPatchAxis au = compactSurfaceAxis(u, sideU, nu, formu, uKnots, c->intervalU);
    const compactPatchAxis av = compactSurfaceAxis(v, sideV, nv, formv, vKnots, c->intervalV);
    compactSurfaceKnots(c->knotWorkU, uKnots, au, mu);
    compactSurfaceKnots(c->knotWorkV, vKnots, av, mv);
    if (dimh == 3 && mu == 3 && mv == 3)
        compactSurfaceLoadGrid<3, 3, 3>(*this, au, av, c);
    else if (dimh == 3)
        compactSurfaceLoadGrid<3, -1, -1>(*this, au, av, c);
    else if (dimh == 4)
        compactSurfaceLoadGrid<4, -1, -1>(*this, au, av, c);
    else
        compactSurfaceLoadGrid<0, -1, -1>(*this, au, av, c);
    c->intervalU = au.e;
    c->intervalV = av.e;
    c->paramU = au.t;
    c->paramV = av.t;
    c->forwardU = au.forward;
    c->forwardV = av.forward;
}

// Evaluates on a pooled context and carries the last patch from call to call as the search hint.
// An empty surface leaves results untouched.
void agCompactSurface::eval_n(double u, double v, bool sideU, bool sideV, double** results, int n) const
{
    if (!buffer)
        return;
    agCompactSurfaceEval* c = getSurfaceEvalCtx(mu, mv, dim, dimh);
    c->intervalU = lastIntervalU;
    c->intervalV = lastIntervalV;
    // Total order n needs n + 1 rows, whatever the degrees: a grid of 2 rows asked for n = 3 grows
    // to 4.
    if (c->capacity <= n)
        c->resize(n + 1);
    loadWorkspace(u, v, sideU, sideV, c);
    c->doEvaluation(n, results);
    lastIntervalU = c->intervalU;
    lastIntervalV = c->intervalV;
    returnSurfaceEvalCtx(c);
}

// Works in the caller's context and writes no member of the surface, since the hints stay in the
// context instead of lastIntervalU and lastIntervalV. One context can serve several surfaces in
// turn, because setUp fits it each time and a hint from another surface is clamped.
void agCompactSurface::eval_n(agCompactSurfaceEval* c, double u, double v, bool sideU, bool sideV, double** results,
                              int n) const
{
    if (!buffer || !c)
        return;
    c->setUp(mu, mv, dim, dimh);
    if (c->capacity <= n)
        c->resize(n + 1);
    loadWorkspace(u, v, sideU, sideV, c);
    c->doEvaluation(n, results);
}

// Passes the text on one line at a time without a line end, which writeLine has to supply. An
// empty surface prints only its header lines.
void agCompactSurface::print(void (*writeLine)(const char* line)) const
{
    if (!writeLine)
        return;
    char line[256];
    auto put = [&](const char* format, auto... values) {
        // Output longer than the buffer is cut off, not written past its end.
        std::snprintf(line, sizeof line, format, values...);
        writeLine(line);
    };
    writeLine("--------------------");
    put("agCompactSurface: mu mv: %d %d", mu, mv);
    put("                  nu nv: %d %d", nu, nv);
    put("                  formu, formv: %d %d", formu, formv);
    put("                  poleu, polev: %d %d", poleu, polev);
    put("                  dim dimh: %d %d", dim, dimh);
    put("                  input rat: %d really rat: %d", inputRat ? 1 : 0, reallyRat ? 1 : 0);
    if (!buffer)
        return;
    writeLine("U-knots: ");
    // Includes the outermost padding knots at -mu and nu + mu.
    for (int i = -mu; i <= nu + mu; ++i)
        put("       : %f", uKnots[i]);
    writeLine("V-knots: ");
    for (int j = -mv; j <= nv + mv; ++j)
        put("       : %f", vKnots[j]);
    writeLine("CVs:");
    for (int i = 0; i < numCVsU; ++i)
        for (int j = 0; j < numCVsV; ++j) {
            const double* p = cv(i, j);
            // Up to four components are printed in full; above that only the first three appear.
            if (dimh == 4)
                put("  cv %3d %3d: %f %f %f %f", i, j, p[0], p[1], p[2], p[3]);
            else if (dimh >= 3)
                put("  cv %3d %3d: %f %f %f", i, j, p[0], p[1], p[2]);
            else if (dimh == 2)
                put("  cv %3d %3d: %f %f", i, j, p[0], p[1]);
            else
                put("  cv %3d %3d: %f", i, j, p[0]);
        }
}

namespace {
// The line callback takes no argument besides the text, so the stream reaches it through this
// variable. It is shared by the whole process, so only one print to a stream may run at a time.
std::FILE* sCompactSurfacePrintStream = nullptr;
void compactSurfacePrintLine(const char* line) { std::fprintf(sCompactSurfacePrintStream, "%s\n", line); }
} // namespace

void agCompactSurface::print(std::FILE* stream) const
{
    if (!stream)
        return;
    // Has to be set before print starts, because the callback writes to it from the first line on.
    sCompactSurfacePrintStream = stream;
    print(&compactSurfacePrintLine);
}

} // namespace awAG
