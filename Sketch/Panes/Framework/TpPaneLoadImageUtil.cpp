/*
 * Loads four pictures at once by their UTF-8 names, wrapping each in a new image stored at the
 * same index.
 */
#include "TpPaneLoadImageUtil.h"

#include "TpPaneUtil.h"
#include "ilSPMemoryImg.h"

void TpPaneLoadImageUtil::loadImages(char const* const* names, aw::Reference<awUI::Image>* images)
{
    for (int i = 0; i < 4; ++i) {
        aw::Reference<ilSPMemoryImg> picture = TpPaneUtil::resources().loadImage(awString::IString(names[i], awString::eUTF8));
        images[i] = aw::Reference<awUI::Image>(new awUI::Image(picture.get(), 1.0f));
    }
}
