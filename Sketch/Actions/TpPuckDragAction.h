#pragma once
// A recorded tool drag with an on-canvas puck (pan and zoom, layer transform): the puck's offset
// is written by the tool in live use, so that it is recorded, and read by it in playback.
// "puckOffsetX", "puckOffsetY" (integer).

#include "TpPersistentLayerStackAction.h"

#include <cstdint>

class awDictionary;

class TpPuckDragAction : public TpPersistentLayerStackAction {
public:
    explicit TpPuckDragAction(bool registerIt) : TpPersistentLayerStackAction(registerIt) {}

    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    std::int32_t puckOffsetX() const { return m_puckOffsetX; }
    std::int32_t puckOffsetY() const { return m_puckOffsetY; }
    void setPuckOffset(std::int32_t x, std::int32_t y)
    {
        m_puckOffsetX = x;
        m_puckOffsetY = y;
    }

private:
    std::int32_t m_puckOffsetX = 0;
    std::int32_t m_puckOffsetY = 0;
};
