#include "TpLayersLayout.h"

#include "TpLayerLayout.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorControllerProxy.h"
#include "awUIWindowPosAlg.h"

#include <cmath>
#include <cstdlib>

namespace {

TpLayerPaneController* listController() { return TpLayerPaneController::instance(); }

// Whether layer (1-based) gets a row: every layer but the temporary selection layer (temp). A
// text layer has its row too, or it could not be selected, hidden, renamed or deleted.
bool layerHasRow(int layer, int temp) { return layer != temp; }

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
    row->setVisible(false);
    row->setMargin(1, 0, 0, m_rows.empty() ? 0 : 1);
    addItem(row);
    m_rows.push_back(row);
    return row;
}

int TpLayersLayout::layerImageHeight() const { return m_pane->layerImageHeight(); }
int TpLayersLayout::layerImageWidth() const { return m_pane->layerImageWidth(); }

int TpLayersLayout::numShownRows() const
{
    TpLayerPaneController* controller = listController();
    const int count = controller->numLayers();
    const int temp = controller->tempSelectionLayerIndex();
    int shown = 0;
    for (int layer = 1; layer <= count; ++layer)
        if (layerHasRow(layer, temp))
            ++shown;
    return shown;
}

int TpLayersLayout::getFullHeight(int n) const
{
    // The temporary selection layer has no row, so the rows shown are counted, not the layers.
    const int shown = numShownRows();
    if (n <= 0 || n > shown)
        n = shown;
    return n > 0 ? n * (layerImageHeight() + 1) - 1 : 0;
}

int TpLayersLayout::getFullWidth() const { return layerImageWidth() + 1; }

int TpLayersLayout::getEndViewIndex() const { return listController()->numVisibleLayers(); }

TpLayerLayout* TpLayersLayout::getLayer(int index) const
{
    TpLayerLayout* found = nullptr;
    for (TpLayerLayout* row : m_rows)
        if (row->getLayerIndex() == index)
            found = row;
    return found;
}

bool TpLayersLayout::changeActiveLayer(int layer)
{
    const int before = m_currentIndex;
    listController()->changeDisplayedCurrentLayer(layer);
    return layer != before;
}

void TpLayersLayout::updateActiveLayer(int layer)
{
    if (layer == m_currentIndex)
        return;
    if (!m_rows.empty()) {
        if (TpLayerLayout* old = getLayer(m_currentIndex)) {
            old->setStatus(TpLayerLayout::eNormal);
            old->update(true);
            updateLayer(old);
        }
        if (TpLayerLayout* row = getLayer(layer)) {
            m_currentIndex = layer;
            row->setStatus(TpLayerLayout::eCurrent);
            row->update(true);
            updateLayer(row);
        }
    }
    m_pane->updateBlendModelControl();
}

void TpLayersLayout::updateLayer(TpLayerLayout* row)
{
    if (row != nullptr && row->hasSize())
        m_pane->updateItem(row, true, false);
}

void TpLayersLayout::refresh()
{
    TpLayerPaneController* controller = listController();
    // The stack stays as it is while the rows are rebuilt.
    struct HeldTempIndex {
        TpLayersEditorController& editor;
        explicit HeldTempIndex(TpLayersEditorController& e) : editor(e) { editor.holdTempSelectionIndex(true); }
        ~HeldTempIndex() { editor.holdTempSelectionIndex(false); }
    } held(controller->editor());
    m_visible = awUI::Rectangle();
    const int count = controller->numLayers();
    m_syncedCount = count;
    while (m_rows.size() < count)
        appendRow();
    // Asked once: each of these reads the whole stack.
    const int temp = controller->tempSelectionLayerIndex();
    const int current = controller->displayedCurrentLayer();
    for (int k = 0; k < m_rows.size(); ++k) {
        TpLayerLayout* row = m_rows[k];
        const int layer = k + 1;
        row->setLayerIndex(layer);
        row->setVisible(k < count && layerHasRow(layer, temp));
    }
    for (int k = 0; k < m_rows.size(); ++k) {
        TpLayerLayout* row = m_rows[k];
        if (!row->isVisible())
            continue;
        if (k + 1 == current) {
            row->setStatus(TpLayerLayout::eCurrent);
            m_currentIndex = k + 1;
        } else {
            row->setStatus(TpLayerLayout::eNormal);
        }
        row->setMovingAbove(false);
        row->setMovingBelow(false);
        row->update(true);
    }
    setSizeUninited();
    for (TpLayerLayout* row : m_rows)
        row->setPosUninited();
    calcAndUpdateLayoutRect();
}

bool TpLayersLayout::canAutoGrow() const
{
    if (listController()->numVisibleLayers() > kAutoGrowCount)
        return false;
    return m_visible.isEmpty();
}

bool TpLayersLayout::needSyncLayout() const { return listController()->numLayers() != m_syncedCount; }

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
    const awUI::Rectangle old = getVisibleRect();
    if (rect == old)
        return;
    awUI::WindowLayoutResizeAlg().resize(this, old, rect);
    const int full = getFullHeight();
    if (rect.height() < full) {
        m_visible = rect;
        m_topSpan = static_cast<int>(full - (rect.y() + rect.height()));
    } else {
        m_visible = awUI::Rectangle();
        m_topSpan = 0;
    }
}

bool TpLayersLayout::scrollUp()
{
    const awUI::Rectangle v = m_visible;
    const double full = getFullHeight();
    const double step = getFullHeight(1);
    if (v.isEmpty() || v.y() + v.height() == full)
        return false;
    double height = v.height() + step;
    if (full - (v.y() + v.height() + step) < 0)
        height = full - v.y();
    setVisibleRect(awUI::Rectangle(v.x(), v.y(), v.width(), height));
    double y = v.y() + step;
    if (y + v.height() >= full)
        y = full - v.height();
    setVisibleRect(awUI::Rectangle(v.x(), y, v.width(), v.height()));
    return true;
}

bool TpLayersLayout::scrollDown()
{
    const awUI::Rectangle v = m_visible;
    const double step = getFullHeight(1);
    if (v.isEmpty() || v.y() == 0)
        return false;
    double y = v.y() - step;
    double height = v.height() + step;
    if (y < 0) {
        height += y;
        y = 0;
    }
    setVisibleRect(awUI::Rectangle(v.x(), y, v.width(), height));
    setVisibleRect(awUI::Rectangle(v.x(), y, v.width(), v.height()));
    return true;
}

void TpLayersLayout::moveLayerTo(int index)
{
    const int c = m_currentIndex;
    const int above = c < index ? index : -1;
    const int below = index < c ? index : -1;
    for (TpLayerLayout* row : m_rows) {
        if (row->getLayerIndex() == below) {
            row->setMovingAbove(false);
            row->setMovingBelow(true);
        } else {
            row->setMovingAbove(row->getLayerIndex() == above);
            row->setMovingBelow(false);
        }
        if (row->isVisible())
            row->updateThumbnail(row->getLayerIndex() == c, false);
    }
    m_pane->updateItem(this, true, false);
}
