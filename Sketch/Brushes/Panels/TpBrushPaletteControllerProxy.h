#pragma once
// The brush pane's brush palette logic: TpBrushPaletteController with the pane's hooks. It owns
// the file prompts' handler; the pane learns of edits through the brush marking menu's group
// rebuild and the brush-change notices, so the redraw hooks do nothing.

#include "TpBrushPaletteController.h"

#include <memory>

class TpBrushPaneController;
class TpBrushPersistenceHandler;

class TpBrushPaletteControllerProxy final : public TpBrushPaletteController {
public:
    explicit TpBrushPaletteControllerProxy(TpBrushPaneController& owner);
    ~TpBrushPaletteControllerProxy() override;

    void addToolTip(int, int, int, int, const awString::IString&) override {}
    void removeAllToolTips() override {}
    void destroy() override {}
    bool isVisible() override { return false; }
    void notifyBrushChanged(bool) override {}
    void notifyNeedsResize() override {}
    void notifyColumnCountChanged() override {}
    bool promptForImportFile(awString::IString& path, AMOUNT amount) override;
    bool promptForExportFile(awString::IString& path, AMOUNT amount) override;
    // No corner: the rename dialog opens centred on the drawing window.
    void getLeftTopCorner(int&, int&) override {}
    // Bit 1: the pane reloads its brushes and takes its place; bit 16: it takes its place and
    // redraws.
    void OnToUpdateUI(awPersistentData::PrefResetType type) override;

    TpBrushPersistenceHandler& persistenceHandler() { return *m_persistence; }

private:
    TpBrushPaneController& m_owner;
    std::unique_ptr<TpBrushPersistenceHandler> m_persistence;
};
