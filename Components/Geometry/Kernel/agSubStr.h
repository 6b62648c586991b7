#pragma once
// Sub-structure lists: tagged attachments (pre-computed data and the like) that kernel records
// carry in a head pointer of their own, newest first, freed with their owner. Each function takes
// the address of the owner's head; a null address does nothing (null, or 0 from ag_sub_str_add).

#include <cstdint>

// Kinds in use.
enum : int {
    AG_SUB_STR_BS_LENGTH = 21, // a spline's length record (ag_lbs), freed by ag_db_lbs
    AG_SUB_STR_BS_PRC = 23,    // a spline's pre-computed span data (ag_prc_bs), freed by ag_bs_db_prc
    AG_SUB_STR_SRF_REV = 37,   // surface-of-revolution properties
    AG_SUB_STR_SRF_PRC = 38,   // a surface's pre-computed patch data
};

// One entry; owns its data.
struct ag_sub_str {
    ag_sub_str* next;
    int kind;
    int size; // bytes of data
    void* data;
};

// The data of the newest entry of the kind, or null.
void* ag_sub_str_get(void** head, int kind);
// Unlinks and frees the newest entry of the kind and hands back its data (null when none).
void* ag_sub_str_rem(void** head, int kind);
// Attaches data in front: mode 1 attaches nothing (0) when the kind is present; modes 0 and 2
// first free the newest entry of the kind with its data; above 2 attaches without looking. 1, or
// 0 when nothing was attached (also when the entry cannot be allocated).
int ag_sub_str_add(void** head, void* data, int kind, int size, int mode);
// Frees every entry with its data and clears the head.
void ag_sub_str_clr(void** head);
