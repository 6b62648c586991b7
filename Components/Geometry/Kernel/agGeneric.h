#pragma once
// The generic operations: each finds the object's class record, checks that the class descends
// from the level that defines the method, and calls it. A null object, an id without class or a
// class of the wrong level never reaches a method: -1 for int results, null for objects, 0 for
// counts and sizes. Not thread-safe: ag_rotate fills one shared matrix and evaluation moves an
// object's span cursor.

#include "agTypes.h"

// OB level.
int ag_check(ag_ob* object);        // -1 null, -2 id 0, -3 no such class, -4 no check method
int ag_compare(ag_ob* a, ag_ob* b); // compare numbers leave offset by 500
ag_ob* ag_copy(ag_ob* object);
ag_ob* ag_create(int id);
int ag_delete(ag_ob** object); // always 0; clears the caller's pointer once deleted
ag_ob* ag_next(ag_ob* object);
ag_ob* ag_prev(ag_ob* object);
ag_ob* ag_owner(ag_ob* object);
ag_ob* ag_index(ag_ob* object, int index);
int ag_count(ag_ob* object);
int ag_size(ag_ob* object);
int ag_display(ag_ob* object);

// GOB level.
ag_mmbox* ag_box(ag_ob* object);
int ag_boxdel(ag_ob* object);
int ag_box_get(ag_ob* object, double* min, double* max);
int ag_box_set(ag_ob* object, double* min, double* max);
int ag_dim(ag_ob* object);
int ag_mirror(ag_ob* object, double* point, double* normal);
int ag_scale(ag_ob* object, double* centre, double factor);
int ag_translate(ag_ob* object, double* vector);
int ag_transform(ag_ob* object, double** matrix);
// Angle in degrees. A 3-D object turns about the line through point along axis; a 2-D one about
// point in its plane, and only an axis along z (x and y 0, z not) is accepted.
int ag_rotate(ag_ob* object, double* point, double* axis, double angle);
// The shared work matrix: n + 1 row pointers of n + 1 doubles; null when allocation fails.
double** ag_rotate_mat(int n);

// POB level.
int ag_close_point(ag_ob* object, double* point, double* parameter);
int ag_domain(ag_ob* object, double* bounds);
int ag_domain_dim(ag_ob* object);
int ag_point_on(ag_ob* object, double* point, double tol, double* parameter);

// One-parameter objects. Side 1 evaluates from the right, -1 from the left. Results: 0, 1 at a
// break where the derivatives may jump, negative on failure.
int ag_eval1_n(double t, ag_ob* object, int side, int n, double** result);
int ag_eval1_0(double t, ag_ob* object, double* p);
int ag_eval1_1(double t, ag_ob* object, double* p, double* d1);
int ag_eval1_2(double t, ag_ob* object, double* p, double* d1, double* d2);
int ag_evalb1_0(double t, ag_ob* object, double* p);
int ag_evalb1_1(double t, ag_ob* object, double* p, double* d1);
int ag_eval1_0tk(double t, ag_ob* object, int side, double* p, double* tangent, double* curvature);
int ag_eval1_t(double t, ag_ob* object, double* tangent);
int ag_eval1_k(double t, ag_ob* object, double* curvature);
int ag_evalb1_t(double t, ag_ob* object, double* tangent);
int ag_evalb1_k(double t, ag_ob* object, double* curvature);
int ag_tk_2der(const double* d1, const double* d2, double eps, int n, double* tangent, double* curvature);
int ag_span_count(ag_ob* object);
int ag_span_vector(ag_ob* object, double* breaks);
ag_ob* ag_divide1(ag_ob* object, double t);
ag_ob* ag_trim1(ag_ob* object, double a, double b);
int ag_q_G1(ag_ob* object);
int ag_q_G1_at_t(ag_ob* object, double t, double tol);

// Two-parameter objects. Quadrants 1 (+u, +v), 2 (-u, +v), 3 (-u, -v), 4 (+u, -v).
int ag_eval2_n(double u, double v, ag_ob* object, int quadrant, int n, double** result);
int ag_eval2_0(double u, double v, ag_ob* object, double* p);
int ag_eval2_1(double u, double v, ag_ob* object, double* p, double* pu, double* pv);
int ag_eval2_2(double u, double v, ag_ob* object, double* p, double* pu, double* pv, double* puu, double* puv,
               double* pvv);
int ag_eval2_1normal(double u, double v, ag_ob* object, int quadrant, double* p, double* pu, double* pv,
                     double* normal);
int ag_eval2_0normal(double u, double v, ag_ob* object, int quadrant, double* p, double* normal);
int ag_eval2_normal(double u, double v, ag_ob* object, int quadrant, double* normal);
int ag_span2_count(ag_ob* object, int* count_u, int* count_v);
int ag_span2_vector(ag_ob* object, double* breaks_u, double* breaks_v);
ag_ob* ag_onetwo(ag_ob* object, double value, int direction);
int ag_display_density_get();
int ag_display_pob2(ag_ob* object);

// 1 when (u, v) of a face or surface lies on a collapsed edge (information: the four side flags of
// ag_q_srf_singular_pt, or null); 0 for other objects (Intersection/agSingular.cpp).
int ag_q_ob_singular_pt(ag_ob* object, double u, double v, void* information);
