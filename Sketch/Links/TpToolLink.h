#pragma once
// What the application's commands and actions need of the canvas tools: the tool with an id, the
// canvas-changed signal the tools listen to, and the calls that end or refresh tool states around
// an edit. The sketch tool manager installs the real link; until then (and in tests that install
// none) every lookup answers no tool, so callers take their "no such tool" path, and the calls
// do nothing.
//
// Each tool a lower library drives is reached through an abstract role with only the calls made
// on it; the real tools derive from their roles. Main thread only.

#include "awRTBSignal.h"
#include "awReference.h"
#include "ilTile.h"

#include "awLinearVector.h"

#include "TpMarkingMenuLink.h"
#include "TpPenSignals.h"

#include <cstdint>
#include <vector>

class TpSelectState;
class TpXFormMatrix;
class TpTransformLayerCommand;
class TpTransformLayerAction;
class TpWarpCommand;
class TpWarpAction;
class TpPanZoomAction;
class ilSIDImage;
class ilSmartImage;
class ilSPMemoryImg;

// Tool ids of the sketch tool manager.
enum TpToolId : int {
    eToolBrush = 0,
    eToolRectSelect = 2,
    eToolScroll = 3,
    eToolTransformLayer = 4,
    eToolPanZoom = 5,
    eToolLassoSelect = 8,
    eToolBrushResize = 11,
    eToolSymmetry = 15,
    eToolCrop = 16,
    eToolSmudge = 21,
    eToolFrenchCurve = 22,
    eToolWarp = 23,
    // The canvas controller's routing.
    eToolMarkingMenu = 1,
    eToolEyedropper = 9,
    eToolRuler = 13,
    eToolEllipse = 14,
    eToolLine = 17,
    eToolRectangle = 18,
    eToolOval = 19,
    eToolPolyline = 20,
    eToolSmooth = 24,
};

class TpToolRole {
public:
    virtual ~TpToolRole();
    // The tool's id (TpToolId).
    virtual int getToolName() const = 0;
};

// The selection tools: rectangle (2), lasso (8) and crop (16).
class TpSelectRole : public TpToolRole {
public:
    virtual bool isRegionSelected() = 0;
    virtual void onClear() = 0;
    virtual void onCopy() = 0;
    virtual void onDeepCopy() = 0;
    virtual void onCut() = 0;
    virtual void onPaste() = 0;
    virtual void onSelectAll() = 0;
    virtual void onCrop() = 0;
    // Pastes image as a floating selection; the clipboard's picture when null.
    virtual void performPaste(ilSPMemoryImg* image) = 0;
    virtual void performSelectAll() = 0;
    virtual void performCrop() = 0;
    // The selection commands' targets: the mask and the stored layer image (null for none).
    virtual void setSelMaskImg(ilSmartImage* image) = 0;
    virtual void setOrigLayerImg(ilSmartImage* image) = 0;
    // A new state the caller owns.
    virtual TpSelectState* getSelectState() = 0;
    // Copies the state.
    virtual void setSelectState(TpSelectState* state) = 0;
    virtual void getXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse) = 0;
    virtual void setXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse) = 0;
    virtual void updateProxyImage(TpXFormMatrix& xform) = 0;
    // The canvas controller's calls: a selection ready to be transformed keeps the secondary
    // click from opening a marking menu; the crop overlay follows the view.
    virtual bool isReadyToTransform() { return false; }
    virtual void updateOverlayPosition() {}
    // The hotkeys wait while the pen drags a selection.
    virtual bool isDragging() { return false; }
    // --- The selection gesture, as the selection actions record and replay it (screen points).
    // The selection tools override all of these; a tool without the gesture ignores it.
    virtual void onStart() {}
    virtual void onEnd() {}
    virtual void onDown(float, float) {}
    virtual void onDrag(float, float) {}
    virtual void onUp(float, float) {}
    // What a recorded run of the gesture needs of the tool when it starts: float after select
    // and the offsets of the transform and selection pucks (screen pixels). The selection actions
    // keep it with a run's first event and hand it back before they replay the run, so a
    // recording begun while the tool was already in use replays as it was made.
    struct GestureStart {
        bool floatAfterSelect = true;
        int transformPuckX = 0, transformPuckY = 0;
        int selectionPuckX = 0, selectionPuckY = 0;
    };
    // false: the tool has no such state.
    virtual bool getGestureStart(GestureStart&) { return false; }
    virtual void setGestureStart(const GestureStart&) {}
    // Opens the tool's undo operation of that name; finishUndoOp closes it.
    virtual void newUndoOp(const char*) {}
    virtual void finishUndoOp() {}
    // The floating selection is being transformed: a commit bakes it down (performBakeDown);
    // otherwise it ends the pending update (performEndUpdation).
    virtual bool isTransformMode() { return false; }
    virtual void performBakeDown() {}
    virtual void performEndUpdation() {}
    // The tool manager's calls around commands, undo and redo.
    // The crop tool holds a region it can still update; and one to commit.
    virtual bool isReadyToUpdate() { return false; }
    virtual bool isCropRegionSelected() { return false; }
    virtual void commitTransformCrop() {}
    // Commits the pending selection or crop.
    virtual void BakeDown() {}
    // Keeps, restores and forgets the tool's selection state.
    virtual void preserveState() {}
    virtual bool restoreState() { return false; }
    virtual void clearState() {}
    // Rebuilds the proxy image of the selection after the engine began proxy mode.
    virtual void refreshProxyImage() {}
    // --- What the viewer draws. The selection's outline as x, y pairs of screen pixels (y
    // counted down from the view's top); false when there is none to draw.
    virtual bool getSelectPts(std::vector<float>&) { return false; }
    // The crop tool's region, canvas pixels; empty without one.
    virtual ilTile getRegion() { return ilTile(); }
    // The pen was last over the lagoon (outside playback): the selection puck shows no area.
    virtual bool isCursorInLagoon() const { return false; }
    // A floating selection as shown, for a save that writes it without putting it down: the
    // 1-based index of its temporary layer in the current stack, and for the layer below it
    // either its image from before the lift (in the layer's own pixels, at its offset: nothing
    // moved) or the floating pixels as shown (premultiplied, their top left corner at x, y in
    // canvas pixels) to lay over it at full strength. Neither: the floating layer shows nothing.
    struct FloatingPixels {
        int layer = 0;
        aw::Reference<ilSmartImage> below;
        aw::Reference<ilSPMemoryImg> shown;
        int x = 0, y = 0;
    };
    // False when nothing floats, or when the pixels can be shown only by putting them down.
    virtual bool getFloatingPixels(FloatingPixels&) { return false; }
};

