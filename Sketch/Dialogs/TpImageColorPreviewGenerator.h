#pragma once
// The image colour dialog's live preview: the current layer copied once, the visible layers
// below and above it composited once, and at every refresh the current layer scaled into the
// preview, adjusted by the dialog's values exactly as the applied adjustment will be (one
// mapping, TpAdjustColorCommand::sFillParm), and, when all layers are shown, put between the
// scaled neighbours with its blend mode. The canvas is fitted into the preview (scale 0.1 to 4)
// and centred. Nothing here changes the drawing. Images are RGBA, 8 bits, premultiplied.
//
// Made with the dialog's view of the current stack as it is at that moment; only the current
// copy is made again (after Apply). Main thread.

#include "awReference.h"

#include <cstdint>

class ilSmartImage;
class ilSPMemoryImg;
class ImageAnalysisData;
class Layer;
class LayerStack;
class TpImageColorController;

class TpImageColorPreviewGenerator {
public:
    static constexpr float kSmallestScale = 0.1f;
    static constexpr float kLargestScale = 4.0f;

    // width, height: the preview in pixels. controller: the dialog's values (not owned).
    TpImageColorPreviewGenerator(int width, int height, const TpImageColorController* controller);
    ~TpImageColorPreviewGenerator();
    TpImageColorPreviewGenerator(const TpImageColorPreviewGenerator&) = delete;
    TpImageColorPreviewGenerator& operator=(const TpImageColorPreviewGenerator&) = delete;

    // One refresh; result() then holds the picture.
    void generatePreview();
    // The composite when all layers are shown, else the adjusted preview image; null before a
    // refresh or without a current stack.
    ilSPMemoryImg* result() const;
    void onResize(int width, int height);
    // The current layer copied again (after Apply: the preview starts from the adjusted pixels).
    void updateCurrentLayer() { makeCurrent(); }

    // --- The steps.
    void makeCurrent();
    void makeAbove();
    void makeBelow();
    void compositeAll(ilSPMemoryImg* adjusted);
    void adjustImageColor(ilSPMemoryImg* image);

    // The fit of a canvas into a preview: the scale (kept within kSmallestScale..kLargestScale)
    // and the pan that centres it.
    static void sFit(int canvasWidth, int canvasHeight, int width, int height, float& scale, int& panX, int& panY);
    // Where canvas point (0, 0) lands, negated: a canvas point (cx, cy) shows at (cx s - ox, cy s - oy).
    void offsets(float& ox, float& oy) const;

    // --- What tests and benchmarks read.
    float scale() const { return m_scale; }
    int panX() const { return m_panX; }
    int panY() const { return m_panY; }
    bool allNormalAbove() const { return m_allNormalAbove; }
    ilSmartImage* currentCopy() const { return m_current.get(); }
    ilSmartImage* aboveComposite() const { return m_above.get(); }
    ilSmartImage* belowComposite() const { return m_below.get(); }
    ilSPMemoryImg* previewImage() const { return m_preview.get(); }
    ilSPMemoryImg* compositeImage() const { return m_composite.get(); }
    std::uint32_t fillColor() const { return m_fill; }

private:
    // Scales a canvas-size image into a new preview-size one cleared to 0; with clipMargins the
    // preview pixels beyond the canvas stay 0 whatever the source's fill.
    aw::Reference<ilSPMemoryImg> scaledCopy(ilSmartImage* source, bool clipMargins) const;
    aw::Reference<ilSPMemoryImg> newPreviewImage() const;
    LayerStack* stack() const;
    static bool shows(const Layer* layer);

    int m_width;
    int m_height;
    int m_panX = 0, m_panY = 0;
    float m_scale = 1.0f;
    bool m_allNormalAbove = false;
    aw::Reference<ilSPMemoryImg> m_preview;
    aw::Reference<ilSPMemoryImg> m_composite;
    aw::Reference<ilSmartImage> m_current;
    aw::Reference<ilSmartImage> m_above;
    aw::Reference<ilSPMemoryImg> m_scaledAbove;
    aw::Reference<ilSmartImage> m_below;
    aw::Reference<ilSPMemoryImg> m_scaledBelow;
    aw::Reference<ImageAnalysisData> m_analysis;
    const TpImageColorController* m_controller;
    int m_canvasWidth = 0, m_canvasHeight = 0;
    std::uint32_t m_fill = 0; // the background, packed (red lowest)
};
