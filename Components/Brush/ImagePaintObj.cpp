#include "ImagePaintObj.h"

#include "ilImage.h"
#include "ilSPMemoryImg.h"

#include <algorithm>


namespace {

// The reduction factor of the diagonal and the height chains, as brush presets were made with.
constexpr float kReduction = 0.7071f;
// Images whose smaller side is above this get no reductions.
constexpr int kMaxReducedSide = 512;

} // namespace

ImagePaintObj::ImagePaintObj(ilImage* image) { set_image(image); }

ImagePaintObj::~ImagePaintObj() { releaseLevels(); }

void ImagePaintObj::releaseLevels()
{
    std::vector<ilImage*> levels;
    levels.swap(m_levels);
    for (ilImage* level : levels)
        ilImage::sRelease(level);
}

ilImage* ImagePaintObj::getLevel(int i) const
{
    return i >= 0 && i < getLevelCount() ? m_levels[static_cast<std::size_t>(i)] : nullptr;
}

ilImage* ImagePaintObj::image(int width, int height) const
{
    if (m_levels.empty())
        return nullptr;
    if (width == 0 && height == 0)
        return m_levels.front();
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        if ((*it)->getWidth() >= width && (*it)->getHeight() >= height)
            return *it;
    return m_levels.front();
}

ilImage* ImagePaintObj::appendScaled(ilImage* source, float sx, float sy)
{
    ilSPMemoryImg* scaled = ScaleImageBilinear(source, sx, sy); // holds the reference we keep
    if (scaled)
        m_levels.push_back(scaled);
    return scaled;
}

void ImagePaintObj::appendHeightChain(ilImage* source, int r)
{
    ilImage* h = source;
    for (int i = 0; i < r && h; ++i) {
        appendScaled(h, 1.0f, kReduction);
        h = appendScaled(h, 1.0f, 0.5f);
    }
}

void ImagePaintObj::set_image(ilImage* image)
{
    if (!m_levels.empty() && image == m_levels.front())
        return;
    // Referenced before the old levels go: image may be one of them.
    if (image)
        image->ref();
    releaseLevels();
    if (!image)
        return;
    m_levels.push_back(image);

    const int w = image->getWidth(), h = image->getHeight();
    const int m = std::min(w, h), big = std::max(w, h);
    // A side of 0 (an image without pixels) has nothing to reduce either.
    if (m <= kMaxReducedSide && big >= 2 && m >= 1) {
        int k = 0;
        for (int side = m; k == 0 || side > 3; side /= 2)
            ++k;
        ilImage* base = image;
        for (int j = 1; j <= k && base; ++j) {
            if (j > 1)
                base = appendScaled(base, 0.5f, 0.5f);
            if (!base)
                break;
            const int r = k - j;
            appendHeightChain(base, r);
            if (ilImage* diagonal = appendScaled(base, kReduction, kReduction))
                appendHeightChain(diagonal, r);
        }
    }
    notify();
}
