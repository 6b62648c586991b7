#pragma once
// The owner of the panes: one slot per kind of pane (0 tools, 1 brushes, 3 layers,
// 6 notifications; 2, 4, 5 and 7 unused), each pane made by its accessor on first request and
// realized later by its controller. The fake main window installed at start-up closes and
// deletes every pane when it goes, before the document window does; the slots stay (null), so a
// late accessor makes a new pane rather than reading past the end. The manager is made on first
// use and lives until process exit. Main thread only.

#include "TpPane.h"
#include "awVector.h"

class TpBrushPane;
class TpLayerPane;
class TpNotificationPane;
class TpToolPane;
namespace awUI {
class FakeMainWindow;
}

class TpPaneMgr {
public:
    static constexpr int kSlotCount = 8;

    static TpPaneMgr* instance();
    ~TpPaneMgr();
    TpPaneMgr(TpPaneMgr const&) = delete;
    TpPaneMgr& operator=(TpPaneMgr const&) = delete;

    // The pane of slot, a P: the one held when it is a P, else a new P stored there (a pane of
    // another class found there is closed and deleted first). Never null. The typed accessors
    // of the concrete panes are built on it.
    template <class P>
    P* paneInSlot(int slot)
    {
        if (P* pane = dynamic_cast<P*>(m_slots[slot]))
            return pane;
        P* pane = new P();
        replaceSlot(slot, pane);
        return pane;
    }
    // The tool pane (slot 0).
    TpToolPane* toolPane();
    // The brush pane (slot 1); defined with the pane, in the brush panels library.
    TpBrushPane* brushPane();
    // The layer pane (slot 3); defined with the pane, in the layer library.
    TpLayerPane* layerPane();
    // The notification pane (slot 6); defined with the pane, in the online services library.
    TpNotificationPane* notificationPane();
    // The pane held in slot (null when none or outside the slots).
    TpPane* slotPane(int slot) const;
    int slotCount() const { return m_slots.size(); }
    // Closes and deletes every pane held; the slots stay, empty.
    void closeAllPanes();

    // --- Start-up and shutdown
    // A new fake main window whose end closes and deletes every pane (the caller's).
    static awUI::FakeMainWindow* sMakeFakeMainWindow();
    // Hands a new fake main window to the installed factory (nothing without a factory). When
    // the factory keeps none (the portable one), the window is kept here until sShutdown.
    static void sInstallFakeMainWindow();
    // What precedes the window: the fake main window, the panel link router and, in the pane
    // interface, the tool pane's part of it; and the shutdown step (sShutdown) for after the
    // window controller is gone.
    static void sRegister();
    // The panel link router goes first, then the panes: the fake main window kept here is
    // deleted (closing and deleting them), else the panes are closed and deleted directly.
    static void sShutdown();
    // The fake main window kept here (the portable factory's case), or null.
    static awUI::FakeMainWindow* sOwnedFakeMainWindow();

private:
    TpPaneMgr();
    void replaceSlot(int slot, TpPane* pane);

    aw::vector<TpPane*> m_slots;
};
