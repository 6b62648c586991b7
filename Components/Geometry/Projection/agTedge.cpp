// The accessors of trimmed edges.

#include "Projection/agTedge.h"

// Null-tolerant lookups that lead from a trimmed edge to its pcurve, its face and the 3-D edge
// shared with its twin.
ag_curve* ag_pedge_of_te(const AG_TEDGE* te) { return te ? te->pedge : nullptr; }

AG_FACE* ag_face_of_te(const AG_TEDGE* te) { return te && te->owner ? te->owner->owner : nullptr; }

ag_curve* ag_edge_of_te(const AG_TEDGE* te)
{
    if (!te)
        return nullptr;
    if (te->edge)
        return te->edge;
    return te->twin ? te->twin->edge : nullptr;
}
