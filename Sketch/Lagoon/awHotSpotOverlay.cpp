/*
 * Makes markers that keep a spot's centre and radius; outside callers go through sCreate, as the
 * constructor is protected.
 */
#include "awHotSpotOverlay.h"

awHotSpotOverlay::awHotSpotOverlay(int x, int y, unsigned radius) : TpLagoonOverlay(x, y), m_radius(radius) {}

awHotSpotOverlay::~awHotSpotOverlay() = default;

awHotSpotOverlay* awHotSpotOverlay::sCreate(unsigned x, unsigned y, unsigned radius)
{
    return new awHotSpotOverlay(static_cast<int>(x), static_cast<int>(y), radius);
}
