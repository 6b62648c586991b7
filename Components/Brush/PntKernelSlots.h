#pragma once
// The geometry kernel's functions in a host table: slots 42 to 45, 47 to 49 and 51 to 54 (50 is
// the host's own box answer; 46 stays empty). The kernel must be set up (ag_init) before the
// engine calls them.

struct PntHostCallbacks;

void PntFillKernelSlots(PntHostCallbacks& table);
