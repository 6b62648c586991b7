#pragma once
// A lagoon overlay with one ready picture per state: the marking-menu buttons and the undo and
// redo buttons. The normal, rolled-over and pressed pictures get a floor of (1, 1, 1, 1) under
// every pixel, so that their fully transparent pixels still count as part of the panel in a hit
// test that reads the alpha... no: so that they keep a trace; the disabled one is left as it is.
// The pictures are handed out by reference without copying. Main thread only.

#include "TpLagoonOverlay.h"

#include "awVector.h"

class TpMMLagoonOverlay : public TpLagoonOverlay {
public:
    // Loads each non-empty name through the resource manager; an empty or missing one leaves
    // that state without a picture. The names are kept.
    TpMMLagoonOverlay(int x, int y, const awString::IString& normal, const awString::IString& disabled,
                      const awString::IString& rolledOver, const awString::IString& pressed);
    // Takes a reference to each image (null: no picture for that state), no copies.
    TpMMLagoonOverlay(int x, int y, ilSPMemoryImg* normal, ilSPMemoryImg* disabled, ilSPMemoryImg* rolledOver,
                      ilSPMemoryImg* pressed);
    ~TpMMLagoonOverlay() override;

    aw::Reference<ilSPMemoryImg> GetImage() override;
    // The kept name of that state; empty for a state without one (always after the image form).
    virtual awString::IString GetImageFilenameForState(OOState state) const;

private:
    void raiseFloor();

    aw::Reference<ilSPMemoryImg> m_images[4];
    aw::vector<awString::IString> m_names;
};