// The layer transform tool (4).
class TpTransformLayerRole : public TpToolRole {
public:
    virtual void onRedo(const TpTransformLayerCommand& command) = 0;
    virtual void onUndo(const TpTransformLayerCommand& command) = 0;
    virtual void updateTextLayerOffset(int layer) = 0;
    virtual void onStart(TpTransformLayerAction* action) = 0;
    virtual void onDown(float x, float y) = 0;
    virtual void onDrag(float x, float y) = 0;
    virtual void onUp(float x, float y) = 0;
    virtual void onFinish() = 0;
    // The tool manager's calls: a transform waits to be committed; commit it.
    virtual bool isReadyToTransform() { return false; }
    virtual void BakeDown() {}
    // The pen was last over the lagoon (outside playback): the transform puck shows no area.
    virtual bool isCursorInLagoon() const { return false; }
};

// The warp tool's mesh engine, as a recorded warp state reads and restores it.
class TpWarpEngineRole {
public:
    virtual ~TpWarpEngineRole();
    // No count for the caller.
    virtual ilSIDImage* getSampleImage() = 0;
    virtual void setSampleImage(ilSIDImage* image) = 0;
    virtual ilTile getSampleTile() = 0;
    virtual void setSampleTile(const ilTile& tile) = 0;
    virtual bool getBoundaryPoints(awLinear::PointFlt& p0, awLinear::PointFlt& p1, awLinear::PointFlt& p2,
                                   awLinear::PointFlt& p3) = 0;
    virtual void setBoundaryPoints(const awLinear::PointFlt& p0, const awLinear::PointFlt& p1,
                                   const awLinear::PointFlt& p2, const awLinear::PointFlt& p3) = 0;
    virtual bool getBiasPosition(awLinear::PointFlt& p) = 0;
    // False when no cell of the mesh holds p: the bias keeps its place.
    virtual bool setBias(const awLinear::PointFlt& p, float& u, float& v, bool update) = 0;
};

// The warp tool (23).
class TpWarpRole : public TpToolRole {
public:
    virtual void onRedo(const TpWarpCommand& command) = 0;
    virtual void onUndo(const TpWarpCommand& command) = 0;
    virtual void onStart(TpWarpAction* action) = 0;
    virtual void onDown(float x, float y) = 0;
    virtual void onDrag(float x, float y) = 0;
    virtual void onUp(float x, float y) = 0;
    virtual void onFinish() = 0;
    // Null while no warp runs.
    virtual TpWarpEngineRole* getWarpEngine() = 0;
    // The tool manager's calls: a warp waits to be committed; commit it.
    virtual bool isReady() { return false; }
    virtual void bakeDown() {}
};

