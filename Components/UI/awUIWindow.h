#pragma once
// The toolkit's windows. A window holds a root layout of items, a style, its docking records,
// its position algorithms and a scale factor; once realized it talks to the platform only
// through its implementation (ToolkitWindowImpl), which the platform owns and whose end it is
// told of. Frames are screen rectangles in points, origin at the main screen's lower left, y
// upwards. Kinds: PanelWindow (floating and docked panels, realized through the factory),
// FakeWindow and FakeMainWindow (no platform window of their own; the fake main window stands
// for the document window, which panels dock to). Counted; main thread only.

#include "awLinearVector.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awReferenceCount.h"
#include "awUIEntity.h"
#include "awUIRectangle.h"
#include "awUIWindowInteractionHandler.h"
#include "awVector.h"

#include <map>

namespace awUI {

class ILayoutItemVisitContext;
class IWindowCustomVisitContext;
class NativeCommonControl;
class ToolkitImpl;
class ToolkitWindowImpl;
class Window;
class WindowDockStyle;
class WindowDockTargets;
class WindowDrawContext;
class WindowHitContext;
class WindowLayout;
class WindowLayoutItem;
class WindowUpdateContext;

// A window position algorithm: asked before each move step and told after each move.
class IWindowPosAlg : public aw::ReferenceCount {
public:
    // May change the offset; false refuses the move.
    virtual bool allowMove(Window* window, double& dx, double& dy) = 0;
    // True when it processed the move (later algorithms are then not told).
    virtual bool handleMoveDone(Window* window) = 0;
};

// A visit of windows; no window kind of the toolkit defines one itself.
class IWindowVisitContext {
public:
    virtual ~IWindowVisitContext() = default;
    // The window the visit skips (its own), or null.
    virtual Window* window() const = 0;
    virtual void visitWindow(Window* window) = 0;
};

// The outline and opacity the platform draws a panel with.
class WindowStyle : public aw::ReferenceCount {
public:
    // left-top, left-bottom, right-top, right-bottom
    int cornerRadius[4] = {0, 0, 0, 0};
    float alpha = 1.0f;
};

class WindowPosAlgs {
public:
    virtual ~WindowPosAlgs();
    // Each algorithm in order; false at the first that refuses.
    virtual bool allowMove(Window* window, double& dx, double& dy);
    // Each in order until one answers true; whether one did.
    virtual bool handleMoveDone(Window* window);

    void add(IWindowPosAlg* alg) { m_algs.push_back(aw::Reference<IWindowPosAlg>(alg)); }
    void clear() { m_algs.clear(); }
    int size() const { return m_algs.size(); }
    IWindowPosAlg* at(int i) const { return m_algs[i].get(); }
    // The window carrying this one along while it moves its docked windows, or null.
    Window* mover() const { return m_mover; }
    void setMover(Window* window) { m_mover = window; }

private:
    aw::vector<aw::Reference<IWindowPosAlg>> m_algs;
    Window* m_mover = nullptr;
};

class Window : public Entity, public IWindowInteractionHandler {
public:
    Window();
    // Unregisters the window and releases its layout, controls, styles and records. The
    // implementation is the platform's and is not deleted.
    ~Window() override;

    virtual void visit(ILayoutItemVisitContext* ctx);
    virtual void visit(IWindowVisitContext* ctx);
    // Before a platform resize of the window it stands for; true when handled.
    virtual bool handleResize(Rectangle const& old, Rectangle& proposed);
    // Routes one item of a walk to the hook of the context's type.
    virtual void doVisit(ILayoutItemVisitContext* ctx, WindowLayoutItem const* item);
    virtual void afterShown() {}
    virtual void beforeHide() {}
    // The root layout's hit test; the item hit or null.
    virtual WindowLayoutItem* hit(WindowHitContext* ctx);
    virtual void onWindowVisit(IWindowVisitContext* ctx);
    virtual bool onDraw(WindowDrawContext* ctx, WindowLayoutItem const* item);
    virtual bool onUpdate(WindowUpdateContext* ctx, WindowLayoutItem const* item);
    virtual bool onHit(WindowHitContext* ctx, WindowLayoutItem const* item);
    virtual bool onCustomVisit(IWindowCustomVisitContext* ctx, WindowLayoutItem const* item);
    virtual void handleMoveDone(Window* moved);
    virtual void onWindowCreated(Window*) {}
    virtual bool allowMove(double& dx, double& dy);
    virtual void setUpdateNeed(bool need, Rectangle const& area);
    virtual void display();
    virtual void refresh();
    virtual void refreshTip();
    virtual void onActive(bool) {}
    virtual bool isPanelWindow() const { return false; }
    // The root layout's position and size.
    virtual Rectangle getFrame() const;
    virtual bool acceptTabletEvent() const { return false; }
    virtual awLinear::Tuple2 getRequestedMinSize() const { return awLinear::Tuple2(); }
    virtual awLinear::Tuple2 getRequestedInitialSize() const { return awLinear::Tuple2(); }
    virtual void realizeWindow() = 0;
    // Visible (and not minimised) even without an implementation.
    virtual void raiseWindow();
    virtual void hideWindow();
    // Only when realized through an implementation: unrealized, own signal connections gone.
    virtual void closeWindow();
    virtual void minimizeWindow(bool minimize, bool flag);
    // The root layout keeps a count on control.
    virtual void addNativeControl(NativeCommonControl* control);
    virtual void onInit() {}
    virtual bool onVisitBegin(ILayoutItemVisitContext*) { return true; }
    virtual void onVisitEnd(ILayoutItemVisitContext*) {}
    virtual void onScaleFactorChanged() {}

