/*
 * Composes the picture of an icon centred on a background, in a buffer kept between calls. SetIcon
 * only stores the icon and tells the owner; the drawing waits for GetImage, which fills the base
 * according to the state and then blends the icon over it. While the size stays the same, each
 * call redraws the very image that earlier calls returned.
 */
#include "TpToolIndicatorLagoonOverlay.h"

#include "ImageBlender.h"

#include <algorithm>
#include <cstring>

TpToolIndicatorLagoonOverlay::TpToolIndicatorLagoonOverlay(int x, int y) : TpLagoonOverlay(x, y) {}

TpToolIndicatorLagoonOverlay::~TpToolIndicatorLagoonOverlay() = default;

void TpToolIndicatorLagoonOverlay::SetIcon(ilSPMemoryImg* icon)
{
    m_normalImage = icon;
    NotifyOwner();
}

void TpToolIndicatorLagoonOverlay::SetIcon(const awString::IString& name)
{
    aw::Reference<ilSPMemoryImg> icon = sLoad(name);
    SetIcon(icon.get());
}

aw::Reference<ilSPMemoryImg> TpToolIndicatorLagoonOverlay::GetImage()
{
    // The roll-over image is needed in the normal state too: it gives the size even when it is not
    // drawn.
    if (m_state == eHidden || !m_rollOverImage)
        return {};
    const int W = m_rollOverImage->getWidth(), H = m_rollOverImage->getHeight();
    if (!m_composed || m_composed->getWidth() != W || m_composed->getHeight() != H)
        m_composed = new ilSPMemoryImg(ilSize(W, H, 1, 4), ilUChar, ilInterleaved);
    if (m_state == eRolledOver || m_state == ePressed) {
        aw::Reference<ImageBlender> copier(new ImageBlender(m_composed.get()));
        (void)copier->copyTile(0, 0, W, H, m_rollOverImage.get(), 0, 0, nullptr);
    } else {
        // The buffer is reused, so without clearing, the last background and icon would show
        // through.
        std::memset(m_composed->getDataPtr(), 0, static_cast<std::size_t>(W) * H * 4);
    }
    if (ilSPMemoryImg* icon = m_normalImage.get()) {
        const int w = icon->getWidth(), h = icon->getHeight();
        // Of an odd difference the larger margin lies before the icon across and after it
        // upwards (row 0 is the bottom row).
        const int x = (W - w + 1) >> 1, y = (H - h) >> 1;
        // Clips an icon larger than the background: W 40 and w 50 give x = -5, so columns 0 to 39
        // are filled starting from icon column 5.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, W), y1 = std::min(y + h, H);
        if (x0 < x1 && y0 < y1) {
            aw::Reference<ImageBlender> blender(new ImageBlender(m_composed.get()));
            blender->SetBlendFunc(ImageBlender::eOver);
            (void)blender->copyTile(x0, y0, x1 - x0, y1 - y0, icon, x0 - x, y0 - y, nullptr);
        }
    }
    return m_composed;
}
