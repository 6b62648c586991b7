#pragma once
// What the software painter's stamp drawing needs of the paint manager, which sits above the
// brush engine: the current canvas's size and offsets and the symmetry settings (for the
// mirrored dabs), the symmetry range tests, and the dabs-drawn flag it raises. The paint manager
// installs its implementation; until then the default answers a canvas of size 0 without
// offsets or symmetry, accepts every point and records the flag itself. Main thread only.

class StampDrawContext {
public:
    // Read once per point of a stroke.
    struct Geometry {
        int width = 0, height = 0;  // the current layer stack's canvas bounds (0 without one)
        int stackX = 0, stackY = 0; // the layer stack's offset
        int layerX = 0, layerY = 0; // the current layer's offset
        bool xSymmetry = false;     // mirrored about the horizontal centre line
        bool ySymmetry = false;     // mirrored about the vertical centre line
    };

    StampDrawContext() = default;
    StampDrawContext(const StampDrawContext&) = delete;
    StampDrawContext& operator=(const StampDrawContext&) = delete;
    virtual ~StampDrawContext() = default;

    virtual Geometry geometry() const { return {}; }
    // False for a point (current-layer coordinates) outside the half of the canvas its symmetric
    // stroke is limited to.
    virtual bool isValidPointForXSymmetry(float /*x*/, float /*y*/) const { return true; }
    virtual bool isValidPointForYSymmetry(float /*x*/, float /*y*/) const { return true; }
    // Raised whenever a painter puts dabs.
    virtual void setDabsDrawn() { m_dabsDrawn = true; }
    bool dabsDrawn() const { return m_dabsDrawn; }
    void clearDabsDrawn() { m_dabsDrawn = false; }

    // The installed context, or the default one.
    static StampDrawContext& sGet();
    // context (not owned; it must outlive its installation), or null for the default.
    static void sInstall(StampDrawContext* context);

private:
    bool m_dabsDrawn = false;
};
