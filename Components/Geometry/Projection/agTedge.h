#pragma once
// The accessors through which the kernel reaches a trimmed edge's curves and face.

#include "agTopology.h"

// The tedge's parameter-space curve; null for a null tedge.
ag_curve* ag_pedge_of_te(const AG_TEDGE* te);
// The face holding the tedge's boundary; null when the tedge or its boundary is null.
AG_FACE* ag_face_of_te(const AG_TEDGE* te);
// The 3-D edge: the tedge's own, else its twin's, else null. The orientation is the tedge's own
// revedge, whichever of the two owns the edge.
ag_curve* ag_edge_of_te(const AG_TEDGE* te);
