#pragma once
// The rectangle selection tool (2, "SelectTool"): the pen drags a rectangle from the pen-down
// point. Its outline is the four corners, its region the dragged box without its last column and
// row; it lifts the current layer's pixels under the region when the selection floats, clears
// them from the layer below, and merges a floating selection back when it is put down. The crop
// tool stands on it. Main thread only.

#include "TpSelect.h"

class TpRectSelect : public TpSelect {
public:
    explicit TpRectSelect(TpSketchToolManager* manager) : TpSelect(manager) {}

    int getToolName() const override { return eToolRectSelect; }
    awString::IString getToolNameString() const override;
    TpSelectActionBase* createAction() override;
    void AddPoint(float sx, float sy) override;
    void getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y) override;
    void clearLayerBelow() override { clearLiftedPixels(true, false); }
    void performBakeDown() override { bakeDownFloating(); }

    // The current layer's pixels under the region, at the new image's origin (empty without a
    // selected region).
    virtual aw::Reference<ilSmartImage> getCurrentLayerSelectedImg();

    // Tool 2 in the sketch tool manager's table.
    static bool sRegister();
};
