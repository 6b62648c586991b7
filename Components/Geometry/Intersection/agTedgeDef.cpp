// The curve that defines a tedge's geometry.

#include "Intersection/agEdgeFace.h"

#include "Projection/agFaceShell.h"

namespace {

bool tedgeDefHasFace(const AG_TEDGE* te) { return te->owner && te->owner->owner; }

} // namespace

int ag_def_tedge(AG_TEDGE* te)
{
    if (!te)
        return 0;
    // The tedge owning the 3-D edge; a singular tedge (no edge on either side) has none to test.
    const AG_TEDGE* owner = te->edge ? te : te->twin;
    if (owner && owner->edge && owner->e_tol == 0.0)
        return AG_TE_DEF_EDGE;
    if (te->pedge && te->pe_tol == 0.0)
        return AG_TE_DEF_PEDGE;
    AG_TEDGE* twin = te->twin;
    if (!twin)
        return AG_TE_DEF_PROJ_OWN;
    if (twin->pedge && twin->pe_tol == 0.0)
        return AG_TE_DEF_TWIN_PEDGE;
    if (!tedgeDefHasFace(twin))
        return AG_TE_DEF_PROJ_OWN;
    if (!tedgeDefHasFace(te))
        return AG_TE_DEF_PROJ_TWIN;
    int err = 0;
    return ag_gcon_of_te(te, &err) == 0 ? AG_TE_DEF_INTERSECTION : AG_TE_DEF_PROJ_OWN;
}
