#pragma once
// Evaluation contexts of the compact spline and surface: the knots around one span (patch), the
// rows of the de Boor scheme (a grid of patch points), the arithmetic that turns them into the
// point and its derivatives, and two process-wide pools that hand the contexts out so that an
// evaluation allocates nothing once the pool is warm. The pools are touched only between the
// kernel's lock hooks; without a lock hook a returned context is destroyed, not pooled.

namespace awAG {

class agCompactSplineEval {
public:
    agCompactSplineEval() = default;
    virtual ~agCompactSplineEval();
    agCompactSplineEval(const agCompactSplineEval&) = delete;
    agCompactSplineEval& operator=(const agCompactSplineEval&) = delete;

    // Nothing when capacity >= rows and dim, dimh are the current ones; else new arrays for rows.
    void resize(int rows, int dim, int dimh);
    // a = min(degree, max(n, 0)): derivatives 0 to a copied out, a + 1 to n zeros; a rational
    // context converts by the quotient rule up to n (as far as its rows reach), since the real
    // derivatives above the degree are not zero.
    void doEvaluation(int n, double** results);
    void eval(int a);
    void createNonRationalDerivatives(int a);
    void loadResult(int n, int a, double** results) const;

    bool forward = false;
    int degree = 0;
    int capacity = 0;
    int dim = 0;
    int dimh = 0;
    bool rational = false;
    double param = 0.0;
    int interval = 0;
    double* buffer = nullptr;   // capacity * (dimh + 2)
    double* knotWork = nullptr; // indices -(capacity - 1) to capacity
    double* rowStore = nullptr;
    double** rows = nullptr;

private:
    template <int W, int M>
    void evalRows(int a);
    void evalRowsAny(int a);
};

class agCompactSurfaceEval {
public:
    agCompactSurfaceEval() = default;
    virtual ~agCompactSurfaceEval();
    agCompactSurfaceEval(const agCompactSurfaceEval&) = delete;
    agCompactSurfaceEval& operator=(const agCompactSurfaceEval&) = delete;

    // Only grows: nothing when capacity >= N and the points already hold dimh doubles.
    void resize(int N);
    // Sets the degrees, dim and dimh for a surface and grows the grid to hold it.
    void setUp(int mu, int mv, int dim, int dimh);
    // Partials up to total order n into results[(i + j)(i + j + 1)/2 + j] (null entries skipped).
    void doEvaluation(int n, double** results);
    void doEvaluation_3(int n);
    void doEvaluation_4(int n);
    void doEvaluation_3_3x3(int n);
    void doEvaluation_3_5x5(int n);
    void createNonRationalDerivatives(int n);
    void loadResult3(int n, double** results) const;
    void loadResult4(int n, double** results) const;

    double* point(int r, int c) const { return rows[r] + c * pointStep; }

    bool forwardU = false, forwardV = false;
    int degreeU = 0, degreeV = 0;
    int capacity = 0; // the grid has capacity rows of capacity points
    int dim = 0, dimh = 0;
    bool rational = false;
    double paramU = 0.0, paramV = 0.0;
    int intervalU = 0, intervalV = 0;
    double* buffer = nullptr;
    double* knotWorkU = nullptr; // indices -(capacity - 1) to capacity
    double* knotWorkV = nullptr;
    double* grid = nullptr;
    double** rows = nullptr;
    int rowStep = 0;   // pointStep * capacity
    int pointStep = 4; // doubles per grid point: 4, or dimh when that is larger

private:
    void loadResultN(int n, int count, double** results) const;
};

agCompactSplineEval* getSplineEvalCtx(int degree, int dim, int dimh);
void returnSplineEvalCtx(agCompactSplineEval* context);
agCompactSurfaceEval* getSurfaceEvalCtx(int mu, int mv, int dim, int dimh);
void returnSurfaceEvalCtx(agCompactSurfaceEval* context);

// Contexts waiting in each pool (for tests and diagnostics).
int splineEvalPoolSize();
int surfaceEvalPoolSize();

} // namespace awAG
