// Display of splines through the display hook: each span as homogeneous Bezier points.

#include "agSpline.h"

#include "agKernel.h"
#include "agWorkVectorImpl.h"

int (*ag_display_hook)(int count, double* points) = nullptr;

int ag_display_bez(int count, double* points) { return ag_display_hook ? ag_display_hook(count, points) : -1; }

namespace {

// The blossom of the span at the arguments: b of them b, the others a (the order does not matter).
// knots holds the span's 2m knots, the span being [knots[m - 1], knots[m]]; points its m + 1
// control points as four-vectors; work room for m + 1 four-vectors. Writes one four-vector.
void spanBlossom(const double* knots, const double* points, int m, double a, double b, int bCount, double* work,
                 double* out)
{
    for (int k = 0; k < 4 * (m + 1); ++k)
        work[k] = points[k];
    for (int r = 1; r <= m; ++r) {
        const double u = r <= m - bCount ? a : b;
        for (int i = m; i >= r; --i) {
            const double lo = knots[i - 1], hi = knots[i + m - r];
            const double alpha = hi > lo ? (u - lo) / (hi - lo) : 0.0;
            for (int k = 0; k < 4; ++k)
                work[4 * i + k] = (1.0 - alpha) * work[4 * (i - 1) + k] + alpha * work[4 * i + k];
        }
    }
    for (int k = 0; k < 4; ++k)
        out[k] = work[4 * m + k];
}

} // namespace

int ag_display_bs(ag_spline* bs)
{
    if (!ag_display_hook || !bs || bs->dim < 1 || bs->m < 1 || bs->n < 1)
        return -1;
    const int m = bs->m;
    // Span knots, control points, de Boor rows and the Bezier points, the last two with room for
    // the one more point of a raised graph.
    agWorkVector<128> work(2 * m + 4 * (m + 1) + 8 * (m + 2));
    if (!work.data())
        return -1;
    double* knots = work.data();
    double* points = knots + 2 * m;
    double* rows = points + 4 * (m + 1);
    double* bezier = rows + 4 * (m + 2);
    const bool rational = bs->rat != 0;
    int result = 0;
    const ag_cnode* span = bs->node0;
    for (int step = 0; step < bs->n && span; ++step, span = span->next) {
        if (!span->next || span->t == span->next->t)
            continue;
        // The span's knots: m - 1 before its start, its start, then m from its end on.
        const ag_cnode* p = span;
        for (int i = 1; i < m && p; ++i)
            p = p->prev;
        for (int i = 0; i < 2 * m; ++i, p = p ? p->next : nullptr) {
            if (!p || !p->t)
                return -1;
            knots[i] = *p->t;
        }
        p = span;
        for (int i = 0; i <= m; ++i, p = p->next) {
            if (!p || !p->Pw)
                return -1;
            double* q = points + 4 * i;
            const double w = rational ? p->Pw[bs->dim] : 1.0;
            // A real rational point is taken to homogeneous coordinates.
            const double scale = bs->rat > 0 ? w : 1.0;
            for (int k = 0; k < 3; ++k)
                q[k] = k < bs->dim ? p->Pw[k] * scale : 0.0;
            q[3] = w;
        }
        const double a = knots[m - 1], b = knots[m];
        for (int i = 0; i <= m; ++i)
            spanBlossom(knots, points, m, a, b, i, rows, bezier + 4 * i);
        int count = m + 1;
        if (bs->dim == 1 && !rational) {
            // The graph (t, value) of a polynomial function.
            for (int i = 0; i <= m; ++i) {
                double* q = bezier + 4 * i;
                q[1] = q[0];
                q[0] = a + (b - a) * i / m;
            }
        } else if (bs->dim == 1) {
            // The graph of a rational function: its x = t w(t) has degree m + 1, so the value
            // and the weight are raised to that degree beside it.
            double* graph = rows;
            for (int k = 0; k <= m + 1; ++k) {
                const double f = static_cast<double>(k) / (m + 1);
                const double* below = k > 0 ? bezier + 4 * (k - 1) : nullptr;
                const double* at = k <= m ? bezier + 4 * k : nullptr;
                const double valueBelow = below ? below[0] : 0.0, weightBelow = below ? below[3] : 0.0;
                const double value = at ? at[0] : 0.0, weight = at ? at[3] : 0.0;
                double* q = graph + 4 * k;
                q[0] = (1.0 - f) * a * weight + f * b * weightBelow;
                q[1] = f * valueBelow + (1.0 - f) * value;
                q[2] = 0.0;
                q[3] = f * weightBelow + (1.0 - f) * weight;
            }
            count = m + 2;
            for (int k = 0; k < 4 * count; ++k)
                bezier[k] = graph[k];
        }
        if (ag_display_bez(count, bezier) != 0)
            result = -1;
    }
    return result;
}
