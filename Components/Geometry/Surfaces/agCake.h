#pragma once
// The bounding cake of a surface patch: a flat slab over a parallelogram. The slab is
// { corner + s e1 + r e2 + h n : 0 <= s <= w1, 0 <= r <= w2, |h| <= thick }: corner lies at
// mid-thickness. flat bounds how far the patch's normals turn from n (the squared sine of the
// largest deviation, or a ratio of the same meaning): 0 for a flat patch, 1.0 for no bound.

struct ag_cake {
    double corner[3]; // origin of the parallelogram
    double e1[3];     // unit x axis
    double e2[3];     // unit y axis
    double n[3];      // unit normal
    double w1;        // extent along e1
    double w2;        // extent along e2
    double thick;     // half-thickness along n
    double flat;      // normal cone value
};
