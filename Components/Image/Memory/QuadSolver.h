#pragma once
// Mapping of destination points into a four-corner quad, for the deformed reads of in-memory
// images (perspective and corner-pin deformation of layers and their live proxies).

// A quad as its four corners P0 to P3 (x then y each), in destination pixels. Unit (0, 0) is P0,
// (0, 1) is P1, (1, 1) is P2 and (1, 0) is P3: u runs from P0 to P3, v from P0 to P1.
struct Rect8f {
    float x0, y0, x1, y1, x2, y2, x3, y3;
};

// Maps a destination point to its unit coordinates (u, v) inside a quad. A solver serves one
// read on one thread; the source size and biases ride along for the reader.
class QuadSolver {
public:
    QuadSolver(const Rect8f& quad, float srcWidth, float srcHeight, double biasU, double biasV)
        : m_quad(quad), m_srcWidth(srcWidth), m_srcHeight(srcHeight), m_biasU(biasU), m_biasV(biasV)
    {
    }
    virtual ~QuadSolver() = default;
    QuadSolver(const QuadSolver&) = delete;
    QuadSolver& operator=(const QuadSolver&) = delete;

    // Replaces (x, y) by (u, v) and answers true; false, with (x, y) unchanged, when the point
    // cannot be mapped.
    virtual bool getUnitUVForXY(float& x, float& y) = 0;

    const Rect8f& getQuad() const { return m_quad; }
    float getSourceWidth() const { return m_srcWidth; }
    float getSourceHeight() const { return m_srcHeight; }
    // Exponents bending u and v (1: straight).
    double getBiasU() const { return m_biasU; }
    double getBiasV() const { return m_biasV; }

protected:
    Rect8f m_quad;
    float m_srcWidth, m_srcHeight;
    double m_biasU, m_biasV;
};
