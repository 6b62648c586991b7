#pragma once
// The crop tool (16, "CropTool"): the rectangle selection tool whose outline never floats (float
// after select is cleared when it becomes current), with a crop button beside the region's
// corner. A tap inside the button (strictly) crops the canvas to the region in one undo step; so
// does the commit command. The button follows the region after every pen-up and view resize and
// lights up while the pen hovers over it. Main thread only.

#include "TpRectSelect.h"

class TpRectCrop : public TpRectSelect {
public:
    // How far the button stays from the region and from the window's right edge.
    static constexpr int kButtonGap = 15;

    explicit TpRectCrop(TpSketchToolManager* manager) : TpRectSelect(manager) {}

    bool init() override;
    bool floatsAfterSelectAtStart() const override { return false; }
    bool exit() override;
    void DoCursor(float sx, float sy) override;
    int getToolName() const override { return eToolCrop; }
    awString::IString getToolNameString() const override;
    void onDown(float sx, float sy) override;
    void onDrag(float sx, float sy) override;
    void onUp(float sx, float sy) override;
    void updateOverlayPosition() override;
    TpSelectActionBase* createAction() override;
    bool pointInButton(float sx, float sy) override;
    void onResize() override;

    void loadImages();
    void commitTransformCrop() override { crop(); }
    bool isCropRegionSelected() override;

    // Tool 16 in the sketch tool manager's table.
    static bool sRegister();

    int buttonX() const { return m_buttonX; }
    int buttonY() const { return m_buttonY; }
    bool buttonHover() const { return m_buttonHover; }
    ilSPMemoryImg* buttonImage() const { return m_buttonImage.get(); }
    ilSPMemoryImg* buttonOverImage() const { return m_buttonOverImage.get(); }

private:
    void crop();

    aw::Reference<ilSPMemoryImg> m_buttonImage;
    aw::Reference<ilSPMemoryImg> m_buttonOverImage;
    int m_buttonX = 0;
    int m_buttonY = 0;
    bool m_buttonHover = false;
};
