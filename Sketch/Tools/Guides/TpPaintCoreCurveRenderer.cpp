/*
 * Draws a closed curve into a fresh image sized to its points, then blends a scaled, turned and
 * optionally flipped picture beneath the stroke. render() drives the rest: imageFrame() sizes the
 * image and transformCurveImage() prepares the picture, loading it through reloadCurveImage() when
 * none is held. The loaded, transformed and outline images stay between calls, and an interactive
 * render leaves all three as they were.
 */
#include "TpPaintCoreCurveRenderer.h"

#include "ImageBlender.h"
#include "PaintManager.h"
#include "TpGuideTemplate.h"
#include "awLinearTolerance.h"

#include <algorithm>
#include <cmath>

aw::Reference<ilSPMemoryImg> TpPaintCoreCurveRenderer::reloadCurveImage()
{
    m_template = nullptr;
    m_template = TpLoadGuideTemplate(m_definition->getCurveImageName(), "French curve");
    return m_template;
}

void TpPaintCoreCurveRenderer::transformCurveImage()
{
    // A picture that failed to load stays null, so the load is tried again on each full render.
    if (m_template.get() == nullptr)
        reloadCurveImage();
    // Cleared before the checks below, so every early return leaves it null and render() shows the
    // outline alone.
    m_transformed = nullptr;
    // The negated test also stops a default scale that is not a number, before it is divided by.
    if (m_template.get() == nullptr || !(m_definition->getDefaultScale() > 0.0f))
        return;
    const float k = m_definition->getScale() / m_definition->getDefaultScale();
    const float a = static_cast<float>(awLinear::toDegrees(m_definition->getRotate()));
    aw::Reference<ilSPMemoryImg> source = m_template;
    if (m_definition->mirrored()) {
        // The flip works in place, so it is done on a copy; flipping m_template itself would turn
        // it back on every second render.
        source = m_template->Replicate();
        if (source.get() == nullptr)
            return;
        source->HorizontalFlip();
    }
    const int W = source->getWidth(), H = source->getHeight();
    source->setMinFilter(eFilterBilinear);
    source->setMagFilter(eFilterBilinear);
    source->SetScaleAndRotation(k, k, a, static_cast<float>(W) * 0.5f, static_cast<float>(H) * 0.5f);
    int tw = 0, th = 0, ox = 0, oy = 0;
    source->getTargetSizeAndOffset(0, 0, W, H, tw, th, ox, oy);
    if (tw <= 0 || th <= 0 || !PaintCore.isValidSize(tw, th))
        return;
    m_transformed = new ilSPMemoryImg(ilSize(tw, th, 1, source->getNumChans()), ilUChar, ilInterleaved);
    (void)source->getScaleTile(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), m_transformed->getDataPtr(),
                               tw, th);
}

void TpPaintCoreCurveRenderer::imageFrame(const TpGuidePoints& points, int& width, int& height, int& dx, int& dy)
{
    float X = 0.0f, Y = 0.0f;
    for (const TpGuidePoint& p : points) {
        X = std::max(X, std::fabs(p.x));
        Y = std::max(Y, std::fabs(p.y));
    }
    // An extent no image could hold (or not a number) gives a size every check refuses.
    if (!(X < 1.0e8f) || !(Y < 1.0e8f)) {
        width = height = -1;
        dx = dy = 0;
        return;
    }
    // For a greatest |x| of 100.3, cw is int(201.1) = 201, the width 257 and dx 128.
    const int cw = static_cast<int>(X * 2.0f + 0.5f), ch = static_cast<int>(Y * 2.0f + 0.5f);
    width = cw + 2 * kBorder;
    height = ch + 2 * kBorder;
    dx = cw / 2 + kBorder;
    dy = ch / 2 + kBorder;
}

aw::Reference<ilSPMemoryImg> TpPaintCoreCurveRenderer::render()
{
    TpGuidePoints points;
    m_definition->getDescriptionPoints(points, 0.0f, m_interactive);
    if (points.empty())
        return nullptr;
    int w = 0, h = 0, dx = 0, dy = 0;
    imageFrame(points, w, h, dx, dy);
    if (!PaintCore.isValidSize(w, h))
        return nullptr;
    aw::Reference<ilSPMemoryImg> image = TpGuidePen::generateMemoryImage(w, h);
    if (image.get() == nullptr)
        return nullptr;
    for (TpGuidePoint& p : points) {
        p.x += static_cast<float>(dx);
        p.y += static_cast<float>(dy);
    }
    TpGuidePen::drawPoints(image, points, points, true, 2);
    if (m_interactive)
        return image;
    // Copied before the picture is blended in, so renderOutline() hands out the stroke alone.
    m_outline = image->Replicate();
    transformCurveImage();
    if (m_transformed.get() != nullptr) {
        const int tw = m_transformed->getWidth(), th = m_transformed->getHeight();
        ImageBlender blender(image.get());
        // eUnder puts the picture behind the pixels already there, which is why the stroke can be
        // drawn first. Halving the size differences lines up the two centres.
        blender.SetBlendFunc(ImageBlender::eUnder);
        (void)blender.copyTile((w - tw) / 2, (h - th) / 2, tw, th, m_transformed.get(), 0, 0, nullptr);
    }
    return image;
}