// The pan, zoom and rotate tool (5).
class TpPanZoomRole : public TpToolRole {
public:
    virtual void OnBegin(TpPanZoomAction* action) = 0;
    virtual void OnDown(float x, float y) = 0;
    virtual void OnDrag(float x, float y) = 0;
    virtual void OnUp(float x, float y) = 0;
    virtual void OnFinish() = 0;
    // The pen was last over the lagoon and no playback runs: the puck shows no area.
    virtual bool isCursorInLagoon() const { return false; }
};

// The brush resize tool (11).
class TpBrushResizeRole : public TpToolRole {
public:
    virtual void OnStart(float x, float y) = 0;
    virtual void OnDown(float x, float y) = 0;
    virtual void OnDrag(float x, float y) = 0;
    virtual void OnUp(float x, float y) = 0;
    // The hotkeys' calls: the brush one step larger or smaller; the pad's hotkey held and
    // released (it arms the pad only while the brush is the current tool). No-ops by default.
    virtual void resizeBrush(bool /*larger*/) {}
    virtual void OnHotKeyDown() {}
    virtual void OnHotKeyUp() {}
    // The tool may not start now (it starts only over the brush tool).
    virtual bool doNotActivate() { return true; }
    // The brush-resize pad drives the tool (from its pen-down to its pen-up).
    virtual void setDrivenByPad(bool) {}
    virtual bool drivenByPad() const { return false; }
};

// The scroll tool (3). Orientation and part are the scroll bar's values.
class TpScrollRole : public TpToolRole {
public:
    virtual void performScroll(int orientation, int hitPart, float position) = 0;
};

// The symmetry tool (15).
class TpSymmetryRole : public TpToolRole {
public:
    // Switches the guide on; bool as the tool framework's init, which the symmetry tool's is.
    virtual bool init() = 0;
    virtual bool isInitialized() const = 0;
    // Recomputes the guide after the canvas changed.
    virtual void updateSymmetry(bool redraw) = 0;
    // The canvas controller's calls: whether the guide is on, the pen offered to it (true when
    // taken) and its overlays shown again after the view changed.
    virtual bool isOn() const { return false; }
    virtual bool OnPenDown(const TpPenEvent&) { return false; }
    virtual bool OnPenDrag(const TpPenEvent&) { return false; }
    virtual void showSymmetryOverlays(bool) {}
};

// --- The tools the canvas controller routes the pen to.

// The marking-menu tool (1). Menus are opaque to the controller.
class TpMarkingMenuRole : public TpToolRole {
public:
    // Lagoon menu index (0 to 6); null when there is none.
    virtual void* getMM(int index) = 0;
    virtual void checkMMState(void* menu) = 0;
    // Pops the menu up at the screen position and waits for the choice: the command id, 0 for
    // none.
    virtual int popUp(void* menu, float screenX, float screenY) = 0;
    virtual void OnMMCmd(int command) = 0;
    // The lagoon folded to its nub or whole, the window full screen or not, the lagoon on the
    // left-hand side or not; nothing until the marking-menu tool answers it.
    virtual void setupNubMenu(bool /*isNub*/, bool /*isFullScreen*/, bool /*isLeftHanded*/) {}
    // Whether a lagoon menu holds the command (a brush's command among them); false until the
    // marking-menu tool answers it.
    virtual bool isCommandUsed(std::uint32_t) const { return false; }
    // Every custom brush left the brush library: the lagoon menus' items lose their brushes.
    virtual void notifyAllCustomBrushesDeleted() {}
    // A custom brush was renamed or given another icon: the menu items that hold its command
    // show the new name and icons. Nothing until the marking-menu tool answers it.
    virtual void notifyCustomBrushChanged(const TpMarkingMenuLink::CustomBrushMMData&) {}
};

// The eyedropper (9).
class TpEyedropperRole : public TpToolRole {
public:
    // Const as the canvas tool base's, to which the eyedropper forwards it.
    virtual bool isToolExecuting() const = 0;
    virtual void OnPenDown(const TpPenEvent& event) = 0;
    virtual void OnPenDrag(const TpPenEvent& event) = 0;
};

// The ruler (13) and ellipse (14) guides' heads-up displays.
class TpGuideRole : public TpToolRole {
public:
    virtual bool isOn() const = 0;
    virtual void updateHUD() = 0;
    virtual void showHUD(bool show) = 0;
};

