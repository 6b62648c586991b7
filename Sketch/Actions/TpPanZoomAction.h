#pragma once
// "PanZoom": the recorded drag of the pan, zoom and rotate tool.
// The gesture holds a stopped replay from a pen down to its pen up.

#include "TpPersistentLayerStackAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
class TpPanZoomRole;

class TpPanZoomAction : public TpPersistentLayerStackAction {
public:
    explicit TpPanZoomAction(bool registerIt) : TpPersistentLayerStackAction(registerIt) {}
    // Registered with the playback manager, the properties applied and the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "PanZoom"; }

    awPersistentAction* newInstance() override { return new TpPanZoomAction(false); }
    awString::CString stringName() const override { return sName(); }

    // The on-canvas puck's offset: written by the tool in live use (so that it is recorded), read
    // by it in playback. "puckOffsetX", "puckOffsetY" (integer).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    std::int32_t puckOffsetX() const { return m_puckOffsetX; }
    std::int32_t puckOffsetY() const { return m_puckOffsetY; }
    void setPuckOffset(std::int32_t x, std::int32_t y)
    {
        m_puckOffsetX = x;
        m_puckOffsetY = y;
    }

    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeFinish(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

protected:
    bool hasTool() override;
    static TpPanZoomRole* tool();

private:
    std::int32_t m_puckOffsetX = 0;
    std::int32_t m_puckOffsetY = 0;
};
