#pragma once
// The brush pane: the docked panel through which the user picks brushes. Its palette column
// (title bar and move grip, the brush-properties and library toggles, two scrolling lines of
// quick-access brush icons, thin side bars and the bottom resize bar) always shows; the brush
// library beside it (a header with the current brush's stroke preview, stamp, type, editable name
// and brush set, above the list of brush sets with their brushes and its scroll bar) opens towards
// the middle of the drawing window. A click on a quick icon picks its brush; a press on a library
// icon picks it at once and starts a drag onto a quick slot or into a brush set; a double click on
// the brush name renames the brush; the bottom bar resizes the palette to whole rows of brushes.
// Every change goes through TpBrushPaneController (the pane is its TpBrushPaneView). Kept by
// TpPaneMgr (slot 1); main thread only.

#include "TpBrushPaneView.h"
#include "TpPane.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awUIRectangle.h"

#include <cstdint>
#include <unordered_map>

class TpBrushGroupContainer;
class TpBrushGroupLayout;
class TpBrushLayoutItem;
class TpBrushLibraryLayout;
class TpBrushLineContainerLayout;
class TpBrushLineLayout;
class TpBrushMainLayout;
class TpBrushPaletteLayout;
class TpBrushPaneController;
class TpBrushPreviewLayout;
class TpDragAndDropManager;
class TpMultiStateGenericItemRep;
class TpPanEditableTextItem;
class TpPaneScrollBar;
class TpPaneScrolledLayoutManager;
namespace awUI {
class EditBox;
class ResizeBar;
class ScrollBar;
class Timer;
class WindowLayout;
class WindowLayoutItem;
} // namespace awUI

class TpBrushPane : public TpPane, public TpBrushPaneView {
public:
    static constexpr int kSlot = 1;
    static constexpr int kPaletteWidth = 83;
    // The library's width, its viewport width and the header's width (group width + 18, 17, 16).
    static constexpr int kLibraryWidth = 778;
    static constexpr int kLibraryViewWidth = 777;
    static constexpr int kHeaderWidth = 776;
    static constexpr int kGroupMinimumHeight = 633;
    // The platform's light sans-serif face of the pane's texts.
    static char const* lightFontName();

    TpBrushPane();
    ~TpBrushPane() override;

    // --- TpBrushPaneView
    TpPane* pane() override { return this; }
    void refreshAllBrushes() override;
    void refreshBrushGroupes() override;
    void updateActiveBrush(std::uint32_t id, bool force) override;
    void updateActiveBrushGroup(int groupIndex) override;
    void refreshBrush(std::uint32_t id) override;
    void updateBrushPreview() override;
    void hideLibrary() override;
    awUI::Rectangle getPaletteFrame() override;

    // --- the current brush
    void preUpdateActiveBrush(int brushId);
    void clearSelectedBrushes();
    void updateBrushStampAndName(int brushId);
    // Shows the brush as chosen, then asks the controller for it.
    void selectBrushItem(TpBrushLayoutItem* item);

    // --- the library and the palette's height
    void onToggleLibrary();
    void showLibrary();
    awString::IString getLibToggleTooltip() const;
    awString::IString getPropertyToggleTooltip() const;
    int paletteNoScrollHeight() const;
    void recalculateLayout();
    void onStartBottomResize() {}
    void onBottomResize(int height);
    void onStopBottomResize();
    void doHandleDocked(int dockPos, bool docked);
    // Whether the item lies inside a scrolled layout, and which (the first registered that holds
    // it); the answers are kept until the tree changes (forgetScrolledItems).
    void forgetScrolledItems();
    bool partialDisplay(awUI::WindowLayoutItem const* item, awUI::WindowLayout*& layout) const;
    // The brush set that holds the item (its rows, title, name or icon); null when none.
    TpBrushGroupLayout* enclosingGroup(awUI::WindowLayoutItem* item) const;
    // A palette icon: a brush icon of the quick-access lines.
    bool isBrushItemInPalette(awUI::WindowLayoutItem* item);

