/*
 * Gathers the null tests and the paged-image test that layer code would otherwise repeat around
 * its image calls. The shrinking and bounds-setting steps go through asSmart and end quietly when
 * it gives null. Fills and copies work on plane 0 and drop the result, so a caller gets no sign of
 * failure.
 */
#include "LayerImagesImpl.h"

#include "ilConfig.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <cstdint>

namespace LayerImagesImpl {

ilSmartImage* asSmart(ilImage* image) { return isSmartImage(image) ? static_cast<ilSmartImage*>(image) : nullptr; }

ilTile bounds(ilImage* image)
{
    if (!image)
        return ilTile(0, 0, 0, 0, 0, 1);
    // Asked first because a paged image's rectangle need not start at (0, 0), as the fallback
    // below does.
    if (ilSIDImage* sid = ilSIDImage::sAsSIDImage(image))
        return sid->getBounds();
    return ilTile(0, 0, 0, image->getWidth(), image->getHeight(), 1);
}

void shrinkExactly(ilImage* image)
{
    if (ilSmartImage* smart = asSmart(image))
        smart->ForceShrinkAttempt(true);
}

void tryShrink(ilImage* image, bool force)
{
    if (ilSmartImage* smart = asSmart(image))
        smart->ForceShrinkAttempt(force);
}

// The caller must read the bounds before it paints, as they may have grown afterwards.
void keepBounds(ilImage* image, const ilTile& tile)
{
    if (ilSmartImage* smart = asSmart(image))
        smart->SetBounds_(tile, 1);
}

ilSmartImage* seededCopy(ilImage* image) { return new ilSmartImage(image, 0, 0, 0, -1); }

void fill(ilImage* image, const ilTile& tile, const void* value)
{
    if (!image || tile.empty())
        return;
    // A fill of a layer image fails only for an image in error, which every later read reports.
    (void)image->fillTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, value);
}

void fillWithFill(ilImage* image, const ilTile& tile)
{
    // Tested here too, since getFill runs before fill can check for null.
    if (image)
        fill(image, tile, image->getFill().getData());
}

void fillOutside(ilImage* image, const ilTile& a, const ilTile& keep)
{
    if (!image)
        return;
    // One rectangle spans both tiles, so gaps between them are filled too: 4x4 tiles at (0, 0) and
    // (6, 6) span 10x10, and 84 pixels are filled.
    const ilTileUnion all(a, keep);
    if (all.empty())
        return;
    (void)image->fillTile3D(all.x, all.y, 0, all.nx, all.ny, 1, image->getFill().getData(), nullptr, &keep);
}

void copy(ilImage* target, int x, int y, ilImage* source, const ilTile& from)
{
    if (!target || !source || from.empty())
        return;
    // As for fills: a failed copy leaves an image in error, which its next read reports.
    (void)target->copyTile3D(x, y, 0, from.nx, from.ny, 1, source, from.x, from.y, 0);
}

const ilConfig* oneAsFourConfig(ilImage* source, ilImage* target, ilConfig& storage)
{
    static const std::int32_t oneAsFour[4] = {0, 0, 0, 0};
    if (!source || !target || source->getNumChans() != 1 || target->getNumChans() != 4)
        return nullptr;
    // The result points into storage, which must outlive the transfer.
    storage = ilConfig(ilUChar, ilInterleaved, 4, oneAsFour);
    return &storage;
}

} // namespace LayerImagesImpl
