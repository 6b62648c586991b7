#pragma once
// The projective quad solver: inverts the projective mapping of the unit square onto the quad
// (exact for any quad whose sides are straight lines seen in perspective; for a parallelogram it
// is the affine mapping).

#include "QuadSolver.h"

class PerspectiveWarpSolver : public QuadSolver {
public:
    using QuadSolver::QuadSolver;

    // Computes the inverse mapping from the quad; call before getUnitUVForXY. A quad whose
    // mapping is singular (corners collapsed onto a point or a line, or P0, P1 and P3 on one
    // line) maps no point.
    void init();
    // (x, y) in destination pixels to (u, v). Values beyond the source's width (height) or below
    // -0.5 times it come back as the width (height) + 1, which no reader takes. False, leaving
    // the point, for a singular mapping.
    bool getUnitUVForXY(float& x, float& y) override;

    // The inverse mapping: u = (k0 x + k3 y + k6) / w, v = (k1 x + k4 y + k7) / w,
    // w = k2 x + k5 y + k8.
    const float* getCoefficients() const { return m_k; }
    bool isSingular() const { return m_singular; }

private:
    float m_k[9] = {};
    bool m_singular = true; // until init() finds otherwise
};
