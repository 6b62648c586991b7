#pragma once
// The list of layer rows inside the layer pane, the bottom layer at the bottom: one row per
// layer shown (the temporary selection layer has none), rows made as the stack
// grows and only hidden when it shrinks. It knows the current layer's row, the list's full
// height, and the visible window of a list taller than the pane (list coordinates; empty while
// the whole list shows), which the pane's scroll bar, auto-scroll and resize bar move. Main
// thread only.

#include "awUIRectangle.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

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
    int getFullWidth() const;
    // The rows the stack shows: its layers less the temporary selection layer.
    int numShownRows() const;

    TpLayerLayout* getActiveLayer() const { return getLayer(m_currentIndex); }
    TpLayerLayout* getLayer(int index) const;
    int getActiveLayerIndex() const { return m_currentIndex; }
    // Shows layer as the current one; true when it was not the current one.
    bool changeActiveLayer(int layer);
    void updateActiveLayer(int layer);
    // The row redrawn at once (when it has been laid out).
    void updateLayer(TpLayerLayout* row);
    // Rebuilds the rows from the stack.
    void refresh();
    bool canAutoGrow() const;
    bool needSyncLayout() const;
    bool needForceRefresh() const;
    awUI::Rectangle getVisibleRect() const;
    int getVisibleRectTopSpan() const { return m_topSpan; }
    void setVisibleRect(awUI::Rectangle const& rect);
    bool scrollUp();
    bool scrollDown();
    // Marks the drop place of a reorder drag and redraws.
    void moveLayerTo(int index);
    int getStartViewIndex() const { return 1; }
    int getEndViewIndex() const;
    int autogrowNum() const { return kAutoGrowCount; }
    int layerImageHeight() const;
    int layerImageWidth() const;

    aw::vector<TpLayerLayout*> const& rows() const { return m_rows; }
    int syncedLayerCount() const { return m_syncedCount; }

private:
    TpLayerLayout* appendRow();

    TpLayerPane* m_pane;
    aw::vector<TpLayerLayout*> m_rows;
    int m_syncedCount = 0;
    int m_currentIndex = -1;
    awUI::Rectangle m_visible;
    int m_topSpan = 0;
};
