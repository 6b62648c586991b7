#pragma once
// The layer blend modes: every layer carries one, and the painter applies it when a layer is
// composited onto another with the factors (one, one minus source alpha) and no coverage.
// Stored as a 32-bit value in layered files; values above kPSDOverlay are not applied.

#include <cstdint>

enum PSDBlendMode : std::int32_t {
    kPSDNormal = 0,
    kPSDMultiply = 1,
    kPSDAdd = 2,
    kPSDScreen = 3,
    kPSDOverlay = 4,
};
