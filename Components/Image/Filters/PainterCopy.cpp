#include "PainterCopy.h"

#include "SmartImageFlags.h"
#include "ilImage.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

PainterCopy::RectCopyFunction PainterCopy::sm_rectCopy = nullptr;

namespace {

// Pixels per band of the built-in over: the band's source and target rows are read, blended
// and written back together, so a canvas-sized rectangle never needs a canvas-sized buffer.
constexpr int kPainterBandPixels = 1 << 16;

bool painterBlendable(ilImage* image)
{
    const int channels = image->getNumChans();
    return image->getDataType() == ilUChar && (channels == 1 || channels == 4);
}

// The over of one channel: D scaled by (256 - a) and dropped to whole units, as the painter
// does, then saturated.
inline std::uint8_t painterOver(unsigned s, unsigned d, unsigned a)
{
    return static_cast<std::uint8_t>(std::min(255u, s + ((d * (256u - a)) >> 8)));
}

// Lays count source pixels over count target pixels, each side with its own channel count.
void painterOverRow(std::uint8_t* dst, int dstChannels, const std::uint8_t* src, int srcChannels, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* s = src + i * srcChannels;
        std::uint8_t* d = dst + i * dstChannels;
        const unsigned a = s[srcChannels - 1];
        if (a == 0)
            continue;
        if (dstChannels == 1) {
            d[0] = painterOver(a, d[0], a);
        } else if (srcChannels == 4) {
            for (int c = 0; c < 4; ++c)
                d[c] = painterOver(s[c], d[c], a);
        } else {
            for (int c = 0; c < 3; ++c)
                d[c] = painterOver(0, d[c], a);
            d[3] = painterOver(a, d[3], a);
        }
    }
}

int painterOverRect(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy)
{
    if (!painterBlendable(target) || !painterBlendable(source))
        return -1;
    const int dx = sx - x, dy = sy - y;
    if (!isSmartImage(target)) {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, target->getXsize()), y1 = std::min(y + h, target->getYsize());
        if (x1 <= x0 || y1 <= y0)
            return 0;
        x = x0;
        y = y0;
        w = x1 - x0;
        h = y1 - y0;
    }
    const int dstChannels = target->getNumChans(), srcChannels = source->getNumChans();
    const int bandRows = std::clamp(kPainterBandPixels / w, 1, h);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(w) * bandRows * dstChannels);
    std::vector<std::uint8_t> src(static_cast<std::size_t>(w) * bandRows * srcChannels);
    for (int row = y; row < y + h; row += bandRows) {
        const int rows = std::min(bandRows, y + h - row);
        if (source->getTile3D(x + dx, row + dy, 0, w, rows, 1, src.data()) != ilStatusOK)
            return -1;
        if (target->getTile3D(x, row, 0, w, rows, 1, dst.data()) != ilStatusOK)
            return -1;
        painterOverRow(dst.data(), dstChannels, src.data(), srcChannels, w * rows);
        if (target->setTile3D(x, row, 0, w, rows, 1, dst.data()) != ilStatusOK)
            return -1;
    }
    return 0;
}

} // namespace

int PainterCopy::sRectCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy,
                           int sourceFactor, int destinationFactor)
{
    RectCopyFunction copy = sm_rectCopy ? sm_rectCopy : &sBuiltInRectCopy;
    return copy(target, x, y, w, h, source, sx, sy, sourceFactor, destinationFactor);
}

int PainterCopy::sBuiltInRectCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy,
                                  int sourceFactor, int destinationFactor)
{
    if (!target || !source)
        return -1;
    if (w <= 0 || h <= 0)
        return 0;
    // Page records must not collapse a page to one value while it is being blended into.
    PaintOpsActivity::Scope operation;
    if (sourceFactor == eOne && destinationFactor == eZero)
        return target->copyTile3D(x, y, 0, w, h, 1, source, sx, sy, 0) == ilStatusOK ? 0 : -1;
    if (sourceFactor == eOne && destinationFactor == eOneMinusSourceAlpha)
        return painterOverRect(target, x, y, w, h, source, sx, sy);
    return -1;
}
