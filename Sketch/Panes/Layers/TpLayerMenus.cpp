// The marking menus of the layer pane's rows: the layers menu (the editor's), the text-layer
// menu and the colour-label menu (the pane controller's). Each is built once; its items are
// brought up to date from the layer just before it opens, and the chosen command is carried
// out through the layer requests.

#include "TpLayerPaneController.h"
#include "TpLayersEditorController.h"
#include "TpLayersEditorControllerProxy.h"

#include "PaintManager.h"
#include "TpMarkingMenu.h"
#include "TpZazevaDeroController.h"
#include "awMarkMenu.h"

#include <cstdint>

namespace {

// Compass points of the menus.
constexpr int kMenuN = 4, kMenuNE = 2, kMenuE = 0, kMenuSE = 14, kMenuS = 12, kMenuSW = 10, kMenuW = 8, kMenuNW = 6;

// In the constructor's order: NW, N, NE, W, E, SW, S, SE.
constexpr std::uint32_t kLayersMenuIds[8] = {599, 590, 592, 597, 591, 595, 593, 594};
constexpr std::uint32_t kTextLayerMenuIds[8] = {599, 590, 592, 597, 591, 595, 621, 603};
constexpr std::uint32_t kColorLabelMenuIds[8] = {654, 639, 648, 653, 649, 652, 651, 650};
// The colour-label menu's compass point of label 0 to 7.
constexpr int kLabelCompass[8] = {kMenuN, kMenuNE, kMenuE, kMenuSE, kMenuS, kMenuSW, kMenuW, kMenuNW};

void* menuOwner() { return TpZazevaDeroController::currentZazevaDeroController(); }

int runMenu(TpMarkingMenu& menu, float x, float y, bool preview)
{
    awMarkMenu* library = menu.markingMenu();
    return library != nullptr ? library->commandSelectedByUser(x, y, preview) : 0;
}

} // namespace

// --- The layers menu

void TpLayersEditorController::createMM() { m_layersMenu = std::make_unique<TpMarkingMenu>(menuOwner(), kLayersMenuIds); }

void TpLayersEditorController::destroyMM() { m_layersMenu.reset(); }

void TpLayersEditorController::modifyMM()
{
    if (!m_layersMenu)
        return;
    const int c = currentLayer();
    const int n = numLayers();
    const int slot = layerStack();
    const bool locked = isLocked(c);
    m_layersMenu->setItemEnable(kMenuSE, n >= 2);
    m_layersMenu->setItemEnable(kMenuNE, n >= 2 && !locked);
    m_layersMenu->setItemEnable(kMenuS, c >= 2 && n > 1 && !locked && !isLocked(c - 1) &&
                                            !PaintCore.isTextLayer(c - 1, slot));
    m_layersMenu->setIcon(kMenuSW, locked ? eUnlockLayer : eLockLayer);
    m_layersMenu->setIcon(kMenuW, isHidden(c) ? eShowLayer : eHideLayer);
}

int TpLayersEditorController::startMM(int layer, float x, float y, bool preview, bool convert)
{
    // Built on first use: the command table it reads is complete only after the start-up.
    if (!m_layersMenu)
        createMM();
    if (!m_layersMenu->isEnabledForLayerEditor())
        return -1;
    if (convert)
        convertToScreenCoords(layer, x, y);
    modifyMM();
    const int id = runMenu(*m_layersMenu, x, y, preview);
    handleMenuSelection(id);
    return id;
}

// --- The pane controller's menus

void TpLayerPaneController::ModifyTextLayerMM(int layer)
{
    if (!m_textLayerMenu)
        m_textLayerMenu = std::make_unique<TpMarkingMenu>(menuOwner(), kTextLayerMenuIds);
    const int slot = m_editor->layerStack();
    const bool visible = !isHidden(layer);
    const bool locked = isLocked(layer);
    const bool text = isLayerText(m_editor->currentLayer());
    m_textLayerMenu->setItemEnable(kMenuSE, !locked && visible && text && PaintCore.GetChannelLock(layer, slot) != 1);
    if (text)
        m_textLayerMenu->setItemEnable(kMenuS, !locked);
    m_textLayerMenu->setItemEnable(kMenuNE, !locked && numLayers() > 1);
    m_textLayerMenu->setIcon(kMenuSW, locked ? TpLayersEditorController::eUnlockLayer : TpLayersEditorController::eLockLayer);
    m_textLayerMenu->setIcon(kMenuW, visible ? TpLayersEditorController::eHideLayer : TpLayersEditorController::eShowLayer);
}

void TpLayerPaneController::ModifyColorLabelMM(int layer)
{
    if (!m_colorLabelMenu)
        m_colorLabelMenu = std::make_unique<TpMarkingMenu>(menuOwner(), kColorLabelMenuIds);
    const int label = getLayerColorLabel(layer);
    for (int i = 0; i < 8; ++i)
        m_colorLabelMenu->setIcon(kLabelCompass[i], static_cast<std::uint32_t>(i == label ? 639 + i : 647 + i));
}

int TpLayerPaneController::startMM(int layer, float x, float y, bool preview, bool convert)
{
    if (!isLayerText(m_editor->currentLayer()))
        return m_editor->startMM(layer, x, y, preview, convert);
    ModifyTextLayerMM(layer);
    if (!m_textLayerMenu->isEnabledForLayerEditor())
        return -1;
    const int id = runMenu(*m_textLayerMenu, x, y, preview);
    m_editor->handleMenuSelection(id);
    return id;
}

int TpLayerPaneController::startColorLabelMM(int layer, float x, float y, bool preview, bool)
{
    ModifyColorLabelMM(layer);
    if (!m_colorLabelMenu->isEnabledForLayerEditor())
        return -1;
    const int id = runMenu(*m_colorLabelMenu, x, y, preview);
    if (id >= TpLayersEditorController::eFirstColorLabel && id <= TpLayersEditorController::eLastColorLabel)
        forwardMenuSelection(id, layer);
    return id;
}

void TpLayerPaneController::destroyMM()
{
    m_editor->destroyMM();
    m_colorLabelMenu.reset();
    m_textLayerMenu.reset();
}
