#pragma once
// Triangular Bezier patches (class AG_TRIBEZIER, id 19): a polynomial or rational surface over the
// parameter triangle a >= 0, b >= 0, a + b <= 1 from a triangular net of control points, with its
// iso-curves as Bezier splines and the quotient rule for the partials of a homogeneous point.

#include "agTypes.h"

#include <cstdint>

struct ag_spline;
struct ag_class_record;

// The net holds N = (d + 1)(d + 2) / 2 points of dim + rat doubles, rows r = j + k = 0 .. d, row r
// holding the points P(d - r, r - k, k) for k = 0 .. r; a rational point is homogeneous (x w, y w,
// z w, w). The degree, dim, rat and kind code are kept in flags: bits 0-7 degree, 8-11 dim, 12 rat,
// 13-20 type. The box (first min(dim, 3) coordinates) is valid while box_min[0] <= box_max[0].
struct AG_TRIBEZIER {
    std::int32_t type;
    double* P;
    double box_min[3];
    double box_max[3];
    std::uint32_t flags;
};

constexpr std::uint32_t AG_TRI_DEGREE_MASK = 0xffu;
constexpr std::uint32_t AG_TRI_DIM_SHIFT = 8;
constexpr std::uint32_t AG_TRI_DIM_MASK = 0xfu;
constexpr std::uint32_t AG_TRI_RAT_SHIFT = 12;
constexpr std::uint32_t AG_TRI_TYPE_SHIFT = 13;
constexpr std::uint32_t AG_TRI_TYPE_MASK = 0xffu;

inline int ag_tri_degree(const AG_TRIBEZIER* t) { return static_cast<int>(t->flags & AG_TRI_DEGREE_MASK); }
inline int ag_tri_dim(const AG_TRIBEZIER* t) { return static_cast<int>((t->flags >> AG_TRI_DIM_SHIFT) & AG_TRI_DIM_MASK); }
inline int ag_tri_rat(const AG_TRIBEZIER* t) { return static_cast<int>((t->flags >> AG_TRI_RAT_SHIFT) & 1u); }
inline int ag_tri_kind(const AG_TRIBEZIER* t) { return static_cast<int>((t->flags >> AG_TRI_TYPE_SHIFT) & AG_TRI_TYPE_MASK); }
// Sets the four fields (each cut to its bits).
void ag_tri_set_fields(AG_TRIBEZIER* t, int degree, int dim, int rat, int kind);
inline int ag_tri_point_count(const AG_TRIBEZIER* t) { return (ag_tri_degree(t) + 1) * (ag_tri_degree(t) + 2) / 2; }
inline int ag_tri_point_len(const AG_TRIBEZIER* t) { return ag_tri_dim(t) + ag_tri_rat(t); }

// An iso-curve as a Bezier spline on [0, 1 - x]: direction 1 F(t) = S(x, t), 2 F(t) = S(t, x), 0
// F(t) = S(1 - x - t, t). reuse: null, or the address of a pointer holding a curve to fill (of the
// triangle's degree, dimension and rationality, else null is answered) or null (the new curve is
// stored there too). Null for a null triangle, another direction, x outside [-k, 1 - k]
// (k = AG_tol_knot) or a failed allocation.
ag_spline* ag_bs_tri(AG_TRIBEZIER* tri, double x, int direction, ag_spline** reuse);

// The rational point and partials from a homogeneous point and its partials (n + 1 doubles each,
// the weight last; derivative inputs and any output may be null). 2 orders formed, 1 at a point
// of zero weight, 0 when a needed input is missing, -1 when the weight and its derivatives vanish,
// -2 when the weight vanishes away from the origin.
int ag_conv_2par_rat_der(int n, const double* Pw, const double* Pu, const double* Pv, const double* Puu,
                         const double* Puv, const double* Pvv, double* S, double* Su, double* Sv, double* Suu,
                         double* Suv, double* Svv);

void ag__register_TRIANGLE_ID(ag_class_record** table);
