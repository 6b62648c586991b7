#pragma once
// Static helpers of the panes: their look constants, item regions in window coordinates (points,
// y up, relative to the window's root layout), two whole-layout walks (forgetting positions and
// sizes before a new placement, resetting representations after a change of scale) and the
// resource manager's high-resolution mode for the length of one drawing pass. Main thread only.

#include "awReference.h"
#include "awResourceManager.h"
#include "awStringCString.h"
#include "awUIRectangle.h"
#include "awVector.h"

namespace awUI {
class Color;
class Window;
class WindowLayout;
class WindowLayoutItem;
} // namespace awUI

class TpPaneUtil {
public:
    // The corner radius of panes, in points.
    static int roundRadius() { return 10; }
    // A new opaque (198, 198, 198, 255): the background of docked panes.
    static aw::Reference<awUI::Color> bkDockedColor();
    // Whether a window scale stands for a high-resolution screen (2 within 0.001).
    static bool isHDScale(float scaleFactor);
    // The installed resource manager, made on first need.
    static awResourceManager& resources();

    // The item's rectangle in window coordinates; false when it is not in the window's tree or
    // has no size.
    static bool itemRegion(awUI::Window* window, awUI::WindowLayoutItem* item, awUI::Rectangle& out);
    // The item named name and its rectangle; null when not found or without a region.
    static awUI::WindowLayoutItem* itemRegion(awUI::Window* window, awString::CString const& name, awUI::Rectangle& out);
    // The part of item that lies inside layout (a scrolled list), in item coordinates, and the
    // item's region; false when either region is unknown or they do not meet.
    static bool itemVisibleRegion(awUI::Window* window, awUI::WindowLayout* layout, awUI::WindowLayoutItem* item,
                                  awUI::Rectangle& itemRegion, awUI::Rectangle& visible);
    // Marks every position (and every layout's size) in layout as not computed, so the next
    // placement pass lays everything out again, except the contents of the spared layouts,
    // which keep theirs (a spared layout itself only forgets its position).
    static void uninitPosAndSize(awUI::WindowLayout& layout, aw::vector<awUI::WindowLayout*>& spared);
    // Resets every representation in layout, so their pictures load again at the new scale.
    static void resetLayoutRep(awUI::WindowLayout& layout);
};

// Sets the resource manager's high-resolution mode for a pane's pass (on when the scale is 2)
// and puts back the mode found, however the pass ends.
class TpPaneHDModeScope {
public:
    explicit TpPaneHDModeScope(float scaleFactor);
    ~TpPaneHDModeScope();
    TpPaneHDModeScope(TpPaneHDModeScope const&) = delete;
    TpPaneHDModeScope& operator=(TpPaneHDModeScope const&) = delete;

private:
    awResourceManager& m_resources;
    EHDMode m_saved;
};
