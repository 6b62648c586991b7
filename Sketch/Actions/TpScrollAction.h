#pragma once
// "Scroll": the recorded scroll-bar messages of the scroll tool, each replayed at its time.

#include "awPersistentAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpScrollAction : public awPersistentAction {
public:
    explicit TpScrollAction(bool registerIt) : awPersistentAction(registerIt) {}
    // Registered with the playback manager; no properties of its own, the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Scroll"; }

    awPersistentAction* newInstance() override { return new TpScrollAction(false); }
    awString::CString stringName() const override { return sName(); }

    // Records a TpScrollEvent with the bar's orientation, the part hit and the position.
    void scroll(std::int32_t orientation, std::int32_t hitPart, float position);
    // A TpScrollEvent goes to the scroll tool's performScroll; anything else is ignored.
    void executeEvent(awActionEvent* event) override;
    // Replays the events at their times; false without the scroll tool.
    bool performAction() override;
};
