/*
 * Shares an image by reference count and describes it as text with its size.
 */
#include "awImageValue.h"

#include "ilSPMemoryImg.h"

awImageValue::awImageValue(ilSPMemoryImg* image) : m_image(image)
{
    if (m_image)
        m_image->ref();
}

awImageValue::~awImageValue()
{
    // A true result from unref() makes this value the one that must delete the image.
    if (m_image && m_image->unref())
        delete m_image;
}

awString::IString awImageValue::stringValue() const
{
    int width = 0;
    int height = 0;
    if (m_image) {
        width = m_image->getWidth();
        height = m_image->getHeight();
    }
    awString::IString text;
    text.format("awImageValue image=%p {width=%d height=%d}", static_cast<const void*>(m_image), width, height);
    return text;
}
