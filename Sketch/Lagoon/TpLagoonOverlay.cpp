/*
 * Holds what the kinds of lagoon overlay share: centre, state, background colour and pictures. A
 * setter stores its value and then calls NotifyOwner, which asks the owning lagoon image to
 * compose again. The picture setters take private copies, so the caller's image may change or go
 * afterwards. ApplyMaskToCurrent works in place on the current picture with the mask left by
 * SetMask.
 */
#include "TpLagoonOverlay.h"

#include "TpLagoonImage.h"

#include "awResourceManager.h"

#include <algorithm>
#include <cstring>

TpLagoonOverlay::TpLagoonOverlay(int x, int y) : m_centerX(x), m_centerY(y) {}

TpLagoonOverlay::~TpLagoonOverlay() = default;

void TpLagoonOverlay::SetState(OOState state)
{
    m_state = state;
    NotifyOwner();
}

void TpLagoonOverlay::SetCenter(int x, int y)
{
    m_centerX = x;
    m_centerY = y;
    NotifyOwner();
}

void TpLagoonOverlay::SetBackgroundColor(std::uint32_t color)
{
    m_backgroundColor = color;
    NotifyOwner();
}

void TpLagoonOverlay::NotifyOwner()
{
    // Until the overlay is added to a lagoon image there is no owner, and a change is just stored.
    if (m_owner)
        m_owner->SetNeedsComposing();
}

aw::Reference<ilSPMemoryImg> TpLagoonOverlay::sCopy(ilSPMemoryImg* image)
{
    if (!image || image->getDataType() != ilUChar)
        return {};
    const int w = image->getWidth(), h = image->getHeight(), c = image->getNumChans();
    aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(w, h, 1, c), ilUChar, ilInterleaved));
    // The pixels are copied as one block, which takes the rows to follow each other without
    // padding. Widening w first keeps the product from overflowing int.
    if (w > 0 && h > 0 && c > 0)
        std::memcpy(copy->getDataPtr(), image->getDataPtr(), static_cast<std::size_t>(w) * h * c);
    return copy;
}

aw::Reference<ilSPMemoryImg> TpLagoonOverlay::sLoad(const awString::IString& name)
{
    if (name.isEmpty())
        return {};
    // The resource manager is made on first need. The pointer is tested again afterwards, so a
    // failed creation gives null instead of a crash.
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->loadImage(name) : aw::Reference<ilSPMemoryImg>();
}

void TpLagoonOverlay::SetMask(ilSPMemoryImg* image)
{
    if (!image || image->getDataType() != ilUChar)
        return;
    const int w = image->getWidth(), h = image->getHeight(), c = image->getNumChans();
    aw::Reference<ilSPMemoryImg> mask(new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved));
    auto* out = static_cast<std::uint8_t*>(mask->getDataPtr());
    const auto* in = static_cast<const std::uint8_t*>(image->getDataPtr());
    const std::size_t count = static_cast<std::size_t>(w) * h;
    // The mask ends up with one byte per pixel whatever came in: a four-channel pixel of 10, 20,
    // 30, 200 leaves 200.
    if (c == 1)
        std::memcpy(out, in, count);
    else if (c == 4)
        for (std::size_t i = 0; i < count; ++i)
            out[i] = in[i * 4 + 3];
    else
        std::memset(out, 0, count); // two or three channels say nothing of a shape
    m_mask = mask;
    NotifyOwner();
}

void TpLagoonOverlay::SetNormalImage(ilSPMemoryImg* image)
{
    // A failed copy is null, so the old picture stays and the owner is not asked to compose.
    if (aw::Reference<ilSPMemoryImg> copy = sCopy(image)) {
        m_normalImage = copy;
        NotifyOwner();
    }
}

void TpLagoonOverlay::SetRollOverImage(ilSPMemoryImg* image)
{
    if (aw::Reference<ilSPMemoryImg> copy = sCopy(image)) {
        m_rollOverImage = copy;
        NotifyOwner();
    }
}

void TpLagoonOverlay::ApplyMaskToCurrent()
{
    if (!m_mask || !m_currentImage || m_currentImage->getNumChans() != 4)
        return;
    // Each byte of the current image times the mask value at the same position, rounded, over
    // the area the two share: 255 keeps a byte exactly.
    const int w = std::min(m_mask->getWidth(), m_currentImage->getWidth());
    const int h = std::min(m_mask->getHeight(), m_currentImage->getHeight());
    // The two images may differ in width, so each is stepped by its own. Pixels of the current
    // image beyond the mask keep their values.
    const int mw = m_mask->getWidth(), cw = m_currentImage->getWidth();
    auto* out = static_cast<std::uint8_t*>(m_currentImage->getDataPtr());
    const auto* in = static_cast<const std::uint8_t*>(m_mask->getDataPtr());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned m = in[y * mw + x];
            std::uint8_t* px = out + (static_cast<std::size_t>(y) * cw + x) * 4;
            // Alpha is scaled along with the colours, which keeps the pixel premultiplied. As the
            // result overwrites its input, a second call would fade the picture again.
            for (int c = 0; c < 4; ++c) {
                // Divides by 255 with rounding, without a division. For byte 200 and mask 128, v
                // is 25728, and adding 100 and shifting gives 100, where 200 * 128 / 255 is
                // 100.39.
                const unsigned v = px[c] * m + 128;
                px[c] = static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
            }
        }
}

void TpLagoonOverlay::sFill(ilSPMemoryImg* image, std::uint32_t packed)
{
    if (!image || image->getNumChans() != 4 || image->getDataType() != ilUChar)
        return;
    // Whole 32-bit values are written. On a little-endian machine the lowest byte, red, comes
    // first in memory, as RGBA needs.
    auto* pixels = static_cast<std::uint32_t*>(image->getDataPtr());
    std::fill(pixels, pixels + static_cast<std::size_t>(image->getWidth()) * image->getHeight(), packed);
}
