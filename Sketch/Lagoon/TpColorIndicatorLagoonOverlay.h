#pragma once
// A lagoon overlay showing a colour: the background colour filled into the mask's shape, framed
// by the normal or roll-over image drawn under it; a colour of all four bytes 0 shows the
// transparency picture instead. The current-colour indicator of the lagoon. Main thread only.

#include "TpLagoonOverlay.h"

class TpColorIndicatorLagoonOverlay : public TpLagoonOverlay {
public:
    // The five pictures through the resource manager (private copies); a missing one is none.
    TpColorIndicatorLagoonOverlay(int x, int y, const awString::IString& normal, const awString::IString& rollOver,
                                  const awString::IString& mask, const awString::IString& transparencyNormal,
                                  const awString::IString& transparencyRollOver);
    ~TpColorIndicatorLagoonOverlay() override;

    // Recomposed at every call in the mask's size (24 x 24 without a mask); null while hidden.
    aw::Reference<ilSPMemoryImg> GetImage() override;
    // Null keeps what was there; otherwise a private copy.
    void SetTransparencyNormalImage(ilSPMemoryImg* image);
    void SetTransparencyRollOverImage(ilSPMemoryImg* image);

private:
    aw::Reference<ilSPMemoryImg> m_transparencyNormal;
    aw::Reference<ilSPMemoryImg> m_transparencyRollOver;
};
