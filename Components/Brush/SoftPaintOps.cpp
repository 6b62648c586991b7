// The software painter's state: writable channels and the write mask, factors, styles, the
// start and end of an operation and the extra-precision images.

#include "SoftPaintOps.h"

#include "Stamp.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstring>

std::int32_t SoftPaintOps::SingleColorStamp_ = 1;

SoftPaintOps::SoftPaintOps(ilImage* target) : PaintOps(target, 0) { rebuildWriteMask(); }

SoftPaintOps::~SoftPaintOps()
{
    // Lets go of target pages still locked before the members that track them are destroyed.
    holdTargetPages(false);
    releaseStampImpls();
    ilImage::sRelease(m_lowOrderImg);
    ilImage::sRelease(m_stampSourceLow);
}

void SoftPaintOps::rebuildWriteMask()
{
    const int n = m_target ? m_target->getNumChans() : 0;
    std::uint32_t mask = kAllChannels;
    // Channel 0 owns the top byte and channel 3 the lowest: on a four-channel target, flags 1, 0,
    // 1, 1 clear 0xFF << 16 and give 0xFF00FFFF. Bytes without a matching channel stay set, as
    // does the whole mask without a target.
    for (int i = 0; i < std::min(n, 4); ++i)
        if (m_writable[i] == 0)
            mask &= ~(0xFFu << (8 * (3 - i)));
    m_writeMask = mask;
}

int SoftPaintOps::set_writable(const int* flags)
{
    if (!flags)
        return -1;
    const int n = m_target ? std::min(m_target->getNumChans(), 4) : 0;
    for (int i = 0; i < n; ++i)
        m_writable[i] = flags[i];
    rebuildWriteMask();
    return 0;
}

int SoftPaintOps::set_writable(int c0, int c1, int c2, int c3)
{
    m_writable[0] = c0;
    if (m_target && m_target->getNumChans() == 4) {
        m_writable[1] = c1;
        m_writable[2] = c2;
        m_writable[3] = c3;
    }
    rebuildWriteMask();
    return 0;
}

int SoftPaintOps::blend_func(BlendFactor source, BlendFactor destination)
{
    m_srcFactor = source;
    m_dstFactor = destination;
    return 0;
}

int SoftPaintOps::get_blend_func(BlendFactor& source, BlendFactor& destination)
{
    source = m_srcFactor;
    destination = m_dstFactor;
    return 0;
}

void SoftPaintOps::BeginOperation()
{
    PaintOps::BeginOperation();
    AllocateLowOrderBits();
}

void SoftPaintOps::EndOperation() { PaintOps::EndOperation(); }

void SoftPaintOps::dst_copy_img(ilImage* image) { m_dstCopyImg = isSmartImage(image); }

void SoftPaintOps::SetMarkerBlend(bool on) { m_style = on ? StrokeParameters::eMarker : StrokeParameters::ePaint; }

void SoftPaintOps::MarkerInfoCopy(PaintOps* other)
{
    if (!other)
        return;
    other->SetMarkerWetness(m_markerWetness);
    other->SetStampBlendStyle(m_style);
}

// ---------------------------------------------------------------------------------------------
// Extra precision

ilSmartImage* SoftPaintOps::sMakeLowOrderBitImage(int channels)
{
    // A target byte of 200 then stands for 200 * 256 + 127 = 51327, so a change smaller than half
    // a step, up or down, stays in the low byte.
    std::uint8_t half[4] = {127, 127, 127, 127};
    // Returned without a reference taken here; the caller refs it, as applyLowOrderBitsRule does.
    return new ilSmartImage(ilPixel(ilUChar, std::clamp(channels, 1, 4), half));
}

void SoftPaintOps::SetLowOrderBitImage(ilSmartImage* image)
{
    // Also protects the current image: releasing it first could destroy it before the ref below.
    if (image == m_lowOrderImg)
        return;
    ilImage::sRelease(m_lowOrderImg);
    // Cleared at once, because a channel count that differs from the target's leaves no
    // replacement.
    m_lowOrderImg = nullptr;
    if (image && m_target && image->getNumChans() == m_target->getNumChans()) {
        image->ref();
        m_lowOrderImg = image;
    }
}

void SoftPaintOps::applyLowOrderBitsRule(bool haveStamp, bool opacityDeferred)
{
    if (!haveStamp)
        return;
    const bool styled = IsMarkerBlend() || IsSmudgeBlend() || IsAcrylicBlend() || IsMarkerColorlessBlend();
    // An image that exists and is still needed matches neither branch, so it keeps its low bytes
    // from one operation to the next.
    if (!m_lowOrderImg && (opacityDeferred || styled)) {
        if (m_target) {
            m_lowOrderImg = sMakeLowOrderBitImage(m_target->getNumChans());
            m_lowOrderImg->ref();
        }
    } else if (m_lowOrderImg && !opacityDeferred && !styled) {
        ilImage::sRelease(m_lowOrderImg);
        m_lowOrderImg = nullptr;
    }
}

void SoftPaintOps::prepareStampSourceLowBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Too small in either direction means a new image of exactly the requested size, so a side can
    // shrink: holding 100 x 40 and asked for 50 x 60, it becomes 50 x 60. Row steps must therefore
    // come from the image's own width.
    if (!m_stampSourceLow || m_stampSourceLow->getWidth() < width || m_stampSourceLow->getHeight() < height) {
        ilImage::sRelease(m_stampSourceLow);
        m_stampSourceLow = new ilSPMemoryImg(ilSize(width, height, 1, 4), ilChar, ilInterleaved);
        m_stampSourceLow->ref();
    }
    // Clears the whole image, which may be larger than the requested area.
    if (void* bytes = m_stampSourceLow->getDataPtr())
        std::memset(bytes, 0,
                    static_cast<std::size_t>(m_stampSourceLow->getWidth()) * m_stampSourceLow->getHeight() * 4);
}

void SoftPaintOps::AllocateLowOrderBits()
{
    // The image follows the stamp's needs (a deferred opacity or a styled blend); without a
    // stamp an existing image stays.
    applyLowOrderBitsRule(m_stamp != nullptr, m_stamp && m_stamp->is_opacity_deferred());
    // The marker style is absent here although applyLowOrderBitsRule counts it as styled: it gets
    // low bytes for the target but none for the source.
    if (IsSmudgeBlend() || IsAcrylicBlend() || IsMarkerColorlessBlend())
        prepareSepSourceLowBytes();
}
