// Start-up, hooks, tolerances, the clean-up registry and the box store of the kernel.

#include "agKernel.h"

#include "agBox.h"
#include "agClass.h"
#include "agStream.h"
#include "agVector.h"

#include <cstdlib>
#include <cstring>

// One node per block. The caller's list head is the only route to these nodes and blocks, so it
// must live until ag_alloca_end has run.
struct ag_alloca_cell {
    ag_alloca_cell* next;
    void* block;
};

// Clears the caller's pointer after the free, so a second call through the same pointer does
// nothing. The size is ignored because free needs none.
void ag_default_dal_mem(void** block, std::size_t)
{
    if (block && *block) {
        std::free(*block);
        *block = nullptr;
    }
}
void ag_default_lock() {}
// Maps number 0 to status 1 and passes other numbers through unchanged: 0 gives 1, 7 gives 7. A
// null status is allowed.
void ag_default_error(int number, int, int, int, int* status)
{
    if (status)
        *status = number == 0 ? 1 : number;
}

// Pushes each block at the head of the list. On either failed allocation the list is left as it
// was and null is returned.
void* ag_alloca_malloc(ag_alloca_cell** list, std::size_t bytes)
{
    if (!list)
        return nullptr;
    auto* cell = static_cast<ag_alloca_cell*>(std::malloc(sizeof(ag_alloca_cell)));
    if (!cell)
        return nullptr;
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    cell->block = std::malloc(bytes ? bytes : 1);
    if (!cell->block) {
        std::free(cell);
        return nullptr;
    }
    cell->next = *list;
    *list = cell;
    return cell->block;
}

// Moves the head on before freeing the cell, so the list ends null and can be used again.
void ag_alloca_malloc_free(ag_alloca_cell** list)
{
    if (!list)
        return;
    while (ag_alloca_cell* cell = *list) {
        *list = cell->next;
        std::free(cell->block);
        std::free(cell);
    }
}

// The hooks are set statically, so they work before ag_init runs.
void* (*ag_al_mem)(std::size_t) = &std::malloc;
void (*ag_dal_mem)(void**, std::size_t) = &ag_default_dal_mem;
void (*ag_lock)() = &ag_default_lock;
void (*ag_unlock)() = &ag_default_lock;
void (*ag_error)(int, int, int, int, int*) = &ag_default_error;
void* (*ag_alloca)(ag_alloca_cell**, std::size_t) = &ag_alloca_malloc;
void (*ag_alloca_end)(ag_alloca_cell**) = &ag_alloca_malloc_free;
int (*ag_check_abort_func)() = nullptr;

double AG_tol_mach, AG_tol_mach2, AG_tol_mach10, AG_tol_machsqrt;
double AG_tol_dist, AG_tol_dist2, AG_tol_dist10;
double AG_tol_ortho, AG_tol_ortho2, AG_tol_parall, AG_tol_dot;
double AG_tol_knot, AG_tol_knot2, AG_tol_cfit, AG_tol_sfit;

// AG_binom[n][k] is n over k for n up to 65 and k from 0 to n. The pointers are null until ag_init
// has run, and reading past k = n lands in the next row.
double* AG_binom[66];
int ag_use_arena_alloc;

