#pragma once
// Process-wide state of the geometry kernel: start-up, the replaceable hooks through which it
// allocates, locks its stores and reports errors, its tolerances, the clean-up registry and the
// box store. The kernel runs on one thread at a time; the stores are bracketed by ag_lock and
// ag_unlock, which a host sharing the kernel between threads replaces.

#include "agTypes.h"

// Hooks (public function pointers, each with a default).
// Allocation: a null block fails the calling kernel function (null or -1), never more.
extern void* (*ag_al_mem)(std::size_t bytes);
// Frees *block when both are set and clears the caller's pointer; the byte count is ignored.
extern void (*ag_dal_mem)(void** block, std::size_t bytes);
// Both set or both null: null bypasses the stores (gets build, returns destroy).
extern void (*ag_lock)();
extern void (*ag_unlock)();
// (error number, code 1, code 2, code 3, caller's status): stores the number (1 for 0).
extern void (*ag_error)(int number, int code1, int code2, int code3, int* status);
// Scratch lists: a caller-owned head (initially null); ag_alloca_end frees all at once.
struct ag_alloca_cell;
extern void* (*ag_alloca)(ag_alloca_cell** list, std::size_t bytes);
extern void (*ag_alloca_end)(ag_alloca_cell** list);
// Non-zero asks long iterations to give up; null by default.
extern int (*ag_check_abort_func)();

void ag_default_dal_mem(void** block, std::size_t bytes);
void ag_default_lock();
void ag_default_error(int number, int code1, int code2, int code3, int* status);
void* ag_alloca_malloc(ag_alloca_cell** list, std::size_t bytes);
void ag_alloca_malloc_free(ag_alloca_cell** list);

// Tolerances, set once by the first ag_init (later calls restore nothing).
extern double AG_tol_mach, AG_tol_mach2, AG_tol_mach10, AG_tol_machsqrt;
extern double AG_tol_dist, AG_tol_dist2, AG_tol_dist10;
extern double AG_tol_ortho, AG_tol_ortho2, AG_tol_parall, AG_tol_dot;
extern double AG_tol_knot, AG_tol_knot2, AG_tol_cfit, AG_tol_sfit;

// 66 rows; row i holds the binomial coefficients of i over 0 to i.
extern double* AG_binom[66];
// 1, or 0 when PURIFY is in the environment; the kernel never reads it.
extern int ag_use_arena_alloc;

// Once per process: tolerances, binomials, class table, default stream hooks. Always 0.
int ag_init();
// Runs every registered clean-up in registration order (also those registered meanwhile). 0.
int ag_cleanup();
// Appends a clean-up function; 0, or -1 when its cell cannot be allocated.
int ag_ws_log(int (*function)());

// n doubles from ag_al_mem; null for n <= 0 or a failed allocation.
double* ag_al_dbl(int n);
void ag_dal_dbl(double** array, int n);
int ag_check_abort();

// Frees through ag_dal_mem and clears the caller's typed pointer.
template <class T>
void ag_dal(T*& block, std::size_t bytes)
{
    void* raw = block;
    ag_dal_mem(&raw, bytes);
    block = static_cast<T*>(raw);
}

// Box store: at most 660 boxes per dimension 1 to 4. ag_ret_box keeps or destroys the box and
// clears the caller's pointer; ag_box_store_get hands out a kept box of that dimension, emptied
// (first coordinate min 1, max -1), or builds one; null only when building fails.
void ag_ret_box(ag_mmbox** box, int dim);
ag_mmbox* ag_box_store_get(int dim);
void ag_free_box_store();
int ag_free_box_store_ws(); // the clean-up the store registers: ag_free_box_store, 0
// Boxes kept for a dimension (for tests and diagnostics).
int ag_box_store_count(int dim);
