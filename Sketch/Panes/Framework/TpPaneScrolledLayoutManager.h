#pragma once
// The scrolled layouts of a pane: for each layout whose content is larger than the space it is
// given, the full content size and the rectangle of the content that is visible (origin at the
// content's top-left). Showing another part resizes or scrolls the layout's children through
// the toolkit's placement algorithms. Entries live as long as the register; a layout is
// registered once (look-ups take the first entry). Counted; main thread only.

#include "awReference.h"
#include "awReferenceCount.h"
#include "awUIRectangle.h"
#include "awVector.h"

namespace awUI {
class WindowLayout;
}

class TpScrolledLayoutInfo : public aw::ReferenceCount {
public:
    TpScrolledLayoutInfo(awUI::WindowLayout* layout, int fullWidth, int fullHeight, awUI::Rectangle const& visible)
        : layout(layout), fullWidth(fullWidth), fullHeight(fullHeight), visible(visible)
    {
    }

    awUI::WindowLayout* layout; // not owned
    int fullWidth;
    int fullHeight;
    awUI::Rectangle visible;
};

class TpPaneScrolledLayoutManager : public aw::ReferenceCount {
public:
    // Registers layout showing all of its content, then resizes it to visible when that is
    // another part.
    void addInfo(awUI::WindowLayout* layout, int fullWidth, int fullHeight, awUI::Rectangle const& visible);
    // Whether anything changed: false for an unregistered layout or the rectangle already shown.
    bool resizeLayout(awUI::WindowLayout* layout, awUI::Rectangle const& visible);
    bool scrollLayout(awUI::WindowLayout* layout, awUI::Rectangle const& visible);
    // False for an unregistered layout.
    bool getVisibleRect(awUI::WindowLayout* layout, awUI::Rectangle& out) const;
    // Shows the whole content again without moving anything; the caller then resizes or
    // scrolls to the part it wants.
    bool updateFullSize(awUI::WindowLayout* layout, int fullWidth, int fullHeight);
    // Appends the registered layouts in registration order.
    void getAllScrolledLayout(aw::vector<awUI::WindowLayout*>& out) const;

private:
    TpScrolledLayoutInfo* find(awUI::WindowLayout* layout) const;

    aw::vector<aw::Reference<TpScrolledLayoutInfo>> m_infos;
};
