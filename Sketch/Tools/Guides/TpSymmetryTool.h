#pragma once
// The symmetry guide (tool 15, "SymmetryTool"): shows the paint engine's mirror axes over the
// canvas (X symmetry's horizontal middle line, Y symmetry's vertical one), following the canvas
// when it is zoomed, scrolled or turned, and offers a Close handle near the window's corner that
// switches both symmetries and the guide off. It moves no stroke points. Window pixels, y up.
// Main thread only.

#include "TpGuideManipulators.h"
#include "TpGuidePen.h"
#include "TpTool.h"

#include <memory>

class TpSymmetryTool final : public TpTool, public TpSymmetryRole {
public:
    // While a stroke is drawn the axes fade to this.
    static constexpr float kDimmedOpacity = 0.15f;

    explicit TpSymmetryTool(TpSketchToolManager* manager);
    ~TpSymmetryTool() override;
    // Enters the tool with the sketch tool manager (row 15).
    static bool sRegister();

    int getToolName() const override { return eToolSymmetry; }
    awString::IString getToolNameString() const override { return awString::IString(L"SymmetryTool"); }
    // Draws the axes that are on, shows the Close handle, connects the pen signals.
    bool init() override;
    bool exit() override;
    bool isInitialized() const override { return isActive(); }
    bool isOn() const override { return isActive(); }
    // Redraws the axes for the switches and the canvas transform now; switches the guide off
    // when neither symmetry is on.
    void updateSymmetry(bool redraw) override;
    void showSymmetryOverlays(bool show) override;
    // True (the press consumed) on the Close handle, which switches both symmetries off.
    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent&) override { return false; }
    void OnPenUp(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);
    void OnResize();
    void OnResolutionChanged();
    void createSymmetryOverlay();

    // The axes' ends in window pixels as last drawn (x axis, then y axis).
    const TpGuidePoints& xAxis() const { return m_xAxis; }
    const TpGuidePoints& yAxis() const { return m_yAxis; }
    ilSPMemoryImg* overlay() const { return m_overlay.image(); }
    TpSymmetryCloseManipulator* closeHandle() const { return m_close.get(); }

private:
    void connectPenSignals(bool connect);
    void placeCloseHandle();

    TpGuideOverlayStack m_overlay;
    std::unique_ptr<TpSymmetryCloseManipulator> m_close;
    TpGuidePoints m_xAxis, m_yAxis;
};
