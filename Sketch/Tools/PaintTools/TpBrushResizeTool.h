#pragma once
// The brush resize tool (tool 11, "BrushResizeTool"): changes the current brush with a pen
// gesture instead of painting. A drag changes its size, its opacity (with "Enable Brush Resize
// Opacity", by the drag's direction, or while "o" is held) or its slant (while "/" is held), and
// the heads-up display shows the value. It runs as the momentary tool over the brush tool,
// started by the brush-resize pad; each activation records one "BrushResize" action through which
// the gesture runs live and in playback. It also makes the one-shot size steps of "[" and "]".
// The values are the brush's meta parameters (TpBrushLink). Main thread only.

#include "TpTool.h"
#include "TpToolCompressor.h"
#include "TpToolLink.h"

#include "awRTBSignalClient.h"

#include <memory>

class TpBrushResizeAction;
class TpPenEvent;
class awTimer;

class TpBrushResizeTool : public TpTool, public TpBrushResizeRole {
public:
    explicit TpBrushResizeTool(TpSketchToolManager* manager);
    ~TpBrushResizeTool() override;

    int getToolName() const override { return eToolBrushResize; }
    awString::IString getToolNameString() const override { return awString::IString(L"BrushResizeTool"); }
    bool init() override;
    // Ends a gesture still open (a key ended the tool before the pen-up) as its pen-up would,
    // then finishes and records the action.
    bool exit() override;
    void pause() override;
    bool resume() override;

    // True unless the brush tool is the current tool.
    bool doNotActivate() override;
    void setDrivenByPad(bool on) override { m_drivenByPad = on; }
    bool drivenByPad() const override { return m_drivenByPad; }

    // --- Pen handlers (the signals', and the pad's).
    void OnPenDown(const TpPenEvent& event);
    void OnPenUp(const TpPenEvent& event);
    void OnPenDrag(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);
    void OnPenMoveOverLagoon(const TpPenEvent& event);
    // While paused: the pen-up ends the momentary tool.
    void OnPenUpWhileDrawing(const TpPenEvent& event);
    // After the compressor.
    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);

    // --- The action's calls (screen pixels).
    void OnStart(float x, float y) override;
    void OnDown(float x, float y) override;
    void OnDrag(float x, float y) override;
    void OnUp(float x, float y) override;

    // --- The hotkeys: a size step of "]" (larger) or "[", and the pad keys, which go on to the
    // brush-resize pad.
    void resizeBrush(bool larger) override;
    void OnHotKeyDown() override;
    void OnHotKeyUp() override;

    void showTextBox(bool show);
    void OnHideTextBoxTimer();
    const awTimer* hideTextTimer() const { return m_hideTextTimer.get(); }

    // The media types that take an opacity or slant change, and the meta parameter that holds it
    // (-1 for none).
    static int opacityIndex(int mediaType);
    static int slantIndex(int mediaType);
    // The gain of a size step for size s over range R.
    static float sizeGain(float size, float range);
    // The size step of "[" and "]" at size s.
    static float hotkeyStep(float size);

    bool sizeMode() const { return m_sizeMode; }
    bool opacityMode() const { return m_opacityMode; }
    bool directionDecided() const { return m_directionDecided; }
    TpBrushResizeAction* action() const { return m_action; }

    // Registers row 11 with the sketch tool manager; true.
    static bool sRegister();

private:
    void resizeStep(float x, float y);
    void updateBrush(float a, float b);
    void sizeStep(float v);
    void opacityStep(float v);
    void connectPen();
    // The held hotkey code of the hotkey handler, -1 for none.
    static int heldHotkey();

    bool m_drivenByPad = false;
    float m_lastDragX = 0.0f, m_lastDragY = 0.0f;
    float m_downX = 0.0f, m_downY = 0.0f;
    float m_lastResizeX = 0.0f, m_lastResizeY = 0.0f;
    unsigned m_brushId = 0;
    int m_mediaType = 0;
    TpBrushResizeAction* m_action = nullptr;
    bool m_savedCoalescing = true;
    bool m_eraserChosen = false;
    bool m_sizeMode = false;
    bool m_opacityMode = false;
    bool m_directionDecided = false;
    bool m_opacityApplies = false;
    // A pen-down reached the action and its pen-up has not.
    bool m_gestureOpen = false;
    std::unique_ptr<awTimer> m_hideTextTimer;
    TpToolCompressor m_compressor;
    awRTB::SignalClient m_compressorClient;
    awRTB::SignalClient m_pausedClient;
};
