#pragma once
// A lagoon overlay that shows an icon centred on a background, the background only while rolled
// over or pressed: the current-tool indicator and the notification button. The icon is held, not
// copied; the background is the roll-over image (SetRollOverImage). Main thread only.

#include "TpLagoonOverlay.h"

class TpToolIndicatorLagoonOverlay : public TpLagoonOverlay {
public:
    TpToolIndicatorLagoonOverlay(int x, int y);
    ~TpToolIndicatorLagoonOverlay() override;

    // The picture is made at the first call in the background's size and redrawn at each call;
    // null while hidden or without a background.
    aw::Reference<ilSPMemoryImg> GetImage() override;
    void SetIcon(ilSPMemoryImg* icon);
    // Loaded through the resource manager; a missing name leaves no icon.
    void SetIcon(const awString::IString& name);
    ilSPMemoryImg* icon() const { return m_normalImage.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_composed;
};
