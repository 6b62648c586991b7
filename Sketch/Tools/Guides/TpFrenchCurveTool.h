#pragma once
// The French curve guide (tool 22, "FrenchCurveTool"): one of three stock French curves over the
// canvas; every stroke point goes to the nearest point of the curve and the engine lays the
// stroke's dabs along a copy of the curve. Drawn with the guide pen over the curve's template
// picture; edited by six handles (Move at the centre, Rotate, Scale, Flip and Close beyond the
// ends of the curve's turned box, Switch beyond Flip). No HUD. Stands on TpSnapGuideFrame.
// Window pixels, y up. Main thread only.

#include "IGuideManipulators.h"
#include "TpBSplineCurveDefinition.h"
#include "TpPaintCoreCurveRenderer.h"
#include "TpSnapGuideFrame.h"

#include <array>

class TpFrenchCurveTool final : public TpSnapGuideFrame, public IFrenchCurveManipulatorHandler {
public:
    // Hit-test order of the handles.
    enum EHandle { eMove = 0, eRotate = 1, eScale = 2, eSwitch = 3, eClose = 4, eFlip = 5 };

    explicit TpFrenchCurveTool(TpSketchToolManager* manager);
    ~TpFrenchCurveTool() override;
    // Enters the tool with the sketch tool manager (row 22).
    static bool sRegister();

    int getToolName() const override { return eToolFrenchCurve; }
    awString::IString getToolNameString() const override { return awString::IString(L"FrenchCurveTool"); }
    // The template picture loaded again, then the frame's init.
    bool init() override;
    int getInterpType() const override { return 2; }
    // A new copy of the curve as it lies in the window, the caller's (the stroke's kernel curve
    // takes it, or the brush deletes it); null when the kernel cannot copy it.
    ag_spline* getInterpCurve() override;
    // Onto the nearest curve point; unchanged when the kernel fails.
    void snapTo(float& x, float& y) const override;
    // Only the handles follow a new window size; the curve keeps its place.
    void OnResize() override;

    // --- The handles' calls.
    TpManipPoint getCenter() const override { return m_position; }
    void onManipulateBegin() override;
    void onManipulateEnd() override;
    void onMove(const TpManipPoint& point) override;
    void onMoveBegin() override;
    void onMoveEnd() override;
    float getRotate() const override { return m_definition.getRotate(); }
    float getScale() const override { return m_definition.getScale(); }
    void onRotate(float angle) override;
    void onResetRotate() override;
    void onScale(float scale) override;
    void onResetScale() override;
    void onSwitchCurve() override;
    void onFlip() override;
    void onClose() override { exit(); }

    // --- Its own steps.
    void updateManipulatorsPosition();
    // Renders the curve again (outline only while a handle is dragged) and shows it in place.
    void updateCurveImage();
    void toggleOutlineOnlyMode(bool on) { setDimmed(on); }

    TpBSplineCurveDefinition& definition() { return m_definition; }
    TpPaintCoreCurveRenderer& renderer() { return m_renderer; }
    int curveIndex() const { return m_curveIndex; }
    ilSPMemoryImg* curveImage() const { return m_image.get(); }

protected:
    void placeInMiddle() override;
    void buildOverlay() override;
    std::unique_ptr<TpGuideHandles> makeHandles() override;
    void placeHandles() override { updateManipulatorsPosition(); }
    ilSPMemoryImg* fullOverlay() const override { return m_image.get(); }
    ilSPMemoryImg* plainOverlay() const override
    {
        return m_outline.get() != nullptr ? m_outline.get() : m_image.get();
    }
    TpManipPoint overlayOffset() const override;
    bool recentresOnWindowChange() const override { return false; }
    bool ignoresPenUpAfterDoubleClick() const override { return false; }

private:
    // After a change of the curve: handles placed, the curve rendered again, the canvas redrawn.
    void afterChange();
    // The overlay entry moved to the curve's place.
    void placeOverlay();

    TpFrenchCurve1DataProvider m_curve1;
    TpFrenchCurve2DataProvider m_curve2;
    TpFrenchCurve3DataProvider m_curve3;
    std::array<TpBSplineDataProvider*, 3> m_providers{&m_curve1, &m_curve2, &m_curve3};
    int m_curveIndex = 1;
    TpBSplineCurveDefinition m_definition;
    TpPaintCoreCurveRenderer m_renderer{&m_definition};
    TpManipPoint m_position{-1, -1};
    aw::Reference<ilSPMemoryImg> m_image, m_outline;
    bool m_rerender = true;
};
