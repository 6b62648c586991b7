#pragma once
// The layer blend modes: every layer carries one, and the painter applies it when a layer is
// composited onto another with the factors (one, one minus source alpha) and no coverage.
// Stored as a 32-bit value in our own files and as a four-byte key in layered files; values
// outside kPSDNormal..kPSDOverlay are kept but not applied.

#include <cstdint>

enum PSDBlendMode : std::int32_t {
    kPSDNormal = 0,
    kPSDMultiply = 1,
    kPSDAdd = 2,
    kPSDScreen = 3,
    kPSDOverlay = 4,
};

// One row per mode, in mode order: the one table that the layer panel and the file formats read.
struct PSDBlendModeInfo {
    PSDBlendMode mode;
    // UTF-8 text of the layer panel; null for a mode the panel does not offer (Overlay).
    const char* label;
    // The layer record's blend key: exactly four bytes (the fifth is the terminating zero).
    char key[5];
};

inline constexpr int kPSDBlendModeCount = 5;
extern const PSDBlendModeInfo kPSDBlendModes[kPSDBlendModeCount];

// True for kPSDNormal..kPSDOverlay, the values the painter applies.
constexpr bool PSDBlendModeIsKnown(std::int32_t mode) { return mode >= kPSDNormal && mode <= kPSDOverlay; }
// The layer panel's label of mode; null for Overlay and for values outside the table.
const char* PSDBlendModeLabel(std::int32_t mode);
// The four key bytes of mode (zero-terminated); a value outside the table is written as Normal.
const char* PSDBlendModeKey(std::int32_t mode);
// The mode of four key bytes read from a file; any other key (or null) reads as kPSDNormal.
PSDBlendMode PSDBlendModeFromKey(const char* key);
