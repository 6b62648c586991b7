/*
 * Brings one overlay of the layer-stack viewer in line with a handle's fields. An update runs on a
 * record marked dirty, or on force, and works in a fixed order: swap the picture, add or move the
 * overlay, then set its opacity. The swap comes first because it can call for a move. The region
 * covered before and after ends up in dirtyRegion.
 */
#include "ButtonManipInfo.h"

#include "TpCoords.h"
#include "TpLSVBase.h"

#include "ilTileUnion.h"

#include <cmath>

namespace {
// Built on first use, released at exit.
const char* const kWarpHandleNames[ButtonManipInfo::eRowCount][3] = {
    {"warp_grip.png", "warp_grip_over.png", "warp_grip_press.png"},
    {"warp_center.png", "", ""},
    {"warp_ok.png", "warp_ok_over.png", "warp_ok_press.png"},
    {"warp_cancel.png", "warp_cancel_over.png", "warp_cancel_press.png"},
};

ilTile warpOverlayRegion(TpLSVBase* viewer, unsigned id)
{
    ilSPMemoryImg* image = nullptr;
    int x = 0, y = 0, z = 0;
    ilTile bounds(0, 0, 0, 0, 0, 0);
    float opacity = 0.0f;
    if (viewer == nullptr || id == 0 || !viewer->getManipOverlayInformation(id, &image, x, y, bounds, opacity, z))
        return ilTile(0, 0, 0, 0, 0, 0);
    return bounds;
}
} // namespace

const char* ButtonManipInfo::sImageName(int row, int state)
{
    if (row < 0 || row >= eRowCount || state < 0 || state > 2)
        return "";
    return kWarpHandleNames[row][state];
}

void ButtonManipInfo::update(bool force)
{
    if (force)
        dirty = moved = true;
    else if (!dirty)
        return;
    if (viewer == nullptr)
        return;
    const aw::Reference<ilSPMemoryImg> image = images != nullptr && state >= 0 && state <= 2 ? images[state] : nullptr;
    // Read before the swap and the move, which change the region; afterwards the old place can no
    // longer be asked for.
    const ilTile before = warpOverlayRegion(viewer, overlayId);
    bool place = moved || !shownImage;
    if (shownImage && image && shownImage.get() != image.get()) {
        (void)viewer->swapManipOverlayImages(overlayId, image.get(), force);
        shownImage = image;
        // Pictures may differ in size, and the offset depends on the size, so a swap also places
        // the overlay again.
        moved = place = true;
    }
    // Nothing to show: a missing picture adds no overlay.
    if (place && (shownImage || image)) {
        ilSPMemoryImg* picture = shownImage ? shownImage.get() : image.get();
        int ox = static_cast<int>(std::trunc(x)), oy = static_cast<int>(std::trunc(y));
        TpCoords::convertToScreenCoords(ox, oy);
        // Halves round down: a picture 33 pixels wide centred on 100 starts at 84.
        ox -= picture->getWidth() / 2;
        oy -= picture->getHeight() / 2;
        if (!shownImage) {
            overlayId = viewer->addManipOverlay(image.get(), ox, oy, force, 1.0f, true);
            shownImage = image;
            (void)viewer->setManipOverlayZPosition(overlayId, zPosition, force);
        } else {
            (void)viewer->setManipOverlayOffset(overlayId, ox, oy, force);
        }
        moved = false;
    }
    // A hidden handle keeps its overlay at opacity 0, so showing it again adds none.
    if (overlayId != 0)
        (void)viewer->setManipOverlayOpacity(overlayId, visible ? 1.0f : 0.0f, force);
    dirtyRegion = ilTileUnion(warpOverlayRegion(viewer, overlayId), before);
    dirty = false;
}
