#pragma once
// The few fields of the geometry kernel's records that the paint engine reads itself; every other
// use of a curve goes through the host table (PntHostCallbacks, slots 42 to 57). A kernel keeps
// whatever else it needs after these fields: the engine only ever holds pointers to the records
// the kernel made.

#include <cstdint>

// One B-spline piece of a curve.
struct ag_spline {
    // The next piece of the same curve; null after the last one.
    ag_spline* next = nullptr;
};

// A curve: a chain of B-spline pieces.
struct ag_curve {
    // How many pieces the chain holds; readers follow at most this many links.
    std::int32_t pieceCount = 0;
    // The first piece, or null.
    ag_spline* firstPiece = nullptr;
};
