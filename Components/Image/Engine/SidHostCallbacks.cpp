#include "SidHostCallbacks.h"

#include <cmath>

SidHostCallbacks& SidHostCallbacks::sGet()
{
    // Constant-initialised (all null), so it is usable from any static initialiser.
    static constinit SidHostCallbacks table;
    return table;
}

int SidCellDebugLevel()
{
    const SidHostCallbacks& host = SidHostCallbacks::sGet();
    return host.CellDebug ? host.CellDebug() : 0;
}

std::uint32_t SidBackgroundWord()
{
    const SidHostCallbacks& host = SidHostCallbacks::sGet();
    const float* rgba = host.GetBackgroundColor ? host.GetBackgroundColor(-2) : nullptr;
    if (!rgba)
        return 0;
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
        // A colour outside 0 to 1 (or not a number) would otherwise spill into the next channel.
        const float v = rgba[k] * 255.0f + 0.5f;
        const std::uint32_t byte = v >= 255.0f ? 255u : v > 0.0f ? static_cast<std::uint32_t>(v) : 0u;
        word |= byte << (8 * k);
    }
    return word;
}
