#pragma once
// One picture drawn over a lagoon image, centred on a point of it, with a state that chooses the
// picture (normal, disabled, rolled over, pressed, hidden). The kinds make their pictures in
// GetImage; every change of what an overlay draws marks the lagoon image it was added to as
// needing composing. The overlay is owned by whoever made it, not by the lagoon image. Images are
// 8-bit interleaved, premultiplied RGBA with row 0 at the bottom. Main thread only.

#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

#include <cstdint>

class TpLagoonImage;

class TpLagoonOverlay {
public:
    enum OOState : std::int32_t {
        eNormal = 0,
        eDisabled = 1,
        eRolledOver = 2,
        ePressed = 3,
        eHidden = 4,
    };

    TpLagoonOverlay(int x, int y);
    virtual ~TpLagoonOverlay();
    TpLagoonOverlay(const TpLagoonOverlay&) = delete;
    TpLagoonOverlay& operator=(const TpLagoonOverlay&) = delete;

    // A new counted reference to the picture of the current state; null for none (and hidden).
    virtual aw::Reference<ilSPMemoryImg> GetImage() = 0;
    // Recomposes the owner even when the state does not change.
    virtual void SetState(OOState state);
    virtual OOState GetState() const { return m_state; }
    virtual void SetCenter(int x, int y);
    // Packed colour: red in the lowest byte, alpha in the highest.
    virtual void SetBackgroundColor(std::uint32_t color);

    std::uint32_t GetBackgroundColor() const { return m_backgroundColor; }
    int centerX() const { return m_centerX; }
    int centerY() const { return m_centerY; }
    TpLagoonImage* owner() const { return m_owner; }

    // Called by TpLagoonImage::AddOverlay and ReplaceOverlay.
    void SetOwner__(TpLagoonImage* owner) { m_owner = owner; }
    void NotifyOwner();
    // Null keeps what was there. A one-channel image is copied; of a four-channel one the alpha.
    void SetMask(ilSPMemoryImg* image);
    // Null keeps what was there; otherwise a private copy.
    void SetNormalImage(ilSPMemoryImg* image);
    void SetRollOverImage(ilSPMemoryImg* image);
    // The current image multiplied by the mask where both lie; nothing without either.
    void ApplyMaskToCurrent();

    // A private copy of an 8-bit interleaved image (null for null or another pixel type).
    static aw::Reference<ilSPMemoryImg> sCopy(ilSPMemoryImg* image);
    // Every pixel of a four-channel 8-bit image set to the packed value (red lowest).
    static void sFill(ilSPMemoryImg* image, std::uint32_t packed);
    // The resource of that name through the resource manager; null for an empty or missing name.
    static aw::Reference<ilSPMemoryImg> sLoad(const awString::IString& name);

protected:
    aw::Reference<ilSPMemoryImg> m_currentImage;
    aw::Reference<ilSPMemoryImg> m_mask;
    aw::Reference<ilSPMemoryImg> m_normalImage;
    aw::Reference<ilSPMemoryImg> m_rollOverImage;
    TpLagoonImage* m_owner = nullptr;
    OOState m_state = eNormal;
    std::uint32_t m_backgroundColor = 0;
    int m_centerX, m_centerY;
};
