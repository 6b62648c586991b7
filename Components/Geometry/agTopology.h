#pragma once
// The trimmed-surface topology records of the geometry kernel, fields in stream order: a shell
// holds a ring of faces, a face a surface and a ring of boundaries (the first outer), a boundary a
// ring of trimmed edges (tedges), each joining a curve in the face's (u, v) plane (pedge) to a
// curve in space (edge) shared with the neighbouring face's tedge (twin). Rings are circular and
// doubly linked, a lone element linking to itself; owner is the record holding the ring. The
// builders and class methods come with the topology classes.

#include "agSpline.h"
#include "agSurface.h"

#include <cstdint>

struct AG_BOUNDARY;
struct AG_FACE;
struct AG_SHELL;

// A trimmed edge. edge: the 3-D curve, owned; null when the twin owns the shared edge or the tedge
// is singular. revedge 1: edge parameter s belongs to pedge parameter -s. gcon: -1 unknown or no
// twin, 0 a crease, 1 tangent-continuous. pedge: the 2-D curve in the face's parameter plane,
// owned. mono: 1 once the pedge is cut into monotone pieces.
struct AG_TEDGE {
    std::int32_t type;
    AG_TEDGE* next;
    AG_TEDGE* prev;
    AG_BOUNDARY* owner;
    ag_curve* edge;
    double e_tol;
    int revedge;
    int gcon;
    ag_curve* pedge;
    int mono;
    double pe_tol;
    AG_TEDGE* twin;
};

// A loop of tedges: btype 0 outer (counter-clockwise in (u, v)), 1 inner; box 2-D, cached.
struct AG_BOUNDARY {
    std::int32_t type;
    AG_BOUNDARY* next;
    AG_BOUNDARY* prev;
    AG_FACE* owner;
    int btype;
    AG_TEDGE* te0;
    ag_mmbox* box;
};

// A surface trimmed by its boundaries (ob the outer one). flipnorm 1: the face's normal is the
// negated surface normal. sub_str: cached derived data. box 3-D, cached.
struct AG_FACE {
    std::int32_t type;
    AG_FACE* next;
    AG_FACE* prev;
    AG_SHELL* owner;
    ag_surface* srf;
    int flipnorm;
    int ftype;
    void* sub_str;
    AG_BOUNDARY* ob;
    ag_mmbox* box;
};

// A ring of faces. outer: 0 open, 1 closed with outward normals, -1 closed with inward normals.
struct AG_SHELL {
    std::int32_t type;
    AG_SHELL* next;
    AG_SHELL* prev;
    ag_ob* owner;
    int outer;
    AG_FACE* face0;
    ag_mmbox* box;
};
