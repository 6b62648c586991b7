#pragma once
// The ruler (tool 13, "RulerTool"): an infinite straight line through two ends A and B onto which
// every stroke point is projected, so freehand strokes come out straight. Drawn across the whole
// window with the guide pen, a dot at each end and the ruler graphic beside it; edited by four
// handles (Move at the centre, Rotate at each end, Close) and showing its centre in canvas
// coordinates and its angle in a HUD. Stands on TpSnapGuideFrame. Window pixels, y up. Main
// thread only.

#include "IGuideManipulators.h"
#include "TpGuidePen.h"
#include "TpSnapGuideFrame.h"

#include <vector>

class TpRulerTool final : public TpSnapGuideFrame, public IRulerManipulatorHandler {
public:
    // The handles' indices; 1 and 2 also name the ends.
    enum eRulerObjects { eMove = 0, eRotateA = 1, eRotateB = 2, eClose = 3 };
    // |bx - ax| below this is a vertical ruler.
    static constexpr float kVerticalTolerance = 1.1920929e-07f;

    explicit TpRulerTool(TpSketchToolManager* manager);
    ~TpRulerTool() override;
    // Enters the guides that exist with the sketch tool manager (the ruler, row 13).
    static bool sRegister();

    int getToolName() const override { return eToolRuler; }
    awString::IString getToolNameString() const override { return awString::IString(L"RulerTool"); }

    // --- Snapping: the foot of the perpendicular on the line, however far the point lies.
    int getInterpType() const override { return 0; }
    void snapTo(float& x, float& y) const override;

    // --- The handles' calls.
    ilXYobj<ilXYstruct<float>, float> getCenter() const override { return {m_cx, m_cy}; }
    void onManipulateBegin() override;
    void onManipulateEnd() override;
    // The Move handle's pixel point: the ruler moves by whole pixels.
    void onMove(const TpManipPoint& point) override;
    // The pressed Rotate handle's pixel point; refused when the ruler would get shorter than the
    // minimum length.
    void onRotate(const TpManipPoint& point) override;
    void onClose() override { exit(); }
    // Level or upright through the double-clicked end, at least the minimum length.
    void onResetRotate() override;
    void onResetPosition() override;

    // --- Its own steps.
    void centerRulerOnWindow();
    void createRulerOverlay();
    void checkABPointsDistance();
    void updateManipulatorsPosition();
    void snapRulerSlope(eRulerObjects which);
    void reloadRulerImage();
    void transformRulerImage();
    void getRulerImageOffset(int& ox, int& oy) const;
    // Both ends at once (tests and recordings); slope and centre follow.
    void setEnds(float ax, float ay, float bx, float by);

    float ax() const { return m_ax; }
    float ay() const { return m_ay; }
    float bx() const { return m_bx; }
    float by() const { return m_by; }
    float slope() const { return m_slope; }
    int minimumLength() const { return m_minLength; }
    ilSPMemoryImg* rulerStrip() const { return m_strip.get(); }
    // The overlay without the graphic, shown while a stroke is drawn.
    ilSPMemoryImg* plainPicture() const { return plainOverlay(); }
    // The stack the line and dots are drawn in (tests render it again over the whole window).
    const TpGuideOverlayStack& overlayStack() const { return m_overlay; }
    awString::IString hudText() const override;

protected:
    void placeInMiddle() override { centerRulerOnWindow(); }
    void buildOverlay() override { createRulerOverlay(); }
    void dropOverlay() override;
    std::unique_ptr<TpGuideHandles> makeHandles() override;
    void afterHandlesMade() override;
    void placeHandles() override { updateManipulatorsPosition(); }
    ilSPMemoryImg* fullOverlay() const override { return m_overlay.image(); }
    ilSPMemoryImg* plainOverlay() const override { return m_plain.get() != nullptr ? m_plain.get() : m_overlay.image(); }
    TpManipPoint overlayOffset() const override { return TpManipPoint(0, 0); }
    bool hasHUD() const override { return true; }
    awString::IString hudTemplate() const override;
    void releaseAngleImages() override;

private:
    // Slope and centre from A and B.
    void updateSlopeAndCentre();
    // Handles placed, overlay built, HUD updated, proxy ended, canvas redrawn.
    void changed();

    float m_ax = 400.0f, m_ay = 400.0f, m_bx = 700.0f, m_by = 700.0f;
    float m_cx = 550.0f, m_cy = 550.0f;
    int m_minLength = 0;
    float m_slope = 1.0f;
    // The turned graphic's box (what a turned read of the whole strip makes) kept as bands of
    // rows, each cut to where the turned strip lies in it: the rest of the box is clear, and
    // turning and blending it cost about a window's worth of pixels at each turn and rebuild.
    struct GraphicBand {
        int x = 0, y = 0; // in the box
        aw::Reference<ilSPMemoryImg> image;
    };

    TpGuideOverlayStack m_overlay; // the full overlay (line, end dots and graphic) and its stack
    aw::Reference<ilSPMemoryImg> m_plain, m_strip;
    std::vector<GraphicBand> m_graphic;
    int m_graphicW = 0, m_graphicH = 0;
    bool m_graphicMade = false;
    float m_graphicSlope = 0.0f; // the slope m_graphic was turned for
    ilTile m_stripWindow = ilTile(0, 0, 0, 0, 0, 1);
    // Where the full and the plain overlay may hold paint: a rebuild redraws only those squares
    // and the new picture's.
    TpOverlayCells m_fullCells, m_plainCells;
};