// The line, rectangle, oval and polyline tools (17 to 20).
class TpShapeToolRole : public TpToolRole {
public:
    virtual bool isOn() const = 0;
    virtual void OnPenDown(const TpPenEvent& event) = 0;
    virtual void OnPenDrag(const TpPenEvent& event) = 0;
    // The polyline tool (20) only: it holds points; drop them (ending and restarting the tool);
    // draw them.
    virtual bool isReady() { return false; }
    virtual void BakeDown() {}
    virtual void commitPolyline() {}
    // The shape being drawn, as x, y pairs of screen pixels, and whether it closes; false (the
    // default) when the tool has no outline to show.
    virtual bool getOutline(std::vector<float>&, bool& closed)
    {
        closed = false;
        return false;
    }
};

class TpToolLink {
public:
    virtual ~TpToolLink();

    // The tool with the id, or null when there is none.
    virtual TpToolRole* getTool(int id) = 0;
    // Commits or ends a pending selection, crop, layer transform, polyline or warp.
    virtual void exitProblemModes(bool commit) = 0;
    // Before a save writes the drawing: commits only what is shown but not yet in its layer's
    // pixels and cannot be written as shown (a pending layer transform, a scaled or turned
    // floating selection). A selection, a crop region, an unfinished polyline and an open warp
    // (its layer holds it as shown) stay as they are: a save writes a floating selection,
    // untouched or moved, as it is shown (getFloatingPixels). The save makes these commits in a
    // history of its own and undoes them after the write. Nothing by default.
    virtual void putDownForSave() {}
    // The floating selection of the selection tools, as shown (TpSelectRole::getFloatingPixels);
    // false when none floats.
    virtual bool getFloatingPixels(TpSelectRole::FloatingPixels&) { return false; }
    // After an undo or a redo of the document.
    virtual void onUndo() = 0;
    virtual void onRedo() = 0;
    virtual void onCurrentLayerChanged() = 0;

    // --- The canvas controller's questions; without a tool manager no tool is active.
    // Whether the tool with the id is the current tool.
    virtual bool isToolActive(int) { return false; }
    // The momentary tool's id (held by a key), -1 without one.
    virtual int momentaryToolId() { return -1; }
    bool isMomentaryToolActive() { return momentaryToolId() >= 0; }
    bool isMomentaryToolActive(int id) { return momentaryToolId() == id; }
    // A flood-fill tool is current.
    virtual bool isFloodFillActive() { return false; }
    // The simulated pen (a held key) is down: the view takes pointer moves as drags and ignores
    // real presses.
    virtual bool fakePenIsDown() { return false; }
    // One of the line, rectangle, oval and polyline tools is on; and is drawing its shape.
    virtual bool lineShapeToolIsActive() { return false; }
    virtual bool lineShapeToolIsExecuting() { return false; }

    // --- What the menus ask of the tool manager; without one nothing happens.
    // Makes the tool with the id current.
    virtual void makeToolCurrent(int) {}
    // When the tool with the id is current, it shows its cursor again (the drawing window became
    // the key window).
    virtual void refreshToolCursor(int) {}
    // Turns the line, rectangle, oval and polyline tools off.
    virtual void deactivateShapeTools() {}
    // Ends the current tool's work (its exit operation).
    virtual void exitCurrentTool() {}
    // Switches symmetry off and ends the active guide.
    virtual void exitModalessTools() {}
    // Ends the active ruler or ellipse guide.
    virtual void deactivateEllipseRulerTools() {}
    // The guide commands (ruler 13, ellipse 14, French curve 22): the guide off when it is on;
    // else the active guide ended and this one on, the shape tools off and the brush (or fill)
    // current. Nothing for an id without a guide.
    virtual void toggleGuide(int) {}
    // Switches the line, rectangle, oval, polyline or smooth tool (by id) on over the brush.
    virtual void activateShapeTool(int) {}

    // The pen signals of the tools.
    static TpPenSignals& sPenSignals();

    // Not owned; null removes the link.
    static void sInstall(TpToolLink* link);
    static TpToolLink* sInstalled();

    // The installed link's tool with the id, of the role asked for; null without a link, without
    // such a tool or when the tool has another role.
    template <class Role>
    static Role* sTool(int id)
    {
        TpToolLink* link = sInstalled();
        return link != nullptr ? dynamic_cast<Role*>(link->getTool(id)) : nullptr;
    }
    // The installed link's calls; nothing without a link.
    static void sExitProblemModes(bool commit);
    static void sPutDownForSave();
    static bool sGetFloatingPixels(TpSelectRole::FloatingPixels& floating);
    static void sOnUndo();
    static void sOnRedo();
    static void sOnCurrentLayerChanged();

    // The canvas changed size, offset or orientation: the tools recompute what they show. It
    // lives beside the link so that commands can emit it whether or not a tool manager exists.
    static awRTB::SignalVoid& sCanvasChangedSignal();
};
