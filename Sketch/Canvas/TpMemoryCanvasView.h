#pragma once
// The canvas view without a window: a view of a given size in points and pixels per point, with
// the canvas views' shared work (TpCanvasViewCore: the layer stack, display passes, the flush
// rule). A "flush" shows nothing more in memory; the viewer's screen picture is what a window
// would show.

#include "TpCanvasViewCore.h"

#include <memory>

class TpMemoryLayerStackView;
class TpZazevaDeroController;
class awTimer;

class TpMemoryCanvasView : public TpCanvasViewCore {
public:
    static constexpr unsigned kTickMilliseconds = 33; // 1/30 s

    TpMemoryCanvasView(int width, int height, float viewScale = 1.0f);
    ~TpMemoryCanvasView() override;

    void setController(TpZazevaDeroController* controller) { m_controller = controller; }
    // The stack with one cleared layer, white canvas and frame buffer of the view's pixel size,
    // the opening brush, and the first paint flushing at once. False when no stack slot is free.
    bool createCanvas() { return createLayerStack(); }
    // Runs tick() from an awTimer on the run loop.
    void startTimer();

    // The view takes a new size (points): the frame buffer is made again at the next paint, whose
    // flush waits for the next tick, and the controller is told (as a window's reshape does).
    void setSize(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int widthInPixel() const;
    int heightInPixel() const;
    float viewScale() const { return m_viewScale; }
    // The view moved to a screen of another resolution: the controller hears of it at its next
    // resize (setSize).
    void setViewScale(float scale) { m_viewScale = scale; }
    TpMemoryLayerStackView* viewer() const;

protected:
    int pixelWidth() const override { return widthInPixel(); }
    int pixelHeight() const override { return heightInPixel(); }
    TpZazevaDeroController* viewController() const override { return m_controller; }

private:
    int m_width, m_height;
    float m_viewScale;
    TpZazevaDeroController* m_controller = nullptr;
    std::unique_ptr<awTimer> m_timer;
};