    // --- awUI::Window and TpPane
    bool onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item) override;
    void handleMoveDone(awUI::Window* moved) override;
    void onWindowCreated(awUI::Window* window) override;
    bool allowMove(double& dx, double& dy) override;
    void hideWindow() override;
    void onInit() override;
    void onVisitEnd(awUI::ILayoutItemVisitContext* ctx) override;
    bool updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane) override;
    bool positionPane() override;
    bool handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item) override;
    bool handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item) override;
    bool handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool isMoveGrip(awUI::WindowLayoutItem* item) override;
    bool handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout) override;
    bool handleDocked(awUI::DockAttribute* attribute, bool docked) override;
    bool handleMousePress(awUI::MouseEvent& event) override;
    bool handleDoubleClick(awUI::MouseEvent& event) override;
    bool handleMouseRelease(awUI::MouseEvent& event) override;
    bool handleMouseMove(awUI::MouseEvent& event, bool buttonDown) override;
    bool handleMouseWheel(awUI::WheelEvent& event) override;
    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onLeave() override;
    bool getDefaultFrame(awUI::Rectangle& frame) const override;
    int getDefaultDockPos() const override;
    bool getDefaultDockOffset(awLinear::Point2& offset) const override;

    // --- signal handlers
    void onScrollBrushLine(double y);
    void onScrollUpLib(awUI::ScrollBar* bar, double value);
    void onScrollPageUpLib(awUI::ScrollBar* bar, double value);
    void onScrollDownLib(awUI::ScrollBar* bar, double value);
    void onScrollPageDownLib(awUI::ScrollBar* bar, double value);
    void onSliderScroll(awUI::ScrollBar* bar, double value);
    void onEditBoxUnactivated(TpPanEditableTextItem const* item, awString::IString const& text);
    void onRefresh(awUI::Timer* timer);
    void onRefreshTip(awUI::Timer* timer);
    void updateDragAndDropInfo();

    // --- parts (for the controller and the tests)
    bool isInitialised() const { return m_initialised; }
    bool isLibraryShown() const { return m_libraryShown; }
    int librarySide() const { return m_librarySide; }
    int currentBrushId() const { return m_currentBrushId; }
    aw::vector<int> const& selectedBrushIds() const { return m_selectedBrushIds; }
    TpBrushLineContainerLayout* lineContainer() const { return m_lineContainer; }
    aw::vector<TpBrushLineLayout*> const& brushLines() const { return m_brushLines; }
    TpBrushGroupContainer* groupContainer() const { return m_groupContainer; }
    awUI::WindowLayout* libraryContainer() const { return m_libraryContainer; }
    TpBrushLibraryLayout* libraryLayout() const { return m_libraryLayout; }
    awUI::WindowLayoutItem* libToggle() const { return m_libToggle; }
    awUI::WindowLayoutItem* propertyToggle() const { return m_propertyToggle; }
    awUI::WindowLayout* titleBar() const { return m_titleBar; }
    TpMultiStateGenericItemRep* titleBarRep() const { return m_titleBarRep; }
    TpMultiStateGenericItemRep* bottomBarRep() const { return m_bottomBarRep; }
    awUI::ResizeBar* bottomResizeBar() const { return m_bottomResizeBar; }
    TpPaneScrollBar* libraryScrollBar() const { return m_libScrollBar; }
    TpBrushLayoutItem* brushStamp() const { return m_brushStamp; }
    TpPanEditableTextItem* brushTypeText() const { return m_brushTypeText; }
    TpPanEditableTextItem* brushNameText() const { return m_brushNameText; }
    TpPanEditableTextItem* brushSetText() const { return m_brushSetText; }
    TpBrushPreviewLayout* brushPreview() const { return m_brushPreview; }
    awUI::EditBox* editBox() const { return m_editor.get(); }
    TpPaneScrolledLayoutManager& scrolledLayouts() const { return *m_scrolledLayouts; }
    TpDragAndDropManager& dragAndDrop() const { return *m_dragAndDrop; }
    awUI::Cursor* dragCursor() const { return m_dragCursor.get(); }
    bool isDragStarted() const { return m_dragStarted; }
    bool isDragOverTarget() const { return m_dragOverTarget; }
    bool isRefreshingGroups() const { return m_refreshingGroups; }
    awUI::Timer* refreshTimer() const { return m_refreshTimer.get(); }
    // The brush icon the last drawn drop preview belongs to, and whether the brush goes after it.
    static TpBrushLayoutItem* dropTarget();
    static bool dropAfterLast();
    awUI::Rectangle visibleRect(awUI::WindowLayout* layout) const;

