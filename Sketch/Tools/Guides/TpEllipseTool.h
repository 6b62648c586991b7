#pragma once
// The ellipse guide (tool 14, "EllipseTool"): every stroke point goes onto an ellipse along the
// ray from its centre, so strokes run round it. Drawn with the guide pen over its template
// picture; edited by five handles (Move at the centre, Rotate, Scale, Proportion and Close
// beyond the axis ends), showing the axis while it is turned, and a HUD with its centre, its
// degree and its rotation. Stands on TpSnapGuideFrame. Window pixels, y up. Main thread only.

#include "IGuideManipulators.h"
#include "TpEllipseDefinition.h"
#include "TpPaintCoreEllipseRenderer.h"
#include "TpPaintCoreRulerRenderer.h"
#include "TpSnapGuideFrame.h"

class TpEllipseTool final : public TpSnapGuideFrame, public IEllipseManipulatorHandler {
public:
    enum EHandle { eMove = 0, eRotate = 1, eScale = 2, eProportion = 3, eClose = 4 };

    explicit TpEllipseTool(TpSketchToolManager* manager);
    ~TpEllipseTool() override;
    // Enters the tool with the sketch tool manager (row 14).
    static bool sRegister();

    int getToolName() const override { return eToolEllipse; }
    awString::IString getToolNameString() const override { return awString::IString(L"EllipseTool"); }
    bool exit() override;
    int getInterpType() const override { return 2; }
    void snapTo(float& x, float& y) const override { m_definition.calculateSnapPoint(x, y, 0.0f); }

    // --- The handles' calls.
    ilXYobj<ilXYstruct<float>, float> getCenter() const override { return *m_definition.getCenter(); }
    void onManipulateBegin() override;
    void onManipulateEnd() override;
    void onMove(const TpManipPoint& point) override;
    void onMoveBegin() override;
    void onMoveEnd() override;
    float getRotate() const override { return m_definition.getRotate(); }
    float getScale() const override { return m_definition.getScaleA(); }
    // Radians from the handle; an invalid result is undone.
    void onRotate(float angle) override;
    void onScale(float ratio) override;
    void onNonProportionChange(float ratio) override;
    void onResetNonProportion() override;
    void onResetScale() override;
    void onResetPosition() override;
    void onResetRotate() override;
    void onClose() override { exit(); }

    // --- Its own steps.
    void centerEllipseOnWindow();
    void updateManipulatorsPosition();
    void updateEllipseImage();
    void updateAxisImage();
    void toggleOutlineOnlyMode(bool on) { setDimmed(on); }
    // The centre and the slope of the minor axis as drawn.
    void getCenterAndSlopeOfEllipse(TpGuidePoint& centre, float& slope) const;
    awString::IString hudText() const override;

    TpEllipseDefinition& definition() { return m_definition; }
    ilSPMemoryImg* axisImage() const { return m_axis.get(); }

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
    TpManipPoint overlayOffset() const override { return m_definition.getEllipseOffset(); }
    bool hasHUD() const override { return true; }
    awString::IString hudTemplate() const override;
    void onHandlePressed(int index) override;
    void beforeHandleDrag() override { m_definition.recordLastPointsInfo(); }
    void onHandleReleased(int index) override;
    bool recentresOnWindowChange() const override { return false; }

private:
    // After a step: the handles placed, the image rendered again, the canvas redrawn.
    void afterStep();
    void removeAxis();

    TpEllipseDefinition m_definition;
    TpPaintCoreEllipseRenderer m_renderer{&m_definition};
    TpPaintCoreRulerRenderer m_axisRenderer;
    aw::Reference<ilSPMemoryImg> m_image, m_outline, m_axis;
    bool m_rerender = false;
};
