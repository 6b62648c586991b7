#pragma once
// The one tool manager of the canvas and the real tool link. It builds the canvas tools under
// their fixed ids in the order of its tool table, each from the factory its library registered
// for the row before the first instance(); a row without a factory has no tool, and every
// operation skips it. It owns the pen signals the canvas controller emits and the tools connect
// to, and offers the operations commands, hotkeys and undo use to keep the tools consistent:
// committing pending edits before a command, committing on Return, switching guides and symmetry
// off, re-entering a selection or layer transform after undo and redo, simulated pen samples at
// the cursor, the current select tool's state, and the shape tools off and on around momentary
// tools. Nothing reports an error. Main thread only.

#include "awTool.h"
#include "awToolManager.h"

#include "TpPenSignals.h"
#include "TpToolLink.h"

#include <cstdint>

class TpTool;
class TpZazevaDeroController;

class TpSketchToolManager : public awToolManager, public TpToolLink {
public:
    // What a factory gets: the manager (the tool's owner), the current canvas controller (the
    // marking-menu tool's), the pan and zoom tool (the scroll tool's, null when it is not there)
    // and, for the two flood fills, whether the row fills everything.
    struct FactoryArgs {
        TpSketchToolManager* manager;
        TpZazevaDeroController* controller;
        awTool* panZoomTool;
        bool fillAll;
    };
    // A new tool the manager then owns; null for none.
    using Factory = awTool* (*)(const FactoryArgs& args);

    struct Row {
        int id;
        const char* name;
    };
    static constexpr int kRowCount = 22;
    // The rows in construction order.
    static const Row* sToolTable();

    // Registers the factory of the row with the id. False for an id without a row, or while a
    // manager exists (its tools were built already). Null unregisters.
    static bool sRegisterTool(int id, Factory factory);
    // Forgets every factory (while no manager exists).
    static void sUnregisterAll();

    // The manager, built on first use with the canvas controller current then, destroyed at exit.
    static TpSketchToolManager* instance();
    static bool inited() { return sm_sInited; }
    // Destroys the instance (tests; the next instance() builds a new one).
    static void sDestroyInstance();

    // Builds the registered tools, switches the scroll tool on, makes the brush current and
    // installs itself as the tool link. Used by instance() and by tests.
    TpSketchToolManager();
    ~TpSketchToolManager() override;

    // --- The tool link.
    using awToolManager::getTool;
    awTool* getTool(int id) override;
    // Commits or ends the pending selection, crop, layer transform, polyline and warp. The
    // argument has no effect.
    void exitProblemModes(bool commit) override;
    // A pending layer transform and a floating selection that cannot be given as shown
    // committed; other selections, the crop tool, the polyline and an open warp left alone.
    void putDownForSave() override;
    // The rectangle's or the lasso's floating selection.
    bool getFloatingPixels(TpSelectRole::FloatingPixels& floating) override;
    void onUndo() override;
    void onRedo() override;
    void onCurrentLayerChanged() override {}
    using awToolManager::isToolActive;
    bool isToolActive(int id) override;
    int momentaryToolId() override;
    using awToolManager::isMomentaryToolActive;
    using TpToolLink::isMomentaryToolActive;
    bool isFloodFillActive() override;
    bool lineShapeToolIsActive() override;
    bool lineShapeToolIsExecuting() override;

    // Commits a pending crop and polyline (Return).
    void commitCommand();
    // Symmetry off, the active guide ended.
    void exitModalessTools() override;
    void deactivateEllipseRulerTools() override;
    void toggleGuide(int id) override;
    // Makes a selection ready to transform, or a crop ready to update, current again; true when
    // it did.
    bool activateSelectToolIfNecessary();

    // Simulated pen samples at the cursor, with pressure 0 from the mouse.
    void fakeMoveInAirEvent();
    void fakePenDown();
    void fakePenUp();
    bool isFakePenDown() const { return m_fakePenDown; }
    bool fakePenIsDown() override { return m_fakePenDown; }

    // The current select tool's state.
    bool preserveSelectState();
    bool restoreSelectState();
    void clearSelectState();

    // Switches the shape tool that is on off, remembering it; and on again under the brush.
    void deactivateShapeTools() override;
    void reactivateShapeTools();
    // A shape tool's command: the guide ended, the panels' fill brush given up, the shape tool on
    // off, then the tool with the id on and the brush current (when there is such a shape tool).
    void activateShapeTool(int id) override;
    // The menus' tool switch (the tool link's).
    void makeToolCurrent(int id) override { activateTool(static_cast<unsigned>(id)); }
    void refreshToolCursor(int id) override;
    int lastShapeToolId() const { return m_lastShapeToolId; }

    // The tool the chosen brush (the brush tool's queue head) paints with: 6 for a flood fill, 7
    // for a fill of all, else 0 (the brush).
    static unsigned toolForSelectedBrush();
    static void activateBrushOrFillTool();
    // No tool carries id 21: nothing changes.
    static void activateSmudge();

    // The pen signals (the controller emits them through TpToolLink::sPenSignals()).
    awRTB::SignalArg<const TpPenEvent&>& m_penDragSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_penMoveInAirSignal;
    awRTB::SignalVoid& m_viewChangedSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_penDownSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_penUpSignal;
    awRTB::SignalVoid& m_penFlipSignal;
    awRTB::SignalVoid& m_penUnflipSignal;
    awRTB::SignalArg<const TpScrollBarMessage&>& m_scrollBarSignal;
    awRTB::SignalVoid& m_updateScrollBarSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_penMoveOverLagoonSignal;
    awRTB::SignalVoid& m_resizedSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_fakePenDownSignal;
    awRTB::SignalArg<const TpPenEvent&>& m_fakePenUpSignal;

private:
    // Commits a pending layer transform.
    void putDownLayerTransform();
    // The tool under id as a canvas tool, or null.
    TpTool* canvasTool(int id) const;
    // activateTool(id) with the canvas's redraws held back.
    void activateWithRedrawBlocked(int id);
    // The event at the cursor; overLagoon tells whether the lagoon lies under it.
    TpPenEvent cursorEvent(bool& overLagoon) const;

    std::int32_t m_lastShapeToolId = -1;
    bool m_fakePenDown = false;

    static bool sm_sInited;
};
