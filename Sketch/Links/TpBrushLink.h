#pragma once
// What the application's actions and events need of the brush tool. The brush tool installs its
// link at start-up; until then (and in tests that install none) callers fall back to the stock
// 2B pencil, which is also what the brush tool answers before any preset was made effective.

#include <cstdint>

class awBrushPreset;
struct PaintColor;

class TpBrushLink {
public:
    virtual ~TpBrushLink();

    // The preset in force: the effective preset of the brush tool.
    virtual const awBrushPreset& GetBrushPreset() = 0;
    // The eraser end of the pen came into use, or went out of use; false (nothing changed) when
    // the brush it would make effective is not in the brush library.
    virtual bool DoFlip() { return false; }
    virtual bool DoUnflip() { return false; }
    // The id of the brush chosen last (0 before any).
    virtual unsigned getQueueHead() { return 0; }

    // --- The colour and brush choices of the recorded actions. Without a brush tool nothing
    // changes and the answers are false.
    // The paint colour of the brush tool's strokes (not premultiplied, 0 to 1).
    virtual void setColor(const PaintColor&) {}
    // After a colour choice: when the current brush is an eraser, the last brush that is not one
    // becomes current again.
    virtual void setLastNonEraser() {}
    // Chooses the brush with the id (an id the brush library lacks chooses brush 0) and queues
    // it as the current brush; false when the library lacks that brush too.
    virtual bool SetAndEnqueueBrush(std::uint32_t) { return false; }
    // Chooses the brush chosen before the current one; false as SetAndEnqueueBrush.
    virtual bool ToggleBrush() { return false; }
    // 0 none, 1 tip shape, 2 texture: the brush editor is capturing a new brush, and no other
    // brush may be chosen until it is done.
    virtual int getCaptureMode() { return 0; }
    // Strokes kept to the diagonals while the hotkey is held; nothing until the brush answers.
    virtual void setDiagonalConstraint(bool) {}

    // --- The meta parameters of the brush in force, as the on-canvas tools read and change them
    // (0 is the size; the others by media type). Without a brush tool they read 0 and an update
    // changes nothing.
    virtual float getMetaParameter(int /*index*/) { return 0.0f; }
    // maxValue minus minValue of the parameter; 0 without one.
    virtual float getMetaParameterRange(int /*index*/) { return 0.0f; }
    // Clamped into the parameter's range, stored and made effective (refresh: shown at once).
    virtual void updateMetaParameter(int /*index*/, float /*value*/, bool /*refresh*/) {}
    // Around a resize gesture of the brush-resize tool.
    virtual void beginPadResize() {}
    virtual void endPadResize() {}
    // The largest brush size a resize may reach.
    virtual float brushSizeRangMax() { return 255.0f; }

    // The steady stroke: while raised (by the smooth tool), each brush stroke begun trails the
    // pen at the distance the "Steady Stroke Smoothness" preference sets. Kept here rather than
    // in the brush, so the tool that raises it needs no brush.
    static void setSteadyStroke(bool on);
    static bool steadyStroke();

    // Not owned; null removes the link.
    static void sInstall(TpBrushLink* link);
    static TpBrushLink* sInstalled();
};
