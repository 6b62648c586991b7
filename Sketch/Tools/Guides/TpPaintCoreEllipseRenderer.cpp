/*
 * Strokes a closed ellipse into a new image and, unless interactive, blends a picture stretched to
 * the two axes beneath it. render() takes both the size and the points from the definition, keeps
 * a copy of the bare stroke, then calls transformEllipseImage(), which loads the picture when none
 * is held. An interactive render returns before any kept image is touched.
 */
#include "TpPaintCoreEllipseRenderer.h"

#include "ImageBlender.h"
#include "TpGuideTemplate.h"

#include <cmath>

aw::Reference<ilSPMemoryImg> TpPaintCoreEllipseRenderer::reloadEllipseImage()
{
    m_template = nullptr;
    m_template = TpLoadGuideTemplate(m_definition->getEllipseImageName(), "ellipse");
    return m_template;
}

void TpPaintCoreEllipseRenderer::transformEllipseImage()
{
    if (m_template.get() == nullptr)
        reloadEllipseImage();
    m_transformed = nullptr;
    if (m_template.get() == nullptr)
        return;
    const TpGuidePoint c = *m_definition->getCenter(), a = *m_definition->getPA(), b = *m_definition->getPB();
    const float dx = c.x - a.x, dy = c.y - b.y;
    const int W = m_template->getWidth(), H = m_template->getHeight();
    m_template->setMinFilter(eFilterBilinear);
    m_template->setMagFilter(eFilterBilinear);
    // Each axis is scaled by itself: with the centre at x = 400 and PA at x = 725, the horizontal
    // scale is (325 + 325) / 1300 = 0.5. The settings go on m_template itself, since every call
    // sets them all again.
    m_template->SetScaleAndRotation((std::fabs(dx) + std::fabs(dx)) / 1300.0f, (std::fabs(dy) + std::fabs(dy)) / 1300.0f,
                                    -m_definition->getRotate(), static_cast<float>(W) * 0.5f,
                                    static_cast<float>(H) * 0.5f);
    int tw = 0, th = 0, ox = 0, oy = 0;
    m_template->getTargetSizeAndOffset(0, 0, W, H, tw, th, ox, oy);
    if (tw <= 0 || th <= 0)
        return;
    m_transformed = new ilSPMemoryImg(ilSize(tw, th, 1, m_template->getNumChans()), ilUChar, ilInterleaved);
    (void)m_template->getScaleTile(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H),
                                   m_transformed->getDataPtr(), tw, th);
}

aw::Reference<ilSPMemoryImg> TpPaintCoreEllipseRenderer::render()
{
    int w = 0, h = 0;
    m_definition->getEllipseSize(w, h);
    TpGuidePoints points;
    // The points are drawn unshifted, so they must already be in the image's own pixels.
    m_definition->getDescriptionPoints(points, 0.0f);
    if (points.empty() || w <= 0 || h <= 0)
        return nullptr;
    aw::Reference<ilSPMemoryImg> image = generateMemoryImage(w, h);
    TpGuidePen::drawPoints(image, points, points, true, 2);
    if (m_interactive)
        return image;
    m_outline = image->Replicate();
    transformEllipseImage();
    if (m_transformed.get() != nullptr) {
        const int tw = m_transformed->getWidth(), th = m_transformed->getHeight();
        ImageBlender blender(image.get());
        blender.SetBlendFunc(ImageBlender::eUnder);
        (void)blender.copyTile((w - tw) / 2, (h - th) / 2, tw, th, m_transformed.get(), 0, 0, nullptr);
    }
    return image;
}
