/*
 * Binds a pool of row objects to the layers under the visible window, whose y is measured upwards
 * from the bottom of the list. refresh reads the layer count, the temporary selection layer's
 * index and the current layer; showWindow then records the window and bindRows places the rows.
 * Scrolling comes through setVisibleRect to the same two steps, where bindRows relies on the count
 * and index of the last refresh, so a changed stack must be refreshed before it is scrolled.
 */
#include "TpLayersLayout.h"

#include "TpLayerLayout.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorControllerProxy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

TpLayerPaneController* listController() { return TpLayerPaneController::instance(); }

// Collects a row and everything inside it.
class RowItemsContext final : public awUI::IWindowCustomVisitContext {
public:
    explicit RowItemsContext(std::unordered_set<awUI::WindowLayoutItem const*>& items)
        : IWindowCustomVisitContext("com.vrnh.qvx.layerRowItems"), m_items(items)
    {
    }
    void visit(awUI::WindowLayoutItem const* item) override { m_items.insert(item); }

private:
    std::unordered_set<awUI::WindowLayoutItem const*>& m_items;
};

// The temporary selection layer's index found once for the scope: each lookup reads the name of
// every layer, and drawing a row asks for it several times. A scroll holds the index the list
// synced at its refresh (the stack has not changed since, or the list would be refreshed), so
// that it costs the rows shown, not the layers. The outermost hold releases it.
class HeldTempIndex {
public:
    // Differs from -1, which m_tempIndex holds at first and which scrolling passes on as a known
    // index.
    static constexpr int kLookUp = -2;
    // Only the object that finds no hold in place becomes the owner, so a nested one, such as
    // setVisibleRect's inside scrollUp, neither sets nor releases anything.
    explicit HeldTempIndex(int known = kLookUp) : m_owner(!listController()->editor().tempSelectionIndexHeld())
    {
        if (m_owner && known == kLookUp)
            listController()->editor().holdTempSelectionIndex(true);
        else if (m_owner)
            listController()->editor().holdTempSelectionIndexAs(known);
    }
    ~HeldTempIndex()
    {
        if (m_owner)
            listController()->editor().holdTempSelectionIndex(false);
    }
    HeldTempIndex(HeldTempIndex const&) = delete;
    HeldTempIndex& operator=(HeldTempIndex const&) = delete;

private:
    bool m_owner;
};

} // namespace

TpLayersLayout::TpLayersLayout(awString::CString const& name, TpLayerPane* pane)
    : awUI::WindowLayout(name, eVertical), m_pane(pane)
{
    for (int i = 0; i < kAutoGrowCount; ++i)
        appendRow();
}

TpLayersLayout::~TpLayersLayout() = default;

TpLayerLayout* TpLayersLayout::appendRow()
{
    auto* row = new TpLayerLayout(this);
    // Hidden at first, so that the first bindRow counts the row as rebound and draws it.
    row->setVisible(false);
    row->setMargin(1, 0, 0, 1);
    addItem(row);
    m_rows.push_back(row);
    // contains looks items up in m_rowItems, so a row's items must be collected when the row joins
    // the pool.
    aw::Reference<RowItemsContext> collect(new RowItemsContext(m_rowItems));
    row->visit(collect.get());
    return row;
}

int TpLayersLayout::layerImageHeight() const { return m_pane->layerImageHeight(); }
int TpLayersLayout::layerImageWidth() const { return m_pane->layerImageWidth(); }

int TpLayersLayout::numShownRows() const
{
    // Every layer has a row but the temporary selection layer.
    TpLayerPaneController* controller = listController();
    return controller->numLayers() - (controller->tempSelectionLayerIndex() > 0 ? 1 : 0);
}

int TpLayersLayout::getFullHeight(int n) const
{
    // The temporary selection layer has no row, so the rows shown are counted, not the layers.
    const int shown = numShownRows();
    if (n <= 0 || n > shown)
        n = shown;
    // Each row takes its height plus a gap of one, with no gap after the last: three rows of 40
    // make 3 * 41 - 1 = 122.
    return n > 0 ? n * (layerImageHeight() + 1) - 1 : 0;
}

int TpLayersLayout::getFullWidth() const { return layerImageWidth() + 1; }

int TpLayersLayout::getEndViewIndex() const { return listController()->numVisibleLayers(); }

// Skips the temporary selection layer: with it at 3, rows 0, 1 and 2 are layers 1, 2 and 4.
int TpLayersLayout::layerOfRow(int n) const { return n + 1 + (m_tempIndex > 0 && n + 1 >= m_tempIndex ? 1 : 0); }

// The inverse of layerOfRow: with the temporary selection layer at 3, layer 2 is row 1 and layer 4
// is row 2.
int TpLayersLayout::rowOfLayer(int layer) const { return layer - 1 - (m_tempIndex > 0 && layer > m_tempIndex ? 1 : 0); }

