#pragma once
// The list of layer rows inside the layer pane, the bottom layer at the bottom: one row per
// layer shown (the temporary selection layer has none). Only the rows inside the visible window
// exist: a pool of row objects just large enough for that window (plus a partly shown row) is
// bound to the layers under it and re-bound as it scrolls, so an update costs the rows on the
// screen, not the layers of the stack. It knows the current layer, the list's full height, and
// the visible window of a list taller than the pane (list coordinates; empty while the whole
// list shows), which the pane's scroll bar, auto-scroll and resize bar move. Main thread only.

#include "awUIRectangle.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

#include <unordered_set>

class TpLayerLayout;
class TpLayerPane;

class TpLayersLayout : public awUI::WindowLayout {
public:
    static constexpr int kAutoGrowCount = 6;

    TpLayersLayout(awString::CString const& name, TpLayerPane* pane);
    ~TpLayersLayout() override;

    // The height of n rows, n clamped to the rows shown (any other n: all of them).
    int getFullHeight(int n) const;
    int getFullHeight() const { return getFullHeight(numShownRows()); }
    // The full height the window was last shown in: the list's own, no look at the stack.
    int getShownFullHeight() const { return m_shownFull; }
    int getFullWidth() const;
    // The rows the stack shows: its layers less the temporary selection layer.
    int numShownRows() const;

    // The row bound to the layer; null while that layer is off the screen.
    TpLayerLayout* getActiveLayer() const { return getLayer(m_currentIndex); }
    TpLayerLayout* getLayer(int index) const;
    int getActiveLayerIndex() const { return m_currentIndex; }
    // Shows layer as the current one; true when it was not the current one.
    bool changeActiveLayer(int layer);
    void updateActiveLayer(int layer);
    // The row redrawn at once (when it has been laid out).
    void updateLayer(TpLayerLayout* row);
    // Rebinds the rows to the stack for the window given (list coordinates; empty: the whole
    // list) and redraws their pictures.
    void refresh(awUI::Rectangle const& window = awUI::Rectangle());
    bool canAutoGrow() const;
    bool needSyncLayout() const;
    bool needForceRefresh() const;
    awUI::Rectangle getVisibleRect() const;
    int getVisibleRectTopSpan() const { return m_topSpan; }
    // Moves the window; rows that come into view are bound to their layers and drawn.
    void setVisibleRect(awUI::Rectangle const& rect);
    bool isScrolled() const { return !m_visible.isEmpty(); }
    bool scrollUp();
    bool scrollDown();
    // Marks the drop place of a reorder drag and redraws.
    void moveLayerTo(int index);
    int getStartViewIndex() const { return 1; }
    int getEndViewIndex() const;
    int autogrowNum() const { return kAutoGrowCount; }
    int layerImageHeight() const;
    int layerImageWidth() const;
    // Whether item is one of the rows or lies inside one.
    bool contains(awUI::WindowLayoutItem const* item) const { return m_rowItems.count(item) != 0; }

    // The pool of rows (hidden ones are bound to nothing).
    aw::vector<TpLayerLayout*> const& rows() const { return m_rows; }
    int syncedLayerCount() const { return m_syncedCount; }
    // Rows bound to a layer since the list was made (the work of refreshes and scrolls).
    long long boundCount() const { return m_boundCount; }

private:
    TpLayerLayout* appendRow();
    // The layer of the n-th row from the bottom (0-based), and back.
    int layerOfRow(int n) const;
    int rowOfLayer(int layer) const;
    // Binds the pool to the rows under the window and places them; fresh redraws every row,
    // else only rows bound to another layer.
    void bindRows(awUI::Rectangle const& window, bool fresh);
    // The list shows the window (list coordinates), its rows bound; the window is kept only while
    // it is shorter than the list (else the whole list shows).
    void showWindow(awUI::Rectangle const& window, bool fresh);
    void bindRow(TpLayerLayout* row, int layer, bool fresh);

    TpLayerPane* m_pane;
    aw::vector<TpLayerLayout*> m_rows;
    std::unordered_set<awUI::WindowLayoutItem const*> m_rowItems;
    int m_syncedCount = 0;
    int m_tempIndex = -1;
    int m_currentIndex = -1;
    int m_dropAbove = -1;
    int m_dropBelow = -1;
    awUI::Rectangle m_visible;
    int m_topSpan = 0;
    int m_shownFull = 0;
    long long m_boundCount = 0;
};
