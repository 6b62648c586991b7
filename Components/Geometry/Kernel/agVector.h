#pragma once
// The kernel's arithmetic: n-vectors as plain double arrays (n is the caller's dimension; a
// homogeneous point has n + 1 doubles, weight last), matrices as arrays of row pointers, scalar
// helpers, binomial coefficients, heap sorts and segment and parallelogram distances. Outputs may
// alias inputs of the same length. Stateless but for the binomial cache.

// Measures (n = 0 gives 0).
double ag_v_dot(const double* a, const double* b, int n);
double ag_v_len(const double* a, int n);
double ag_v_len2(const double* a, int n);
double ag_v_len1(const double* a, int n);
double ag_v_dist(const double* a, const double* b, int n);
double ag_v_dist2(const double* a, const double* b, int n);
double ag_v_dist1(const double* a, const double* b, int n);
double ag_v_difdot(const double* a, const double* b, const double* c, int n); // (a - b) . c

// 2- and 3-vector products.
double ag_v_wedge(const double* a, const double* b);
double ag_v_gwedge(const double* normal, const double* a, const double* b, int dim);
double ag_v_trip(const double* a, const double* b, const double* c);
double ag_v_xnorm(const double* a, const double* b);
void ag_V_AxB(const double* a, const double* b, double* c);
// c = a x b; 1 a negligible, 2 b negligible, 3 both, 4 parallel, else 0.
int ag_V_AxB_ok(const double* a, const double* b, double* c);

// Linear combinations: each returns 0 (the count of elements left undone).
int ag_V_ApB(const double* a, const double* b, double* c, int n);
int ag_V_AmB(const double* a, const double* b, double* c, int n);
int ag_V_ApbB(const double* a, double b, const double* bv, double* c, int n);
int ag_V_AmbB(const double* a, double b, const double* bv, double* c, int n);
int ag_V_aA(double a, const double* av, double* b, int n);
int ag_V_aApB(double a, const double* av, const double* b, double* c, int n);
int ag_V_aAmB(double a, const double* av, const double* b, double* c, int n);
int ag_V_aApbB(double a, const double* av, double b, const double* bv, double* c, int n);
int ag_V_ApbBpcC(const double* a, double b, const double* bv, double c, const double* cv, double* d, int n);
int ag_V_aApbBpcC(double a, const double* av, double b, const double* bv, double c, const double* cv, double* d,
                  int n);
int ag_V_aApbBpC(double a, const double* av, double b, const double* bv, const double* c, double* d, int n);
int ag_V_aApbBmC(double a, const double* av, double b, const double* bv, const double* c, double* d, int n);
int ag_V_aA_4sum(double a, const double* av, double b, const double* bv, double c, const double* cv, double d,
                 const double* dv, double* e, int n);
int ag_V_peq(double b, const double* a, double* bv, int n); // bv += b a
int ag_V_meq(double b, const double* a, double* bv, int n); // bv -= b a
int ag_V_mid(const double* a, const double* b, double* c, int n);
int ag_V_neg(const double* a, double* b, int n);

// Copies and settings.
int ag_V_copy(const double* a, double* b, int n);
int ag_V_zero(double* a, int n);
int ag_V_swap(double* a, double* b, int n);
double* ag_V_set2(double* a, double x, double y);
double* ag_V_set3(double* a, double x, double y, double z);
int ag_V_Pw_to_real(const double* pw, double* p, int n);
int ag_V_Pw_to_hom(const double* p, double* pw, int n);

// Unit vectors.
int ag_V_norm(double* a, int n);                               // 1, or 0 for a vector too short
int ag_V_unit(const double* a, double* b, int n, int* status); // status -1 for a vector too short
int ag_V_unit_eps(const double* a, double* b, int n, double eps);
void ag_V_basis_3d(const double* a, double* u, double* v, double* w);

// Scalars.
double ag_pow(double x, int k);
double ag_fn_rlimit(double x, double a, double b);
int ag_fn_rtrim(double* x, double a, double b);
double ag_fn_rmod(double x, double a, double b);
int ag_period_shift(double a, double b, double* t);
int ag_01_to_ab(double a, double b, double* t);
double ag_binom(int n, int k);
void ag_binom_init();

// Matrices.
int ag_M_apply(double* const* m, const double* x, double* y, int columns, int rows);
int ag_M_MV(double* const* m, const double* x, double* y, int rows, int columns);
// -1 (q holding the undivided values) when the divisor is 0, else 0.
int ag_H_apply(double* const* h, const double* p, double* q, int n, int rows);
void ag_H_rot_pt(const double* point, const double* axis, double angle, double** m);
// Inverts a (destroyed) into b: 0 with det, 1 when singular (det 0).
int ag_M_inv(double** a, int n, double** b, double* det);

// Geometry.
int ag_2d_arc_center_to_midpoint(const double* p0, const double* p1, double* m);
double ag_V_proj_clspt_srf(const double* p, const double* q, const double* normal);
double ag_d2_linlin(const double* p, const double* u, double a, const double* q, const double* v, double b,
                    double* s, double* t, double* s2, double* t2, int* parallel, int* unique, int n);
double ag_d2_prl_pt(const double* p0, const double* e1, const double* e2, const double* normal, double a, double b,
                    const double* q, double* st);
double ag_d_prl_ln(const double* p0, const double* normal, const double* e1, const double* e2, double a, double b,
                   const double* q0, const double* v, double length);

// Sorts.
int ag_heap_sort_d(double* x, int n);
int ag_heap_sort_dk(const double* x, int* key, int n);
