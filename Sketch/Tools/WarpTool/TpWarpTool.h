#pragma once
// The warp tool (23, "WarpTool"): lays a quad over the current layer's content and lets the pen
// bend the layer by dragging the quad's corners, edges, centre or the whole quad, then keeps the
// warp with the on-canvas OK button or drops it with cancel. The tool is thin: it turns the pen
// into a recorded warp action whose events drive the warp manipulator, keeps the cursor right and
// passes the undo and redo of warp steps to the manipulator. Main thread only.

#include "TpTool.h"
#include "TpToolLink.h"
#include "WarpManip.h"

#include "awRTBSignalClient.h"

#include <memory>

class EventCompressHelper;
class TpPenEvent;
class TpWarpAction;
class awTimer;

class TpWarpTool : public TpTool, public TpWarpRole {
public:
    // The cursors the tool shows.
    enum ECursor { eCursorArrow = 9,
                   eCursorNotAllowed = 13,
                   eCursorMove = 15,
                   eCursorRotate = 16 };

    explicit TpWarpTool(TpSketchToolManager* manager);
    ~TpWarpTool() override;
    TpWarpTool(const TpWarpTool&) = delete;
    TpWarpTool& operator=(const TpWarpTool&) = delete;

    // Fills the tool table's row 23.
    static bool sRegister();

    int getToolName() const override { return eToolWarp; }
    awString::IString getToolNameString() const override { return awString::IString(L"WarpTool"); }
    // Pen signals connected, a new action begun, which opens a warp on the current layer.
    bool init() override;
    // The action finished (the warp committed or dropped per the last button) and handed over.
    bool exit() override;
    void pause() override;
    bool resume() override;
    void DoCursor(float x, float y) override;

    // --- TpWarpRole
    void onRedo(const TpWarpCommand& command) override;
    void onUndo(const TpWarpCommand& command) override;
    void onStart(TpWarpAction* action) override;
    void onDown(float x, float y) override;
    void onDrag(float x, float y) override;
    void onUp(float x, float y) override;
    void onFinish() override;
    TpWarpEngineRole* getWarpEngine() override;
    bool isReady() override;
    void bakeDown() override;

    // Ends the tool: bake decides what its end does with the open warp; deferred ends it from the
    // run loop, once the pen-up that asked for it has been handled.
    void terminateTool(bool bake, bool deferred);
    void doTerminate();

    // --- Read by tests
    WarpManip& manip() { return *m_manip; }
    EventCompressHelper* compressor() const { return m_compressor.get(); }
    awTimer* terminationTimer() const { return m_terminationTimer.get(); }
    bool bakeOnFinish() const { return m_bakeOnFinish; }
    // The cursor the rule picks now.
    int cursorId() const;

protected:
    virtual void onPenDown(const TpPenEvent& event);
    virtual void onPenDrag(const TpPenEvent& event);
    virtual void onPenMoveInAir(const TpPenEvent& event);
    virtual void onPenMoveOverLagoon(const TpPenEvent& event);
    virtual void onPenUp(const TpPenEvent& event);
    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);

private:
    void connectSignals(bool on);
    void connectEventCompressHelperSignals(bool on);
    bool warpOpen() const;
    void setCursor();

    awRTB::SignalClient m_signalClient;
    awRTB::SignalClient m_compressorClient;
    std::unique_ptr<WarpManip> m_manip;
    TpWarpAction* m_action = nullptr;
    std::unique_ptr<awTimer> m_terminationTimer;
    std::unique_ptr<EventCompressHelper> m_compressor;
    bool m_bakeOnFinish = true;
    bool m_overLagoon = false;
    bool m_exited = true;
};
