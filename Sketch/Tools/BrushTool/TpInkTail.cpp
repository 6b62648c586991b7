/*
 * Draws a round-ended stripe into a small image and keeps it as an overlay on the canvas viewer.
 * show has sStripe compute the picture and its place, takes the previous overlay off and adds the
 * new one; when there is no viewer or no picture it falls back to hide. m_image holds the stripe
 * on show, and its pointer is also the key by which the viewer finds the overlay, so it must stay
 * unchanged until the removal is done.
 */
#include "TpInkTail.h"

#include "TpLSVBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A stripe no view could show whole: beyond it nothing is drawn (a damaged preset's radius).
constexpr float kLargestExtent = 8192.0f;

// Clamping first keeps the cast within a byte, and adding 0.5 rounds to the nearest: 0.5 gives
// 128, 1 gives 255.
std::uint8_t channelByte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

} // namespace

aw::Reference<ilSPMemoryImg> TpInkTail::sStripe(float fromX, float fromY, float toX, float toY, float radius,
                                                const float colour[3], float opacity, int& left, int& bottom)
{
    for (float v : {fromX, fromY, toX, toY, radius, opacity})
        if (!std::isfinite(v))
            return nullptr;
    if (!(radius > 0.0f) || !(opacity > 0.0f))
        return nullptr;
    // Coverage reaches zero at radius + 0.5, so one pixel of margin holds the whole soft edge.
    const float reach = radius + 1.0f;
    const float x0 = std::min(fromX, toX) - reach, x1 = std::max(fromX, toX) + reach;
    const float y0 = std::min(fromY, toY) - reach, y1 = std::max(fromY, toY) + reach;
    if (x1 - x0 > kLargestExtent || y1 - y0 > kLargestExtent || std::fabs(x0) > 1e7f || std::fabs(y0) > 1e7f)
        return nullptr;
    // Rounding outwards keeps partly covered pixels: x from 10 to 20 with radius 2 spans 7 to 23,
    // so left is 7 and width 16.
    left = static_cast<int>(std::floor(x0));
    bottom = static_cast<int>(std::floor(y0));
    const int width = static_cast<int>(std::ceil(x1)) - left, height = static_cast<int>(std::ceil(y1)) - bottom;
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* pixels = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!pixels)
        return nullptr;
    // The loop skips pixels without coverage, so they must already be transparent.
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height * 4u, std::uint8_t{0});
    const double dx = double(toX) - fromX, dy = double(toY) - fromY;
    const double lengthSquared = dx * dx + dy * dy;
    const float alpha = std::min(opacity, 1.0f);
    for (int j = 0; j < height; ++j) {
        const double py = bottom + j + 0.5;
        std::uint8_t* row = pixels + static_cast<std::size_t>(j) * width * 4u;
        for (int i = 0; i < width; ++i) {
            const double px = left + i + 0.5;
            // The distance from the pixel's centre to the nearest point of the segment.
            double t = lengthSquared > 0.0 ? ((px - fromX) * dx + (py - fromY) * dy) / lengthSquared : 0.0;
            // Clamping t gives the round ends: for a segment from x 0 to 10, a pixel centre at
            // 12.5 has t 1.25 and is measured from the end point. A segment of no length keeps t
            // at 0 and becomes a disc.
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - (fromX + t * dx), ey = py - (fromY + t * dy);
            // With radius 2, a distance of 1.5 gives full coverage, 2 gives half and 2.5 none.
            const float coverage = std::clamp(radius + 0.5f - static_cast<float>(std::sqrt(ex * ex + ey * ey)), 0.0f, 1.0f);
            if (coverage <= 0.0f)
                continue;
            const float a = alpha * coverage;
            std::uint8_t* p = row + static_cast<std::size_t>(i) * 4u;
            p[0] = channelByte(colour[0] * a);
            p[1] = channelByte(colour[1] * a);
            p[2] = channelByte(colour[2] * a);
            p[3] = channelByte(a);
        }
    }
    return image;
}

void TpInkTail::show(TpLSVBase* viewer, float fromX, float fromY, float toX, float toY, float radius,
                     const float colour[3], float opacity)
{
    int left = 0, bottom = 0;
    aw::Reference<ilSPMemoryImg> stripe = sStripe(fromX, fromY, toX, toY, radius, colour, opacity, left, bottom);
    if (!viewer || !stripe) {
        hide(viewer);
        return;
    }
    // The old stripe's place is redrawn with the new one's, in one display.
    if (m_image && viewer->isAManipOverlay(m_image.get()))
        (void)viewer->removeManipOverlay(m_image.get(), false, true);
    m_image = stripe;
    m_left = left;
    m_bottom = bottom;
    (void)viewer->addManipOverlay(m_image.get(), left, bottom, true, 1.0f, true);
}

void TpInkTail::hide(TpLSVBase* viewer)
{
    // The image is dropped even when this viewer does not show it, so shown() is false afterwards
    // and a second call does nothing. m_left and m_bottom keep their last values.
    if (m_image && viewer && viewer->isAManipOverlay(m_image.get()))
        (void)viewer->removeManipOverlay(m_image.get(), true, true);
    m_image = nullptr;
}