    WindowLayout* rootLayout() const;
    WindowStyle* wndStyle() const { return m_style.get(); }
    WindowDockStyle* dockStyle() const { return m_dockStyle.get(); }
    WindowDockTargets* dockedTargets() const { return m_dockedTargets.get(); }
    WindowDockTargets* dockToTargets() const { return m_dockToTargets.get(); }
    WindowPosAlgs& posAlgs() { return m_posAlgs; }
    Window* parent() const { return m_parent; }
    void setParent(Window* parent) { m_parent = parent; }
    ToolkitWindowImpl* getToolkitImpl() const { return m_impl; }
    void provideToolkitImpl(ToolkitWindowImpl* impl);
    void destroyedImpl(ToolkitImpl* impl);
    // The root layout's frame; with an implementation also the platform's, then the signal.
    void setFrame(Rectangle const& frame);
    // The item under point (half added, truncated toward zero), or null.
    WindowLayoutItem* hit(awLinear::Point2 const& point);
    // False without an implementation.
    bool toScreenAtLeftUpper(awLinear::Point2& point);
    bool getWorkScreenFrame(Rectangle& frame) const;
    float scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor);
    int toPixelSize(int n) const;
    bool isWindowMinimized() const { return m_minimized; }
    bool isVisible() const { return m_visible; }
    bool isRealized() const { return m_realized; }
    // The native controls the root layout holds.
    int numNativeControls() const;

    awRTB::SignalArg<Window*> implDestroyedSignal;
    awRTB::SignalArg<Window*> frameChangedSignal;
    awRTB::SignalArg<Window*> createdSignal;
    awRTB::Signal2Args<Window*, float> scaleFactorSignal;

protected:
    // The common body of realizing: requires an implementation.
    void realizeWindowBody();

    bool m_minimized = false;
    bool m_minimizeFlag = false;
    bool m_visible = false;
    bool m_realized = false;

private:
    void onFrameChanged(Window* window);

    ToolkitWindowImpl* m_impl = nullptr;
    aw::Reference<WindowLayout> m_root;
    aw::Reference<WindowStyle> m_style;
    aw::Reference<WindowDockStyle> m_dockStyle;
    aw::Reference<WindowDockTargets> m_dockedTargets;
    aw::Reference<WindowDockTargets> m_dockToTargets;
    WindowPosAlgs m_posAlgs;
    Window* m_parent = nullptr;
    float m_scaleFactor = 1.0f;
    awRTB::Connection* m_moveDoneConnection = nullptr;
};

class PanelWindow : public Window {
public:
    bool isPanelWindow() const override { return true; }
    // Through the factory; a null implementation leaves the panel unrealized.
    void realizeWindow() override;
    // Runs the panel modally; the code given to stopModalWindow (0 without an implementation).
    // Hides the panel afterwards.
    virtual int raiseModalWindow();
    virtual void stopModalWindow(int code);
    void setModal(bool modal) { m_modal = modal; }
    bool isModal() const { return m_modal; }

private:
    bool m_modal = false;
};

// A window whose implementation the platform provides before it is realized.
class FakeWindow : public Window {
public:
    void realizeWindow() override;
};

class FakeMainWindow : public FakeWindow {
public:
    bool handleResize(Rectangle const&, Rectangle&) override { return false; }
    // Adds the docking algorithm, so that a move of the document window carries its panes.
    void onInit() override;
    void setToolkitImpl(ToolkitWindowImpl* impl) { provideToolkitImpl(impl); }
    int barHeight() const { return m_barHeight; }
    int edgeXSize() const { return m_edgeX; }
    int edgeYSize() const { return m_edgeY; }
    void setBarHeight(int h) { m_barHeight = h; }
    void setEdgeSizes(int x, int y)
    {
        m_edgeX = x;
        m_edgeY = y;
    }

private:
    int m_barHeight = 23;
    int m_edgeX = 0;
    int m_edgeY = 0;
};

// The registry of realized windows and of each parent's children, for the life of the process.
class WindowManager {
public:
    static WindowManager* instance();
    // Once per window; a child is also listed under its parent.
    void regWindow(Window* window);
    void unregWindow(Window* window);

    bool isRegistered(Window* window) const;
    int numWindows() const { return m_windows.size(); }
    // Registered children of parent, -1 when it never had a list.
    int numChildren(Window* parent) const;

private:
    aw::vector<Window*> m_windows;
    std::map<Window*, aw::vector<Window*>> m_children;
};

} // namespace awUI
