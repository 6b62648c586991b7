#pragma once
// The lasso selection tool (8, "LassoTool"): a free-hand outline through the engine's point
// smoother, at most 16382 points. The lifted pixels are the layer's painted pixels inside the
// outline, and the region shrinks to them. Main thread only.

#include "TpSelect.h"

class TpLassoSelect : public TpSelect {
public:
    static constexpr int kMaxLassoPoints = 16382;

    explicit TpLassoSelect(TpSketchToolManager* manager) : TpSelect(manager) {}

    int getToolName() const override { return eToolLassoSelect; }
    awString::IString getToolNameString() const override;
    TpSelectActionBase* createAction() override;
    void AddPoint(float sx, float sy) override;
    void getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y) override;
    void clearLayerBelow() override;
    void performBakeDown() override { bakeDownFloating(); }

    // The layer's pixels inside the active selection mask, cut to their bounds at the same
    // coordinates; (x, y) receives the layer image's offset. The region becomes those bounds
    // (moved by the offset); empty bounds leave it and give an empty image.
    virtual aw::Reference<ilSmartImage> getCurrentLayerSelectedImg(int& x, int& y);

    // Tool 8 in the sketch tool manager's table.
    static bool sRegister();
    // The last position any lasso added (a repeat of it is dropped); never reset.
    static LassoPt& sLastAdded();
};
