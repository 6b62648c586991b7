#pragma once
// Bounding-box union of two tiles, axis by axis.

#include "ilTile.h"

// On each axis separately: when a's extent is positive and b's is not, the span is a's; when
// a's extent is not positive, it is b's (even when b's is empty too); when both are positive,
// it runs from the smaller origin to the larger end.
struct ilTileUnion : ilTile {
    ilTileUnion(const ilTile& a, const ilTile& b);
};

// Writes the union of a and b into out (which may be a or b) and returns out.
ilTile& ilTile_union(ilTile& out, const ilTile& a, const ilTile& b);
