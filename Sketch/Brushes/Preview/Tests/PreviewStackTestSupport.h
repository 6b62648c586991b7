#pragma once
// What the brush preview tests share over the real engine: the pixels of every layer of a
// drawing, and every free layer-stack slot taken (as a process that has used them all up).

#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <cstdint>
#include <vector>

namespace previewtest {

// Every layer of the stack in slot over (0, 0, width, height), bottom layer first.
inline std::vector<std::uint32_t> stackPixels(int slot, int width, int height)
{
    std::vector<std::uint32_t> all;
    for (int i = 1; i <= PaintCore.GetLayerCount(slot); ++i) {
        int x = 0, y = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(i, slot));
        if (!image)
            continue;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height);
        (void)image->getTile3D(-x, -y, 0, width, height, 1, px.data());
        all.insert(all.end(), px.begin(), px.end());
    }
    return all;
}

// Takes every free slot with a tiny stack, leaves current the stack that was, and answers the
// slots taken (for releaseSlots).
inline std::vector<int> takeEveryFreeSlot()
{
    std::vector<int> taken;
    const int current = PaintCore.GetCurrentLayerStack();
    const bool suspended = PaintCore.SuspendUndo(true);
    for (;;) {
        ViewerParms parms;
        parms.viewerImage = aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved));
        const int slot = PaintCore.AddLayerStack(parms);
        if (slot < 0)
            break;
        taken.push_back(slot);
    }
    if (current >= 0)
        PaintCore.SetCurrentLayerStack(current);
    PaintCore.SuspendUndo(suspended);
    return taken;
}

// Releases stacks that are not current (nothing recorded).
inline void releaseSlots(const std::vector<int>& taken)
{
    const bool suspended = PaintCore.SuspendUndo(true);
    for (int slot : taken)
        PaintCore.DeleteLayerStack(slot);
    PaintCore.SuspendUndo(suspended);
}

} // namespace previewtest
