/*
 * Moves a shared counter only after a blend that noted dithering, and mirrors its low bits into
 * rounding offsets; a thread-local pointer can divert that note.
 */
#include "BlendDither.h"

std::uint32_t BlendDitherCounter = 0;
bool BlendDitherUsed = false;

namespace {
thread_local bool* ditherReport = nullptr;
}

void BlendDitherNoteUsed()
{
    if (ditherReport)
        *ditherReport = true;
    else
        BlendDitherUsed = true;
}

void BlendDitherReportTo(bool* flag) { ditherReport = flag; }

void BlendDitherAdvance()
{
    if (!BlendDitherUsed)
        return;
    // From 63 the step is 2, to 65, so BlendDither6 goes from 63 to 32.
    BlendDitherCounter += ((BlendDitherCounter + 1) & 63) == 0 ? 2 : 1;
    BlendDitherUsed = false;
}

unsigned BlendDither6()
{
    unsigned v = 0;
    for (int k = 0; k < 6; ++k)
        v |= ((BlendDitherCounter >> k) & 1u) << (5 - k);
    return v;
}

unsigned BlendDither8()
{
    unsigned u = 0;
    for (int k = 0; k < 8; ++k)
        u |= ((BlendDitherCounter >> k) & 1u) << (7 - k);
    return u;
}
