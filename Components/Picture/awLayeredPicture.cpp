/*
 * Finds a layer's content rectangle, lists the ordinary layers and decides which canvas sizes and
 * how much page space a reader may use. The limit queries prefer a callback where one is set and
 * otherwise use the defaults. One limits object per process backs sProcess and sSetProcess.
 */
#include "awLayeredPicture.h"

#include <limits>
#include <utility>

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

bool awPictureReadLimits::acceptsCanvas(std::int64_t width, std::int64_t height) const
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Must come before the casts below, so that canvasCheck receives only sides from 1 to kMax,
    // unchanged.
    if (width < 1 || height < 1 || width > kMax || height > kMax)
        return false;
    if (canvasCheck)
        return canvasCheck(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    // The side tests run first, so the 64-bit product stays at or below 900000000.
    return width <= kDefaultLargestSide && height <= kDefaultLargestSide && width * height <= kDefaultLargestArea;
}

std::uint64_t awPictureReadLimits::space() const
{
    return spaceLeft ? spaceLeft() : std::numeric_limits<std::uint64_t>::max();
}

namespace {

awPictureReadLimits& processLimits()
{
    static awPictureReadLimits limits;
    return limits;
}

} // namespace

const awPictureReadLimits& awPictureReadLimits::sProcess()
{
    return processLimits();
}

void awPictureReadLimits::sSetProcess(awPictureReadLimits limits)
{
    processLimits() = std::move(limits);
}
