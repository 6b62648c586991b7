/*
 * Reports the pixel size of the held memory image, with -1 marking an image that has none.
 */
#include "awUIImage.h"

#include "ilSPMemoryImg.h"

namespace awUI {

Image::Image(ilSPMemoryImg* image, float scaleFactor) : m_image(image), m_scaleFactor(scaleFactor) {}

Image::~Image() = default;

int Image::width() const
{
    return m_image ? m_image->getWidth() : -1;
}

int Image::height() const
{
    return m_image ? m_image->getHeight() : -1;
}

} // namespace awUI
