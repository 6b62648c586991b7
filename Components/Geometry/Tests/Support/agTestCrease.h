#pragma once
// Two faces meeting along an edge, for the tedge evaluation tests and benchmarks. The records are
// members (the tedges point at each other and at their boundaries), so an object stays where it
// was made; it frees its curves and surfaces.

#include "agTopology.h"

class agTestCrease {
public:
    // The cylinder x^2 + y^2 = 1, 0 <= z <= 3 (u the circle of four rational quadratic arcs on
    // [0, 4], v the height / 3), and the plane z = slope x + 1 over [-2, 2]^2 in x and y (u, v =
    // (x + 2) / 4, (y + 2) / 4). They meet in the ellipse E(t) = (c(t), slope c_x(t) + 1), c the
    // cylinder's circle at u = t: the edge, an exact rational quadratic, lifted by `lift` along z,
    // owned by `te` (the cylinder's tedge, revedge 0) with e_tol 1e-4. The cylinder's pcurve is a
    // line spline of 256 pieces through (t, v(t)) on [0, 4] (pe_tol 1e-4); the plane's tedge `tw` is
    // te's twin with revedge 1 and the ellipse's exact image on [-4, 0] (pe_tol 1e-4). gcon 0 on both.
    explicit agTestCrease(double slope = 0.5, double lift = 0.0);
    // The tangent join of the same cylinder with the plane y = 1 (x, z over [-2, 2] x [-1, 4]) along
    // the line (0, 1, 0.5 + 2t), t in [0, 1]: edge, e_tol, pe_tol, revedge 0 on both, gcon 0.
    struct Tangent {
    };
    explicit agTestCrease(Tangent);
    ~agTestCrease();
    agTestCrease(const agTestCrease&) = delete;
    agTestCrease& operator=(const agTestCrease&) = delete;

    ag_surface* cylinder = nullptr;
    ag_surface* plane = nullptr;
    ag_curve* edge = nullptr;
    ag_curve* cylinderPcurve = nullptr;
    ag_curve* planePcurve = nullptr;
    AG_SHELL shell{};
    AG_FACE cylinderFace{}, planeFace{};
    AG_BOUNDARY cylinderLoop{}, planeLoop{};
    AG_TEDGE te{}, tw{};

private:
    void link();
};
