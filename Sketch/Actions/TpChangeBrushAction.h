#pragma once
// "ChangeBrush": a brush chosen from the brush panels, a marking menu or a hot key. Performing it
// makes the brush current and puts it at the head of the brush tool's two-brush queue, unless the
// brush editor is capturing a new brush.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpChangeBrushAction : public awAction {
public:
    // The brush id no brush has: the brush tool chooses brush 0 for it.
    static constexpr std::uint32_t kNoBrush = 4294967295u;

    // The load defaults: kNoBrush.
    TpChangeBrushAction();
    explicit TpChangeBrushAction(std::uint32_t brushId);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ChangeBrush"; }

    // "brushType" (unsigned).
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    // False, changing nothing, without the brush tool, while a capture runs (after the capture
    // warning, which playback does not show) and when the brush library lacks the brush and
    // brush 0.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::uint32_t brushId() const { return m_brushId; }

private:
    std::uint32_t m_brushId = kNoBrush;
};
