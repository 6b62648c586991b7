/*
 * Holds an image generator together with the last image it made and a flag that tells renderers
 * the texture changed. Setting or copying a generator drops the image and raises the flag;
 * GetImage makes a fresh image on each call and lowers it.
 */
#include "ImageGntrController.h"

#include "ShapeHost.h"

#include <cstring>

ImageGntrController::ImageGntrController() { ShapeHost::customizeImageGeneratorOnce(); }

ImageGntrController::~ImageGntrController()
{
    ShapeHost::customizeImageGeneratorOnce();
    m_image = nullptr;
    m_changed = false;
}

int ImageGntrController::SetGeneratorType(const char*)
{
    ShapeHost::customizeImageGeneratorOnce();
    return 0;
}

void ImageGntrController::SetGenerator(std::unique_ptr<ImageGenerator> generator)
{
    m_generator = std::move(generator);
    m_image = nullptr;
    m_changed = true;
}

ilSIDImage* ImageGntrController::GetImage(int width, int height)
{
    if (!m_generator)
        return m_image.get();
    ilSIDImage* made = m_generator->MakeImage(width, height);
    // The reference takes its own count, so the count MakeImage gave the caller is released below,
    // leaving the controller's. A null result drops the image held before.
    m_image = made;
    if (made)
        ilImage::sRelease(made);
    m_changed = false;
    return m_image.get();
}

void ImageGntrController::ClearAll()
{
    ShapeHost::customizeImageGeneratorOnce();
    m_image = nullptr;
    m_changed = false;
}

void ImageGntrController::Copy(const ImageGntrController* other)
{
    ShapeHost::customizeImageGeneratorOnce();
    m_generator = other && other->m_generator ? other->m_generator->Duplicate(this) : nullptr;
    m_image = nullptr;
    m_changed = true;
}

bool ImageGntrController::IsDifferent(const ImageGntrController* other) const
{
    if (!other)
        return true;
    const ImageGenerator* a = m_generator.get();
    const ImageGenerator* b = other->m_generator.get();
    if (!a || !b)
        return a != b;
    const char* ta = a->TypeName();
    const char* tb = b->TypeName();
    // If either name is null, the types match only when both are. The generators' own comparison
    // comes last because it expects two of the same type.
    if (!ta || !tb ? ta != tb : std::strcmp(ta, tb) != 0)
        return true;
    return a->IsDifferent(*b);
}

std::size_t ImageGntrController::GetBytesUsed() const { return sizeof(*this) + GetAllocatedBytes(); }

std::size_t ImageGntrController::GetAllocatedBytes() const
{
    return m_generator ? m_generator->GetAllocatedBytes() : 0;
}
