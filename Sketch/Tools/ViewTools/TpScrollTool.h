#pragma once
// The scroll tool (tool 3, "ScrollTool"): the window's scroll bars as recordable view changes.
// Every scroll-bar message of parts 1 to 6 is recorded in a "Scroll" action whose execution, live
// and in playback, scrolls the view; and it keeps the scroll bars in step with the view. The tool
// manager starts it once, right after making the tools, and it stays connected. Main thread only.

#include "TpTool.h"
#include "TpToolLink.h"

class TpPanZoomTool;
class TpScrollAction;
class TpScrollBarMessage;

class TpScrollTool : public TpTool, public TpScrollRole {
public:
    TpScrollTool(TpSketchToolManager* manager, TpPanZoomTool* panZoomTool);
    ~TpScrollTool() override;

    int getToolName() const override { return eToolScroll; }
    awString::IString getToolNameString() const override { return awString::IString(L"ScrollTool"); }
    // Connects to the scroll-bar signals and makes the live action when there is none.
    bool init() override;
    // Disconnects and hands the action to the playback manager, keeping none.
    bool exit() override;

    // Records parts 1 to 6 while an action exists; other parts are ignored.
    void OnScrollBar(const TpScrollBarMessage& message);
    // The current view controller scrolls (its doScrollBar).
    void performScroll(int orientation, int hitPart, float position) override;
    // The current view controller shows or refreshes its scroll bars when they are on.
    void OnUpdateScrollBar();

    TpScrollAction* action() const { return m_action; }
    TpPanZoomTool* panZoomTool() const { return m_panZoomTool; }

private:
    TpPanZoomTool* m_panZoomTool;
    TpScrollAction* m_action = nullptr;
};
