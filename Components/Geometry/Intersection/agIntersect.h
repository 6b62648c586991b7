#pragma once
// The intersection records of the kernel: the curve-curve header AG_XCC_HEADER with its ring of
// ag_ccxd records and the curve-surface header AG_XCS_HEADER with its ring of ag_csxd records.
// A header owns its ring but not the intersected objects; headers are never streamed.

#include "agClass.h"
#include "agSpline.h"

// One curve-curve intersection: parameters s on A and t on B, the points (3 coordinates, those
// beyond the curve's dimension 0), their distance and the flags of the intersection code.
struct ag_ccxd {
    ag_ccxd* next;
    ag_ccxd* prev;
    double s;
    double t;
    double A[3];
    double B[3];
    double dist;
    int at_s_knot;
    int at_t_knot;
    int md_A_to_B;
    int md_B_to_A;
    int parallel;
    int from;
    int to;
};

struct AG_XCC_HEADER {
    std::int32_t type;
    double eps; // -1.0 when created
    ag_curve* crvA;
    ag_curve* crvB;
    ag_ccxd* ccxd0;
};

// One curve-surface intersection. from/to: 0 within the surface, 1 above, -1 below; -2 marks the
// curve's start (from) or end (to).
struct ag_csxd {
    ag_csxd* next;
    ag_csxd* prev;
    double t;
    double uv[2];
    double C[3];
    double S[3];
    double dist;
    int at_t_knot;
    int at_u_knot;
    int at_v_knot;
    int md_C_to_su;
    int md_C_to_sv;
    int md_S_to_C;
    int parallel;
    int from;
    int to;
};

struct AG_XCS_HEADER {
    std::int32_t type;
    double eps; // 0.0 when created
    ag_ob* crv;
    ag_ob* srf;
    ag_csxd* csxd0;
};

// A new record of size bytes (its first two fields next and prev) linked between next and prev,
// before next or after prev when only one is given, or as a ring of its own; only the links set.
void* ag_al_loop(void* next, void* prev, std::size_t size);

// A new curve-curve record in a ring (as ag_al_loop); swap exchanges the curves' roles. The points
// are copied with dim coordinates (at most 3), the rest 0. Null for a dim outside 0 to 3 or a
// failed allocation.
ag_ccxd* ag_bld_ccxd_eps(ag_ccxd* next, ag_ccxd* prev, double ta, double tb, const double* Pa, const double* Pb,
                         double dist, int swap, int dim);
// Unlink one record from its ring and free it; the pointer is cleared.
void ag_db_ccxd_eps(ag_ccxd** record);
// Free the whole ring the record is in; the pointer is cleared.
void ag_db_ccxdl_eps(ag_ccxd** record);
void ag_db_csxd_eps(ag_csxd** record);
void ag_db_csxdl_eps(ag_csxd** record);

// A header class record at the OB level: never streamed (read and write -2), no ring (next, prev,
// owner and index null, count 0); the caller sets the rest.
ag_class_record ag__header_class_record(const char* name, int size, const ag_message_tables* messages);
