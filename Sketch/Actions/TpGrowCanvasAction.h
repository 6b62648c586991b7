#pragma once
// "GrowCanvas": rows added to the canvas on the side of its y origin, the opposite edge staying
// in place. Comes only from recordings. A dy of 0 takes six tenths of the view's height and
// keeps that number in the action, so that what is recorded afterwards carries the rows used.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpGrowCanvasAction : public awAction {
public:
    // The load default: dy 0.
    TpGrowCanvasAction();
    explicit TpGrowCanvasAction(std::int32_t dy);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "GrowCanvas"; }

    // "dy".
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // False for a dy of 0 without a canvas view, or a negative dy (rows cannot be added by
    // taking them away). Grows to at most 30000 rows and the engine's area; with no room left
    // it beeps and answers true. Otherwise the grow command's answer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::int32_t dy() const { return m_dy; }
    // The tallest canvas of that width the grow may make, not below height: 30000 rows and
    // the engine's area at most.
    static int sLargestHeight(int width, int height);

private:
    std::int32_t m_dy = 0;
};
