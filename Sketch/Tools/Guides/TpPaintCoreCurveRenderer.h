#pragma once
// The French curve guide's overlay: the curve of a TpBSplineCurveDefinition drawn with the guide
// pen (a smoothed closed stroke) over the curve's template picture, scaled, turned and mirrored
// with the curve, in an image of the curve's extent plus a 28-pixel border each way, centred on
// the curve's centre. While a handle is dragged (interactive) only the outline is drawn, from
// fewer points. Owned by the French curve tool; the definition is not owned. Main thread only.

#include "TpBSplineCurveDefinition.h"
#include "TpGuidePen.h"

class ICurveRenderer {
public:
    virtual aw::Reference<ilSPMemoryImg> render() = 0;
    virtual aw::Reference<ilSPMemoryImg> renderOutline() = 0;
    virtual ~ICurveRenderer() = default;
    virtual void setInInteractive(bool interactive) = 0;
    // The template picture loaded again (the definition's image name); null when it is missing.
    virtual aw::Reference<ilSPMemoryImg> reloadCurveImage() = 0;
};

class TpPaintCoreCurveRenderer final : public ICurveRenderer {
public:
    // The border round the curve's extent, each side, for the pen's dabs.
    static constexpr int kBorder = 28;

    explicit TpPaintCoreCurveRenderer(TpBSplineCurveDefinition* definition) : m_definition(definition) {}
    // A new image each call; null without points or for a size the engine refuses.
    aw::Reference<ilSPMemoryImg> render() override;
    // The outline of the last full render (null before one).
    aw::Reference<ilSPMemoryImg> renderOutline() override { return m_outline; }
    void setInInteractive(bool interactive) override { m_interactive = interactive; }
    bool isInteractive() const { return m_interactive; }
    aw::Reference<ilSPMemoryImg> reloadCurveImage() override;
    // The template scaled by scale / default scale, turned with the curve and flipped left to
    // right when the curve is mirrored.
    void transformCurveImage();
    ilSPMemoryImg* transformedTemplate() const { return m_transformed.get(); }

    // The image size for points around the centre (the greatest |x| and |y| doubled, rounded,
    // plus the border) and the shift that moves them into it.
    static void imageFrame(const TpGuidePoints& points, int& width, int& height, int& dx, int& dy);

private:
    TpBSplineCurveDefinition* m_definition;
    bool m_interactive = false;
    aw::Reference<ilSPMemoryImg> m_template, m_transformed, m_outline;
};
