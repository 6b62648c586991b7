#pragma once
// The picture of a lagoon panel: one of four backgrounds (lagoon or nub, right- or left-handed)
// with a stack of overlays drawn over it in order, each centred on its point. The composite is
// redrawn only when something marked it as needing it: a change of overlays, mode or handedness,
// or an overlay telling its owner (TpLagoonOverlay::NotifyOwner). Holds its backgrounds and its
// composite; the overlays are not owned. Main thread only.

#include "awReference.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <vector>

class TpLagoonOverlay;

class TpLagoonImage {
public:
    // Takes a reference to each background; the two lagoon backgrounds must have one size. The
    // composite is cleared to fill (packed, red lowest) before drawing; buffer, when given, holds
    // the composite's pixels (not owned; large enough for the biggest background).
    TpLagoonImage(ilSPMemoryImg* rightLagoon, ilSPMemoryImg* leftLagoon, ilSPMemoryImg* rightNub, ilSPMemoryImg* leftNub,
                  std::uint32_t fill, void* buffer);
    ~TpLagoonImage();
    TpLagoonImage(const TpLagoonImage&) = delete;
    TpLagoonImage& operator=(const TpLagoonImage&) = delete;

    // The composite, owned by this image (valid until the next mode change); composed first when
    // it needs it. Null when the background of the mode is missing.
    ilSPMemoryImg* GetImage();

    void SetHandedness(bool leftHanded);
    void SetAsNub();
    void SetAsLagoon();
    bool isLeftHanded() const { return m_leftHanded; }
    bool isNub() const { return m_nub; }

    // Appends overlay (drawn last) and makes this image its owner; the new number of overlays.
    int AddOverlay(TpLagoonOverlay* overlay);
    // The first entry of overlay is removed (the overlay is neither destroyed nor detached).
    bool RemoveOverlay(TpLagoonOverlay* overlay);
    bool ReplaceOverlay(TpLagoonOverlay* old, TpLagoonOverlay* replacement);
    // Null outside 0 to count - 1.
    TpLagoonOverlay* GetOverlay(int index) const;
    int overlayCount() const { return static_cast<int>(m_overlays.size()); }

    void SetNeedsComposing() { m_needsComposing = true; }
    bool needsComposing() const { return m_needsComposing; }

private:
    void AllocateCompositedImage();
    void GenerateCompositedImg();
    ilSPMemoryImg* background() const;

    aw::Reference<ilSPMemoryImg> m_leftLagoon;
    aw::Reference<ilSPMemoryImg> m_rightLagoon;
    aw::Reference<ilSPMemoryImg> m_leftNub;
    aw::Reference<ilSPMemoryImg> m_rightNub;
    aw::Reference<ilSPMemoryImg> m_composite;
    void* m_buffer;
    std::vector<TpLagoonOverlay*> m_overlays;
    bool m_needsComposing = true;
    bool m_leftHanded = false;
    bool m_nub = false;
    std::uint32_t m_fill;
};
