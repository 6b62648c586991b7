/*
 * Translates five compositing rules into source and destination factors on a painter it holds,
 * then sends copies and fills through that painter, so the rule set last governs the calls that
 * follow.
 */
#include "ImageBlender.h"

#include "PaintOps.h"

ImageBlender::ImageBlender(ilImage* target) : m_painter(new PaintOps(target, 1)) { m_painter->ref(); }

ImageBlender::~ImageBlender() { Resource::unref(m_painter); }

void ImageBlender::SetBlendFunc(BlendFunc rule)
{
    switch (rule) {
    // With premultiplied colour, a source of 0.5 at alpha 0.5 over a target of 1.0 gives 0.5 + 1.0
    // * (1 - 0.5) = 1.0.
    case eOver:
        (void)m_painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        break;
    case eUnder:
        (void)m_painter->blend_func(eBlendOneMinusDstAlpha, eBlendOne);
        break;
    case eMaskIn:
        (void)m_painter->blend_func(eBlendZero, eBlendSrcAlpha);
        break;
    case eMaskOut:
        (void)m_painter->blend_func(eBlendZero, eBlendOneMinusSrcAlpha);
        break;
    default: // copy, and values no rule has
        (void)m_painter->blend_func(eBlendOne, eBlendZero);
        break;
    }
}

int ImageBlender::copyTile(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                           const ilConfig* config)
{
    return m_painter->rect_copy(x, y, w, h, source, sourceX, sourceY, config, 1.0f, 1.0f);
}

int ImageBlender::fillTile(int x, int y, int w, int h, unsigned* pixel)
{
    return m_painter->rect_fill(x, y, w, h, pixel, nullptr);
}
