#pragma once
// Min-max boxes of kernel objects: building, joins, containment and distance queries, and their
// stream form (an int count n, then n doubles of the min corner and n of the max; n = 0 means no
// box). Every function takes the owner's dimension.

#include "agTypes.h"

// A new empty box (min 1, max -1 everywhere); null for dim <= 0 or a failed allocation.
ag_mmbox* ag_bld_mmbox(int dim);
void ag_db_mmbox(ag_mmbox** box, int dim);
void ag_box_copy(const ag_mmbox* a, ag_mmbox* b, int dim);
void ag_box_box_join(const ag_mmbox* a, const ag_mmbox* b, ag_mmbox* r, int dim);
void ag_box_V_join(const ag_mmbox* a, const double* p, ag_mmbox* r, int dim);
int ag_box_Vin(const double* p, const ag_mmbox* a, int dim);
int ag_box_Xin(const ag_mmbox* a, const ag_mmbox* b, int dim);
int ag_box_Xover(const ag_mmbox* a, const ag_mmbox* b, double eps, int dim);
double ag_box_Vld2(const ag_mmbox* a, const double* p, int dim);
double ag_box_Xld2(const ag_mmbox* a, const ag_mmbox* b, int dim);
int ag_box_pt_eps2(const ag_mmbox* a, const double* p, double eps2, int dim);
void ag_pt_mid_box(const ag_mmbox* a, double* p, int dim);
int ag_tr_box_trn(ag_mmbox* a, const double* v, int dim);
int ag_tr_box_scl(ag_mmbox* a, const double* p, double s, int dim);
int ag_q_box_valid(const ag_mmbox* a);
// The cached-box methods of the kernel's classes. Invalidate: min 1, max -1 in the first
// coordinate (nothing for a null box), 0. Get: the corners into the non-null outputs, 0; -1
// without box. Set: builds the box when missing and copies the non-null corners in, 0; -1 for dim
// below 1 or a failed allocation.
int ag_box_invalidate(ag_mmbox* a);
int ag_box_get_corners(const ag_mmbox* a, int dim, double* min, double* max);
int ag_box_set_corners(ag_mmbox*& a, int dim, const double* min, const double* max);
int ag_box_check(const ag_mmbox* a, int dim);
// Bytes of the record plus 8 * dim per corner array present; 0 for a null box.
int ag_box_size(const ag_mmbox* a, int dim);
int ag_q_box_line(const ag_mmbox* a, const double* p0, const double* p1, int dim, double eps);
int ag_box_print(const ag_mmbox* a, int dim);

// The largest dimension a kernel query serves; a stream count above it is damage.
constexpr int AG_BOX_MAX_STREAM_DIM = 16;
// 0, or -1 when the stream is null or a write falls short. Writes count 0 for a missing box.
int ag_box_write(const ag_mmbox* a, int dim, void* stream);
// A new box of the count the stream gives; null for a null stream, a count outside 1 to 16, or
// a short corner (nothing is left allocated).
ag_mmbox* ag_box_read(void* stream);
// How an owner of dimension dim reads its box: 0 with *box the box read (null for count 0), or
// -1 for a short stream or any count but 0 and dim.
int ag_box_read_dim(void* stream, int dim, ag_mmbox** box);
