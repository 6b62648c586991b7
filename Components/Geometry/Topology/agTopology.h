#pragma once
// The trimmed-surface topology records of the geometry kernel, fields in stream order: a shell
// holds a ring of faces, a face a surface and a ring of boundaries (the first outer), a boundary a
// ring of trimmed edges (tedges), each joining a curve in the face's (u, v) plane (pedge) to a
// curve in space (edge) shared with the neighbouring face's tedge (twin). Rings are circular and
// doubly linked, a lone element linking to itself; owner is the record holding the ring. The
// builders are below; the class methods are the records of AG_TEDGE, AG_BOUNDARY, AG_FACE and
// AG_SHELL (agTedgeClass.cpp, agFaceClass.cpp).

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

struct ag_xss_sing_pt;

// The builders (every field not given 0 or null). A new element goes between next and prev; with
// one of them only, next to it (the other neighbour that one's prev or next); with neither, a ring
// of one. Null when the allocation fails.
// twin: when given, its twin becomes the new tedge.
AG_TEDGE* ag_bld_te(AG_TEDGE* next, AG_TEDGE* prev, AG_BOUNDARY* owner, ag_curve* edge, double e_tol, int revedge,
                    int gcon, int mono, ag_curve* pedge, double pe_tol, AG_TEDGE* twin);
// The delete method's answer: the twin keeps the shared edge, the ring closes over the gap.
int ag_db_te(AG_TEDGE** te);
// te0: a ring of tedges, each owned by the new boundary from here on.
AG_BOUNDARY* ag_bld_bnd(AG_BOUNDARY* next, AG_BOUNDARY* prev, AG_FACE* owner, int btype, AG_TEDGE* te0);
AG_FACE* ag_bld_face(AG_FACE* next, AG_FACE* prev, AG_SHELL* owner, ag_surface* srf, int flipnorm, int ftype,
                     AG_BOUNDARY* ob);
AG_SHELL* ag_bld_sh(AG_SHELL* next, AG_SHELL* prev, ag_ob* owner, int outer, AG_FACE* face0);
// The natural boundary of a surface: an outer boundary (no owner) of four tedges, the sides
// v = vmin, u = umax, v = vmax, u = umin in turn, each with its side as pedge and, with edges set,
// its side in space as edge (revedge 0; without edges revedge -1); gcon -1, mono 1. A surface closed
// in v makes the vmax tedge the edgeless twin of the vmin one, closed in u the umin tedge that of
// the umax one; with edges their pedges move to [-b, -a] and revedge is 1. Null for a null surface
// or a failed allocation.
AG_BOUNDARY* ag_bld_srf_bnd(ag_surface* srf, int edges);
// The number of tedges of the face prepared for tessellation (those with mono 0); 0 and *failed
// set when the preparation fails.
int ag_set_face_mono(AG_FACE* face, int* failed);
// Splits the pedges of the tedges from first to last into monotone pieces, closing the gaps between
// consecutive pedges first (Projection/agBndMono.cpp); errors through ag_error into *failed.
void ag_tes_pre_bnd(AG_TEDGE* first, AG_TEDGE* last, ag_surface* srf, int* failed);

// One tedge-face intersection point (fields in order). Built and freed by the functions below.
struct ag_tefxd;
struct ag_tefxdp {
    ag_tefxdp* next;
    ag_tefxdp* prev;
    ag_xss_sing_pt* sing; // owned
    int stat;
    double P[3];
    double V1[3];
    double uv[2];
    double uv_tw[2];
    double V2[3];
    double V3[3];
    double t;
    double s;
    double s_tw;
    int mark;
    ag_tefxd* tefxd0; // owned ring
};

// The point against one face. The 8-byte values are int pairs: (tan_te, tan_tw) and (from, to).
struct ag_tefxd {
    ag_tefxd* next;
    ag_tefxd* prev;
    AG_FACE* face;
    double uv[2];
    double N[3];
    std::int32_t tan[2];
    std::int32_t side[2];
    AG_TEDGE* bte;
    double bdist;
    double bt;
    std::int32_t mark;
};

// A new point appended to ring (before it), or a ring of one. point: 3 doubles (1e20 each when
// null); uv4: uv then uv_tw (1e20 each when null). The data ring becomes the point's.
ag_tefxdp* ag_bld_tefxdp(ag_tefxdp* ring, int stat, const double* point, const double* uv4, double t, double s,
                         double s_tw, int mark, ag_tefxd* data);
int ag_db_tefxdp(ag_tefxdp** point);
int ag_db_tefxdpl(ag_tefxdp** ring);
// tan and side: two ints each (copied when not null).
ag_tefxd* ag_bld_tefxd(ag_tefxd* ring, AG_FACE* face, const double* uv, const std::int32_t* tan,
                       const std::int32_t* side, AG_TEDGE* bte, double bt);
int ag_db_tefxd(ag_tefxd** data);
