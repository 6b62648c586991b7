#pragma once
// "FlipCanvas": flips the canvas or the current layer, top to bottom (vertical) or left to right.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpFlipAction : public awAction {
public:
    // The load defaults.
    TpFlipAction();
    TpFlipAction(bool flipVertical, bool flipLayerOnly);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "FlipCanvas"; }

    // "flipVertical", "flipLayerOnly".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool flipVertical() const { return m_flipVertical; }
    bool flipLayerOnly() const { return m_flipLayerOnly; }

private:
    bool m_flipVertical = true;
    bool m_flipLayerOnly = false;
};
