// Pre-computed patch data of surfaces: the record, its copies and their shared supplier data,
// evaluation through it and the split of bi-Bezier patches that carry it.

#include "agSrfPrc.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSubStr.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

namespace {

// A new record for srf: the words and primary of model (itself when null), a copy of ops, on
// model's sharing ring. Attached to srf as kind 38 with mode 1 (after the list is emptied by the
// caller). Null when allocation or attachment fails.
ag_srf_prc* srfPrcMake(ag_surface* srf, const ag_srf_prc* model, const ag_srf_prc_ops* ops)
{
    auto* record = static_cast<ag_srf_prc*>(ag_al_mem(sizeof(ag_srf_prc)));
    auto* table = static_cast<ag_srf_prc_ops*>(ag_al_mem(sizeof(ag_srf_prc_ops)));
    if (!record || !table) {
        ag_dal(record, sizeof(ag_srf_prc));
        ag_dal(table, sizeof(ag_srf_prc_ops));
        return nullptr;
    }
    *table = ops ? *ops : ag_srf_prc_ops{};
    *record = ag_srf_prc{};
    record->srf = srf;
    record->ops = table;
    if (model) {
        record->data[0] = model->data[0];
        record->data[1] = model->data[1];
        record->word1 = model->word1;
        record->word2 = model->word2;
        // Copies point at the model's primary rather than at the model, so all members of a ring
        // name the same record.
        record->primary = model->primary ? model->primary : const_cast<ag_srf_prc*>(model);
    } else {
        record->primary = record;
    }
    // Attachment comes before the ring is changed, so a failure here can free the record without
    // leaving the model linked to it.
    if (!ag_sub_str_add(&srf->sub_str, record, AG_SUB_STR_SRF_PRC, static_cast<int>(sizeof(ag_srf_prc)), 1)) {
        ag_dal(table, sizeof(ag_srf_prc_ops));
        ag_dal(record, sizeof(ag_srf_prc));
        return nullptr;
    }
    if (model) {
        auto* m = const_cast<ag_srf_prc*>(model);
        // A record that shares with nobody has null links; it is first made a ring of one, and the
        // new record is then inserted right after it.
        if (!m->share_next)
            m->share_next = m->share_prev = m;
        record->share_next = m->share_next;
        record->share_prev = m;
        m->share_next->share_prev = record;
        m->share_next = record;
    }
    return record;
}

} // namespace

ag_srf_prc* ag_bld_srf_prc(ag_surface* srf, const ag_srf_prc_ops* ops)
{
    if (!srf)
        return nullptr;
    // This empties the surface's whole list, so a record attached earlier is dropped before the
    // new one is made.
    ag_sub_str_clr(&srf->sub_str);
    return srfPrcMake(srf, nullptr, ops);
}

ag_srf_prc* ag_get_srf_prc(ag_surface* srf)
{
    return srf ? static_cast<ag_srf_prc*>(ag_sub_str_get(&srf->sub_str, AG_SUB_STR_SRF_PRC)) : nullptr;
}

int ag_q_srf_prc(const ag_surface* srf)
{
    return srf && ag_sub_str_get(const_cast<void**>(&srf->sub_str), AG_SUB_STR_SRF_PRC) ? 1 : 0;
}

// Returns 0 without touching out when there is no record or no evaluator; otherwise the supplier's
// result is passed on as it is.
int ag_eval_srf_prc(double u, double v, int nu, int nv, ag_surface* srf, double** out)
{
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (!record || !record->ops || !record->ops->eval)
        return 0;
    return record->ops->eval(u, v, nu, nv, srf, out);
}

// Returns 1 when there is nothing to copy or no destination, 0 after a shared copy and -1 if that
// copy fails. A supplier's copy function replaces the sharing entirely, and its result is returned
// instead.
int ag_srf_copy_prc(ag_surface* source, ag_surface* destination, int mode)
{
    ag_srf_prc* record = ag_get_srf_prc(source);
    if (!record || !destination)
        return 1;
    ag_sub_str_clr(&destination->sub_str);
    if (record->ops && record->ops->copy)
        return record->ops->copy(source, destination, mode);
    return srfPrcMake(destination, record, record->ops) ? 0 : -1;
}

// Releases one record and clears the caller's pointer. The supplier's destroy function runs only
// for a record with no other ring members, so shared data lives until the last one goes.
int ag_srf_db_prc(ag_srf_prc** record)
{
    if (!record || !*record)
        return 0;
    ag_srf_prc* r = *record;
    ag_srf_prc* next = r->share_next;
    if (next && next != r) {
        // Others share the supplier's data: leave the ring; a leaving primary hands over.
        next->share_prev = r->share_prev;
        r->share_prev->share_next = next;
        // When two records shared, the one left now points to itself; null links restore the state
        // of a record that stands alone.
        if (next->share_next == next)
            next->share_next = next->share_prev = nullptr;
        // Every remaining member is given the same new primary, because the old one is about to be
        // freed. If just one is left, its null link ends the loop after a single pass.
        if (r->primary == r || !r->primary) {
            ag_srf_prc* p = next;
            do {
                p->primary = next;
                p = p->share_next ? p->share_next : next;
            } while (p != next);
        }
    } else if (r->ops && r->ops->destroy) {
        // The supplier gets the address of a local copy, so r stays usable for the two releases
        // below even if the callback clears its argument.
        ag_srf_prc* self = r;
        r->primary = r;
        r->ops->destroy(&self);
    }
    ag_dal(r->ops, sizeof(ag_srf_prc_ops));
    ag_dal(r, sizeof(ag_srf_prc));
    *record = nullptr;
    return 0;
}

int ag_Bezs_prc_spl(ag_surface* srf, int direction, double x, ag_surface* second)
{
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (!record || !second)
        return 1;
    ag_sub_str_clr(&second->sub_str);
    // The list is detached so that the split routines see a surface without pre-computed data and
    // work on the control net, and it is put back afterwards. The new half then gets a record
    // sharing the same supplier data.
    void* list = srf->sub_str;
    srf->sub_str = nullptr;
    if (direction == 0)
        ag_Bezs_spl_u(srf, x, second);
    else
        ag_Bezs_spl_v(srf, x, second);
    srf->sub_str = list;
    srfPrcMake(second, record, record->ops);
    ag_surface* both[2] = {srf, second};
    const int w = ag_srf_point_len(srf);
    for (ag_surface* s : both) {
        if (!ag_q_srf_prc(s))
            continue;
        // The split leaves control points in the nodes; each complete node is overwritten with the
        // surface point at its own knots, taken from the record, and a stored weight becomes 1. A
        // half without a record is skipped.
        for (ag_snode* row = s->node0; row; row = row->vnext)
            for (ag_snode* p = row; p; p = p->unext) {
                if (!p->Pw || !p->u || !p->v)
                    continue;
                double* out[1] = {p->Pw};
                ag_eval_srf_prc(*p->u, *p->v, 0, 0, s, out);
                if (w > s->dim)
                    p->Pw[s->dim] = 1.0;
            }
        // Form, box and pole flags are set again only now, after the points have been replaced.
        ag_set_formuv(s);
        ag_set_box_srf(s);
        ag_set_pole_prc(s);
        s->stype = AG_SRF_GENERAL;
    }
    return 0;
}
