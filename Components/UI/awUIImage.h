#pragma once
// A toolkit picture: a memory image (as a rule four unsigned bytes a pixel, red first, row 0
// at the bottom) with the scale it was made for (1 ordinary, 2 high resolution: pixels per
// point). Main thread only.

#include "awReference.h"
#include "awUIEntity.h"

class ilSPMemoryImg;

namespace awUI {

class Image : public Entity {
public:
    // Holds a count on image, which may be null.
    Image(ilSPMemoryImg* image, float scaleFactor);
    ~Image() override;

    // In pixels; -1 without a memory image.
    int width() const;
    int height() const;
    ilSPMemoryImg* memImg() const { return m_image.get(); }
    float scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float f) { m_scaleFactor = f; }

private:
    aw::Reference<ilSPMemoryImg> m_image;
    float m_scaleFactor;
};

} // namespace awUI
