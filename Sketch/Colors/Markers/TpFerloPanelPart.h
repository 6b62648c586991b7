#pragma once
// The marker colour library's part of the application's panel link: its visibility for the
// window menu and the hide-interface steps, and the paint colour's changes, which clear a
// selection the library did not make.

#include "TpPanelLink.h"

class TpFerloPanelPart final : public TpPanelLink {
public:
    // Registers the one part with the router for the marker colour library (once).
    static void sRegister();
    // Takes it away again (tests, shutdown).
    static void sUnregister();

    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;
    void notifyColorChanged(const PaintColor& color, void* source) override;
};
