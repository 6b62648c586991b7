#pragma once
// The records of a textured triangle of the triangle resampler (PolygonShader::Vertex and
// PolygonShader::CoordTriangle, Image_Resample). They live here, below the resampler, because
// the paged image's transforms (declared in ilSmartImage.h) hand their triangles to it, and a
// library may not include from the layers above it. Plain values.

// One corner: destination pixel coordinates x and y, a third coordinate carried along but never
// read (mesh warps set it to 1), and the source position u, v (source pixels, or fractions of the
// source rectangle when the draw pass says so).
struct ResampleVertex {
    double x = 0.0, y = 0.0, w = 0.0;
    double u = 0.0, v = 0.0;
};

struct ResampleTriangle {
    ResampleVertex v[3];
};
