#pragma once
// The stroke preview at the top of the brush pane's library: a small canvas of its own in the
// paint engine (a layer stack of one layer) into which a TpPreviewGenerator paints a sample
// stroke of the current brush and colour; after each painting the stack's composite is copied
// into the image of the item's representation ("BrushPreviewRep"), which the pane draws like any
// other item. A window of another scale factor rebuilds the canvas at that pixel size.
//
// Every step borrows the engine (its stack made current, undo records off) and puts it back.
// When the engine has no free stack slot the preview keeps the slot -1, makes no further engine
// call and draws nothing. The destructor gives the slot back. Main thread only.

#include "awUIWindowLayout.h"

#include <memory>

class TpPreviewGenerator;

class TpBrushPreviewLayout : public awUI::WindowLayout {
public:
    // Sizes in layout units; below 1 they become 254 and 93.
    TpBrushPreviewLayout(int width, int height);
    ~TpBrushPreviewLayout() override;

    // Adapts to the window's scale factor and makes the first painting; false.
    bool onUpdate(awUI::WindowUpdateContext* context) override;
    // Paints the preview again and shows it.
    void update();
    // Rebuilds the canvas at the current scale.
    void onPreviewSizeChanged();
    // Copies the canvas into the representation's image (a copy of its own).
    void updateRepImage();

    int layerStack() const { return m_layerStack; }
    float scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    TpPreviewGenerator& generator() { return *m_generator; }

private:
    void init();

    float m_scale = 1.0f;
    int m_width;
    int m_height;
    std::unique_ptr<TpPreviewGenerator> m_generator;
    int m_layerStack = -1;
    bool m_firstDrawingPending = true;
};
