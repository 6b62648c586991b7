#pragma once
// "PanZoom": the recorded drag of the pan, zoom and rotate tool.
// The gesture holds a stopped replay from a pen down to its pen up. The puck's lower inner disc
// turns the view and its ring pans. "ringTurns" (integer, 1) marks a drag recorded while the live
// tool turned the view with the ring instead; such recordings replay as made. The live tool no
// longer sets it, so new recordings carry no such property.

#include "TpPuckDragAction.h"

class awActionEvent;
class awDictionary;
class TpPanZoomRole;

class TpPanZoomAction : public TpPuckDragAction {
public:
    explicit TpPanZoomAction(bool registerIt) : TpPuckDragAction(registerIt) {}
    // Registered with the playback manager, the properties applied and the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "PanZoom"; }

    awPersistentAction* newInstance() override { return new TpPanZoomAction(false); }
    awString::CString stringName() const override { return sName(); }

    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeFinish(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    bool ringTurns() const { return m_ringTurns; }

protected:
    bool hasTool() override;
    static TpPanZoomRole* tool();

private:
    bool m_ringTurns = false;
};
