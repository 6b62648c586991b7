#pragma once
// The general four-corner quad solver of the warp tools: inverts the bilinear mapping
// P(u, v) = P0 + u (P3 - P0) + v (P1 - P0) + u v (P0 - P3 + P2 - P1), which follows the quad's
// straight sides exactly and bends the lines between them.

#include "QuadSolver.h"

class CornerWarpSolver : public QuadSolver {
public:
    CornerWarpSolver(const Rect8f& quad, float srcWidth, float srcHeight, double biasU, double biasV);

    // (x, y) in destination pixels to (u, v); of two solutions the one inside the quad, or
    // nearest to it. False, leaving the point, when no real (u, v) maps to it, the quad is
    // degenerate there, or its corners lie on one line.
    bool getUnitUVForXY(float& x, float& y) override;

private:
    float m_corners[8]; // P0, P3, P2, P1, x then y each: the quad in (u, v) order
    bool m_flat;        // all four corners on one line (or a point): nothing maps
};