private:
    TpBrushPaneController* brushController() const;
    void initItems();
    void initPalette();
    void initLibrary();
    void initDragAndDropInfo();
    void setBrushTextStyle();
    // Gives the visible rectangle of layout, resizing (from y 0 first when y' < 0) as the
    // palette's height algorithm does.
    void moveViewport(awUI::WindowLayout* layout, awUI::Rectangle const& v, double yNew, double heightNew);
    void syncLibraryScrollBar();
    void setLibraryFrame(awUI::Rectangle const& frame);
    void markItem(awUI::WindowLayoutItem* item);
    // The item's region and its part inside the scrolled layout during a drawing pass; false when
    // nothing of it shows.
    bool visibleInPass(awUI::WindowUpdateContext* ctx, awUI::WindowLayout* layout, awUI::WindowLayoutItem const* item,
                       awUI::Rectangle& region, awUI::Rectangle& visible);
    // The parts of an item's visible rectangle (relative to its region) that the pass redraws:
    // all of it for a whole pass, else its overlaps with the dirty rectangles; false for none.
    bool partsToRedraw(awUI::WindowUpdateContext* ctx, awUI::Rectangle const& region, awUI::Rectangle const& visible,
                       aw::vector<awUI::Rectangle>& out);
    void drawParts(awUI::WindowLayoutItem const* item, awUI::Rectangle const& region, aw::vector<awUI::Rectangle> const& parts);
    // The title bar's look: lit (over) or normal, redrawn at once.
    void lightTitleBar(bool over);
    void endDragMarks();

    TpBrushMainLayout* m_mainLayout = nullptr;
    TpBrushPaletteLayout* m_paletteLayout = nullptr;
    awUI::WindowLayout* m_libraryContainer = nullptr;
    TpBrushLibraryLayout* m_libraryLayout = nullptr;
    awUI::WindowLayout* m_libraryBody = nullptr;
    awUI::WindowLayout* m_titleBar = nullptr;
    TpMultiStateGenericItemRep* m_titleBarRep = nullptr;
    awUI::WindowLayout* m_toggleContainer = nullptr;
    awUI::WindowLayoutItem* m_libToggle = nullptr;
    awUI::WindowLayoutItem* m_propertyToggle = nullptr;
    aw::vector<TpBrushLineLayout*> m_brushLines;
    TpBrushLineContainerLayout* m_lineContainer = nullptr;
    TpMultiStateGenericItemRep* m_bottomBarRep = nullptr;
    awUI::ResizeBar* m_bottomResizeBar = nullptr;
    awUI::ResizeBar* m_leftResizeBar = nullptr;
    awUI::ResizeBar* m_rightResizeBar = nullptr;
    awUI::WindowLayout* m_previewAndTest = nullptr;
    TpBrushPreviewLayout* m_brushPreview = nullptr;
    TpBrushLayoutItem* m_brushStamp = nullptr;
    aw::Reference<awUI::EditBox> m_editor;
    TpPanEditableTextItem* m_brushTypeText = nullptr;
    TpPanEditableTextItem* m_brushNameText = nullptr;
    TpPanEditableTextItem* m_brushSetText = nullptr;
    awUI::WindowLayout* m_scrollContainer = nullptr;
    TpBrushGroupContainer* m_groupContainer = nullptr;
    TpPaneScrollBar* m_libScrollBar = nullptr;
    awUI::WindowLayout* m_operationArea = nullptr;
    aw::vector<int> m_selectedBrushIds;
    TpBrushLayoutItem* m_pressedBrushItem = nullptr;
    int m_currentBrushId = -1;
    aw::Reference<TpPaneScrolledLayoutManager> m_scrolledLayouts;
    aw::Reference<TpDragAndDropManager> m_dragAndDrop;
    bool m_libraryShown = false;
    bool m_refreshingGroups = false;
    bool m_dragStarted = false;
    bool m_dragOverTarget = false;
    bool m_moveByPositionRules = true;
    int m_librarySide = 1;
    aw::Reference<awUI::Timer> m_refreshTimer;
    aw::Reference<awUI::Timer> m_tipTimer;
    aw::Reference<awUI::Cursor> m_dragCursor;
    // The drag templates of the two registrations.
    aw::Reference<awUI::WindowLayoutItem> m_dragTemplate;
    aw::Reference<awUI::WindowLayoutItem> m_lineTemplate;
    aw::Reference<awUI::WindowLayoutItem> m_groupTemplate;
    bool m_firstUpdateDone = false;
    mutable std::unordered_map<awUI::WindowLayoutItem const*, awUI::WindowLayout*> m_scrolledOf;
    mutable bool m_scrolledOfValid = false;
    // The scrolled layouts' regions during one drawing pass.
    awUI::WindowUpdateContext const* m_regionPass = nullptr;
    std::unordered_map<awUI::WindowLayout const*, awUI::Rectangle> m_passRegions;
};
