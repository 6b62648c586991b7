// Sub-structure lists of kernel records.

#include "agSubStr.h"

#include "agKernel.h"
#include "agPrc.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agSurfaceAnalytic.h"

namespace {

ag_sub_str*& firstEntry(void** head) { return *reinterpret_cast<ag_sub_str**>(head); }

// Frees an entry's data by its kind; kinds without a destroyer of their own are plain blocks.
void freeData(ag_sub_str* entry)
{
    if (!entry->data)
        return;
    if (entry->kind == AG_SUB_STR_BS_LENGTH) {
        auto* lengths = static_cast<ag_lbs*>(entry->data);
        ag_db_lbs(&lengths);
        entry->data = nullptr;
        return;
    }
    if (entry->kind == AG_SUB_STR_BS_PRC) {
        auto* record = static_cast<ag_prc_bs*>(entry->data);
        ag_bs_db_prc(&record);
        entry->data = nullptr;
        return;
    }
    if (entry->kind == AG_SUB_STR_SRF_REV) {
        // The revolution record owns the node arrays of its two views.
        auto* record = static_cast<ag_pro_srv*>(entry->data);
        ag_db_pro_srv(&record);
        entry->data = nullptr;
        return;
    }
    if (entry->kind == AG_SUB_STR_SRF_PRC) {
        auto* record = static_cast<ag_srf_prc*>(entry->data);
        ag_srf_db_prc(&record);
        entry->data = nullptr;
        return;
    }
    ag_dal_mem(&entry->data, static_cast<std::size_t>(entry->size > 0 ? entry->size : 0));
}

// The link that points at the newest entry of the kind, or null.
ag_sub_str** linkTo(void** head, int kind)
{
    for (ag_sub_str** link = &firstEntry(head); *link; link = &(*link)->next)
        if ((*link)->kind == kind)
            return link;
    return nullptr;
}

} // namespace

void* ag_sub_str_get(void** head, int kind)
{
    if (!head)
        return nullptr;
    ag_sub_str** link = linkTo(head, kind);
    return link ? (*link)->data : nullptr;
}

void* ag_sub_str_rem(void** head, int kind)
{
    if (!head)
        return nullptr;
    ag_sub_str** link = linkTo(head, kind);
    if (!link)
        return nullptr;
    ag_sub_str* entry = *link;
    *link = entry->next;
    void* data = entry->data;
    ag_dal(entry, sizeof(ag_sub_str));
    return data;
}

int ag_sub_str_add(void** head, void* data, int kind, int size, int mode)
{
    if (!head)
        return 0;
    if (mode <= 2) {
        if (ag_sub_str** link = linkTo(head, kind)) {
            if (mode == 1)
                return 0;
            // The replaced entry goes altogether: one left with null data would be read through
            // by destroyers and answered by ag_sub_str_rem.
            ag_sub_str* old = *link;
            *link = old->next;
            freeData(old);
            ag_dal(old, sizeof(ag_sub_str));
        }
    }
    auto* entry = static_cast<ag_sub_str*>(ag_al_mem(sizeof(ag_sub_str)));
    if (!entry)
        return 0;
    *entry = ag_sub_str{firstEntry(head), kind, size, data};
    firstEntry(head) = entry;
    return 1;
}

void ag_sub_str_clr(void** head)
{
    if (!head)
        return;
    while (ag_sub_str* entry = firstEntry(head)) {
        firstEntry(head) = entry->next;
        freeData(entry);
        ag_dal(entry, sizeof(ag_sub_str));
    }
}
