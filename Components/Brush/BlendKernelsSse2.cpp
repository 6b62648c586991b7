// The SSE2 forms of the fast-path row kernels.

#include "BlendKernelsImpl.h"

const BlendRowKernels* BlendKernelsSse2() { return nullptr; }
