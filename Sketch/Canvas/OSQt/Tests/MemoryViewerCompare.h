#pragma once
// The canvas as the screen shows it against the paint engine's own picture of the same stack:
// for the canvas tests and for the drivers that use the whole program on a real display. No
// test framework here, so that a driver program may include it.

#include "TpQtZazevaDero.h"

#include "PaintManager.h"
#include "TpMemoryLayerStackView.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace canvasqt {

// The largest colour difference between a grab of the view (RGBA8888, top row first) and what
// the memory viewer draws over the same stack, with what prepare adds to that viewer (the
// overlays shown on screen); -1 when the memory viewer draws nothing. With over given, it
// receives the count of pixels that differ by more than tolerance in some channel. With within
// given (view pixels, top row first), only the pixels inside it are compared: other windows (the
// panes, the pads) may lie over the rest.
inline int differenceFromMemoryViewer(TpQtZazevaDero& view, const QImage& screen,
                                      const std::function<void(TpLSVBase&)>& prepare = {}, int tolerance = 0,
                                      int* over = nullptr, const QRect* within = nullptr)
{
    const int w = screen.width(), h = screen.height();
    auto* memory = new TpMemoryLayerStackView(view.layerStackHandle(), view.viewer()->parms());
    memory->ref();
    memory->renewCanvasTextures();
    if (prepare)
        prepare(*memory);
    PaintCore.DamageRegion(ilTile(0, 0, 0, w, h, 1), PaintManager::kCurrentSlot);
    ilTile all;
    memory->PaintHandler(all, false, false);
    int worst = -1;
    if (ilSPMemoryImg* frame = memory->screen()) {
        const auto* pixels = static_cast<const std::uint8_t*>(frame->getDataPtr());
        worst = 0;
        if (over)
            *over = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = screen.constScanLine(h - 1 - y); // the frame buffer's row 0 is the bottom
            for (int x = 0; x < w; ++x) {
                if (within && !within->contains(x, h - 1 - y))
                    continue;
                int pixelWorst = 0;
                for (int c = 0; c < 3; ++c)
                    pixelWorst = std::max(pixelWorst, std::abs(int(row[x * 4 + c]) - int(pixels[(y * w + x) * 4 + c])));
                worst = std::max(worst, pixelWorst);
                if (over && pixelWorst > tolerance)
                    ++*over;
            }
        }
    }
    memory->removeAllManipOverlays();
    memory->unref();
    return worst;
}
} // namespace canvasqt