TpLayerLayout* TpLayersLayout::getLayer(int index) const
{
    // A hidden row still carries the index of the layer it last showed, so visibility has to be
    // tested too.
    for (TpLayerLayout* row : m_rows)
        if (row->isVisible() && row->getLayerIndex() == index)
            return row;
    return nullptr;
}

bool TpLayersLayout::changeActiveLayer(int layer)
{
    // Taken before the controller is told, so that the answer compares with the layer shown until
    // now.
    const int before = m_currentIndex;
    listController()->changeDisplayedCurrentLayer(layer);
    return layer != before;
}

void TpLayersLayout::updateActiveLayer(int layer)
{
    if (layer == m_currentIndex)
        return;
    TpLayerLayout* old = getLayer(m_currentIndex);
    // Changed only after the old row has been looked up by it. Either row may be null when its
    // layer is off the screen; bindRow sets the status when that layer scrolls into view.
    m_currentIndex = layer;
    if (old != nullptr) {
        old->setStatus(TpLayerLayout::eNormal);
        old->update(true);
        updateLayer(old);
    }
    if (TpLayerLayout* row = getLayer(layer)) {
        row->setStatus(TpLayerLayout::eCurrent);
        row->update(true);
        updateLayer(row);
    }
    m_pane->updateBlendModelControl();
}

void TpLayersLayout::updateLayer(TpLayerLayout* row)
{
    if (row != nullptr && row->hasSize())
        m_pane->updateItem(row, true, false);
}

void TpLayersLayout::bindRow(TpLayerLayout* row, int layer, bool fresh)
{
    // Worked out before the index and visibility are overwritten below, because it compares with
    // what the row showed last.
    const bool rebound = !row->isVisible() || row->getLayerIndex() != layer;
    ++m_boundCount;
    row->setLayerIndex(layer);
    row->setVisible(true);
    row->setStatus(layer == m_currentIndex ? TpLayerLayout::eCurrent : TpLayerLayout::eNormal);
    row->setMovingAbove(layer == m_dropAbove);
    row->setMovingBelow(layer == m_dropBelow);
    if (rebound) {
        // Never the picture of the layer the row showed before; the dragged layer's row, back in
        // view during an auto-scrolled reorder drag, keeps its moving look.
        row->ensureRepValid();
        row->update(false);
        row->updateThumbnail(m_pane->isMovingLayer() && layer == m_currentIndex, false);
    } else if (fresh) {
        row->update(true);
    }
}

void TpLayersLayout::bindRows(awUI::Rectangle const& window, bool fresh)
{
    const int step = layerImageHeight() + 1;
    const int shown = std::max(0, m_syncedCount - (m_tempIndex > 0 ? 1 : 0));
    // With rows of 40 (step 41) and a window at y 50, 100 high, top is 150, first is 50 / 41 = 1
    // and last is 149 / 41 = 3, so three rows are needed, the outer ones partly shown. An empty
    // list gives last -1 and need 0.
    const int top = static_cast<int>(std::ceil(window.y() + window.height()));
    const int first = std::max(0, static_cast<int>(std::floor(window.y())) / step);
    const int last = std::min(shown - 1, (top - 1) / step);
    const int need = std::max(0, last - first + 1);
    while (m_rows.size() < need)
        appendRow();
    // Rows still on the screen keep their layer; the others take the rows coming into view.
    aw::vector<TpLayerLayout*> placed(need, nullptr);
    aw::vector<TpLayerLayout*> spare;
    for (TpLayerLayout* row : m_rows) {
        // A row keeps its place only if it is visible, falls under the window, is the first to
        // claim that place and has a layer within the synced count. The pool holds at least need
        // rows, so the spares are enough to fill the places left open.
        const int n = row->isVisible() ? rowOfLayer(row->getLayerIndex()) - first : -1;
        if (n >= 0 && n < need && placed[n] == nullptr && row->getLayerIndex() <= m_syncedCount)
            placed[n] = row;
        else
            spare.push_back(row);
    }
    int nextSpare = 0;
    for (int n = 0; n < need; ++n) {
        TpLayerLayout* row = placed[n];
        if (row == nullptr) {
            row = spare[nextSpare++];
            // Hiding the row makes bindRow treat it as rebound, so its picture is redrawn even if
            // its old index happens to match.
            row->setVisible(false);
        }
        // From list coordinates to the window's: row 1 at 41 under a window at y 50 lands at -9,
        // cut off at the bottom.
        row->setPos(1.0, static_cast<double>((first + n) * step) - window.y());
        bindRow(row, layerOfRow(first + n), fresh);
    }
    for (; nextSpare < spare.size(); ++nextSpare)
        spare[nextSpare]->setVisible(false);
}

