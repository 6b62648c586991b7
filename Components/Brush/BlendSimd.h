#pragma once
// The one switch between the plain and the SSE2 forms of the blend fast paths. Both forms give
// the same bytes; the SSE2 forms exist when the build has them (VQ_BLEND_SIMD, on by default on
// x86-64, whose baseline includes SSE2) and are then used unless switched off. Tests and
// benchmarks flip it to compare the two. Process-wide plain data: set it while nothing paints.

// True when the SSE2 forms are built in.
bool BlendSimdBuilt();
// True while the SSE2 forms are used (never when they are not built).
bool BlendSimdEnabled();
// Uses the SSE2 forms (when built) or the plain ones.
void BlendSimdEnable(bool on);
