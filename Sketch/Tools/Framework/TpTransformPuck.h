#pragma once
// The pucks of the transforming tools: three rings (23, 47, 62, base radius 70) with the close
// tab. The transform puck (layer transform, floating selections) scales in the inner disc (1),
// rotates in the middle ring (2) except its sector of 44° to 136° on the side of larger y, which
// scales non-proportionally (4), and moves beyond (3). The selection puck scales (1) and moves
// (3) alike and splits the middle ring into four resize handles: top (4), right (5), bottom (6)
// and left (7). Which operation an area starts is the tool's. Main thread only.

#include "TpPuck.h"

class TpTransformPuck : public TpPuck {
public:
    static const int kRingRadii[3];
    static const CloseTab kCloseTab;

    TpTransformPuck();
    ~TpTransformPuck() override;

    void draw(int area) override;
    void updateCurrentState() override;
    // The over-lagoon flag of the active layer transform (4), rectangle select (2) or lasso (8).
    bool isCursorInLagoon() const override;
    // Scale for area 1, rotate 2, non-proportional scale 4, move otherwise.
    ilSPMemoryImg* getPopImage() override;
    void resetImages() override;

    // The pictures in the canvas's resolution, once.
    void loadImages();
    void reloadImages() { loadImages(); }

    ilSPMemoryImg* closeImage() const { return m_close.get(); }
    ilSPMemoryImg* moveImage() const { return m_move.get(); }
    ilSPMemoryImg* outlineImage() const { return m_outline.get(); }
    ilSPMemoryImg* scaleImage() const { return m_scale.get(); }
    ilSPMemoryImg* rotateImage() const { return m_rotate.get(); }
    ilSPMemoryImg* scaleNPImage() const { return m_scaleNP.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_close, m_move, m_outline, m_scale, m_rotate, m_scaleNP;
};

class TpSelectionPuck : public TpPuck {
public:
    static const int kRingRadii[3];
    static const CloseTab kCloseTab;

    TpSelectionPuck();
    ~TpSelectionPuck() override;

    void draw(int area) override;
    void updateCurrentState() override;
    // As the transform puck's, with the crop tool (16) asked after the lasso.
    bool isCursorInLagoon() const override;
    // Scale for area 1, the resize handles for 4 to 7, move otherwise.
    ilSPMemoryImg* getPopImage() override;
    void resetImages() override;

    void loadImages();
    void reloadImages() { loadImages(); }

    ilSPMemoryImg* closeImage() const { return m_close.get(); }
    ilSPMemoryImg* moveImage() const { return m_move.get(); }
    ilSPMemoryImg* outlineImage() const { return m_outline.get(); }
    ilSPMemoryImg* scaleImage() const { return m_scale.get(); }
    ilSPMemoryImg* resizeLeftImage() const { return m_resizeLeft.get(); }
    ilSPMemoryImg* resizeRightImage() const { return m_resizeRight.get(); }
    ilSPMemoryImg* resizeTopImage() const { return m_resizeTop.get(); }
    ilSPMemoryImg* resizeBottomImage() const { return m_resizeBottom.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_close, m_move, m_outline, m_scale, m_resizeLeft, m_resizeRight, m_resizeTop,
        m_resizeBottom;
};
