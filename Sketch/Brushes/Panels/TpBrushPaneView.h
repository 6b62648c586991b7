#pragma once
// What the brush pane controller needs of the brush pane that shows the brushes. The pane
// installs itself with TpBrushPaneController::setView; until one is installed the controller's
// requests to it do nothing.

#include "awUIRectangle.h"

#include <cstdint>

class TpPane;

class TpBrushPaneView {
public:
    virtual ~TpBrushPaneView();

    // The pane window (null when the view has none).
    virtual TpPane* pane() = 0;
    // Reloads the quick-access lines and the brush items.
    virtual void refreshAllBrushes() = 0;
    // Asks for the brush sets again and rebuilds the set container.
    virtual void refreshBrushGroupes() = 0;
    // Marks the brush as the selected one (force: also when it already is).
    virtual void updateActiveBrush(std::uint32_t id, bool force) = 0;
    // The set with the index becomes the active one.
    virtual void updateActiveBrushGroup(int group) = 0;
    // Reloads the brush's icon record (its name or icons changed).
    virtual void refreshBrush(std::uint32_t id) = 0;
    // Draws the preview stroke again.
    virtual void updateBrushPreview() = 0;
    // Folds the brush library away.
    virtual void hideLibrary() = 0;
    // The pane's frame as it wants it remembered, in screen points.
    virtual awUI::Rectangle getPaletteFrame() = 0;
};
