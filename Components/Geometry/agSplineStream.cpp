// The stream payload of AG_SPLINE: dim, form, ctype, m, n, rat, the knot runs from the leftmost
// node (length, value), the m + n control points, the box.

#include "agSpline.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agStream.h"

#include <cstdint>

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
    const std::int32_t head[6] = {bs->dim, form, bs->ctype, bs->m, bs->n, bs->rat};
    if (ag_fwrite_ints(head, 6, stream) != 6)
        return -1;
    const std::int64_t count = 2 * static_cast<std::int64_t>(bs->m) + bs->n - 1;
    std::int64_t written = 0;
    while (p) {
        if (!p->t)
            return -1;
        std::int32_t length = 1;
        const ag_cnode* last = p;
        while (last->next && last->next->t == p->t) {
            last = last->next;
            ++length;
        }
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
