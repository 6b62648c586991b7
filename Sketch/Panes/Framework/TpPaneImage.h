#pragma once
// The off-screen picture of one pane: the representations of its items are drawn into the
// update pass's target image at the pane window's scale. Item coordinates are points (y up);
// the target is in pixels. Image positions are whole pixels (points times the rounded scale s),
// colour fills use the exact scale f. One blender per target, made again only when the target
// changes. Counted; owned by its pane and used only inside that pane's pass; main thread only.

#include "awReference.h"
#include "awReferenceCount.h"
#include "awStringIString.h"
#include "awUIRectangle.h"

class ImageBlender;
class ilSPMemoryImg;

namespace awUI {
class Color;
class Image;
class Window;
class WindowLayoutItem;
} // namespace awUI

class TpPaneImage : public aw::ReferenceCount {
public:
    // pane: the window whose scale applies (not owned); target may be null.
    TpPaneImage(awUI::Window* pane, awUI::Image* target);
    ~TpPaneImage() override;

    // Draws into target's memory image from now on (nothing when it is already that one);
    // null drops the target.
    void setTargetImage(awUI::Image* target);
    // Whether image's memory image is the target (a null image matches no target).
    bool sameTargetImage(awUI::Image* image) const;
    bool hasTarget() const { return m_blender.get() != nullptr; }

    // Tiles the picture named imageName over rect (points; empty: the whole target), replacing
    // what is there. The picture is loaded once per name and resolution mode: panes tile their
    // background into every dirty rectangle of every pass.
    void drawBk(awString::IString const& imageName, awUI::Rectangle const& rect);
    // The item's representation at the item origin (x, y): its image, tiled over the item when
    // the representation says so, then its colour over it. Hidden items and items without a
    // representation draw nothing. The clip form draws only clip (item coordinates).
    void drawItem(awUI::WindowLayoutItem const* item, int x, int y);
    void drawItem(awUI::WindowLayoutItem const* item, int x, int y, awUI::Rectangle const& clip);
    void drawImage(awUI::WindowLayoutItem const* item, awUI::Image* image, int x, int y);
    void drawImage(awUI::WindowLayoutItem const* item, awUI::Image* image, int x, int y, awUI::Rectangle const& clip);
    void drawColor(awUI::WindowLayoutItem const* item, awUI::Color* color, int x, int y);
    void drawColor(awUI::WindowLayoutItem const* item, awUI::Color* color, int x, int y, awUI::Rectangle const& clip);
    // Tiles image over rect (points).
    void fillImage(awUI::Image* image, awUI::Rectangle const& rect);

    ilSPMemoryImg* target() const { return m_target.get(); }
    ilSPMemoryImg* background() const { return m_background.get(); }

private:
    float scale() const;
    int wholeScale() const;

    aw::Reference<ImageBlender> m_blender;
    aw::Reference<ilSPMemoryImg> m_target;
    aw::Reference<ilSPMemoryImg> m_background;
    awString::IString m_backgroundName;
    int m_backgroundMode = -1;
    awUI::Window* m_pane;
};