namespace {

bool sInitialised = false;
// Row i holds i + 1 entries, so 66 rows packed end to end need 1 + 2 + ... + 66 = 2211 doubles.
double sBinomialRows[66 * 67 / 2];

struct CleanupCell {
    int (*function)();
    CleanupCell* next;
};
CleanupCell* sCleanupHead = nullptr;
CleanupCell* sCleanupTail = nullptr;

// Pascal's triangle: each inner entry adds two from the row above, so row 3 (1 3 3 1) gives row 4
// its middle 3 + 3 = 6. Rows must be built in ascending order. Middle entries of the last rows
// pass 2^53 and may be rounded.
void buildBinomialRows()
{
    double* row = sBinomialRows;
    for (int i = 0; i < 66; ++i) {
        AG_binom[i] = row;
        row[0] = 1.0;
        row[i] = 1.0;
        for (int j = 1; j < i; ++j)
            row[j] = AG_binom[i - 1][j - 1] + AG_binom[i - 1][j];
        row += i + 1;
    }
}

void setTolerances()
{
    AG_tol_mach = 0x1p-52;
    AG_tol_mach2 = AG_tol_mach * AG_tol_mach;
    AG_tol_mach10 = 10.0 * AG_tol_mach;
    // The exact square root of AG_tol_mach, 2^-52.
    AG_tol_machsqrt = 0x1p-26;
    AG_tol_dist = 1e-06;
    AG_tol_dist2 = 1e-12;
    AG_tol_dist10 = 10.0 * AG_tol_dist;   // one ulp below the double nearest 1e-05, as stored files expect
    AG_tol_ortho = 0x1.1df37c4954c21p-7;  // sin 0.5 degree
    AG_tol_parall = 0x1.fffb02599c9cdp-1; // cos 0.5 degree
    AG_tol_ortho2 = AG_tol_ortho * AG_tol_ortho;
    AG_tol_knot = 1e-10;
    AG_tol_knot2 = AG_tol_knot * AG_tol_knot;
    AG_tol_cfit = 0.01;
    AG_tol_sfit = 0.01;
    AG_tol_dot = AG_tol_parall;
}

// Box store: slots by dimension 1 to 4. A kept box's free-list link lives in the first 8 bytes
// of its min corner (copied with memcpy: the array holds doubles).
constexpr int kBoxSlots = 5;
// Limit per dimension; a box returned to a full slot is released instead of kept.
constexpr int kBoxesPerSlot = 660;
bool sBoxStoreSetUp = false;
ag_mmbox* sBoxHeads[kBoxSlots];
int sBoxCounts[kBoxSlots];

ag_mmbox* boxLink(const ag_mmbox* box)
{
    ag_mmbox* next;
    std::memcpy(&next, box->min, sizeof next);
    return next;
}
void setBoxLink(ag_mmbox* box, ag_mmbox* next) { std::memcpy(box->min, &next, sizeof next); }

// False when the store's clean-up cannot be registered: the store then keeps nothing (boxes
// kept without it would outlive ag_cleanup) and the next return tries again.
bool setUpBoxStore()
{
    if (sBoxStoreSetUp)
        return true;
    if (ag_ws_log(&ag_free_box_store_ws) != 0)
        return false;
    for (int i = 0; i < kBoxSlots; ++i) {
        sBoxHeads[i] = nullptr;
        sBoxCounts[i] = 0;
    }
    sBoxStoreSetUp = true;
    return true;
}

} // namespace

int ag_init()
{
    if (sInitialised)
        return 0;
    // Set before the work, so a nested call returns at once. Nothing clears it, so ag_init after
    // ag_cleanup does not run the set-up again.
    sInitialised = true;
    // Only the presence of the variable counts; its value is not read.
    ag_use_arena_alloc = std::getenv("PURIFY") ? 0 : 1;
    buildBinomialRows();
    ag_binom_init();
    setTolerances();
    ag_class_record** table = ag__init_object();
    ag__register_LIST_ID(table);
    ag__register_POINT_ID(table);
    ag__register_CP_LIST_ID(table);
    ag__register_CPL_LIST_ID(table);
    ag__register_SP_ARRAY_ID(table);
    ag__register_SPLINE_ID(table);
    ag__register_CURVE_ID(table);
    ag__register_CRVS_LIST_ID(table);
    ag__register_XCC_HEADER_ID(table);
    ag__register_MESH_ID(table);
    ag__register_MESHVERTEX_ID(table);
    ag__register_MESHEDGE_ID(table);
    ag__register_MESHFACE_ID(table);
    ag__register_TRIANGLE_ID(table);
    ag__register_SURFACE_ID(table);
    ag__register_COMPACT_SURFACE_ID(table);
    ag__register_COMPACT_SPLINE_ID(table);
    ag__register_SRFS_LIST_ID(table);
    ag__register_XCS_HEADER_ID(table);
    ag__register_XSS_3D_HEADER_ID(table);
    ag__register_XSS_HEADER_ID(table);
    ag__register_TEDGE_ID(table);
    ag__register_BOUNDARY_ID(table);
    ag__register_FACE_ID(table);
    ag__register_SHELL_ID(table);
    ag__register_PART_ID(table);
    ag__register_ASSEMBLY_ID(table);
    ag__register_XFF_HEADER_ID(table);
    ag__register_PLATE_ID(table);
    ag__register_TSS_MESH_ID(table);
    (void)ag_init_fread(&ag_stdio_fread);
    (void)ag_init_fwrite(&ag_stdio_fwrite);
    (void)ag_init_prstr(&ag_stdout_prstr);
    return 0;
}

