#pragma once
// The tool pane's part of the application's panel link: the tool palette's visibility (the
// Window menu, "DisplayEditors" 3, the start-up restore), the active tool's reports and the
// document's undo refreshes, all passed to the tool pane's controller. Registered at start-up
// in the pane interface. Main thread only.

#include "TpPanelLink.h"

class TpToolPanePart final : public TpPanelLink {
public:
    // Registers the one part with the router as the tool palette and the tool part.
    static void sRegister();
    // Takes it away again where it is still registered (tests, shutdown).
    static void sUnregister();
    static TpToolPanePart& sPart();

    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;
    void updateUndoConnection() override;
    void onToolChanged(int toolId, bool on) override;
    // The pane shown with its frame's y (rounded) above the middle of the document window; the
    // floating palette does not exist in the pane interface.
    bool isToolPaneInUpperHalf(bool palette) override;
};
