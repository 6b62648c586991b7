#pragma once
// The eyedropper tool (tool 9, "EyeDropperTool", hotkey 1): a pen-down picks the colour under the
// pen, the pick follows the pen while it is held, and the final colour becomes the paint colour
// through a recorded "ChangeColor" action; the tool then hands over to the tool the selected
// brush paints with. Used modally or, held on its hotkey, as the momentary tool; a momentary
// eyedropper whose key is still held at pen-up stays for another pick. While current it presses
// the colour editor's eyedropper button and switches the colour pad on. Main thread only.

#include "TpTool.h"
#include "TpToolLink.h"

#include "PaintColor.h"

#include <memory>

class TpEyeDropper;
class TpPenEvent;

class TpEyeDropperTool : public TpTool, public TpEyedropperRole {
public:
    explicit TpEyeDropperTool(TpSketchToolManager* manager);
    ~TpEyeDropperTool() override;

    int getToolName() const override { return eToolEyedropper; }
    awString::IString getToolNameString() const override { return awString::IString(L"EyeDropperTool"); }
    bool init() override;
    // Ends a pick still running (the key keeping the eyedropper went up first): its colour is
    // recorded and the tool the brush paints with follows the momentary tool.
    bool exit() override;

    void OnPenMoveInAir(const TpPenEvent& event);
    void OnPenDown(const TpPenEvent& event) override;
    void OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event);
    bool isToolExecuting() const override { return m_executing; }

    bool isPicking() const { return m_eyedropper != nullptr; }

    // Registers row 9 with the sketch tool manager; true.
    static bool sRegister();

private:
    // Steps after the pick: record the colour, then the tool switch; keyHeld: the key that keeps
    // the eyedropper was held at the end; switchTools false while the tool is being ended.
    void finishPick(bool keyHeld, bool switchTools);

    std::unique_ptr<TpEyeDropper> m_eyedropper;
    PaintColor m_colour{0.0f, 0.0f, 0.0f, 0.0f};
};
