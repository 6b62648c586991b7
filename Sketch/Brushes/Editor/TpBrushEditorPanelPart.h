#pragma once
// The brush editor's part of the application's panel link (the router's brush editor panel): its
// visibility, the brush and colour notices, the brush textures the brush tool loads and keeps,
// and how a capture ended. Each is passed to the brush editor controller.

#include "TpPanelLink.h"

class TpBrushEditorPanelPart final : public TpPanelLink {
public:
    static TpBrushEditorPanelPart& sPart();

    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;
    void notifyBrushChanged() override;
    void notifyColorChanged(const PaintColor& color, void* source) override;
    aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& name) override;
    void saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name, const awString::IString& type) override;
    void brushCaptured(int outcome) override;
};
