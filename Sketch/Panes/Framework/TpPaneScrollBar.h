#pragma once
// The toolkit scroll bar dressed with the panes' scroll-bar pictures: each part gets a named
// generic representation (the track and the thumb's middle tiled), and each drawing pass loads
// them under the high-resolution mode of the bar's window. Main thread only.

#include "awUIScrollBar.h"

class TpPaneScrollBar : public awUI::ScrollBar {
public:
    TpPaneScrollBar(awUI::Window* window, awString::CString const& name, EPlacementKind kind);
    ~TpPaneScrollBar() override;

    bool onUpdate(awUI::WindowUpdateContext* ctx) override;
    // Vertical bars (kind 1) take the vertical pictures, any other the horizontal ones. A part
    // that already has a generic representation of the panes keeps it, with the new names.
    void initReps() override;
};
