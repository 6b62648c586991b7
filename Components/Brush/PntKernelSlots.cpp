/*
 * Points the geometry slots of a host table at the kernel's functions directly, so both signatures
 * must match. Fill the table before sInstall copies it; slots not named here, such as SID_AG_Box,
 * keep their value.
 */
#include "PntKernelSlots.h"

#include "PntHostCallbacks.h"

#include "Projection/agConvert.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKnots.h"
#include "agLength.h"

void PntFillKernelSlots(PntHostCallbacks& table)
{
    table.ag_delete = &ag_delete;
    table.ag_q_crv_clsd = &ag_q_crv_clsd;
    table.ag_crv_bs = &ag_crv_bs;
    table.ag_len_crv = &ag_len_crv;
    table.Ag_evaluate_crv_tangent = &Ag_evaluate_crv_tangent;
    table.Ag_get_crv_length_to_pt = &Ag_get_crv_length_to_pt;
    table.ag_crvp_fs_crv = &ag_crvp_fs_crv;
    table.ag_crv_copy = &ag_crv_copy;
    table.ag_bs_copy = &ag_bs_copy;
    table.ag_len_bs = &ag_len_bs;
    table.ag_crvp_fs_bs = &ag_crvp_fs_bs;
}
