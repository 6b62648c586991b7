#pragma once
// The kernel classes AG_COMPACT_SURFACE (34, two-parameter) and AG_COMPACT_SPLINE (35,
// one-parameter): objects that carry a compact surface or spline (agCompact.h) and answer the
// generic operations through it, converting to a kernel surface or spline where only those have
// the operation (display, closest point, point-on, the stream). Transforms are accepted and
// ignored; the stream holds a flag (0 none, 1 payload) and then the converted object.

#include "agCompact.h"
#include "agClass.h"

#include <cstdint>

struct ag_compact_surface {
    std::int32_t type;
    awAG::agCompactSurface* payload; // owned; null for an empty object
    ag_mmbox* box;                   // owned; built on first request with the payload's dim
};

struct ag_compact_spline {
    std::int32_t type;
    awAG::agCompactSpline* payload;
    ag_mmbox* box;
};
