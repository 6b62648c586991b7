#include "awLayeredPicture.h"

ilTile awPictureLayer::contentBounds() const
{
    ilImage* image = pixels.get();
    if (!image)
        return ilTile(0, 0, 0, 0, 0, 1);
    if (ilSIDImage* sid = ilSIDImage::sAsSIDImage(image))
        return sid->getBounds();
    return ilTile(0, 0, 0, image->getWidth(), image->getHeight(), 1);
}

std::vector<std::size_t> awLayeredPicture::ordinaryLayers() const
{
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].kind == awPictureLayerKind::eOrdinary)
            indices.push_back(i);
    return indices;
}
