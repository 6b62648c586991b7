/*
 * Carries the canvas's selection mask into a recording and puts it back on replay. sFromCanvas
 * turns the current stack's one-channel mask into an action holding the written area as a
 * four-channel picture, along with its position, fill, offset and active flag. The properties
 * methods move those fields through a dictionary, and performAction rebuilds a one-channel mask
 * from them and hands it to PaintCore. Area and fill together describe the mask, so an action
 * without pixels is still valid and stands for a mask that is its fill throughout.
 */
#include "TpSelectionMaskAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "awDictionary.h"
#include "awImageValue.h"
#include "awPlaybackManager.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <cstddef>
#include <vector>

TpSelectionMaskAction::TpSelectionMaskAction() = default;

TpSelectionMaskAction::~TpSelectionMaskAction() = default;

awAction* TpSelectionMaskAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpSelectionMaskAction>(properties, events);
}

TpSelectionMaskAction* TpSelectionMaskAction::sFromCanvas()
{
    int offsetX = 0, offsetY = 0;
    bool active = false;
    ilImage* mask = PaintCore.GetSelectionMaskState(offsetX, offsetY, active, PaintManager::kCurrentSlot);
    // The byte buffer below holds one value per pixel, so a mask of any other layout is treated as
    // no selection.
    if (!mask || !active || mask->getNumChans() != 1 || mask->getDataType() != ilUChar)
        return nullptr;
    // A paged mask is kept over the area written (the rest is its fill); another over its size.
    auto* smart = dynamic_cast<ilSmartImage*>(mask);
    // The bounds are shrunk before they are read, because they decide how large an area is copied
    // into the action.
    if (smart)
        smart->ShrinkBounds_();
    const ilTile b = smart ? smart->getBounds() : ilTile(0, 0, 0, mask->getWidth(), mask->getHeight(), 1);
    const bool written = b.nx > 0 && b.ny > 0;
    const int fill = static_cast<int>(mask->getFill().getElem(0));
    // An empty written area alone does not mean no selection: with fill 255 the mask still counts
    // and is recorded without pixels, while with fill 0 nothing is left to record.
    if (!written && fill == 0)
        return nullptr;
    auto* action = new TpSelectionMaskAction;
    action->m_maskX = b.x;
    action->m_maskY = b.y;
    action->m_fill = fill;
    action->m_offsetX = offsetX;
    action->m_offsetY = offsetY;
    action->m_active = active;
    if (written) {
        // Both factors are widened before multiplying, so a large mask does not overflow int.
        const std::size_t n = static_cast<std::size_t>(b.nx) * static_cast<std::size_t>(b.ny);
        std::vector<std::uint8_t> values(n);
        (void)mask->getTile3D(b.x, b.y, 0, b.nx, b.ny, 1, values.data());
        std::vector<std::uint32_t> grey(n);
        // The multiplication repeats the byte in all four channels: 0x80 becomes 0x80808080, the
        // same in either byte order.
        for (std::size_t i = 0; i < n; ++i)
            grey[i] = 0x01010101u * values[i];
        action->m_pixels = new ilSPMemoryImg(ilSize(b.nx, b.ny, 1, 4), ilUChar, ilInterleaved);
        (void)action->m_pixels->setTile3D(0, 0, 0, b.nx, b.ny, 1, grey.data());
    }
    return action;
}

void TpSelectionMaskAction::sRecordAtStart()
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    if (!playback->isRecording())
        return;
    // Without a selection no action is added, so the recording simply starts with its input.
    if (TpSelectionMaskAction* action = sFromCanvas())
        playback->addAction(action, false);
}

awDictionary* TpSelectionMaskAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    if (m_pixels)
        properties->setValueForKey(L"maskImage", new awImageValue(new ilSPMemoryImg(m_pixels.get())));
    TpActionSupport::setInt(properties, L"maskX", m_maskX);
    TpActionSupport::setInt(properties, L"maskY", m_maskY);
    TpActionSupport::setInt(properties, L"maskFill", m_fill);
    TpActionSupport::setInt(properties, L"offsetX", m_offsetX);
    TpActionSupport::setInt(properties, L"offsetY", m_offsetY);
    TpActionSupport::setBool(properties, L"maskActive", m_active);
    return properties;
}

void TpSelectionMaskAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    if (!properties)
        return;
    // The cast yields null for a missing key or another kind of value, and the present image then
    // stays.
    if (auto* image = dynamic_cast<awImageValue*>(properties->valueForKey(L"maskImage")))
        m_pixels = image->image();
    TpActionSupport::readInt(properties, L"maskX", m_maskX);
    TpActionSupport::readInt(properties, L"maskY", m_maskY);
    TpActionSupport::readInt(properties, L"maskFill", m_fill);
    TpActionSupport::readInt(properties, L"offsetX", m_offsetX);
    TpActionSupport::readInt(properties, L"offsetY", m_offsetY);
    TpActionSupport::readBool(properties, L"maskActive", m_active);
}

bool TpSelectionMaskAction::performAction()
{
    // Checked before any pixel is read, since the buffer below has exactly four bytes for each
    // pixel.
    if (m_pixels && (m_pixels->getNumChans() != 4 || m_pixels->getDataType() != ilUChar))
        return false;
    // A file's value out of the byte's range is cut to it.
    const std::uint8_t fill = static_cast<std::uint8_t>(m_fill < 0 ? 0 : m_fill > 255 ? 255 : m_fill);
    // The new mask starts as the fill everywhere; if there are no pixels, or reading them fails,
    // that is all it holds.
    aw::Reference<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &fill)));
    if (m_pixels) {
        const int w = m_pixels->getWidth(), h = m_pixels->getHeight();
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        std::vector<std::uint32_t> grey(n);
        std::vector<std::uint8_t> values(n);
        if (n > 0 && m_pixels->getTile3D(0, 0, 0, w, h, 1, grey.data()) == ilStatusOK) {
            // The mask value is kept in every channel; alpha is read, as the one a picture file
            // keeps whatever it does with the colour.
            for (std::size_t i = 0; i < n; ++i)
                values[i] = static_cast<std::uint8_t>(grey[i] >> 24);
            (void)mask->setTile3D(m_maskX, m_maskY, 0, w, h, 1, values.data());
        }
    }
    // Tested before the canvas is touched, so a failed replay leaves the selection as it was.
    if (PaintCore.GetCurrentLayerStack() < 0)
        return false;
    PaintCore.SetSelectionMaskState(mask.get(), m_offsetX, m_offsetY, m_active, PaintManager::kCurrentSlot);
    return true;
}
