#pragma once
// The logic behind choosing brushes and editing the user's brush library: the selected brush
// and brush set (group), moving brushes between sets, creating, copying and deleting custom
// brushes and creating, deleting, renaming, importing and exporting brush sets, with the rules
// that tell which of these is allowed now. It keeps no brush data: every edit goes to the brush
// library (TpBrushPresets) and every change of the current brush is a recorded "ChangeBrush"
// action.
//
// The controller is abstract: a subclass supplies the window hooks (tooltips, visibility, redraw
// notices, file prompts, the rename dialog's corner). The brush pane's proxy is the one instance
// (TpBrushPaneController owns it); instance() answers null. Main thread only.

#include "TpToolTipController.h"
#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"

#include <cstdint>
#include <limits>

struct PaintColor;

class TpBrushPaletteController : public TpToolTipController, public awPreferenceResetEventHandler {
public:
    // What a file prompt asks for: one brush (an "xml" file) or a brush set (a "zip" archive).
    enum AMOUNT { eOneBrush = 1, eBrushSet = 2 };
    // At most this many brush sets.
    static constexpr int kMaxGroups = 18;
    // The corner getLeftTopCorner leaves when the owner gives none: the rename dialog then opens
    // centred on the drawing window.
    static constexpr int kNoCorner = std::numeric_limits<int>::min();

    // Declares "Brush Palette Width", selects the brush in effect and its set, and registers
    // for preference resets.
    TpBrushPaletteController();
    ~TpBrushPaletteController() override;
    TpBrushPaletteController(const TpBrushPaletteController&) = delete;
    TpBrushPaletteController& operator=(const TpBrushPaletteController&) = delete;

    // --- The owner's hooks.
    virtual void destroy() = 0;
    // On the first call of the process the brush-resize pad is shown; the palette is recorded
    // as visible.
    virtual void show();
    virtual void hide();
    virtual bool isVisible() = 0;
    // The brushes or sets changed (rebuild), or only the current brush or colour.
    virtual void notifyBrushChanged(bool rebuild) = 0;
    virtual void notifyNeedsResize() = 0;
    virtual void notifyColumnCountChanged() = 0;
    // Asks for a file to read or write; true and the path when one was chosen.
    virtual bool promptForImportFile(awString::IString& path, AMOUNT amount) = 0;
    virtual bool promptForExportFile(awString::IString& path, AMOUNT amount) = 0;
    // The screen point at which the rename dialog opens (left unchanged: no corner).
    virtual void getLeftTopCorner(int& x, int& y) = 0;

    // --- Selection.
    // False while the brush editor captures a new brush.
    virtual bool isBrushChangeable();
    // With apply and a brush the library has, changeBrush first; then the selection.
    virtual void setSelected(int brushId, int groupIndex, bool apply);
    // Drags the selected brush to the place of targetBrush in targetGroup (-1: the set's end).
    virtual void changeSelected(int targetBrush, int targetGroup);
    virtual int getSelectedBrushId() const { return m_selectedBrush; }
    virtual int getSelectedGroupId() const { return m_selectedGroup; }
    virtual bool isAllowDraged(int brushId);
    virtual bool isSelectedAllowDraged();
    virtual void edit(int) {}
    virtual void exit() {}

    // --- Editing; the results say little (no caller uses them).
    virtual bool createCustomBrush();
    virtual bool deleteCustomBrush();
    virtual bool copyBrush();
    virtual bool createCustomGroup();
    virtual bool deleteCustomGroup();
    virtual bool renameCustomGroup();
    virtual bool importCustomGroup();
    virtual bool exportCustomGroup();

    // --- The rules, read from the library at the moment of asking.
    virtual bool canCreateBrush() const;
    virtual bool canCreateGroup() const;
    virtual bool canImportGroup() const;
    virtual bool canExportGroup() const;
    virtual bool canRenameGroup() const;
    virtual bool canDeleteGroup() const;
    virtual bool canDeleteBrush() const;
    virtual bool canCopyBrush() const;

    // A reset of the brush palette (bit 1) puts the factory library back and keeps the brush in
    // effect when it is still there (else brush 0).
    void OnToResetData(awPersistentData::PrefResetType type) override;
    virtual void notifyColorChanged(const PaintColor&, void* sender);

    // --- Not virtual.
    // Makes the brush current (a recorded "ChangeBrush") and the tool that paints with it: flood
    // fill (6), flood fill of all layers (7), else the brush tool (0).
    static void changeBrush(int brushId);
    void selectGroup(int groupIndex) { m_selectedGroup = groupIndex; }
    // A flood-fill brush current gives way to brush 0.
    void deactivateFillBrush();
    void notifyBrushEditorNowVisible(bool) { notifyBrushChanged(true); }
    void notifyPadToggled() { notifyBrushChanged(false); }
    // Records and performs the action that shows or hides the brush palette.
    void onClose();
    // A set that can take one more brush: group itself when it is a custom set with room, else
    // a new set inserted after the selected one; false when none could be made.
    bool prepareTargetGroup(int& group);
    // With "AutoCollapse" on, folds every set but keep; whether any was folded.
    bool hideOtherGroups(int keep);
    static TpBrushPaletteController* instance() { return nullptr; }

    // The palette's column count preference ("Brush Palette Width").
    int paletteWidth() const { return *m_paletteWidth; }

    // The current brush (the head of the brush tool's queue) and the brush in effect.
    static std::uint32_t currentBrush();
    static std::uint32_t effectiveBrush();
    // The index of the first custom set (0 without one), and index moved to just before it when
    // it lies in front.
    static int firstCustomGroup();
    static int afterFirstCustomRule(int index);

private:
    // The command a lagoon menu would hold for the brush: its own command, else its id.
    static std::uint32_t brushCommand(std::uint32_t id);
    static bool isCommandInLagoon(std::uint32_t id);

    int m_selectedBrush = 0;
    int m_selectedGroup = -1;
    int* m_paletteWidth = nullptr;
};
