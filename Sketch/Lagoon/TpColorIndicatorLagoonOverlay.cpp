/*
 * Composes the colour indicator's picture afresh whenever it is asked for. The constructor loads
 * five pictures and passes them to the setters, which keep what they had when a picture is
 * missing. GetImage then fills a buffer with the background colour, cuts it to the mask and blends
 * a frame chosen by state and colour.
 */
#include "TpColorIndicatorLagoonOverlay.h"

#include "ImageBlender.h"

#include <algorithm>

TpColorIndicatorLagoonOverlay::TpColorIndicatorLagoonOverlay(int x, int y, const awString::IString& normal,
                                                             const awString::IString& rollOver,
                                                             const awString::IString& mask,
                                                             const awString::IString& transparencyNormal,
                                                             const awString::IString& transparencyRollOver)
    : TpLagoonOverlay(x, y)
{
    SetNormalImage(sLoad(normal).get());
    SetRollOverImage(sLoad(rollOver).get());
    SetTransparencyNormalImage(sLoad(transparencyNormal).get());
    SetTransparencyRollOverImage(sLoad(transparencyRollOver).get());
    SetMask(sLoad(mask).get());
}

TpColorIndicatorLagoonOverlay::~TpColorIndicatorLagoonOverlay() = default;

void TpColorIndicatorLagoonOverlay::SetTransparencyNormalImage(ilSPMemoryImg* image)
{
    // A null image or a failed copy changes nothing, and the owner is told only when there is a
    // new picture to show.
    if (aw::Reference<ilSPMemoryImg> copy = sCopy(image)) {
        m_transparencyNormal = copy;
        NotifyOwner();
    }
}

void TpColorIndicatorLagoonOverlay::SetTransparencyRollOverImage(ilSPMemoryImg* image)
{
    if (aw::Reference<ilSPMemoryImg> copy = sCopy(image)) {
        m_transparencyRollOver = copy;
        NotifyOwner();
    }
}

aw::Reference<ilSPMemoryImg> TpColorIndicatorLagoonOverlay::GetImage()
{
    if (m_state == eHidden)
        return {};
    // The buffer is reused from call to call, so it must be dropped once a mask of another size
    // has been set; the block below then allocates one that fits. A caller that keeps the returned
    // image will see it overwritten by the next call.
    if (m_mask && m_currentImage &&
        (m_currentImage->getWidth() != m_mask->getWidth() || m_currentImage->getHeight() != m_mask->getHeight()))
        m_currentImage = nullptr;
    if (!m_currentImage) {
        const int w = m_mask ? m_mask->getWidth() : 24, h = m_mask ? m_mask->getHeight() : 24;
        m_currentImage = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    }
    ilSPMemoryImg* current = m_currentImage.get();
    const int w = current->getWidth(), h = current->getHeight();
    // The fill covers the whole rectangle, so the mask has to be applied after it and before the
    // frame is blended.
    sFill(current, m_backgroundColor);
    ApplyMaskToCurrent();
    const bool over = m_state == eRolledOver || m_state == ePressed;
    ilSPMemoryImg* frame = nullptr;
    aw::Reference<ImageBlender> blender(new ImageBlender(current));
    // All four bytes are tested, not alpha alone: 0x00FF4080 is fully transparent but still takes
    // this branch.
    if (m_backgroundColor != 0) {
        // Under: the frame shows only where the masked colour is not opaque.
        frame = (over ? m_rollOverImage : m_normalImage).get();
        blender->SetBlendFunc(ImageBlender::eUnder);
    } else {
        frame = (over ? m_transparencyRollOver : m_transparencyNormal).get();
        blender->SetBlendFunc(ImageBlender::eOver);
    }
    if (frame) {
        // Limited to the smaller of both sizes, so a larger frame is cropped and a smaller one
        // leaves the rest as it is.
        const int fw = std::min(w, frame->getWidth()), fh = std::min(h, frame->getHeight());
        (void)blender->copyTile(0, 0, fw, fh, frame, 0, 0, nullptr);
    }
    return m_currentImage;
}
