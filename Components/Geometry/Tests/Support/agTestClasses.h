#pragma once
// Small kernel classes for tests, the fuzz target and the benchmarks, registered in ids the
// kernel leaves free: a straight segment (one-parameter), a flat parallelogram patch
// (two-parameter) and a nesting box that holds one framed object (a container, for the read
// depth). Each counts the calls of its methods that the generic operations are meant to guard.

#include "agTypes.h"

#include <cstdint>

constexpr int AG_TEST_SEGMENT_ID = 60;
constexpr int AG_TEST_PLANE_ID = 61;
constexpr int AG_TEST_NEST_ID = 62;

// Stream payload: int dim (1 to 4), doubles t0 t1, p0 and p1 (dim each), the box in its owner form.
struct agTestSegment {
    std::int32_t type;
    int dim;
    double t0, t1;
    double p0[4];
    double p1[4];
    ag_mmbox* box;
};

// P(u, v) = origin + u eu + v ev over [0, 1] x [0, 1], two spans in u (break 0.5), one in v.
// Pinched, P(u, v) = origin + u v eu + v ev: the side v = 0 collapses into the origin.
// Stream payload: origin, eu, ev (3 doubles each), the box in its owner form.
struct agTestPlane {
    std::int32_t type;
    double origin[3];
    double eu[3];
    double ev[3];
    ag_mmbox* box;
    int pinched; // not streamed
};

// Stream payload: int 0 (empty) or 1 followed by one framed object.
struct agTestNest {
    std::int32_t type;
    ag_ob* child;
};

struct agTestCalls {
    int mirror = 0;
    int transform = 0;
    int eval = 0;
    int lastEvalN = -1;
    int display = 0;
    int divide = 0;
};
agTestCalls& agTestCallCounts();

// Calls ag_init and puts the three records in the class table (again after a test changed them).
void agTestRegisterClasses();

agTestSegment* agTestMakeSegment(int dim, const double* p0, const double* p1, double t0 = 0.0, double t1 = 1.0);
agTestPlane* agTestMakePlane(const double* origin, const double* eu, const double* ev);
