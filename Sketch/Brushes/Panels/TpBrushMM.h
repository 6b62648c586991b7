#pragma once
// The brush-set marking menu of the brush pane: new, copy and delete brush, and new, delete,
// rename, import and export brush set, carried out by the pane's brush palette logic. Its items
// are enabled by the rules afresh at every start. The menu is made at the first start, for the
// current canvas controller (a replay may make the pane controller before any exists), and is
// gone for good after destroyMM. Main thread only.

#include "awUIEntity.h"

#include <memory>

class TpBrushPaneController;
class TpMarkingMenu;

class TpBrushMM : public awUI::Entity {
public:
    // Command ids and their compass positions.
    static constexpr int kNewBrush = 524;
    static constexpr int kDeleteBrush = 525;
    static constexpr int kCopyBrush = 526;
    static constexpr int kNewBrushSet = 527;
    static constexpr int kDeleteBrushSet = 528;
    static constexpr int kRenameBrushSet = 529;
    static constexpr int kImportBrushSet = 530;
    static constexpr int kExportBrushSet = 531;

    TpBrushMM();
    ~TpBrushMM() override;

    // Shows the menu at the screen point (y up) and carries out the choice: the chosen command
    // id, 0 when nothing was chosen, -1 when no menu is available.
    int start(int x, int y);
    // Every item's enabled state from the rules; nothing for null.
    void update(TpBrushPaneController* controller);
    // Deletes the menu; start answers -1 from now on.
    void destroyMM();
    // The menu, null before the first start and after destroyMM.
    TpMarkingMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<TpMarkingMenu> m_menu;
    bool m_destroyed = false;
};
