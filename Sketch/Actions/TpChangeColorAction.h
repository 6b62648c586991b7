#pragma once
// "ChangeColor": the paint colour chosen in a colour control. Performing it gives the colour to
// the brush tool and to the paint engine, and takes the brush tool off an eraser (back to the
// last brush that is not one), so that the next stroke paints in the colour chosen.

#include "PaintColor.h"
#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpChangeColorAction : public awAction {
public:
    // The load defaults: colour (0, 0, 0, 0), no source.
    TpChangeColorAction();
    // colour not premultiplied, 0 to 1. source is the control that made the change, so that it
    // can recognise its own change; not owned, never recorded.
    TpChangeColorAction(const PaintColor& colour, void* source);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ChangeColor"; }

    // "color": red, green and blue, then alpha only when it is not exactly 1.
    awDictionary* properties() override;
    // The colour starts from opaque black; "color" sets its first components (at most four),
    // each from an element that is a number; components within 0.0001 of 0 or 1 snap to it.
    void setProperties(awDictionary* properties) override;
    // False, changing nothing, without the brush tool.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    const PaintColor& color() const { return m_color; }
    void* source() const { return m_source; }

private:
    PaintColor m_color;
    void* m_source = nullptr;
};
