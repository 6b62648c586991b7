#pragma once
// The brush pane's part of the application's panel link (the router's brush palette panel): the
// pane's visibility for the window menu and the hide-interface steps, and the brush and colour
// notices, the library's folding at a pen-down and the fill brush given up, each passed to the
// brush pane controller.

#include "TpPanelLink.h"

class TpBrushPanelPart final : public TpPanelLink {
public:
    static TpBrushPanelPart& sPart();

    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;

    // A change of the current brush made anywhere: notifyBrushChanged(false, false).
    void notifyBrushChanged() override;
    void notifyBrushChanged(bool refreshItem, bool fromEditor) override;
    void notifyColorChanged(const PaintColor& color, void* source) override;
    void hideBrushLibrary() override;
    void deactivateFillBrush() override;
};
