#pragma once
// "FlipBrush": the pen turned to its eraser end (flipToEraser) or back: the brush tool changes to the
// eraser or back to its brush.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpFlipBrushAction : public awAction {
public:
    // The load defaults.
    TpFlipBrushAction();
    explicit TpFlipBrushAction(bool flipToEraser);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "FlipBrush"; }

    // "flipToEraser".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool flipToEraser() const { return m_flipToEraser; }

private:
    bool m_flipToEraser = false;
};