void TpLayersLayout::refresh(awUI::Rectangle const& window)
{
    TpLayerPaneController* controller = listController();
    // The stack stays as it is while the rows are rebuilt.
    const HeldTempIndex held;
    // needSyncLayout and needForceRefresh compare the live stack with this count, and bindRows
    // lists no layer beyond it.
    m_syncedCount = controller->numLayers();
    // Asked once: each of these reads the whole stack.
    m_tempIndex = controller->tempSelectionLayerIndex();
    // Every listed layer, shown or not, gets its flags and name card in layer order.
    controller->editor().prepareLayerRows(m_tempIndex);
    const int current = controller->displayedCurrentLayer();
    // While the temporary selection layer is the current one, the list goes on marking the former
    // layer, since that one has no row. An index of 0 or less is taken as it is.
    if (current != m_tempIndex || current <= 0)
        m_currentIndex = current;
    m_dropAbove = m_dropBelow = -1;
    const int full = getFullHeight();
    // An empty window, or one at least as tall as the list, is replaced by the whole list starting
    // at 0, so no stale offset remains.
    showWindow(window.isEmpty() || window.height() >= full ? awUI::Rectangle(0, 0, getFullWidth(), full) : window,
               true);
}

void TpLayersLayout::showWindow(awUI::Rectangle const& window, bool fresh)
{
    const int full = getFullHeight();
    m_shownFull = full;
    // A full height of 409 with a window at y 100, 200 high, leaves a top span of 109. When the
    // window covers the list, m_visible is emptied, which isScrolled and the scroll methods read
    // as nothing to scroll.
    if (window.height() < full) {
        m_visible = window;
        m_topSpan = static_cast<int>(full - (window.y() + window.height()));
    } else {
        m_visible = awUI::Rectangle();
        m_topSpan = 0;
    }
    setSize(window.width(), window.height());
    bindRows(window, fresh);
    if (m_pane != nullptr)
        m_pane->syncScrollBar();
}

bool TpLayersLayout::canAutoGrow() const
{
    if (listController()->numVisibleLayers() > kAutoGrowCount)
        return false;
    return m_visible.isEmpty();
}

bool TpLayersLayout::needSyncLayout() const { return listController()->numLayers() != m_syncedCount; }

// Three or more layers added or removed since the last refresh: from 5 synced layers, 7 gives
// false and 8 gives true.
bool TpLayersLayout::needForceRefresh() const { return std::abs(listController()->numLayers() - m_syncedCount) > 2; }

awUI::Rectangle TpLayersLayout::getVisibleRect() const
{
    if (!m_visible.isEmpty())
        return m_visible;
    const awUI::Rectangle frame = getFrame();
    return awUI::Rectangle(0, 0, frame.width(), frame.height());
}

void TpLayersLayout::setVisibleRect(awUI::Rectangle const& rect)
{
    // Taken before showWindow, whose height calculation asks for the temporary selection layer's
    // index.
    const HeldTempIndex held(m_tempIndex);
    const awUI::Rectangle old = getVisibleRect();
    if (rect == old)
        return;
    // Not fresh: rows that stay in view keep their pictures, and only rows given another layer are
    // drawn.
    showWindow(rect, false);
}

bool TpLayersLayout::scrollUp()
{
    const HeldTempIndex held(m_tempIndex);
    const awUI::Rectangle v = m_visible;
    const double full = getFullHeight();
    // The step is one row's height without its gap, so 40 for rows that lie 41 apart.
    const double step = getFullHeight(1);
    if (v.isEmpty() || v.y() + v.height() == full)
        return false;
    // Stops at the top of the list: at y 190 with a height of 200 and a full height of 409, the
    // step of 40 is cut to y 209, and the next call returns false.
    const double y = std::min(v.y() + step, full - v.height());
    setVisibleRect(awUI::Rectangle(v.x(), y, v.width(), v.height()));
    return true;
}

bool TpLayersLayout::scrollDown()
{
    const HeldTempIndex held(m_tempIndex);
    const awUI::Rectangle v = m_visible;
    const double step = getFullHeight(1);
    if (v.isEmpty() || v.y() == 0)
        return false;
    // Stops at the bottom of the list, where y is 0.
    const double y = std::max(0.0, v.y() - step);
    setVisibleRect(awUI::Rectangle(v.x(), y, v.width(), v.height()));
    return true;
}

void TpLayersLayout::moveLayerTo(int index)
{
    const int c = m_currentIndex;
    // Dragging layer 3 to 5 marks the upper side of 5, and to 1 the lower side of 1; back on 3,
    // both marks are cleared. bindRow reads the same fields, so rows that scroll into view during
    // the drag get their mark as well.
    m_dropAbove = c < index ? index : -1;
    m_dropBelow = index < c ? index : -1;
    for (TpLayerLayout* row : m_rows) {
        if (!row->isVisible())
            continue;
        row->setMovingAbove(row->getLayerIndex() == m_dropAbove);
        row->setMovingBelow(row->getLayerIndex() == m_dropBelow);
        row->updateThumbnail(row->getLayerIndex() == c, false);
    }
    m_pane->updateItem(this, true, false);
}
