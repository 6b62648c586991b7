#include "ImagePaintObj.h"

#include "ilImage.h"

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
    notify();
}
