// The stream payload of AG_SPLINE (dim, form, ctype, m, n, rat, the knot runs from the leftmost
// node as length and value, the m + n control points, the box) and its print through the hook.

#include "agSpline.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"

#include <cstdint>
#include <cstdio>

namespace {

bool writeInt(std::int32_t value, void* stream) { return ag_fwrite_ints(&value, 1, stream) == 1; }
bool readInt(std::int32_t* value, void* stream) { return ag_fread_ints(value, 1, stream) == 1; }

} // namespace

int ag__spline_write(ag_ob* object, void* stream)
{
    auto* bs = reinterpret_cast<ag_spline*>(object);
    const int form = ag_get_form_bs(bs);
    if (bs->dim < 1 || bs->dim > AG_BOX_MAX_STREAM_DIM || bs->m < 1 || bs->m > AG_SPLINE_MAX_DEGREE || bs->n < 1 ||
        form < -1 || form > 2 || bs->rat < -1 || bs->rat > 1 || !bs->node0 ||
        !bs->noden)
        return -1;
    const ag_cnode* p = bs->node0;
    for (int i = 1; i < bs->m; ++i)
        if (!(p = p->prev))
            return -1;
    // A box record marked invalid is a cache waiting to be filled, not geometry: the first box
    // query after a read would refill it, so the bytes written would depend on whether one had
    // happened. It is filled here, and stays as it is only where the box method cannot answer.
    if (bs->box && !ag_q_box_valid(bs->box))
        (void)ag_box(object);
    const std::int32_t head[6] = {bs->dim, form, bs->ctype, bs->m, bs->n, bs->rat};
    if (ag_fwrite_ints(head, 6, stream) != 6)
        return -1;
    const std::int64_t count = 2 * static_cast<std::int64_t>(bs->m) + bs->n - 1;
    std::int64_t written = 0;
    while (p) {
        if (!p->t)
            return -1;
        int length = 0;
        const ag_cnode* last = ag__knot_run_end(p, &length);
        written += length;
        if (length > bs->m || written > count || !writeInt(length, stream) || ag_fwrite_doubles(p->t, 1, stream) != 1)
            return -1;
        p = last->next;
    }
    if (written != count)
        return -1;
    const int len = ag_bs_point_len(bs);
    p = bs->node0;
    for (int i = 0; i < bs->m + bs->n; ++i, p = p->next)
        if (!p || !p->Pw || ag_fwrite_doubles(p->Pw, len, stream) != len)
            return -1;
    return ag_box_write(bs->box, bs->dim, stream);
}

// Reads into a spline from create. The counts are checked against what the builders make (the
// dimension a box query serves, the degree the Bezier store keeps) and the nodes are added as the
// knot runs arrive, so damaged counts fail on a short stream rather than allocating for them.
int ag__spline_read(void* stream, ag_ob* object)
{
    auto* bs = reinterpret_cast<ag_spline*>(object);
    std::int32_t head[6];
    if (ag_fread_ints(head, 6, stream) != 6)
        return -1;
    const std::int32_t dim = head[0], form = head[1], ctype = head[2], m = head[3], n = head[4], rat = head[5];
    if (dim < 1 || dim > AG_BOX_MAX_STREAM_DIM || form < -2 || form > 2 || m < 1 || m > AG_SPLINE_MAX_DEGREE ||
        n < 1 || rat < -1 || rat > 1)
        return -1;
    bs->dim = dim;
    bs->form = form;
    bs->ctype = ctype;
    bs->m = m;
    bs->n = n;
    bs->rat = rat;
    const std::int64_t count = 2 * static_cast<std::int64_t>(m) + n - 1;
    std::int64_t built = 0;
    ag_cnode* last = nullptr;
    while (built < count) {
        std::int32_t length = 0;
        double value = 0.0;
        if (!readInt(&length, stream) || length < 1 || length > m || built + length > count ||
            ag_fread_doubles(&value, 1, stream) != 1)
            return -1;
        double* knot = ag_al_dbl(1);
        if (!knot)
            return -1;
        *knot = value;
        for (int i = 0; i < length; ++i) {
            ag_cnode* node = ag_bld_cnd(nullptr, last, nullptr, knot);
            if (!node) {
                if (i == 0)
                    ag_dal_dbl(&knot, 1);
                return -1;
            }
            last = node;
            // The delete method frees the chain from node0: until it is placed, any node will do.
            if (!bs->node0)
                bs->node0 = node;
            ++built;
        }
    }
    ag_cnode* p = bs->node0;
    while (p->prev)
        p = p->prev;
    for (int i = 1; i < m; ++i)
        p = p->next;
    bs->node0 = bs->node = p;
    for (int i = 0; i < n; ++i)
        p = p->next;
    bs->noden = p;
    const int len = ag_bs_point_len(bs);
    for (p = bs->node0; p; p = p->next)
        if (!(p->Pw = ag_al_dbl(len)) || ag_fread_doubles(p->Pw, len, stream) != len)
            return -1;
    return ag_box_read_dim(stream, dim, &bs->box);
}

