/*
 * Composes a background and a list of overlays into one image, and only when it is asked for. The
 * setters and the overlay calls just set m_needsComposing, and a mode change also allocates a new
 * composite; GetImage then redraws if the mark is set. A drawing clears to the fill colour, blends
 * the background and then the overlays in list order.
 */
#include "TpLagoonImage.h"

#include "TpLagoonOverlay.h"

#include "ImageBlender.h"

#include <algorithm>

TpLagoonImage::TpLagoonImage(ilSPMemoryImg* rightLagoon, ilSPMemoryImg* leftLagoon, ilSPMemoryImg* rightNub,
                             ilSPMemoryImg* leftNub, std::uint32_t fill, void* buffer)
    : m_leftLagoon(leftLagoon), m_rightLagoon(rightLagoon), m_leftNub(leftNub), m_rightNub(rightNub), m_buffer(buffer),
      m_fill(fill)
{
    AllocateCompositedImage();
}

TpLagoonImage::~TpLagoonImage() = default;

// May be null; the drawing then has just the fill and the overlays.
ilSPMemoryImg* TpLagoonImage::background() const
{
    if (m_nub)
        return (m_leftHanded ? m_leftNub : m_rightNub).get();
    return (m_leftHanded ? m_leftLagoon : m_rightLagoon).get();
}

void TpLagoonImage::AllocateCompositedImage()
{
    m_composite = nullptr;
    // The lagoon composite takes the left-handed lagoon's size in either hand: both lagoons are
    // one size, so a handedness switch in lagoon mode keeps the composite.
    ilSPMemoryImg* model = m_nub ? (m_leftHanded ? m_leftNub : m_rightNub).get() : m_leftLagoon.get();
    // The old composite is already dropped, so a missing background makes GetImage return null.
    if (!model)
        return;
    const ilSize size(model->getWidth(), model->getHeight(), 1, model->getNumChans());
    // With m_buffer, successive composites use the same memory, so a new one overwrites the pixels
    // of the one before.
    m_composite = m_buffer ? new ilSPMemoryImg(m_buffer, size, model->getDataType(), model->getOrder())
                           : new ilSPMemoryImg(size, model->getDataType(), model->getOrder());
}

ilSPMemoryImg* TpLagoonImage::GetImage()
{
    if (m_needsComposing)
        GenerateCompositedImg();
    return m_composite.get();
}

void TpLagoonImage::GenerateCompositedImg()
{
    // Returns with the mark still set, so that a later mode that has a background gets drawn.
    if (!m_composite)
        return;
    ilSPMemoryImg* target = m_composite.get();
    const int width = target->getWidth(), height = target->getHeight();
    // Has to come first: the blending below would otherwise let the previous drawing show through.
    TpLagoonOverlay::sFill(target, m_fill);
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    blender->SetBlendFunc(ImageBlender::eOver);
    if (ilSPMemoryImg* back = background())
        (void)blender->copyTile(0, 0, back->getWidth(), back->getHeight(), back, 0, 0, nullptr);
    for (TpLagoonOverlay* overlay : m_overlays) {
        aw::Reference<ilSPMemoryImg> picture = overlay->GetImage();
        if (!picture)
            continue;
        const int w = picture->getWidth(), h = picture->getHeight();
        // A picture 33 wide centred on 50 starts at 50 - 16 = 34 and ends before 67.
        const int x = overlay->centerX() - (w >> 1), y = overlay->centerY() - (h >> 1);
        // Clipped here: the part of the picture that falls on the composite.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        // With x = -10, w = 40 and width 100, columns 0 to 30 are drawn from source column 10. A
        // picture wholly outside gives x0 >= x1 or y0 >= y1 and is skipped.
        const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
        if (x0 < x1 && y0 < y1)
            (void)blender->copyTile(x0, y0, x1 - x0, y1 - y0, picture.get(), x0 - x, y0 - y, nullptr);
    }
    m_needsComposing = false;
}

void TpLagoonImage::SetHandedness(bool leftHanded)
{
    if (leftHanded == m_leftHanded)
        return;
    m_leftHanded = leftHanded;
    // The two nubs may differ in size, so the composite is made anew and a pointer from an earlier
    // GetImage must not be used any more.
    if (m_nub)
        AllocateCompositedImage();
    m_needsComposing = true;
}

void TpLagoonImage::SetAsNub()
{
    // Repeated calls keep the composite, and with it the pointer GetImage gave out.
    if (m_nub)
        return;
    m_nub = true;
    AllocateCompositedImage();
    m_needsComposing = true;
}

void TpLagoonImage::SetAsLagoon()
{
    if (!m_nub)
        return;
    m_nub = false;
    AllocateCompositedImage();
    m_needsComposing = true;
}

// Duplicates are accepted and drawn once per entry. The new entry's index is the result minus one.
int TpLagoonImage::AddOverlay(TpLagoonOverlay* overlay)
{
    m_overlays.push_back(overlay);
    if (overlay)
        overlay->SetOwner__(this);
    m_needsComposing = true;
    return static_cast<int>(m_overlays.size());
}

// The list holds raw pointers, so an overlay has to be removed, once per entry, before it is
// destroyed.
bool TpLagoonImage::RemoveOverlay(TpLagoonOverlay* overlay)
{
    const auto it = std::find(m_overlays.begin(), m_overlays.end(), overlay);
    if (it == m_overlays.end())
        return false;
    m_overlays.erase(it);
    m_needsComposing = true;
    return true;
}

// The replacement takes over the old entry's place in the drawing order; old is not destroyed and
// its owner is not reset.
bool TpLagoonImage::ReplaceOverlay(TpLagoonOverlay* old, TpLagoonOverlay* replacement)
{
    const auto it = std::find(m_overlays.begin(), m_overlays.end(), old);
    if (it == m_overlays.end())
        return false;
    *it = replacement;
    if (replacement)
        replacement->SetOwner__(this);
    m_needsComposing = true;
    return true;
}

// Index 0 is the overlay drawn first, beneath the others.
TpLagoonOverlay* TpLagoonImage::GetOverlay(int index) const
{
    return index >= 0 && index < overlayCount() ? m_overlays[static_cast<std::size_t>(index)] : nullptr;
}
