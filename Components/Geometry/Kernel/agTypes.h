#pragma once
// The records every family of the geometry kernel shares. A kernel object is a plain record whose
// first field is its 32-bit class id; callers hold it as an ag_ob* whatever its class.

#include <cstddef>
#include <cstdint>

struct ag_ob {
    std::int32_t type; // class id, 1 to 63; 0 means no class
};

// An axis-aligned min-max box. The dimension is not stored: every function takes the owner's.
// Both corner arrays are owned by the box.
struct ag_mmbox {
    double* min;
    double* max;
};
