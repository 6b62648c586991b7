#pragma once
// An image button over the canvas: one picture per view state (the first name for shown and the
// pads' states 3 and 4, the optional second for hovered), highlighted while the pen hovers and
// telling its click listener when clicked. Pictures come from the resources at the canvas
// view's resolution and are loaded again when it changes. Main thread only.

#include "TpView.h"

#include <vector>

class TpImageView : public TpView {
public:
    TpImageView(const Position& position, unsigned id);
    ~TpImageView() override;

    void setImageDrawables(const std::vector<awString::IString>& names) { m_drawables = names; }
    void setOnClickListener(OnClickListener* listener) { m_clickListener = listener; }
    // Releases every state image.
    void init();
    // False when the images are loaded already or there is no name.
    bool loadImage();
    ilSPMemoryImg* stateImage(int state) const { return state >= 0 && state < 5 ? m_images[state].get() : nullptr; }

    // A hit from 2 points left of the picture to 3 right of it, 3 below to 3 above; only shown.
    bool onHitTest(const TpPenEvent& event) override;
    // Hovered while over it (arrow cursor), shown otherwise.
    bool OnPenMoveInAir(const TpPenEvent& event) override;
    void performClick(const TpPenEvent& event) override;
    void onDraw() override;
    void OnResolutionChanged() override;
    // The picture's size in points; 1 without one.
    int getWidth() override;
    int getHeight() override;

private:
    OnClickListener* m_clickListener = nullptr;
    int m_drawnState = 0;
    aw::Reference<ilSPMemoryImg> m_images[5];
    int m_width = 0, m_height = 0;
    std::vector<awString::IString> m_drawables;
};
