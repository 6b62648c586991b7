#pragma once
// The overlay of an infinite straight line across the canvas window (a point and a slope), drawn
// with the guide pen. The ellipse guide shows its axis with it while the axis is turned. Owned by
// its guide tool. Window pixels, y up. Main thread only.

#include "TpGuidePen.h"

class IRulerRenderer {
public:
    // The overlay image of the guide as it is now; null when there is nothing to draw.
    virtual aw::Reference<ilSPMemoryImg> render() = 0;
    // The outline of the last full render; renderers without one answer null.
    virtual aw::Reference<ilSPMemoryImg> renderOutline() = 0;
    virtual void setInInteractive(bool interactive) = 0;
    virtual void setPointsAndSlope(TpGuidePoint point, float slope) = 0;
    virtual ~IRulerRenderer() = default;
};

class TpPaintCoreRulerRenderer final : public IRulerRenderer {
public:
    // The window-sized image, remade when the window's size changed since the last render (a
    // kept image would cut the line at the old size), then drawn again.
    aw::Reference<ilSPMemoryImg> render() override;
    aw::Reference<ilSPMemoryImg> renderOutline() override { return nullptr; }
    void setInInteractive(bool) override {}
    void setPointsAndSlope(TpGuidePoint point, float slope) override
    {
        m_point = point;
        m_slope = slope;
    }
    static aw::Reference<ilSPMemoryImg> generateMemoryImage(int w, int h)
    {
        return TpGuidePen::generateMemoryImage(w, h);
    }
    // Clears points and puts in the ends of the line's window segment.
    void getPoints(int w, int h, TpGuidePoints& points) const;

private:
    TpGuidePoint m_point;
    float m_slope = 0.0f;
    aw::Reference<ilSPMemoryImg> m_image;
};
