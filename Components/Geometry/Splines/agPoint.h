#pragma once
// Loose points of the kernel: the point AG_POINT, the control-point list AG_CP_LIST (a chain of
// points of one dimension) and the list of control-point lists AG_CPL_LIST, with their builders,
// the widest-pair query and the point display hook.

#include "agSpline.h"

// A point: dim coordinates in array (owned; null for dim 0). Its box, when built, is a record
// whose two corners both are array.
struct AG_POINT {
    std::int32_t type;
    int dim;
    ag_mmbox* box;
    double* array;
};

// One point of a control-point list: the record of a point-list entry (next, prev, P).
using AG_CPOINT = ag_cpoint;

// A chain of n points of dim coordinates from cp1 to cpn; next and prev chain the lists of a list
// of lists. Owns its points and box.
struct AG_CP_LIST {
    std::int32_t type;
    AG_CP_LIST* next;
    AG_CP_LIST* prev;
    int dim;
    int n;
    AG_CPOINT* cp1;
    AG_CPOINT* cpn;
    ag_mmbox* box;
};

// n control-point lists from cpl1 to cpln (chained through their own links); the box is 3-D.
struct AG_CPL_LIST {
    std::int32_t type;
    int n;
    AG_CP_LIST* cpl1;
    AG_CP_LIST* cpln;
    ag_mmbox* box;
};

// The point display hook (x, y, z, w); null at start, nothing in the application sets it. A
// point's display answers -1 without it.
extern int (*ag_point_display_hook)(double* xyzw);

// A new list linked before next and after prev (each when not null) holding n points (none for n
// <= 0) of dim coordinates, each 999.0; null when allocation fails (nothing left linked).
AG_CP_LIST* ag_bld_cpl(AG_CP_LIST* next, AG_CP_LIST* prev, int n, int dim);
// A new point linked before next and after prev, dim coordinates each 999.0; null on failure.
AG_CPOINT* ag_bld_cpt(AG_CPOINT* next, AG_CPOINT* prev, int dim);
int ag_db_cpl(AG_CP_LIST** list);
// Frees the whole chain the point lies in (a circular one is opened after the given point) with
// dim coordinates per point; clears the pointer.
void ag_db_cpts(AG_CPOINT** point, int dim);
// The widest pair of the points taken in pairs in order into first and second; 1 when its squared
// distance is at least tol, else 0 (0 for a null list or an odd or short one).
int ag_cpl_max_rng(AG_CP_LIST* list, double** first, double** second, double tol);
// A new point holding array (taken over), or a new zeroed array of dim when array is null; null
// when an array comes with dim <= 0 or allocation fails.
AG_POINT* ag_bld_pt(int dim, double* array);

// The process-wide point records that containers hand their points through (use: 0 display,
// 1 mirror, 2 scale, 3 transform, 4 translate of a control-point list, 5 the spline array), set
// to id 7, dim and array; no box. One thread at a time.
AG_POINT* ag__shared_point(int use, int dim, double* array);
