#pragma once
// Shared by the painter tests: a holder of one count on an image for a test's duration.

#include "ilImage.h"

template <class T>
class PainterHeld {
public:
    explicit PainterHeld(T* image) : m_image(image) { m_image->ref(); }
    ~PainterHeld() { ilImage::sRelease(m_image); }
    PainterHeld(const PainterHeld&) = delete;
    PainterHeld& operator=(const PainterHeld&) = delete;
    T* get() const { return m_image; }
    T* operator->() const { return m_image; }

private:
    T* m_image;
};