namespace {

const char* ctypeName(int ctype)
{
    switch (ctype) {
    case AG_CTYPE_GENERAL:
        return "nothing special";
    case AG_LINE:
        return "LINE";
    case AG_PARABOLA:
        return "PARABOLA";
    case AG_CIRCLE:
        return "CIRCLE";
    case AG_ELLIPSE:
        return "ELLIPSE";
    case AG_HYPERBOLA:
        return "HYPERBOLA";
    case AG_C2_CUBIC:
        return "C2_CUBIC";
    case AG_POWER:
        return "POWER";
    case AG_POWER01:
        return "POWER01";
    case AG_BEZIER:
        return "BEZIER";
    case AG_BEZIER01:
        return "BEZIER01";
    case AG_POWER_STD:
        return "POWER_STD";
    default:
        return "?UNKNOWN?";
    }
}

void printPoint(const ag_spline* bs, const ag_cnode* node)
{
    if (!node || !node->Pw) {
        ag_printf("{ NULL }");
        return;
    }
    ag_printf("{");
    const int len = ag_bs_point_len(bs);
    for (int k = 0; k < len; ++k)
        ag_printf(k + 1 < len ? " %g," : " %g ", node->Pw[k]);
    ag_printf("}");
}

} // namespace

int ag__spline_print(ag_ob* object, int level)
{
    const auto* bs = reinterpret_cast<const ag_spline*>(object);
    if (level == 0)
        return 0;
    ag_printf("dimension: %d\n", bs->dim);
    ag_printf("degree %d  spans %d\n", bs->m, bs->n);
    const char* rat = bs->rat == 0    ? "not rational)\n"
                      : bs->rat == -1 ? "homogeneous rational)\n"
                      : bs->rat == 1  ? "non-homogeneous rational)\n"
                                      : "Illegal value)\n";
    ag_printf("->rat %d (%s", bs->rat, rat);
    ag_printf("B-spline type: %d (%s)\n", bs->ctype, ctypeName(bs->ctype));
    const char* form = bs->form == -2  ? "invalid)\n"
                       : bs->form == 0 ? "open)\n"
                       : bs->form == 1 ? "closed)\n"
                       : bs->form == 2 ? "closed with periodic control data)\n"
                                       : "Illegal value)\n";
    ag_printf("->form %d  (%s", bs->form, form);
    ag_printf("->prev %p  ->next %p\n", static_cast<const void*>(bs->prev), static_cast<const void*>(bs->next));
    if (level == 1)
        return 0;
    if (bs->box)
        (void)ag_box_print(bs->box, bs->dim);
    if (!bs->node0)
        return 0;
    const ag_cnode* p = bs->node0;
    for (int i = 1; i < bs->m; ++i) {
        if (!p->prev) {
            ag_printf("This bspline data structure contains errors.\n");
            return -1;
        }
        p = p->prev;
    }
    ag_printf("knot vector (multiplicity) value\n");
    const std::int64_t count = 2 * static_cast<std::int64_t>(bs->m) + bs->n - 1;
    std::int64_t nodes = 0;
    int onLine = 0;
    while (p) {
        int length = 0;
        const ag_cnode* last = ag__knot_run_end(p, &length);
        nodes += length;
        ag_printf("(%d) %g", length, p->t ? *p->t : 0.0);
        onLine = (onLine + 1) % 5;
        ag_printf(onLine == 0 ? "\n" : "  ");
        p = last->next;
    }
    if (onLine != 0)
        ag_printf("\n");
    if (nodes < count) {
        ag_printf("Not enough knots\n");
        return -1;
    }
    ag_printf("\nControl points:");
    if (level == 2) {
        ag_printf(" ");
        printPoint(bs, bs->node0);
        ag_printf(", ");
        if (bs->m + bs->n >= 3)
            ag_printf("... ( %d control points ) ..., ", bs->m + bs->n - 2);
        const ag_cnode* lastPoint = bs->noden;
        for (int i = 1; i < bs->m && lastPoint; ++i)
            lastPoint = lastPoint->next;
        if (lastPoint)
            printPoint(bs, lastPoint);
        else
            ag_printf("{ NULL!? }");
        ag_printf("\n");
        return 0;
    }
    ag_printf("\n\n");
    int index = 0;
    for (const ag_cnode* q = bs->node0; q; q = q->next, ++index) {
        ag_printf("%3d: ", index);
        printPoint(bs, q);
        ag_printf("\n");
    }
    return 0;
}
