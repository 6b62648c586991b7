#pragma once
// One warp of the current layer, as the warp tool runs it: an engine over the layer's content, five
// grips (the four corners of the quad and the bias), the quad's outline and the OK and cancel
// buttons beside it. Pen down, drag and up (screen pixels) move the quad, its edges, its corners
// or the bias, or turn the quad about the view's centre; the layer is rendered again after every
// change. Each finished drag with a change becomes a warp command of one undo group "WarpLayer",
// a preview until the warp is committed, then a single command. Main thread only.

#include "ButtonManipInfo.h"
#include "RectBoundaryManipInfo.h"
#include "TpLiveStep.h"

#include "awLinearAffineMatrix.h"
#include "awRTBSignal.h"
#include "awRTBSignalClient.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <functional>
#include <map>
#include <memory>

class TpLSVBase;
class TpSketchToolManager;
class TpTool;
class TpWarpCommandState;
class WarpEngine;

// The warp's undo group is a live step it owns: whatever else needs the history (another step,
// the history cleared) ends the warp there as OK would. Undo and Redo step through its drags and a
// save leaves it open; a drag under way ends first as if let go.
class WarpManip final : public awUndo::LiveStepOwner {
public:
    // Manipulator ids; -1 is none.
    enum Id { eGrip00 = 0,
              eGrip01 = 1,
              eGrip10 = 2,
              eGrip11 = 3,
              eBias = 4,
              eOK = 6,
              eCancel = 7,
              eEdge01 = 10,
              eEdge31 = 11,
              eEdge23 = 12,
              eEdge02 = 13,
              eInside = 15,
              eOutside = 16 };
    enum EState { eNormal = 0,
                  eRolledOver = 1,
                  ePressed = 2 };

    // tool and manager may be null (the resize signal is then not followed).
    WarpManip(TpTool* tool, TpSketchToolManager* manager);
    // An open warp is thrown away.
    ~WarpManip();
    WarpManip(const WarpManip&) = delete;
    WarpManip& operator=(const WarpManip&) = delete;

    // Opens a warp on the current layer; false when the layer has no content.
    bool init();
    // Closes the open warp, committing it (bake) or throwing it away.
    void exit(bool bake);
    void pause();
    void resume();

    // Screen pixels. True when a grip, a button or an edge is hit; else id is 15 (inside the quad)
    // or 16 (outside).
    bool hitTest(float x, float y, int& id);
    void updateManip(int id, EState state);
    bool onManipDown(float x, float y, bool hitAnew);
    bool onManipDrag(float x, float y);
    bool onManipUp(float x, float y);
    // With constrain, keeps a drag of a grip, an edge or the whole quad on one axis.
    void updateMousePosition(bool constrain, float& x, float& y);
    // Shows a stored state in the open warp, or bakes it into its layer when none is open. With
    // layerRecorded the state is of a committed warp whose paint record restores the layer: only
    // the state's layer is made current (when no warp is open).
    void update(TpWarpCommandState& state, bool layerRecorded = false);
    void forceUpdate();

    bool warp_start(int id);
    bool warp_end();
    bool warp_interact(int id, float x, float y);
    bool warp_bake(int id, bool bake, bool skipUpdate, bool noTransaction);
    // Moves grip id (0 to 4) to point in the engine, or, without a point, gives the engine the
    // grips' quad (id 4: the bias grip's position).
    bool warp_updatePos(int id, const awLinear::PointFlt* point);
    bool warp_updatePos(const awLinear::AffineMatrix& matrix);
    bool warp_updatePos(int id, float dx, float dy);
    void _tryTxn();
    void _commitTxn();
    // After a commit: the engine's record of the layer joins group (the committed warp's), so that
    // undo and redo restore the layer's very images from before and after it.
    void recordLayer(awUndo::Group* group);
    bool updateManipFromWarpEngine(int id, bool force);
    void updateBoundaryManips(bool force);
    void _updateButtonPosition(bool force);
    ilTile calcDirtyRect() const;
    void showAllPointManips(bool show, bool force);
    ButtonManipInfo& getButtonManipInfo(int id);
    void loadRes();

    void onViewChanged();
    void onResize();
    void OnResolutionChanged();

    // Called with bake when OK or cancel is pressed and released (the tool ends itself).
    std::function<void(bool bake, bool deferred)> terminateHandler;

    // --- Read by the tool and tests
    bool isReady() const { return m_ready; }
    // A warp is open with its handles.
    bool isOpen() const { return m_ready && m_handles.size() >= 5; }
    bool isPending() const { return m_pending; }
    int currentId() const { return m_current; }
    int axisLock() const { return m_axisLock; }
    WarpEngine* engine() const { return m_engine.get(); }
    TpLSVBase* viewer() const { return m_viewer; }
    TpTool* tool() const { return m_tool; }
    const RectBoundaryManipInfo& outline() const { return m_outline; }
    bool hasHandle(int id) const { return m_handles.count(id) != 0; }
    float biasU() const { return m_biasU; }
    float biasV() const { return m_biasV; }
    // The open undo group, or null.
    awUndo::Group* openGroup() const;

    void endLiveStep() override;
    void liveStepSaved() override;

private:
    void fetchViewer();
    void invalidateDirty();
    void setButtonsVisible(bool show);
    void setCentreShown(bool show);
    void placeHandle(ButtonManipInfo& handle, float x, float y);
    awLinear::PointFlt position(int id);
    bool seedBoundary();
    bool setCorner(int id, const awLinear::PointFlt& point);
    void placeBiasGrip();
    void releaseStates();
    // The open undo group, opened now when none is; null without a history that keeps steps.
    awUndo::Group* openLiveStep();
    // A drag under way ends as its release would; the rest of it (moves, the release) does nothing.
    void finishDrag();

    awRTB::SignalClient m_signalClient;
    TpTool* m_tool = nullptr;
    TpLSVBase* m_viewer = nullptr;
    TpSketchToolManager* m_manager = nullptr;
    std::unique_ptr<WarpEngine> m_engine;
    aw::Reference<ilSPMemoryImg> m_images[ButtonManipInfo::eRowCount][3];
    int m_current = -1;
    RectBoundaryManipInfo m_outline;
    std::map<int, ButtonManipInfo> m_handles;
    bool m_connected = false;
    float m_biasU = 0.5f, m_biasV = 0.5f;
    float m_lastX = 0.0f, m_lastY = 0.0f;
    aw::Reference<TpWarpCommandState> m_before;
    aw::Reference<TpWarpCommandState> m_after;
    int m_axisLock = 0;
    // The open group, found by id: the history may drop it while the warp is open.
    TpLiveStep m_live{*this, "WarpLayer"};
    bool m_imagesLoaded = false;
    bool m_ready = false;
    bool m_changed = false;
    bool m_pending = false;
    bool m_dragging = false;
};
