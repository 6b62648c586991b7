#pragma once
// Paints a sample of the current brush into a small canvas of its own (a layer stack of the
// paint engine), for the brush pane's preview and the brush editor's preview views: a stroke
// preview (a wavy line, a circle for smear brushes, a fill sample or a sharpen sample, by media
// type) or a single-dab preview. The brush is the library's preset of the brush tool's current
// brush, the colour the brush tool's paint colour.
//
// Each step borrows the engine and leaves it as it found it: the current stack, the brush and
// stroke parameters, undo suspension and both symmetry switches are saved and restored on every
// way out, and nothing runs inside a brush stroke or without a stack (-1). Main thread only.

#include "BrushParameters.h"
#include "StrokeParameters.h"

#include <array>
#include <vector>

class awBrushPreset;
class TpPreviewCalls;

class TpPreviewGenerator {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float pressure = 0.0f;
    };
    static constexpr int kCirclePoints = 360;
    // Checkers of this size behind smear, smudge and colourless-marker strokes.
    static constexpr int kCheckerSize = 21;

    TpPreviewGenerator(int width, int height, int layerStack);

    // The views call it whenever their size in pixels changes, before drawing.
    void changePreviewSize(int width, int height);
    // The stroke preview of the current brush.
    void generatePreview();
    // The single-dab preview at the view's backing scale (1 or 2).
    void generateStrokePreview(int scale);
    // Blur and sharpen processing of the document's current stack on or off; nothing while the
    // preview's own stack is current.
    void enableBlurSharpen(bool on);

    int layerStack() const { return m_layerStack; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<Point>& horizontalWave() const { return m_horizontalWave; }
    const std::vector<Point>& verticalWave() const { return m_verticalWave; }
    const std::array<Point, kCirclePoints>& circle() const { return m_circle; }

    // --- The steps, each inside a generate call's frame.
    void setupBackground(const awBrushPreset& preset, bool singleDab);
    void setBackgoundForSharpen();
    void prepareBrush(const awBrushPreset& preset, BrushParameters& brush, StrokeParameters& stroke);
    void makePreview(const awBrushPreset& preset);
    void makePreviewForFloodFill(const awBrushPreset& preset);
    void makePreviewForSharpen(const awBrushPreset& preset);

private:
    void initializeTable();
    // One engine operation of one stroke over the points made by point(i) for i in [0, count).
    template <class PointAt>
    void stroke(int count, PointAt point);
    TpPreviewCalls& calls() const;

    int m_layerStack;
    int m_width;
    int m_height;
    std::vector<Point> m_horizontalWave;
    std::vector<Point> m_verticalWave;
    std::array<Point, kCirclePoints> m_circle{};
};
