#pragma once
// One straight segment of an outline to be scan-filled: start point (x, y) and the vector (dx, dy)
// to its end, in the pixels of the image the coverage mask belongs to (pixel (i, j) is the
// square from (i, j) to (i + 1, j + 1)). A closed polygon of n points is n segments, the last
// leading back to the first point. The host's curve-to-segments slot hands arrays of these to
// the engine, so the record stays four packed floats.

struct LineSeg {
    float x = 0.0f, y = 0.0f;
    float dx = 0.0f, dy = 0.0f;
};
static_assert(sizeof(LineSeg) == 16, "four packed floats");
