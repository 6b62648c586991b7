/*
 * Chooses the blend kernels anew at each call: the SSE2 table when the switch is on and that table
 * exists, else the scalar one.
 */
#include "BlendSimd.h"

#include "BlendKernelsImpl.h"

namespace {
bool simdSwitchOn = true;
}

bool BlendSimdBuilt() { return BlendKernelsSse2() != nullptr; }

bool BlendSimdEnabled() { return simdSwitchOn && BlendSimdBuilt(); }

void BlendSimdEnable(bool on) { simdSwitchOn = on; }

const BlendRowKernels& BlendKernels()
{
    const BlendRowKernels* vector = simdSwitchOn ? BlendKernelsSse2() : nullptr;
    return vector ? *vector : BlendKernelsScalar();
}
