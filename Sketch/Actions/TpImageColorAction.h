#pragma once
// "ImageColor": an image adjustment of the current layer: type 0 brightness and contrast (parm1, parm2),
// 1 hue and saturation (parm1 to parm3), 2 colour balance (parm1 to parm3 and parm4),
// 3 greyscale, 4 invert. A field missing from a recording reads 0 (false).

#include "awAction.h"
#include <cstdint>

class awActionEvent;
class awDictionary;

class TpImageColorAction : public awAction {
public:
    // The load defaults.
    TpImageColorAction();
    TpImageColorAction(std::int32_t type, float parm1, float parm2, float parm3, bool parm4);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ImageColor"; }

    // "type", "parm1", "parm2", "parm3", "parm4".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::int32_t type() const { return m_type; }
    float parm1() const { return m_parm1; }
    float parm2() const { return m_parm2; }
    float parm3() const { return m_parm3; }
    bool parm4() const { return m_parm4; }
    // The four values handed to the adjustment: parm1 to parm3, then 1 for parm4 true, else 0.
    void commandValues(float values[4]) const;

private:
    std::int32_t m_type = 0;
    float m_parm1 = 0.0f;
    float m_parm2 = 0.0f;
    float m_parm3 = 0.0f;
    bool m_parm4 = false;
};
