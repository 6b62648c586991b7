#pragma once
// The dither of the blends: a process-wide counter that moves on by one blend of a rectangle
// each time the blend before it dithered, so that successive dithering blends spread their
// rounding through the van der Corput order (32, 16, 48, 8, 40, ... in 64ths). Its low six bits
// are never 0 once it has moved. Plain data, moved by the painting thread only; the helpers that
// blend parts of one dab (StrokeThreads.h) read the counter and report their use apart.

#include <cstdint>

// Never reset: the sequence runs on across strokes and documents.
extern std::uint32_t BlendDitherCounter;
// Set by every path that dithers (or may), through BlendDitherNoteUsed; cleared when the counter
// moves on.
extern bool BlendDitherUsed;

// Marks the blend under way as dithering: sets BlendDitherUsed, or, on a thread given a flag of
// its own (BlendDitherReportTo), that flag.
void BlendDitherNoteUsed();
// Until called again with null, BlendDitherNoteUsed on the calling thread sets *flag instead of
// BlendDitherUsed: one blend split over threads gathers the flag on the painting thread, which
// alone moves the counter.
void BlendDitherReportTo(bool* flag);

// At the start of each blend of a rectangle: when the last blend dithered, the counter moves on
// by 1, or by 2 where 1 would make its low six bits 0, and the flag is cleared.
void BlendDitherAdvance();
// The dither of 32-bit destinations: the low six bits of the counter in reversed bit order
// (in 64ths of a step).
unsigned BlendDither6();
// The dither of 8-bit destinations: the low eight bits in reversed bit order (in 256ths).
unsigned BlendDither8();
