/*
 * Fills a buffer description from an image and inverts its channel mapping.
 */
#include "ilConfig.h"

#include "ilImage.h"

ilConfig::ilConfig(ilImage* image)
{
    if (!image)
        return;
    type = image->getDataType();
    order = image->getOrder();
    coordSpace = image->getCoordSpace();
    channels = image->getNumChans();
    colorModel = image->getColorModel();
}

int ilConfig::invert(int count, int* map) const
{
    for (int k = 0; k < count; ++k)
        map[k] = -1;
    // With 3 channels, choff 1 and count 3, map becomes -1, 0, 1; image channel 3 is dropped.
    for (int i = 0; i < channels; ++i) {
        const int k = imageChannel(i);
        if (k >= 0 && k < count)
            map[k] = i;
    }
    return channels;
}
