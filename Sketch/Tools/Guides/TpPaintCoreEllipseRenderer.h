#pragma once
// The ellipse guide's overlay: the ellipse of a TpEllipseDefinition drawn with the guide pen (a
// smoothed closed stroke) over its template picture, scaled and turned to the ellipse, in an
// image of the definition's size. While a handle is dragged (interactive) only the outline is
// drawn. Owned by the ellipse guide tool; the definition is not owned. Main thread only.

#include "TpEllipseDefinition.h"
#include "TpGuidePen.h"

class IEllipseRenderer {
public:
    virtual aw::Reference<ilSPMemoryImg> render() = 0;
    virtual aw::Reference<ilSPMemoryImg> renderOutline() = 0;
    virtual void setInInteractive(bool interactive) = 0;
    virtual ~IEllipseRenderer() = default;
    // The template picture loaded again; null when it is missing.
    virtual aw::Reference<ilSPMemoryImg> reloadEllipseImage() = 0;
};

class TpPaintCoreEllipseRenderer final : public IEllipseRenderer {
public:
    explicit TpPaintCoreEllipseRenderer(TpEllipseDefinition* definition) : m_definition(definition) {}
    // A new image each call; null for an empty polyline.
    aw::Reference<ilSPMemoryImg> render() override;
    // The outline of the last full render (null before one).
    aw::Reference<ilSPMemoryImg> renderOutline() override { return m_outline; }
    void setInInteractive(bool interactive) override { m_interactive = interactive; }
    aw::Reference<ilSPMemoryImg> reloadEllipseImage() override;
    static aw::Reference<ilSPMemoryImg> generateMemoryImage(int w, int h)
    {
        return TpGuidePen::generateMemoryImage(w, h);
    }
    // The template scaled to the axes (drawn for an ellipse 1300 pixels across) and turned.
    void transformEllipseImage();
    ilSPMemoryImg* transformedTemplate() const { return m_transformed.get(); }

private:
    TpEllipseDefinition* m_definition;
    aw::Reference<ilSPMemoryImg> m_template, m_transformed, m_outline;
    bool m_interactive = false;
};
