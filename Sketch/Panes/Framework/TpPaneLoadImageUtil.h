#pragma once
// Turns the four state picture names of a representation (normal, over, pressed, disabled) into
// toolkit images through the resource manager (its high-resolution mode applies). Main thread.

#include "awReference.h"
#include "awUIImage.h"

class TpPaneLoadImageUtil {
public:
    // names and images hold exactly four entries. Each image is replaced by a new one of scale
    // 1 over the picture loaded; a missing picture gives an image without pixels, which draws
    // nothing.
    static void loadImages(char const* const* names, aw::Reference<awUI::Image>* images);
};
