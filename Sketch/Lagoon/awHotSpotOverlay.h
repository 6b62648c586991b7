#pragma once
// A marker of one hot spot of the lagoon: an overlay centred on the spot that keeps its radius.
// On this platform the marker has no picture, so the markers draw nothing; they only show where
// the spots are to whoever reads them. Owned by the lagoon. Main thread only.

#include "TpLagoonOverlay.h"

class awHotSpotOverlay : public TpLagoonOverlay {
public:
    // A new marker centred at (x, y) keeping radius; the caller owns it.
    static awHotSpotOverlay* sCreate(unsigned x, unsigned y, unsigned radius);
    ~awHotSpotOverlay() override;

    aw::Reference<ilSPMemoryImg> GetImage() override { return {}; }
    unsigned radius() const { return m_radius; }

protected:
    awHotSpotOverlay(int x, int y, unsigned radius);

private:
    unsigned m_radius;
};