// Runs the registered functions in order of registration and ignores their results.
int ag_cleanup()
{
    // Functions that register more clean-ups while running append behind the running cell, so
    // they run in this same pass.
    while (CleanupCell* cell = sCleanupHead) {
        (void)cell->function();
        // The link is read only after the function returns, since the function may have appended a
        // cell to this one.
        sCleanupHead = cell->next;
        // Without this, a later ag_ws_log would write through the freed cell.
        if (!sCleanupHead)
            sCleanupTail = nullptr;
        ag_dal(cell, sizeof(CleanupCell));
    }
    sCleanupTail = nullptr;
    return 0;
}

// Returns -1 when the cell cannot be allocated, and the function is then not registered.
// Duplicates are not filtered: a function logged twice runs twice.
int ag_ws_log(int (*function)())
{
    auto* cell = static_cast<CleanupCell*>(ag_al_mem(sizeof(CleanupCell)));
    if (!cell)
        return -1;
    cell->function = function;
    cell->next = nullptr;
    if (sCleanupTail)
        sCleanupTail->next = cell;
    else
        sCleanupHead = cell;
    sCleanupTail = cell;
    return 0;
}

// Null means either a count of zero or less or a failed allocation, so callers that must tell them
// apart check n first.
double* ag_al_dbl(int n)
{
    if (n <= 0)
        return nullptr;
    return static_cast<double*>(ag_al_mem(sizeof(double) * static_cast<std::size_t>(n)));
}

void ag_dal_dbl(double** array, int n)
{
    if (!array)
        return;
    // A negative count would turn into a huge size_t, so it is passed as 0.
    ag_dal(*array, sizeof(double) * static_cast<std::size_t>(n > 0 ? n : 0));
}

int ag_check_abort() { return ag_check_abort_func ? ag_check_abort_func() : 0; }

// Takes the box over from the caller: it either goes into the store, which clears the caller's
// pointer, or is handed to ag_db_mmbox. dim must be the box's true dimension, as it picks the slot
// from which the box is reused.
void ag_ret_box(ag_mmbox** box, int dim)
{
    if (!box || !*box)
        return;
    bool kept = false;
    // Without a lock hook the store is bypassed. The first return also registers the clean-up
    // while the lock is held, so the ag_al_mem hook must not take that lock again unless it is
    // recursive.
    if (ag_lock) {
        ag_lock();
        ag_mmbox* b = *box;
        // The link needs one double of the min corner, so dimension 0 is never kept.
        if (setUpBoxStore() && dim >= 1 && dim < kBoxSlots && sBoxCounts[dim] < kBoxesPerSlot && b->min && b->max) {
            setBoxLink(b, sBoxHeads[dim]);
            sBoxHeads[dim] = b;
            ++sBoxCounts[dim];
            *box = nullptr;
            kept = true;
        }
        ag_unlock();
    }
    if (!kept)
        ag_db_mmbox(box, dim);
}

// Hands out the box returned last for this dimension, or builds a new one when the slot is empty,
// the store is not set up or dim is outside 1 to 4.
ag_mmbox* ag_box_store_get(int dim)
{
    ag_mmbox* box = nullptr;
    if (ag_lock) {
        ag_lock();
        if (sBoxStoreSetUp && dim >= 1 && dim < kBoxSlots && sBoxHeads[dim]) {
            box = sBoxHeads[dim];
            sBoxHeads[dim] = boxLink(box);
            --sBoxCounts[dim];
            setBoxLink(box, nullptr);
        }
        ag_unlock();
    }
    if (!box)
        return ag_bld_mmbox(dim);
    // Only the first coordinate is reset, to an inverted range (min 1 above max -1) that no real
    // box has. The other coordinates of a reused box still hold old values.
    box->min[0] = 1.0;
    box->max[0] = -1.0;
    return box;
}

void ag_free_box_store()
{
    if (ag_lock)
        ag_lock();
    if (sBoxStoreSetUp) {
        for (int dim = 0; dim < kBoxSlots; ++dim) {
            while (ag_mmbox* box = sBoxHeads[dim]) {
                // The link lies inside the box, so it must be read before the box is released.
                sBoxHeads[dim] = boxLink(box);
                ag_db_mmbox(&box, dim);
            }
            sBoxCounts[dim] = 0;
        }
        // The next returned box sets the store up and registers its clean-up again, which is
        // needed because ag_cleanup discards each cell it has run.
        sBoxStoreSetUp = false;
    }
    if (ag_unlock)
        ag_unlock();
}

// Gives ag_free_box_store the int result that ag_ws_log requires of its functions.
int ag_free_box_store_ws()
{
    ag_free_box_store();
    return 0;
}

int ag_box_store_count(int dim)
{
    if (!sBoxStoreSetUp || dim < 0 || dim >= kBoxSlots)
        return 0;
    return sBoxCounts[dim];
}
