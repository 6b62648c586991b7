#pragma once
// Flat copies of kernel B-spline curves and surfaces for fast repeated evaluation: the knots and
// control points (CVs) in one buffer, the span (patch) of the last evaluation remembered, the box
// cached, one span loaded at a time into a pooled evaluation context (agCompactEval.h).
//
// Knots run from knots[-m] to knots[n + m]; knots[0] and knots[n] bound the domain; the outermost
// two only pad the arrays (the outermost gap repeated, a domain end for degree 1). A side flag
// false takes the limit from below at a knot, true from above.

#include "agCompactEval.h"
#include "agSpline.h"
#include "agSurface.h"

#include <awReferenceCount.h>

#include <cstdio>

namespace awAG {

// Brings t into [lo, hi] by whole periods hi - lo; a non-finite t is left as it is.
void periodicWrap(double& t, double lo, double hi);

class agCompactSpline : public aw::ReferenceCount {
public:
    explicit agCompactSpline(const ag_spline* curve);
    agCompactSpline(const agCompactSpline& other);
    agCompactSpline& operator=(const agCompactSpline& other);
    ~agCompactSpline() override;

    void initialize(int span, int degree, int form, int dim, bool rational);
    void fromAG(const ag_spline* curve);
    // A new kernel spline owned by the caller (ag_delete), or null without a buffer.
    ag_spline* toAG() const;
    void modified();
    void getBoundingBox(double* min, double* max) const;
    void getDomain(double& tmin, double& tmax) const;
    static int findInterval(double& t, bool side, int span, int form, double lo, double hi, const double* knots,
                            int hint);
    void loadWorkspace(double t, bool side, agCompactSplineEval* context) const;
    // results[k] (when not null) receives the k-th derivative, dim doubles; zeros above the degree.
    void eval_n(double t, bool side, double** results, int n) const;
    void print(std::FILE* stream) const;

    int span = 0;
    int degree = 0;
    int form = 0;
    int dim = 0;
    int dimh = 0;
    bool inputRat = false;
    bool reallyRat = false;
    mutable bool boxValid = false;
    double* boxMin = nullptr;
    double* boxMax = nullptr;
    mutable int lastInterval = 0;
    int numCVs = 0;
    int order = 0;
    int firstKnot = 0;
    int lastKnot = 0;
    double* buffer = nullptr;
    double* knots = nullptr;
    double* cvs = nullptr;

private:
    void release();
};

class agCompactSurface : public aw::ReferenceCount {
public:
    explicit agCompactSurface(const ag_surface* surface);
    agCompactSurface(const agCompactSurface& other);
    agCompactSurface& operator=(const agCompactSurface& other);
    ~agCompactSurface() override;

    void initialize(int nu, int nv, int mu, int mv, int formu, int formv, int dim, bool rational);
    void fromAG(const ag_surface* surface);
    ag_surface* toAG() const;
    void modified();
    void getBoundingBox(double* min, double* max) const;
    void getUDomain(double& umin, double& umax) const;
    void getVDomain(double& vmin, double& vmax) const;
    // Edges: 0 v start, 1 u end, 2 v end, 3 u start.
    bool edgeIsSingular(int edge) const;
    void determineSingularities() const;
    void loadWorkspace(double u, double v, bool sideU, bool sideV, agCompactSurfaceEval* context) const;
    // Partials up to total order n: results[(i + j)(i + j + 1)/2 + j] for order i in u, j in v.
    void eval_n(double u, double v, bool sideU, bool sideV, double** results, int n) const;
    // The same with the caller's context (set up for this surface here); the remembered patch is
    // neither read nor written.
    void eval_n(agCompactSurfaceEval* context, double u, double v, bool sideU, bool sideV, double** results,
                int n) const;
    void print(void (*writeLine)(const char* line)) const;
    void print(std::FILE* stream) const;

    int nu = 0, nv = 0;
    int mu = 0, mv = 0;
    int formu = 0, formv = 0;
    int dim = 0;
    int dimh = 0;
    bool inputRat = false;
    bool reallyRat = false;
    mutable int poleu = 0, polev = 0;
    mutable bool singularitiesKnown = false;
    mutable bool edgeSingular[4] = {false, false, false, false}; // edges 3, 1, 0, 2
    mutable bool boxValid = false;
    // Room for four coordinates; a wider surface keeps its box at the end of the buffer.
    mutable double boxMinStore[4] = {0, 0, 0, 0};
    mutable double boxMaxStore[4] = {0, 0, 0, 0};
    int numCVsU = 0, numCVsV = 0;
    int vStep = 0;
    int orderU = 0, orderV = 0;
    int firstKnotU = 0, lastKnotU = 0;
    int firstKnotV = 0, lastKnotV = 0;
    mutable int lastIntervalU = 0, lastIntervalV = 0;
    double* buffer = nullptr;
    double* uKnots = nullptr;
    double* vKnots = nullptr;
    double* cvs = nullptr;

    const double* cv(int i, int j) const { return cvs + i * dimh + j * vStep; }

private:
    void release();
    double* boxMin() const;
    double* boxMax() const;
};

} // namespace awAG
