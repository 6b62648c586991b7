/*
 * Builds the brush pane's marking menu on demand, shows it and turns the chosen command id into a
 * call on the brush palette. A start runs in fixed stages: refuse after destruction, make the menu
 * if there is none, refresh the item states through update, take the choice, then dispatch it. The
 * command table and update describe the same eight positions and have to change together.
 */
#include "TpBrushMM.h"

#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPaneController.h"
#include "TpMarkingMenu.h"
#include "TpZazevaDeroController.h"
#include "awMarkMenu.h"

namespace {

// The brush menu's commands in the order TpMarkingMenu places them (6, 4, 2, 8, 0, 10, 12, 14).
constexpr std::uint32_t kBrushMenuCommands[awMarkingMenu::kPositionCount] = {
    TpBrushMM::kNewBrush,     TpBrushMM::kNewBrushSet,    TpBrushMM::kDeleteBrushSet, TpBrushMM::kCopyBrush,
    TpBrushMM::kRenameBrushSet, TpBrushMM::kDeleteBrush,  TpBrushMM::kImportBrushSet, TpBrushMM::kExportBrushSet};

} // namespace

TpBrushMM::TpBrushMM() = default;

// Defined here because the unique_ptr member needs the complete TpMarkingMenu to delete it, and
// the header only declares that class.
TpBrushMM::~TpBrushMM() = default;

void TpBrushMM::update(TpBrushPaneController* controller)
{
    if (controller == nullptr || !m_menu)
        return;
    TpBrushPaletteController& palette = controller->paletteController();
    // These numbers are positions, not command ids: 0 is the table's fifth entry, kRenameBrushSet,
    // and 6 is its first, kNewBrush.
    m_menu->setItemEnable(0, palette.canRenameGroup());
    m_menu->setItemEnable(2, controller->canDeleteGroup());
    m_menu->setItemEnable(4, palette.canCreateGroup());
    m_menu->setItemEnable(6, palette.canCreateBrush());
    m_menu->setItemEnable(8, palette.canCopyBrush());
    m_menu->setItemEnable(10, controller->canDeleteBrush());
    m_menu->setItemEnable(12, palette.canImportGroup());
    m_menu->setItemEnable(14, palette.canExportGroup());
}

int TpBrushMM::start(int x, int y)
{
    if (m_destroyed)
        return -1;
    if (!m_menu) {
        TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
        if (canvas == nullptr)
            return -1;
        m_menu = std::make_unique<TpMarkingMenu>(canvas, kBrushMenuCommands);
    }
    if (!m_menu->isEnabledForLayerEditor() || m_menu->markingMenu() == nullptr)
        return -1;
    TpBrushPaneController* controller = TpBrushPaneController::instance();
    update(controller);
    const int id = m_menu->markingMenu()->commandSelectedByUser(static_cast<float>(x), static_cast<float>(y), true);
    if (id == -1)
        return -1;
    TpBrushPaletteController& palette = controller->paletteController();
    // The palette's results are dropped: 525 is returned even when the user cancels the delete
    // question.
    switch (id) {
    case kNewBrush: palette.createCustomBrush(); break;
    case kDeleteBrush: palette.deleteCustomBrush(); break;
    case kCopyBrush: palette.copyBrush(); break;
    case kNewBrushSet: palette.createCustomGroup(); break;
    case kDeleteBrushSet: palette.deleteCustomGroup(); break;
    case kRenameBrushSet: palette.renameCustomGroup(); break;
    case kImportBrushSet: palette.importCustomGroup(); break;
    case kExportBrushSet: palette.exportCustomGroup(); break;
    default: break;
    }
    return id;
}

void TpBrushMM::destroyMM()
{
    m_menu.reset();
    // Without the flag the next start would find m_menu null and build a new menu.
    m_destroyed = true;
}
